#include "web_catalogue.h"

#include "dates.h"
#include "isbn.h"
#include "periodical_records.h"
#include "record_query.h"
#include "settings.h"
#include "states.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <initializer_list>
#include <utility>

namespace tushu::web {

using query::Match;
using query::SqlFragment;

namespace {

const QString kBooks = QStringLiteral("书籍资料");

// The columns of a hit, with the earliest due date of the copy's open loans.
const QString kHitColumns = QStringLiteral(
    R"(b."ID",b."书籍编号",b."书籍名称",b."当前本数",b."作者信息",b."出版社名",b."标准ISBN",b."中图分类",b."索书号",)"
    R"(b."在馆状态",b."藏书总量",b."馆内剩余",)"
    R"((select min(l."应还日期") from "书籍借阅清单" l where l."书籍索引"=b."ID") as "最早应还")");

QString availabilityText(bool oneToOne, const QString &state, int total, int left, const QDate &due, bool *onShelf)
{
    if (!oneToOne) {
        *onShelf = left > 0;
        QString text = QStringLiteral("在馆 %1 / 共 %2").arg(left).arg(total);
        if (left <= 0 && due.isValid())
            text += QStringLiteral("（最早应还 %1）").arg(formatDate(due));
        return text;
    }
    *onShelf = state == state::kOnShelf;
    if (state == state::kLent)
        return due.isValid() ? QStringLiteral("借出（应还 %1）").arg(formatDate(due)) : state::kLent;
    if (state == state::kReserved)
        return state::kReserved;
    if (state == state::kOnShelf || state.isEmpty())
        return state::kOnShelf;
    return state;
}

QString volumeTitle(const QString &title, const QString &volume)
{
    return volume.trimmed().isEmpty() ? title : title + QLatin1Char(' ') + volume.trimmed();
}

QList<CatalogueHit> readHits(Database &db, const QString &sql, const QVariantList &params)
{
    const bool oneToOne = oneToOneMode(db);
    QSqlQuery q = db.exec(sql, params);
    QList<CatalogueHit> hits;
    while (q.next()) {
        CatalogueHit h;
        h.id = q.value(0).toLongLong();
        h.number = q.value(1).toString();
        h.title = volumeTitle(q.value(2).toString(), q.value(3).toString());
        h.author = q.value(4).toString();
        h.publisher = q.value(5).toString();
        h.isbn = q.value(6).toString();
        h.classCode = q.value(7).toString();
        h.callNumber = q.value(8).toString();
        h.availability = availabilityText(oneToOne, q.value(9).toString().trimmed(), q.value(10).toInt(),
            q.value(11).toInt(), dateFromDb(q.value(12)), &h.onShelf);
        hits.append(h);
    }
    return hits;
}

// The forms an ISBN is stored in: as typed without hyphens and spaces, and its 13-digit form.
QVariantList isbnForms(const QString &text)
{
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("[\\s-]")));
    static const QRegularExpression isbn(QStringLiteral("^(\\d{9}[\\dXx]|\\d{13})$"));
    if (!isbn.match(digits).hasMatch())
        return {};
    QVariantList forms {digits.toUpper()};
    if (digits.size() == 10) {
        const QString twelve = QStringLiteral("978") + digits.left(9);
        forms << twelve + isbn13CheckDigit(twelve);
    } else if (digits.startsWith(QLatin1String("978"))) {
        // The old ten-digit form of a 978 number, as older records may hold it.
        const QString nine = digits.mid(3, 9);
        forms << nine + isbn10CheckDigit(nine);
    }
    return forms;
}

SqlFragment isbnFilter(const QVariantList &forms)
{
    QStringList marks;
    for (qsizetype i = 0; i < forms.size(); ++i)
        marks << QStringLiteral("?");
    return {QStringLiteral(R"(b."标准ISBN" in (%1))").arg(marks.join(QLatin1Char(','))), forms};
}

SqlFragment prefix(Database &db, const QString &column, const QString &text)
{
    return query::matchFragment(db.kind(), QStringLiteral("b.") + quoteIdentifier(column), text, Match::Prefix, true);
}

