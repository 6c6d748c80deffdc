/*
 * Looks up book and periodical rows in four database catalogues and turns each row into a
 * LookupRecord keyed by the column names of the row being catalogued. Each find function trims the
 * text, builds a statement whose values are all bound, and hands the query to readRecords with a
 * column map and the name of the price column. The price column's value becomes a price text, and
 * every other value is cleaned and cut to its column's limit. CatalogueSource::run calls the find
 * function for its Kind once per identifier, reports each record or marks the identifier not
 * found, and emits progress after each.
 */
#include "catalogue_sources.h"

#include "book_rules.h"
#include "clock.h"
#include "isbn.h"
#include "money.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace tushu::lookup {

namespace {

// The columns a look-up in the catalogue tables takes over.
const QStringList kBookColumns = {QStringLiteral("标准ISBN"), QStringLiteral("书籍名称"), QStringLiteral("出版社名"),
    QStringLiteral("作者信息"), QStringLiteral("出版地点"), QStringLiteral("出版日期"), QStringLiteral("书籍价格"),
    QStringLiteral("书籍页码"), QStringLiteral("书籍开本"), QStringLiteral("所属语种"), QStringLiteral("书籍版次"),
    QStringLiteral("中图分类"), QStringLiteral("分类名称"), QStringLiteral("内容简介"), QStringLiteral("当前本数"),
    QStringLiteral("所属丛书"), QStringLiteral("书籍编号")};

// bookinfo column → book column.
const QList<QPair<QString, QString>> kRemoteColumns = {{QStringLiteral("IsbnNo"), QStringLiteral("标准ISBN")},
    {QStringLiteral("Title"), QStringLiteral("书籍名称")}, {QStringLiteral("Publisher"), QStringLiteral("出版社名")},
    {QStringLiteral("Author"), QStringLiteral("作者信息")}, {QStringLiteral("PubPlace"), QStringLiteral("出版地点")},
    {QStringLiteral("Pubdate"), QStringLiteral("出版日期")}, {QStringLiteral("Price"), QStringLiteral("书籍价格")},
    {QStringLiteral("Page"), QStringLiteral("书籍页码")}, {QStringLiteral("Size"), QStringLiteral("书籍开本")},
    {QStringLiteral("Language"), QStringLiteral("所属语种")},
    {QStringLiteral("SeriesName"), QStringLiteral("所属丛书")},
    {QStringLiteral("ClassCode"), QStringLiteral("中图分类")}, {QStringLiteral("Keywords"), QStringLiteral("分类名称")},
    {QStringLiteral("Abstract"), QStringLiteral("内容简介")}, {QStringLiteral("Fctitle"), QStringLiteral("当前本数")},
    {QStringLiteral("BindingMode"), QStringLiteral("印刷版面")}};

// masterdb column → book column.
const QList<QPair<QString, QString>> kMasterColumns = {{QStringLiteral("ISBN"), QStringLiteral("标准ISBN")},
    {QStringLiteral("Title"), QStringLiteral("书籍名称")}, {QStringLiteral("Author"), QStringLiteral("作者信息")},
    {QStringLiteral("Publisher"), QStringLiteral("出版社名")}, {QStringLiteral("PubPlace"), QStringLiteral("出版地点")},
    {QStringLiteral("Pubdate"), QStringLiteral("出版日期")}, {QStringLiteral("Price"), QStringLiteral("书籍价格")},
    {QStringLiteral("Page"), QStringLiteral("书籍页码")}, {QStringLiteral("ClassCode"), QStringLiteral("中图分类")},
    {QStringLiteral("Keywords"), QStringLiteral("分类名称")}, {QStringLiteral("Abstract"), QStringLiteral("内容简介")},
    {QStringLiteral("TitleFirst"), QStringLiteral("拼音")}, {QStringLiteral("BarCode"), QStringLiteral("条形码")}};

// masterdbqk column → periodical column.
const QList<QPair<QString, QString>> kMasterPeriodicalColumns = {
    {QStringLiteral("期刊名称"), QStringLiteral("期刊名称")}, {QStringLiteral("ISSN"), QStringLiteral("标准ISSN")},
    {QStringLiteral("主编信息"), QStringLiteral("主编信息")}, {QStringLiteral("期刊价格"), QStringLiteral("期刊价格")},
    {QStringLiteral("中图分类"), QStringLiteral("中图分类")}, {QStringLiteral("分类名称"), QStringLiteral("分类名称")},
    {QStringLiteral("出版社名"), QStringLiteral("出版社名")}, {QStringLiteral("出版地点"), QStringLiteral("出版地点")},
    {QStringLiteral("期刊刊期"), QStringLiteral("期刊刊期")}, {QStringLiteral("所属语种"), QStringLiteral("所属语种")},
    {QStringLiteral("期刊开本"), QStringLiteral("期刊开本")}, {QStringLiteral("统一刊号"), QStringLiteral("统一刊号")},
    {QStringLiteral("订购号"), QStringLiteral("订购号")}, {QStringLiteral("地址"), QStringLiteral("地址")}};

// The forms an ISBN is stored in: as typed and, when it has hyphens, the 13 digits.
QVariantList isbnForms(const QString &text)
{
    // The text as given always comes first. A second form is added only when normalization is
    // needed and yields a different string, so the list holds one or two values and
    // findInCatalogue picks its where clause by that size.
    QVariantList forms {text};
    if (needsIsbnNormalization(text)) {
        if (const std::optional<QString> n = normalizeIsbn(text); n && *n != text)
            forms << *n;
    }
    return forms;
}

// A null value gives "0". Text or bytes are read as a price written in text, and any other type is
// read as a Money value.
QString priceText(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("0");
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
        return priceInText(v.toString()).toString();
    return Money::fromVariant(v).toString();
}

// The rows of a query as records, through a column map (the row's own names when empty).
QList<LookupRecord> readRecords(QSqlQuery &q, const QList<QPair<QString, QString>> &map, const QString &identifier,
    const QString &source, const QString &priceColumn)
{
    // The query's record is taken once, before stepping through rows, and each map entry is looked
    // up in it by name. A source column the result lacks is skipped, so that record simply has no
    // value for its target column. The price column goes through priceText; every other value is
    // cleaned and cut to columnLimit of its target, 4000 characters for 内容简介 and 255 for the rest.
    QList<LookupRecord> out;
    const QSqlRecord rec = q.record();
    while (q.next()) {
        LookupRecord r;
        r.identifier = identifier;
        r.source = source;
        for (const auto &[from, to] : map) {
            const int i = rec.indexOf(from);
            if (i < 0)
                continue;
            const QVariant v = q.value(i);
            r.values.insert(to, to == priceColumn ? priceText(v) : cleanValue(v.toString(), columnLimit(to)));
        }
        out << r;
    }
    return out;
}

// Maps each column to itself, for tables whose column names already match the book columns.
QList<QPair<QString, QString>> sameNames(const QStringList &columns)
{
    QList<QPair<QString, QString>> out;
    for (const QString &c : columns)
        out.append({c, c});
    return out;
}

} // namespace

