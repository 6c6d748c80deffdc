#pragma once

#include "database.h"
#include "money.h"
#include "operators.h"
#include "record_query.h"

#include <QDate>
#include <QMap>
#include <functional>

namespace tushu::catalogue {

// The catalogue list of 书籍资料: its statement, quick searches, totals, pages, write-off
// on delete and the batch operations on marked books.

// The tables and names a catalogue list works with. The book catalogue's are the default;
// the periodical catalogue keeps the same rules over its own tables.
struct CatalogueTables {
    QString records; // 书籍资料
    QString number; // 书籍编号
    QString title; // 书籍名称
    QString price; // 书籍价格
    QString copies; // 藏书总量
    QString loans; // 书籍借阅清单
    QString returns; // 书籍归还清单
    QString link; // 书籍索引, the loans' link to the record
    QString writeOff; // 书籍注销
    bool countTitles = true; // the totals count titles by the 种类条件 columns
    // The refusals in the record's own words.
    QString gone; // 此书籍已经被删除！
    QString onLoan; // 此书已经被借出！请先办理归还或丢失罚款后再删除！
    QString goneOrLent; // 此书籍已经被删除或借出！请刷新后再操作！
    QString markedOnLoan; // 选中的书籍中有已经被借出的！请先办理归还或丢失罚款后再删除！
};
const CatalogueTables &bookTables();

// The select list of the list: every column but the cover (full mode) or the 35 columns of
// the light mode; 选中 shows as "√".
QString catalogueColumns(bool light);
// The list over the whole catalogue, in ID order.
query::RecordQuery catalogueQuery(bool light);

// The quick-search choices, in the screen's order.
enum class SearchField { Number, Pinyin, Title, Isbn };
// The filter of a quick search; "请输入查询内容！" for an empty text.
query::SqlFragment searchFilter(Database::Kind kind, SearchField field, const QString &text, bool fuzzy);
// Books whose class code begins with a class code (TP: TP3, TP312, not ATP).
query::SqlFragment classFilter(const QString &code);
query::SqlFragment markedFilter(const CatalogueTables &t = bookTables());
// 只显示选中记录: a list's query over its marked records alone, in number order.
query::RecordQuery markedRecordsQuery(query::RecordQuery list, const CatalogueTables &t = bookTables());

// The figures of the totals panel and of 书籍统计, over the books the filters pass.
struct CatalogueTotals {
    qint64 rows = 0; // 总行数
    qint64 copies = 0; // 馆藏总量
    qint64 lent = 0; // 借出数量
    qint64 remaining = 0; // 剩余数量
    qint64 titles = 0; // 书籍种类 (by the title-count columns)
    Money value; // 图书总价: price × copies
};
// One-to-one mode counts rows by 在馆状态 ("借出", "在馆"); one-to-many mode counts copies
// (藏书总量 - 馆内剩余, 馆内剩余). titleColumns is the 种类条件 text.
CatalogueTotals catalogueTotals(Database &db, const QList<query::SqlFragment> &filters, bool oneToOne,
    const QString &titleColumns, const CatalogueTables &t = bookTables());
qint64 catalogueRowCount(
    Database &db, const QList<query::SqlFragment> &filters, const CatalogueTables &t = bookTables());
// "2,076.00": the amount with thousands separators and two decimals.
QString amountText(Money m);

// Rows per page: 参数设置.分页记录, 100 when it is below 1 or missing.
int rowsPerPage(Database &db);

// The list shown page by page: each page is the rows of the base query between two IDs (its
// key column), found with keyset steps from the pages already seen, never by reading the
// pages before.
class CataloguePages {
public:
    CataloguePages(Database &db, query::RecordQuery base, int rowsPerPage);

    // Counts the rows again (or takes a count just made, such as the totals' row count)
    // and forgets the page bounds (after any change).
    //
    // On a server, a whole table of at least estimateFrom() rows (no condition) is not
    // counted: PostgreSQL's own estimate of its rows stands in, shown as such ("约"), once a
    // read of at most estimateFrom() keys confirms the table is that large; the exact count
    // is made only when a page needs it (the last page, a page past the real end), and
    // replaces the estimate from then on.
    void reset(std::optional<qint64> knownTotal = std::nullopt);
    qint64 total() const { return m_total; }
    bool estimated() const { return m_estimated; }
    // The row count as the list shows it: "1000000", or "约1000000" for an estimate.
    QString totalText() const;
    static qint64 estimateFrom();
    // For tests: the size from which a whole table's count is estimated.
    static void setEstimateFrom(qint64 rows);
    int rowsPerPage() const { return m_perPage; }
    // 0 without rows, 1 when everything fits on one page.
    int pageCount() const;
    // True when there is more than one page (the four page buttons are enabled).
    bool paged() const { return m_total > m_perPage; }
    int page() const { return m_page; }
    // "page/pages", as the list shows it.
    QString pageText() const;