// The newest IDs (at most `limit`, a "?" bound last) of the books one condition finds, within
// the class when one is given. A search reads a page from the union of these: the newest n of
// the union are among the newest n of each part, so no part reads more than the page needs.
class IdSources {
public:
    IdSources(Database &db, const SqlFragment &classFilter, qint64 limit)
        : m_db(db), m_class(classFilter), m_limit(limit)
    {
    }

    // Rows an index finds (a prefix, an ISBN). SQLite sorts the rows found (the + keeps the key's
    // order from driving the plan over the whole table); PostgreSQL knows from the statistics of
    // the index how many rows a prefix finds, and walks the newest rows instead when many match.
    void indexed(const SqlFragment &condition)
    {
        add(condition, m_db.isSqlite() ? QStringLiteral("+b.\"ID\"") : QStringLiteral("b.\"ID\""));
    }

    // A text anywhere in a column: from its FTS5 table, newest first, where it has one (each
    // row's class looked up on the way); the rows an index finds (pg_trgm's) sorted as those
    // of a prefix; else the table read from the newest row on until enough are found, which
    // PostgreSQL's planner weighs against its pair index.
    void contains(const QString &column, const QString &text)
    {
        const query::SubstringFilter f = query::substringFilter(m_db, kBooks, column, text);
        if (f.fromIndex && !m_db.isSqlite()) {
            newestFirst(column, text, f.where);
            return;
        }
        if (f.index.isEmpty()) {
            add(f.where, f.fromIndex ? QStringLiteral("+b.\"ID\"") : QStringLiteral("b.\"ID\""));
            return;
        }
        QString sql = QStringLiteral("select %1.rowid from %1").arg(f.index);
        QString where = QStringLiteral(" where %1 match ?").arg(f.index);
        m_params << f.match;
        if (!m_class.isEmpty()) {
            sql += QStringLiteral(R"( join "书籍资料" b on b."ID"=%1.rowid)").arg(f.index);
            where += QStringLiteral(" and (%1)").arg(m_class.sql);
            m_params += m_class.params;
        }
        m_parts << QStringLiteral("select * from (%1%2 order by %3.rowid desc limit ?) s%4")
                       .arg(sql, where, f.index)
                       .arg(m_parts.size());
        m_params << m_limit;
    }

    bool isEmpty() const { return m_parts.isEmpty(); }
    // The condition on b."ID" of the union of the parts.
    SqlFragment condition() const
    {
        return {QStringLiteral(R"(b."ID" in (%1))").arg(m_parts.join(QStringLiteral(" union "))), m_params};
    }

private:
    // pg_trgm's index finds the rows of a phrase, but the planner takes every phrase for a rare
    // one, and a common one (a word of many titles) then has thousands of rows fetched and
    // sorted. So the newest rows are read first, with the index kept out of it: when they hold
    // enough hits those are the newest of all; only when they do not does the index find the
    // rows (then few enough to sort).
    void newestFirst(const QString &column, const QString &text, const SqlFragment &condition)
    {
        constexpr int kNewestRows = 10000;
        const QString within = m_class.isEmpty() ? QString() : QStringLiteral(" and (%1)").arg(m_class.sql);
        const QString n = QString::number(m_parts.size());
        // A text without letters of two cases is found by strpos, many times cheaper than ilike.
        const bool caseless = text.toUpper() == text.toLower();
        const QString recent = caseless
            ? QStringLiteral("strpos(b.%1,?)>0").arg(quoteIdentifier(column))
            : QStringLiteral(R"((b.%1||'') ilike ? escape '\')").arg(quoteIdentifier(column));
        m_parts << QStringLiteral(
            R"(select * from (with r%1 as (select b."ID" from "书籍资料" b where )"
            R"(b."ID">(select max("ID") from "书籍资料")-%2 and %3%4 )"
            R"(order by b."ID" desc limit ?) select "ID" from r%1 union all )"
            R"(select * from (select b."ID" from "书籍资料" b where (%5)%4 order by +b."ID" desc )"
            R"(limit ?) f%1 where (select count(*) from r%1)<?) s%1)")
                       .arg(n)
                       .arg(kNewestRows)
                       .arg(recent, within, condition.sql);
        m_params << (caseless ? QVariant(text) : condition.params.first());
        m_params += m_class.params;
        m_params << m_limit;
        m_params += condition.params;
        m_params += m_class.params;
        m_params << m_limit << m_limit;
    }