QList<LookupRecord> findInCatalogue(Database &db, CatalogueTable table, LookupKey key, const QString &text, int limit)
{
    // An empty text or an ISSN key yields no rows without touching the database, since these
    // tables are searched for books only.
    const QString value = text.trimmed();
    if (value.isEmpty() || key == LookupKey::Issn)
        return {};
    const QString tableName = table == CatalogueTable::Books ? QStringLiteral("书籍资料") : QStringLiteral("书籍预编");
    QStringList select;
    for (const QString &c : kBookColumns)
        select << quoteIdentifier(c);
    QVariantList params;
    QString where;
    if (key == LookupKey::Isbn) {
        // With two ISBN forms the where clause needs two placeholders. For example, a hyphenated
        // ISBN whose normalized form differs binds the text, then the normalized form, then the
        // limit.
        params = isbnForms(value);
        where
            = params.size() > 1 ? QStringLiteral(R"("标准ISBN"=? or "标准ISBN"=?)") : QStringLiteral(R"("标准ISBN"=?)");
    } else {
        params = {value};
        where = QStringLiteral(R"("书籍名称"=?)");
    }
    // The limit is bound last because its placeholder is the last one in the statement.
    params << limit;
    QSqlQuery q = db.exec(QStringLiteral(R"(select "ID", %1 from %2 where %3 order by "ID" limit ?)")
                              .arg(select.join(QLatin1Char(',')), quoteIdentifier(tableName), where),
        params);
    // ID is put first in the map so each record carries the row's ID alongside the book columns.
    auto map = sameNames(kBookColumns);
    map.prepend({QStringLiteral("ID"), QStringLiteral("ID")});
    return readRecords(q, map, value,
        CatalogueSource::sourceName(
            table == CatalogueTable::Books ? CatalogueSource::Kind::Books : CatalogueSource::Kind::PreCatalogue),
        QStringLiteral("书籍价格"));
}