    // The query of a page (clamped to 1..pages): the base with the page's ID range.
    query::RecordQuery goTo(int page);
    query::RecordQuery first() { return goTo(1); }
    query::RecordQuery previous() { return goTo(m_page - 1); }
    query::RecordQuery next() { return goTo(m_page + 1); }
    query::RecordQuery last();

private:
    // The ID of the first row of a page, or nullopt when there is none.
    std::optional<qint64> startOf(int page);
    std::optional<qint64> idAt(const QString &from, const QVariantList &fromParams, bool descending, qint64 offset);

    Database &m_db;
    query::RecordQuery m_base;
    int m_perPage;
    // The server's estimate of a whole table's rows, or nullopt (an embedded database, a
    // condition, a join, a small or never analysed table).
    std::optional<qint64> estimate() const;
    // The exact count when it is below limit, else nullopt.
    std::optional<qint64> countUpTo(qint64 limit) const;
    void countExactly();

    qint64 m_total = 0;
    bool m_estimated = false;
    int m_page = 0;
    QMap<int, qint64> m_starts;
};

// Open loans of a book.
qint64 openLoanCount(Database &db, qint64 bookId, const CatalogueTables &t = bookTables());
// The two detail lists of the current book: its open loans and its returned loans.
query::RecordQuery openLoansQuery(qint64 bookId);
query::RecordQuery returnedLoansQuery(qint64 bookId);
// The open (or returned) loans of any catalogue's record: the reader's number, name and type,
// the first three record columns, the loan's dates, the other record columns, the operator
// (returned loans: then 超期天数 and 罚款金额).
query::RecordQuery recordLoansQuery(
    const CatalogueTables &t, const QStringList &recordColumns, qint64 id, bool returned);
// The cover of a book (empty when it has none).
QByteArray bookCover(Database &db, qint64 bookId);

// What deleting one book has to ask first.
struct DeleteCheck {
    QString title;
    qint64 openLoans = 0; // > 0: the book cannot be deleted
    bool offShelf = false; // not all copies on the shelf (ask before deleting)
};
DeleteCheck checkDelete(Database &db, qint64 bookId, bool oneToOne, const CatalogueTables &t = bookTables());
// The refusal for a book with open loans.
QString onLoanMessage();

// The columns a write-off copies, quoted, and a re-shelving copies back: those the catalogue
// and its write-off table share, but the key, the mark and the write-off's own details.
QStringList writeOffColumns(Database &db, const CatalogueTables &t = bookTables());

// Copies the book into 书籍注销 ("书库中删除", today, the operator) and deletes it, in one
// transaction. Refused while the book has open loans. Needs 系统管理.
void deleteBook(Database &db, const Operator &actor, qint64 bookId, const CatalogueTables &t = bookTables());
// The marked books; how many of them have open loans.
qint64 markedCount(Database &db, const CatalogueTables &t = bookTables());
QStringList markedOnLoan(Database &db, int limit = 10, const CatalogueTables &t = bookTables());
// Writes off and deletes every marked book in one transaction; refused when any has open
// loans, or when the number of marked books is no longer `expected`. Gives the number deleted.
qint64 deleteMarked(Database &db, const Operator &actor, qint64 expected, const CatalogueTables &t = bookTables());

// Marks (选中). Each needs 系统管理.
void setMarked(
    Database &db, const Operator &actor, qint64 bookId, bool marked, const CatalogueTables &t = bookTables());
void markAll(Database &db, const Operator &actor, const CatalogueTables &t = bookTables());
void clearMarks(Database &db, const Operator &actor, const CatalogueTables &t = bookTables());

// The batch corrections of 选中操作, in steps of `batch` rows, each step one transaction.
// progress(done, total) returns false to stop. Each gives the number of rows changed.
using Progress = std::function<bool(qint64 done, qint64 total)>;
qint64 refreshPinyin(Database &db, const Operator &actor, const Progress &progress = {}, int batch = 1000,
    const CatalogueTables &t = bookTables());
qint64 normalizeIsbns(Database &db, const Operator &actor, const Progress &progress = {}, int batch = 1000,
    const CatalogueTables &t = bookTables());

} // namespace tushu::catalogue