    void add(const SqlFragment &condition, const QString &order)
    {
        QString sql = QStringLiteral(R"(select b."ID" from "书籍资料" b where (%1))").arg(condition.sql);
        m_params += condition.params;
        if (!m_class.isEmpty()) {
            sql += QStringLiteral(" and (%1)").arg(m_class.sql);
            m_params += m_class.params;
        }
        m_parts
            << QStringLiteral("select * from (%1 order by %2 desc limit ?) s%3").arg(sql, order).arg(m_parts.size());
        m_params << m_limit;
    }

    Database &m_db;
    SqlFragment m_class;
    qint64 m_limit;
    QStringList m_parts;
    QVariantList m_params;
};

// The parts of a search; none when the text cannot match anything (an ISBN that is none).
void addSearch(IdSources &sources, Database &db, SearchBy by, const QString &text)
{
    static const QRegularExpression letters(QStringLiteral("^[A-Za-z]+$"));
    const QVariantList forms = isbnForms(text);
    switch (by) {
    case SearchBy::Title:
        sources.contains(QStringLiteral("书籍名称"), text);
        return;
    case SearchBy::Author:
        sources.contains(QStringLiteral("作者信息"), text);
        return;
    case SearchBy::Publisher:
        sources.indexed(prefix(db, QStringLiteral("出版社名"), text));
        return;
    case SearchBy::Pinyin:
        sources.indexed(prefix(db, QStringLiteral("拼音"), text));
        return;
    case SearchBy::ClassCode:
        sources.indexed(prefix(db, QStringLiteral("中图分类"), text));
        return;
    case SearchBy::Isbn:
        if (!forms.isEmpty())
            sources.indexed(isbnFilter(forms));
        return;
    case SearchBy::All:
        break;
    }
    sources.contains(QStringLiteral("书籍名称"), text);
    sources.contains(QStringLiteral("作者信息"), text);
    sources.indexed(prefix(db, QStringLiteral("出版社名"), text));
    if (!forms.isEmpty())
        sources.indexed(isbnFilter(forms));
    if (letters.match(text).hasMatch())
        sources.indexed(prefix(db, QStringLiteral("拼音"), text));
}

QString field(const QSqlQuery &q, const char *name)
{
    return q.value(QString::fromUtf8(name)).toString().trimmed();
}

// The fields of a record that have a value, each under the name a reader knows it by.
void addFields(QList<RecordField> &fields, const QSqlQuery &q,
    std::initializer_list<std::pair<const char *, const char *>> columnsAndLabels)
{
    for (const auto &[column, label] : columnsAndLabels) {
        const QString value = field(q, column).trimmed();
        if (!value.isEmpty())
            fields.append({QString::fromUtf8(label), value});
    }
}

} // namespace

const QList<SearchBy> &searchByChoices()
{
    static const QList<SearchBy> all {SearchBy::All, SearchBy::Title, SearchBy::Author, SearchBy::Isbn,
        SearchBy::Pinyin, SearchBy::ClassCode, SearchBy::Publisher};
    return all;
}

QString searchByKey(SearchBy by)
{
    static const char *const keys[] = {"all", "title", "author", "isbn", "pinyin", "class", "publisher"};
    return QString::fromLatin1(keys[int(by)]);
}

QString searchByLabel(SearchBy by)
{
    static const char *const labels[] = {"全部", "题名", "作者", "ISBN", "拼音", "分类号", "出版社"};
    return QString::fromUtf8(labels[int(by)]);
}

std::optional<SearchBy> searchByFromKey(const QString &key)
{
    if (key.isEmpty())
        return SearchBy::All;
    for (SearchBy by : searchByChoices()) {
        if (searchByKey(by) == key)
            return by;
    }
    return std::nullopt;
}

bool oneToOneMode(Database &db)
{
    return loadSystemParameters(db).oneToOne == 1;
}

