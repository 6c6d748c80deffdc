/*
 * Checks, builds and stores runs of custom bar codes in the barcode table. checkCustomCodes turns
 * the typed boxes into a CustomCodeRun. customCodes expands that run into the code strings, and
 * generateCustomCodes inserts them in one transaction. The query, row and count helpers read the
 * table back in code order, and clearCustomCodes empties it. Both writing functions need the 报表打印
 * right.
 */
#include "custom_barcodes.h"

#include "error.h"

#include <QSqlQuery>
#include <QStringEncoder>

namespace tushu::printing {

namespace {

// A whole number as typed (an optional sign and digits, blanks around allowed).
bool wholeNumber(const QString &text, qint64 *value)
{
    // Blank text or anything that is not a whole number leaves ok false, and *value is then 0.
    bool ok = false;
    *value = text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

CustomCodeRun checkCustomCodes(const CustomCodeInput &input)
{
    using namespace custom_field;
    CustomCodeRun run;
    qint64 v = 0;
    // Blank is checked before parsing, so an empty box gets its own message rather than 输入错误.
    if (input.width.trimmed().isEmpty())
        throw FieldError(QStringLiteral("请输入条码宽度！"), kWidth);
    if (!wholeNumber(input.width, &v) || v < 0 || v > kMaxCustomWidth)
        throw FieldError(QStringLiteral("条码宽度输入错误！"), kWidth);
    run.width = int(v);
    if (input.start.trimmed().isEmpty())
        throw FieldError(QStringLiteral("请输入条码起始数值！"), kStart);
    // The upper bound leaves room for kMaxCustomCodes more, so start + i in customCodes can never
    // overflow qint64.
    if (!wholeNumber(input.start, &v) || v < 0 || v > std::numeric_limits<qint64>::max() - kMaxCustomCodes)
        throw FieldError(QStringLiteral("起始数值输入错误！"), kStart);
    run.start = v;
    if (input.count.trimmed().isEmpty())
        throw FieldError(QStringLiteral("请输入条码产生数量！"), kCount);
    if (!wholeNumber(input.count, &v) || v < 1 || v > kMaxCustomCodes)
        throw FieldError(QStringLiteral("条码产生数量输入错误！"), kCount);
    run.count = int(v);
    // Prefix, suffix and titles are kept exactly as typed, blanks included.
    run.prefix = input.prefix;
    run.suffix = input.suffix;
    run.top = input.top;
    run.bottom = input.bottom;
    return run;
}

int gbkLength(const QString &text)
{
    // GB18030 encodes the characters GBK covers with the same byte counts: one byte for ASCII and
    // two for common Chinese. Characters outside GBK take four bytes.
    QStringEncoder encoder("GB18030");
    const QByteArray bytes = encoder.encode(text);
    return int(bytes.size());
}

QStringList customCodes(const CustomCodeRun &run)
{
    QStringList out;
    out.reserve(run.count);
    // The prefix and suffix are measured once, since they are the same for every code.
    const int fixed = gbkLength(run.prefix) + gbkLength(run.suffix);
    for (int i = 0; i < run.count; ++i) {
        QString number = QString::number(run.start + i);
        // For example, width 10, prefix "TS" (2 bytes), no suffix and start 7: pad is 10−2−1 = 7,
        // giving "TS0000007" plus nothing. The digits are ASCII, so their character count equals
        // their byte count.
        const int pad = run.width - fixed - int(number.size());
        // When the width is 0, or too small for the parts, pad is 0 or less and the code is left
        // unpadded.
        if (pad > 0)
            number.prepend(QString(pad, QLatin1Char('0')));
        out << run.prefix + number + run.suffix;
    }
    return out;
}

query::RecordQuery customCodeQuery()
{
    query::RecordQuery q;
    q.columns = QStringLiteral(R"("条形码","上方标题","下方描述")");
    q.from = QStringLiteral(R"("barcode")");
    q.orderBy = QStringLiteral(R"("条形码")");
    q.keyColumn = QStringLiteral(R"("ID")");
    return q;
}

QList<CustomCode> customCodeRows(Database &db)
{
    QSqlQuery q
        = db.exec(QStringLiteral(R"(select "条形码","上方标题","下方描述" from "barcode" order by "条形码","ID")"));
    QList<CustomCode> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

int customCodeCount(Database &db)
{
    return db.scalar(QStringLiteral(R"(select count(*) from "barcode")")).toInt();
}

int generateCustomCodes(Database &db, const Operator &actor, const CustomCodeRun &run)
{
    requireRight(actor, Right::ReportPrinting);
    const QStringList codes = customCodes(run);
    // The lambda opens its own transaction and prepares its own insert, so every attempt
    // retryOnConflict makes starts from scratch.
    retryOnConflict(db, [&] {
        Transaction tx(db);
        PreparedStatement insert
            = db.prepare(QStringLiteral(R"(insert into "barcode" ("条形码","上方标题","下方描述") values (?,?,?))"));
        for (const QString &code : codes) {
            insert.bind(0, code);
            insert.bind(1, run.top);
            insert.bind(2, run.bottom);
            insert.exec();
        }
        tx.commit();
    });
    // The count returned is the number of codes in the run, which equals run.count.
    return int(codes.size());
}

void clearCustomCodes(Database &db, const Operator &actor)
{
    requireRight(actor, Right::ReportPrinting);
    // A single delete statement, with no explicit transaction.
    db.exec(QStringLiteral(R"(delete from "barcode")"));
}

} // namespace tushu::printing
