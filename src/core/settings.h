#pragma once

#include "database.h"
#include "numbering.h"
#include "operators.h"
#include "states.h"

#include <QStringList>
#include <array>

namespace tushu {

// What the login keeps until the next login and the other screens read.
struct LoginSettings {
    QString libraryName;
    QString showOverdue = state::kNo; // state::kYes / state::kNo
    int oneToOne = 1;
    QString titleColumns = QStringLiteral("[书籍名称],[标准ISBN],[作者信息],[出版社名]");
    int cardYears = 3;
    int returnMode = 1;
    bool isOneToOne() const { return oneToOne == 1; }
};
LoginSettings loadLoginSettings(Database &db);

// The title-count columns: the four columns the screen offers, in its order.
const QStringList &titleColumnChoices(); // 书籍名称, 出版社名, 作者信息, 标准ISBN
// The text the check boxes make: the ticked names joined by ",".
QString titleColumnsFromChecks(bool name, bool publisher, bool author, bool isbn);
// The column names of a title-count text ("[书籍名称],[标准ISBN]" or without brackets);
// empty when a piece is not one of the four columns.
QStringList parseTitleColumns(const QString &text);
// The columns quoted for a select list or a group by ("书籍名称","标准ISBN"); the
// default columns when the text does not parse.
QString titleColumnsSql(const QString &text);

// The parameter screen, as text from its inputs.
struct SystemParameters {
    QString cardYears; // 有效期
    QString bookFine; // 书籍罚款
    QString periodicalFine; // 期刊罚款
    QString rowsPerPage; // 分页记录
    QString showOverdue; // 显示超期
    int oneToOne = 1; // 1 一对一, 0 一对多
    QString titleColumns; // 种类条件
    int returnMode = 1; // 还书: 1 list all loans, 0 scan each book
    int onlineRenewals = 1; // 网上续借次数: how often a reader may renew one loan on the web (0 to 99)
};
SystemParameters loadSystemParameters(Database &db);
// Checks in the screen's order and stores; needs 系统设置. Refusals are FieldErrors whose
// field is the column name (有效期, 书籍罚款, 期刊罚款, 分页记录, 显示超期, 种类条件).
// 种类条件 is stored in the bracketed form.
void saveSystemParameters(Database &db, const Operator &actor, const SystemParameters &p);

QString libraryName(Database &db);
// "请输入图书馆名称！" for an empty name; needs 系统设置.
void saveLibraryName(Database &db, const Operator &actor, const QString &name);
int reservationDays(Database &db);
// "请输入预约天数！" unless a whole number of at least 0; needs 系统设置.
void saveReservationDays(Database &db, const Operator &actor, const QString &days);

// The data dictionary; each change needs 系统设置 and names one of the nine lists.
// "项目名称不能为空！" for an empty value, "项目名称已经存在！" for one the list holds.
void addListValue(Database &db, const Operator &actor, const QString &list, const QString &value);
void renameListValue(
    Database &db, const Operator &actor, const QString &list, const QString &oldValue, const QString &newValue);
void deleteListValue(Database &db, const Operator &actor, const QString &list, const QString &value);

// The number-width screen, as text from its twelve inputs, in the order book, periodical, reader.
struct NumberSettingsText {
    QString width;
    QString prefix;
    QString suffix;
    QString value;
};
std::array<NumberSettingsText, 3> loadNumberSettingsText(Database &db);
// Checks in the screen's order ("输入书籍编号宽度！", "输入书籍编号数值！", "书籍编号宽度太小！", then
// 期刊 and 读者) and stores all twelve; needs 系统设置. FieldError fields: "book.width",
// "book.value", "periodical.width", ... Prefixes and suffixes take only the letters A-Z, a-z.
void saveNumberSettings(Database &db, const Operator &actor, const std::array<NumberSettingsText, 3> &settings);
// The text of the "举例" message.
QString numberExampleText();

} // namespace tushu