SearchPage searchCatalogue(
    Database &db, SearchBy by, const QString &rawText, const QString &classPrefix, int page, int pageSize)
{
    SearchPage result;
    result.page = qMax(1, page);
    const QString text = rawText.trimmed();
    const QString cls = classPrefix.trimmed();
    if (text.isEmpty() && cls.isEmpty())
        return result;
    const SqlFragment classFilter = cls.isEmpty() ? SqlFragment {} : prefix(db, QStringLiteral("中图分类"), cls);
    // One row more than a page tells whether another page follows; nothing counts them all.
    const qint64 offset = qint64(result.page - 1) * pageSize;
    IdSources sources(db, text.isEmpty() ? SqlFragment {} : classFilter, offset + pageSize + 1);
    if (text.isEmpty())
        sources.indexed(classFilter);
    else
        addSearch(sources, db, by, text);
    if (sources.isEmpty())
        return result;
    SqlFragment found = sources.condition();
    found.params << pageSize + 1 << offset;
    const QString sql = QStringLiteral(R"(select %1 from "书籍资料" b where %2 order by +b."ID" desc limit ? offset ?)")
                            .arg(kHitColumns, found.sql);
    result.hits = readHits(db, sql, found.params);
    if (result.hits.size() > pageSize) {
        result.more = true;
        result.hits.removeLast();
    }
    return result;
}

QList<CatalogueHit> newestBooks(Database &db, int limit)
{
    return readHits(db,
        QStringLiteral(
            R"(select %1 from "书籍资料" b where b."入库时间" is not null order by b."入库时间" desc limit ?)")
            .arg(kHitColumns),
        {limit});
}

QList<CatalogueHit> popularBooks(Database &db, int limit)
{
    return readHits(db,
        QStringLiteral(R"(select %1 from "书籍资料" b where b."借出次数">0 order by b."借出次数" desc limit ?)")
            .arg(kHitColumns),
        {limit});
}

QList<CatalogueHit> alsoBorrowed(Database &db, qint64 bookId, int limit)
{
    // The readers of the book's latest finished loans, read in the order of the index on
    // (书籍索引, 归还日期); then each one's other books, by the reader's index: a bounded read
    // however many loans the library has finished.
    return readHits(db,
        QStringLiteral(R"(select %1 from "书籍资料" b join (select h."书籍索引" as "书",)"
                       R"(count(distinct h."读者索引") as "人数" from "书籍归还清单" h )"
                       R"(where h."读者索引" in (select r."读者索引" from (select "读者索引" from "书籍归还清单" )"
                       R"(where "书籍索引"=? order by "归还日期" desc limit ?) r) and h."书籍索引"<>? )"
                       R"(group by h."书籍索引") t on t."书"=b."ID" order by t."人数" desc,b."ID" limit ?)")
            .arg(kHitColumns),
        {bookId, kAlsoBorrowedLoans, bookId, limit});
}

