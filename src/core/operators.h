#pragma once

#include "database.h"

#include <QStringList>

namespace tushu {

// The six rights an operator can hold; each governs one group of menus.
enum class Right { SystemSettings, BasicOperations, SystemAdministration, SystemQuery, Statistics, ReportPrinting };

// The column of 管理员 that holds a right.
QString rightColumn(Right right);
const QList<Right> &allRights();

struct Operator {
    QString name;
    QList<Right> rights;
    bool has(Right r) const { return rights.contains(r); }
};

int operatorCount(Database &db);
// Adds an operator with a hashed password; refuses an empty or existing name.
void createOperator(Database &db, const QString &name, const QString &password, const QList<Right> &rights);

} // namespace tushu
