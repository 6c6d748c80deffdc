#pragma once

#include "database.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace tushu::web {

// The reader catalogue of the web side: searches of the books, the record pages of a book and
// a periodical, and the cover pictures. It never names a borrower.

// What a search looks in: 全部, 题名, 作者, ISBN, 拼音 (the initials), 分类号 (a prefix of the
// class code), 出版社.
enum class SearchBy { All, Title, Author, Isbn, Pinyin, ClassCode, Publisher };
// The key of the address (all, title, author, isbn, pinyin, class, publisher) and back; an
// empty key is All, an unknown one nullopt.
std::optional<SearchBy> searchByFromKey(const QString &key);
QString searchByKey(SearchBy by);
QString searchByLabel(SearchBy by);
const QList<SearchBy> &searchByChoices();

// A book as a list shows it, with what the shelf says of it: 在馆, 借出 with the earliest due
// date, 已被预定; in one-to-many mode "在馆 N / 共 M".
struct CatalogueHit {
    qint64 id = 0;
    QString number; // 书籍编号
    QString title;
    QString author;
    QString publisher;
    QString isbn;
    QString classCode;
    QString callNumber; // 索书号
    QString availability;
    bool onShelf = false; // at least one copy may be lent or reserved now
};

struct SearchPage {
    QList<CatalogueHit> hits;
    int page = 1;
    bool more = false; // a further page exists
};

constexpr int kSearchPageSize = 20;

// One page (from 1) of the books matching text in the field, optionally within a class code
// prefix; ordered by title, then ID. Empty text with an empty class gives no hits. Searches
// that an index serves: title, author and publisher contain the text (title and author
// through their substring indexes), ISBN (10 or 13 digits, hyphens or not) equals, pinyin
// and class codes begin with it.
SearchPage searchCatalogue(Database &db, SearchBy by, const QString &text, const QString &classPrefix, int page,
    int pageSize = kSearchPageSize);

// The newest books (入库时间) and the most borrowed (借出次数).
QList<CatalogueHit> newestBooks(Database &db, int limit);
QList<CatalogueHit> popularBooks(Database &db, int limit);
// "读过这本书的读者还借过": the other books that the readers of the book's latest
// kAlsoBorrowedLoans finished loans borrowed, the most readers first.
constexpr int kAlsoBorrowedLoans = 200;
QList<CatalogueHit> alsoBorrowed(Database &db, qint64 bookId, int limit);

// Whether the library keeps one row a copy (参数设置.一对一 = 1).
bool oneToOneMode(Database &db);

// A field of a record page: its label and its text (fields without a value are left out).
struct RecordField {
    QString label;
    QString value;
    bool operator==(const RecordField &) const = default;
};

// A copy of the title as the record page lists it.
struct CopyState {
    qint64 id = 0;
    QString number;
    QString place; // 馆藏地 / 存放位置
    QString state; // the availability text of the copy
};

struct BookPage {
    qint64 id = 0;
    QString title;
    QList<RecordField> fields;
    QString summary; // 内容简介
    bool hasCover = false;
    QList<CopyState> copies;
};
// nullopt when there is no such book.
std::optional<BookPage> bookPage(Database &db, qint64 id, const QString &coverFolder);

// The cover picture of a book: its stored bytes, else the file of the library's cover folder
// that the record's 图片 names (a plain file name only). Empty when it has none.
QByteArray bookCover(Database &db, qint64 id, const QString &coverFolder);

struct ContentsLine {
    QString title;
    QString author;
    QString keywords;
};
struct IssueLink {
    qint64 id = 0;
    QString issue; // 期刊刊次
};
struct PeriodicalPage {
    qint64 id = 0;
    QString title;
    QString issue;
    QList<RecordField> fields;
    QString availability;
    QList<ContentsLine> contents; // 期刊目录 of this issue
    QList<IssueLink> issues; // the other issues of the periodical
};
std::optional<PeriodicalPage> periodicalPage(Database &db, qint64 id);

} // namespace tushu::web