std::optional<BookPage> bookPage(Database &db, qint64 id, const QString &coverFolder)
{
    QSqlQuery q
        = db.exec(QStringLiteral(R"(select "ID","书籍编号","书籍名称","当前本数","作者信息","出版社名","出版地点",)"
                                 R"("出版日期","标准ISBN","中图分类","分类名称","索书号","书籍页码","书籍开本",)"
                                 R"("书籍版次","所属丛书","所属语种","书籍价格","馆藏地","存放位置","内容简介",)"
                                 R"("图片",bookimage is not null as "有封面" from "书籍资料" where "ID"=?)"),
            {id});
    if (!q.next())
        return std::nullopt;
    BookPage p;
    p.id = id;
    p.title = volumeTitle(field(q, "书籍名称"), field(q, "当前本数"));
    addFields(p.fields, q,
        {{"作者信息", "作者"}, {"出版社名", "出版社"}, {"出版地点", "出版地"}, {"出版日期", "出版日期"},
            {"标准ISBN", "ISBN"}, {"中图分类", "分类号"}, {"分类名称", "分类"}, {"索书号", "索书号"},
            {"书籍页码", "页数"}, {"书籍开本", "开本"}, {"书籍版次", "版次"}, {"所属丛书", "丛书"},
            {"所属语种", "语种"}, {"馆藏地", "馆藏地"}, {"存放位置", "存放位置"}});
    p.summary = q.value(QStringLiteral("内容简介")).toString().trimmed();
    const bool stored = q.value(QStringLiteral("有封面")).toBool();
    const QString picture = field(q, "图片");
    const QString title = field(q, "书籍名称");
    const QString isbn = field(q, "标准ISBN");
    q.finish();
    p.hasCover = stored || !periodicals::periodicalCover(coverFolder, picture).isEmpty();

    // The copies of the title: the rows with its ISBN, else with its title (a few dozen at most).
    const bool oneToOne = oneToOneMode(db);
    const QString key = isbn.isEmpty() ? QStringLiteral("书籍名称") : QStringLiteral("标准ISBN");
    QSqlQuery c
        = db.exec(QStringLiteral(
                      R"(select b."ID",b."书籍编号",b."馆藏地",b."存放位置",b."在馆状态",b."藏书总量",b."馆内剩余",)"
                      R"((select min(l."应还日期") from "书籍借阅清单" l where l."书籍索引"=b."ID") from "书籍资料" b )"
                      R"(where b.%1=? order by b."书籍编号",b."ID" limit 50)")
                      .arg(quoteIdentifier(key)),
            {isbn.isEmpty() ? title : isbn});
    while (c.next()) {
        CopyState s;
        s.id = c.value(0).toLongLong();
        s.number = c.value(1).toString();
        QStringList place;
        for (int i : {2, 3}) {
            if (!c.value(i).toString().trimmed().isEmpty())
                place << c.value(i).toString().trimmed();
        }
        s.place = place.join(QStringLiteral(" / "));
        bool onShelf = false;
        s.state = availabilityText(oneToOne, c.value(4).toString().trimmed(), c.value(5).toInt(), c.value(6).toInt(),
            dateFromDb(c.value(7)), &onShelf);
        p.copies.append(s);
    }
    return p;
}

QByteArray bookCover(Database &db, qint64 id, const QString &coverFolder)
{
    QSqlQuery q = db.exec(QStringLiteral(R"(select bookimage,"图片" from "书籍资料" where "ID"=?)"), {id});
    if (!q.next())
        return {};
    const QByteArray stored = q.value(0).toByteArray();
    if (!stored.isEmpty())
        return stored;
    // Only a file of the cover folder itself, named by the record.
    return periodicals::periodicalCover(coverFolder, q.value(1).toString());
}

std::optional<PeriodicalPage> periodicalPage(Database &db, qint64 id)
{
    QSqlQuery q = db.exec(QStringLiteral(R"(select * from "期刊资料" where "ID"=?)"), {id});
    if (!q.next())
        return std::nullopt;
    PeriodicalPage p;
    p.id = id;
    p.title = field(q, "期刊名称");
    p.issue = field(q, "期刊刊次");
    addFields(p.fields, q,
        {{"期刊刊次", "刊次"}, {"主编信息", "主编"}, {"出版社名", "出版社"}, {"出版地点", "出版地"},
            {"标准ISSN", "ISSN"}, {"统一刊号", "统一刊号"}, {"中图分类", "分类号"}, {"分类名称", "分类"},
            {"期刊刊期", "刊期"}, {"所属语种", "语种"}, {"存放位置", "存放位置"}});
    bool onShelf = false;
    p.availability = availabilityText(oneToOneMode(db), field(q, "在馆状态"),
        q.value(QStringLiteral("馆藏总量")).toInt(), q.value(QStringLiteral("馆内剩余")).toInt(), QDate(), &onShelf);
    q.finish();

    QSqlQuery c
        = db.exec(QStringLiteral(R"(select "标题","作者","关键词" from "期刊目录" where "期刊名称"=? and "期刊刊次"=? )"
                                 R"(order by "ID" limit 500)"),
            {p.title, p.issue});
    while (c.next())
        p.contents.append({c.value(0).toString(), c.value(1).toString(), c.value(2).toString()});
    QSqlQuery i = db.exec(
        QStringLiteral(
            R"(select "ID","期刊刊次" from "期刊资料" where "期刊名称"=? and "ID"<>? order by "期刊刊次" limit 200)"),
        {p.title, id});
    while (i.next())
        p.issues.append({i.value(0).toLongLong(), i.value(1).toString()});
    return p;
}

} // namespace tushu::web