QList<LookupRecord> findInRemoteCatalogue(Database &db, LookupKey key, const QString &text, bool fuzzy)
{
    const QString value = text.trimmed();
    if (value.isEmpty() || key == LookupKey::Issn)
        return {};
    // Fuzzy applies to title searches only. The escaped text plus a trailing % matches titles that
    // start with it, at most 5 rows; exact matches allow 50.
    QSqlQuery q;
    // The second placeholder gets the normalized identifier, or the text again when normalization
    // rejects it, so both are always bound. For example, "7-111-12345-X" also matches a stored
    // "711112345X".
    if (key == LookupKey::Isbn)
        q = db.exec(QStringLiteral(R"(select * from "bookinfo" where "IsbnNo"=? or "IsbnNo"=? limit 50)"),
            {value, normalizedIdentifier(value).isEmpty() ? value : normalizedIdentifier(value)});
    else if (fuzzy)
        q = db.exec(QStringLiteral(R"(select * from "bookinfo" where "Title" like ? escape '\' limit 5)"),
            {likeEscape(value) + QLatin1Char('%')});
    else
        q = db.exec(QStringLiteral(R"(select * from "bookinfo" where "Title"=? limit 50)"), {value});
    return readRecords(q, kRemoteColumns, value, CatalogueSource::sourceName(CatalogueSource::Kind::Remote),
        QStringLiteral("书籍价格"));
}

