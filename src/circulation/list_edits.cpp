/*
 * Stores one typed cell of the loss fine, write-off or distribution lists. Each edit function
 * first checks the 系统管理 right and the column, then turns the text into the stored value for that
 * column: a reader looked up by number, a fine amount, a date, or plain text. setColumns then
 * writes one or more columns of the row by ID in a single update. When a reader number is changed,
 * the reader's other fields are rewritten in the same statement.
 */
#include "list_edits.h"

#include "dates.h"
#include "loss_fines.h"

namespace tushu::circulation {

namespace {

// A date typed into a cell: yyyy-MM-dd (or with / as the separator).
QDate typedDate(const QString &text, const QString &refusal)
{
    // Slashes become dashes and the M-d format takes one- or two-digit months and days, so both
    // padded and unpadded input parse; an impossible day such as the 30th of February fails
    // isValid and throws FieldError on the field "date" with the caller's refusal.
    QString t = text.trimmed();
    t.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
    if (!d.isValid())
        throw FieldError(refusal, QStringLiteral("date"));
    return d;
}

// Called before any parsing, so a refused column is rejected even when its text would parse.
void requireColumn(const QStringList &editable, const QString &column)
{
    if (!editable.contains(column))
        throw Error(QStringLiteral("该列不能修改！"));
}

// Sets columns of one row by its ID; "该记录已经被删除！" when it is gone.
void setColumns(Database &db, const QString &table, qint64 id, const QList<QPair<QString, QVariant>> &values)
{
    // Each column is quoted and bound as a parameter; the ID is appended last to match the final
    // placeholder of the where clause, and any affected count other than one is reported as a
    // deleted row.
    QStringList sets;
    QVariantList params;
    for (const auto &[column, value] : values) {
        sets << quoteIdentifier(column) + QStringLiteral("=?");
        params << value;
    }
    params << id;
    if (db.execAffected(
            QStringLiteral(R"(update %1 set %2 where "ID"=?)").arg(quoteIdentifier(table), sets.join(QLatin1Char(','))),
            params)
        != 1)
        throw Error(QStringLiteral("该记录已经被删除！"));
}

} // namespace

const QStringList &lossFineEditableColumns()
{
    static const QStringList columns {QStringLiteral("读者编号"), QStringLiteral("罚款金额"),
        QStringLiteral("书籍名称"), QStringLiteral("罚款日期"), QStringLiteral("备注")};
    return columns;
}

void editLossFine(Database &db, const Operator &actor, qint64 id, const QString &column, const QString &text)
{
    requireRight(actor, Right::SystemAdministration);
    requireColumn(lossFineEditableColumns(), column);
    const QString table = QStringLiteral("丢失罚款");
    // The number and the reader's name, gender and type go in one update, so the row never pairs
    // one reader's number with another's name; nothing is written unless lookupFineReader returns.
    if (column == QStringLiteral("读者编号")) {
        const FineReader r = lookupFineReader(db, text);
        setColumns(db, table, id,
            {{column, r.number}, {QStringLiteral("读者姓名"), r.name}, {QStringLiteral("读者性别"), r.sex},
                {QStringLiteral("读者类型"), r.type}});
    } else if (column == QStringLiteral("罚款金额")) {
        setColumns(db, table, id, {{column, parseFineAmount(text).toDb()}});
    } else if (column == QStringLiteral("罚款日期")) {
        setColumns(db, table, id, {{column, dateToDb(typedDate(text, QStringLiteral("罚款日期输入错误！")))}});
    } else {
        // 备注 keeps its text exactly as typed, surrounding spaces included; the other free-text
        // column, 书籍名称, is trimmed.
        setColumns(db, table, id, {{column, column == QStringLiteral("备注") ? text : text.trimmed()}});
    }
}

const QStringList &writeOffEditableColumns()
{
    static const QStringList columns {QStringLiteral("注销日期"), QStringLiteral("注销原因"), QStringLiteral("备注")};
    return columns;
}

void editWriteOff(
    Database &db, const Operator &actor, const HoldingKind &kind, qint64 id, const QString &column, const QString &text)
{
    requireRight(actor, Right::SystemAdministration);
    requireColumn(writeOffEditableColumns(), column);
    if (column == QStringLiteral("注销日期"))
        setColumns(db, kind.writeOff, id, {{column, dateToDb(typedDate(text, QStringLiteral("注销日期输入错误！")))}});
    else
        setColumns(db, kind.writeOff, id, {{column, column == QStringLiteral("备注") ? text : text.trimmed()}});
}

const QStringList &distributionEditableColumns()
{
    static const QStringList columns {
        QStringLiteral("读者编号"), QStringLiteral("读者姓名"), QStringLiteral("读者类型"), QStringLiteral("发放日期")};
    return columns;
}

void editDistribution(Database &db, const Operator &actor, qint64 id, const QString &column, const QString &text)
{
    requireRight(actor, Right::SystemAdministration);
    requireColumn(distributionEditableColumns(), column);
    const QString table = QStringLiteral("书籍发放");
    if (column == QStringLiteral("读者编号")) {
        // An empty box clears only the reader number and skips the lookup; 读者姓名 and 读者类型 keep
        // their values.
        if (text.trimmed().isEmpty()) {
            setColumns(db, table, id, {{column, QString()}});
            return;
        }
        const FineReader r = lookupFineReader(db, text);
        setColumns(db, table, id,
            {{column, r.number}, {QStringLiteral("读者姓名"), r.name}, {QStringLiteral("读者类型"), r.type}});
    } else if (column == QStringLiteral("发放日期")) {
        setColumns(db, table, id, {{column, dateToDb(typedDate(text, QStringLiteral("发放日期输入错误！")))}});
    } else {
        // 读者姓名 and 读者类型 typed directly are stored trimmed, with no lookup and no check against the
        // reader number.
        setColumns(db, table, id, {{column, text.trimmed()}});
    }
}

} // namespace tushu::circulation
