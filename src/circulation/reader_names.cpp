#include "reader_names.h"

namespace tushu::circulation {

QStringList readerNames(Database &db)
{
    // Readers with no name are left out, and ties in name are broken by reader number so the order
    // is stable.
    QSqlQuery q = db.exec(QStringLiteral(R"(select "读者姓名" from "读者资料" where "读者姓名" is not null
        order by "读者姓名","读者编号")"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

std::optional<QString> readerNumberByName(Database &db, const QString &name)
{
    // An empty name returns nothing without running a query.
    if (name.isEmpty())
        return std::nullopt;
    QSqlQuery q = db.exec(
        QStringLiteral(R"(select "读者编号" from "读者资料" where "读者姓名"=? order by "读者编号" limit 1)"), {name});
    if (!q.next())
        return std::nullopt;
    // The stored number may carry padding, so it is trimmed before it is returned.
    return q.value(0).toString().trimmed();
}

QString readerNameOf(Database &db, const QString &number)
{
    // The number is trimmed before matching, because the stored numbers are compared without their
    // padding.
    return db.scalar(QStringLiteral(R"(select "读者姓名" from "读者资料" where "读者编号"=?)"), {number.trimmed()})
        .toString();
}

} // namespace tushu::circulation
