#include "operators.h"

#include "password.h"

namespace tushu {

QString rightColumn(Right right)
{
    switch (right) {
    case Right::SystemSettings:
        return QStringLiteral("系统设置");
    case Right::BasicOperations:
        return QStringLiteral("基本操作");
    case Right::SystemAdministration:
        return QStringLiteral("系统管理");
    case Right::SystemQuery:
        return QStringLiteral("系统查询");
    case Right::Statistics:
        return QStringLiteral("统计分析");
    case Right::ReportPrinting:
        break;
    }
    return QStringLiteral("报表打印");
}

const QList<Right> &allRights()
{
    static const QList<Right> rights = {Right::SystemSettings, Right::BasicOperations, Right::SystemAdministration,
                                        Right::SystemQuery,    Right::Statistics,      Right::ReportPrinting};
    return rights;
}

int operatorCount(Database &db)
{
    return db.scalar(QStringLiteral(R"(select count(*) from "管理员")")).toInt();
}

void createOperator(Database &db, const QString &rawName, const QString &password, const QList<Right> &rights)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty())
        throw Error(QStringLiteral("请输入用户名！"));
    Transaction tx(db);
    if (db.scalar(QStringLiteral(R"(select count(*) from "管理员" where "用户名"=?)"), {name}).toInt() > 0)
        throw Error(QStringLiteral("用户名已经存在！"));
    QVariantList values{name, hashPassword(password)};
    for (Right r : allRights())
        values << rights.contains(r);
    db.exec(QStringLiteral(R"(insert into "管理员" ("用户名","密码","系统设置","基本操作","系统管理","系统查询","统计分析","报表打印")
                              values (?,?,?,?,?,?,?,?))"),
            values);
    tx.commit();
}

} // namespace tushu
