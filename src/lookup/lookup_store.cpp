/*
 * Two helpers built on a source run. storeInPreCatalogue writes found records into 书籍预编, one
 * parameterised insert per record, all inside a single transaction. runToEnd drives a source
 * synchronously: it spins a local event loop until finished() and collects records as they arrive.
 */
#include "lookup_store.h"

#include "book_rules.h"
#include "money.h"

#include <QEventLoop>

namespace tushu::lookup {

namespace {

const QStringList kPreCatalogueColumns = {QStringLiteral("书籍名称"), QStringLiteral("出版社名"),
    QStringLiteral("作者信息"), QStringLiteral("出版地点"), QStringLiteral("出版日期"), QStringLiteral("书籍页码"),
    QStringLiteral("书籍开本"), QStringLiteral("所属语种"), QStringLiteral("书籍版次"), QStringLiteral("中图分类"),
    QStringLiteral("分类名称"), QStringLiteral("内容简介"), QStringLiteral("当前本数")};

} // namespace

int storeInPreCatalogue(Database &db, const Operator &actor, const QString &isbn, const QList<LookupRecord> &records)
{
    // Either right is enough; without one, the function throws before any database work.
    if (!actor.has(Right::BasicOperations) && !actor.has(Right::SystemAdministration))
        throw Error(noRightMessage());
    if (records.isEmpty())
        return 0;
    // Column order must match the order of params below: ISBN first, then price, then
    // kPreCatalogueColumns in list order.
    QStringList columns {QStringLiteral("标准ISBN"), QStringLiteral("书籍价格")};
    columns << kPreCatalogueColumns;
    QStringList quoted;
    for (const QString &c : columns)
        quoted << quoteIdentifier(c);
    // The 15 column names are quoted, and the values are bound through one ? placeholder per
    // column.
    const QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                            .arg(quoteIdentifier(QStringLiteral("书籍预编")), quoted.join(QLatin1Char(',')),
                                QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    int written = 0;
    retryOnConflict(db, [&] {
        // written is reset at the start of the body, so if the body runs again the count covers
        // only that run's rows.
        written = 0;
        Transaction t(db);
        for (const LookupRecord &r : records) {
            // The price passes through priceInText and toDb; the ISBN is cleaned with the 255
            // default.
            QVariantList params {cleanValue(isbn), priceInText(r.value(QStringLiteral("书籍价格"))).toDb()};
            for (const QString &c : kPreCatalogueColumns)
                params << cleanValue(r.value(c), columnLimit(c));
            db.exec(sql, params);
            ++written;
        }
        // Commit happens only after every insert has gone through, so the rows go in together.
        t.commit();
    });
    return written;
}

LookupOutcome runToEnd(LookupSource &source, LookupKey key, const QStringList &identifiers)
{
    LookupOutcome out;
    QEventLoop loop;
    // The lambdas capture the local out by reference, so both connections are removed before
    // returning, which keeps a later run from writing into it.
    const auto found = QObject::connect(
        &source, &LookupSource::recordFound, &loop, [&](const LookupRecord &r) { out.records << r; });
    const auto done = QObject::connect(&source, &LookupSource::finished, &loop, &QEventLoop::quit);
    source.start(key, identifiers);
    // exec() runs only while the run is under way, so a run that has already ended cannot leave
    // the loop waiting.
    if (source.isRunning())
        loop.exec();
    QObject::disconnect(found);
    QObject::disconnect(done);
    out.notFound = source.notFoundIdentifiers();
    out.failure = source.failure();
    return out;
}

} // namespace tushu::lookup