void reportToNotFind(Database &db, const QString &isbn, const QDateTime &when)
{
    // The ISBN is cleaned and cut to 50 characters, and the time is stored as text in yyyy-MM-dd
    // hh:mm:ss form.
    db.exec(QStringLiteral(R"(insert into "NotFind" ("ISBN","GetTime") values (?,?))"),
        {cleanValue(isbn, 50), when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
}

QList<LookupRecord> findInExtendedCatalogue(Database &db, LookupKey key, const QString &text)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return {};
    const QString source = CatalogueSource::sourceName(CatalogueSource::Kind::Extended);
    // ISSN searches go to the periodical table masterdbqk, with its own column map and 期刊价格 as the
    // price column; every other key searches masterdb.
    if (key == LookupKey::Issn) {
        QSqlQuery q = db.exec(QStringLiteral(R"(select * from "masterdbqk" where "ISSN"=? limit 50)"), {value});
        return readRecords(q, kMasterPeriodicalColumns, value, source, QStringLiteral("期刊价格"));
    }
    // An ISBN key matches the same text against both ISBN and BarCode, so a barcode typed in place
    // of the ISBN also finds the book.
    QSqlQuery q = key == LookupKey::Isbn
        ? db.exec(QStringLiteral(R"(select * from "masterdb" where "ISBN"=? or "BarCode"=? limit 50)"), {value, value})
        : db.exec(QStringLiteral(R"(select * from "masterdb" where "Title"=? limit 50)"), {value});
    return readRecords(q, kMasterColumns, value, source, QStringLiteral("书籍价格"));
}

QList<LookupRecord> searchExtendedBooks(Database &db, ExtendedBookKey key, const QString &text, bool fuzzy)
{
    static const QHash<ExtendedBookKey, QString> columns = {{ExtendedBookKey::BarCode, QStringLiteral("BarCode")},
        {ExtendedBookKey::Pinyin, QStringLiteral("TitleFirst")}, {ExtendedBookKey::Title, QStringLiteral("Title")},
        {ExtendedBookKey::Isbn, QStringLiteral("ISBN")}};
    // The key picks the masterdb column. The text is bound as given, and fuzzy wraps the escaped
    // text in % on both sides, so it matches anywhere in the column; for example, "史" finds any
    // title containing it.
    const QString column = quoteIdentifier(columns.value(key));
    QSqlQuery q = fuzzy
        ? db.exec(QStringLiteral(R"(select * from "masterdb" where %1 like ? escape '\' limit 1000)").arg(column),
            {QLatin1Char('%') + likeEscape(text) + QLatin1Char('%')})
        : db.exec(QStringLiteral(R"(select * from "masterdb" where %1=? limit 1000)").arg(column), {text});
    return readRecords(q, kMasterColumns, text, CatalogueSource::sourceName(CatalogueSource::Kind::Extended),
        QStringLiteral("书籍价格"));
}

CatalogueSource::CatalogueSource(Kind kind, Database *db, QObject *parent)
    : LookupSource(sourceName(kind), parent), m_kind(kind), m_db(db)
{
}

QString CatalogueSource::sourceName(Kind kind)
{
    // The name is stored in each record's source field and passed to LookupSource as this source's
    // name. A value outside the switch gives an empty string.
    switch (kind) {
    case Kind::Books:
        return QStringLiteral("local");
    case Kind::PreCatalogue:
        return QStringLiteral("precatalogue");
    case Kind::Remote:
        return QStringLiteral("allmarc");
    case Kind::Extended:
        return QStringLiteral("masternew");
    }
    return {};
}

bool CatalogueSource::canSearch(LookupKey key) const
{
    // Only the extended catalogue can search by ISSN; every kind accepts the other keys.
    return key != LookupKey::Issn || m_kind == Kind::Extended;
}

void CatalogueSource::run()
{
    // Without a database the run fails at once, with a message chosen by kind, and nothing is
    // reported.
    if (!m_db) {
        fail(m_kind == Kind::Extended ? QStringLiteral("超强版数据库连接错误！")
                                      : QStringLiteral("服务器连接失败！请检查网络状态，然后重新打开软件！"));
        return;
    }
    const QStringList ids = identifiers();
    // An Error thrown by any statement ends the whole run through fail, skipping finish. Records
    // already reported for earlier identifiers stay reported.
    try {
        // The loop checks isRunning before each identifier, so a run that is no longer running
        // ends between identifiers.
        for (int i = 0; i < ids.size() && isRunning(); ++i) {
            const QString &id = ids.at(i);
            QList<LookupRecord> found;
            switch (m_kind) {
            case Kind::Books:
                found = findInCatalogue(*m_db, CatalogueTable::Books, key(), id);
                break;
            case Kind::PreCatalogue:
                found = findInCatalogue(*m_db, CatalogueTable::PreCatalogue, key(), id);
                break;
            case Kind::Remote:
                found = findInRemoteCatalogue(*m_db, key(), id, m_fuzzy);
                // A NotFind row is written only by the remote kind, only for an ISBN key with an
                // empty result and reporting switched on, and it is stamped with Clock::now().
                if (found.isEmpty() && key() == LookupKey::Isbn && m_reportNotFound)
                    reportToNotFind(*m_db, id, Clock::now());
                break;
            case Kind::Extended:
                found = findInExtendedCatalogue(*m_db, key(), id);
                break;
            }
            for (const LookupRecord &r : found)
                report(r);
            // An identifier with no rows is marked not found; one with rows is not.
            if (found.isEmpty())
                reportNotFound(id);
            // Progress is the percent of identifiers done, in integer arithmetic: with 3
            // identifiers it goes 33, 66, 100.
            emit progress(100 * (i + 1) / int(ids.size()));
        }
    } catch (const Error &) {
        // A statement the remote side refused ends the run: what it did not answer is not found.
        fail(QStringLiteral("搜索超时，请重新搜索！"));
        return;
    }
    // finish is reached only when the loop ends without an Error.
    finish();
}

} // namespace tushu::lookup
