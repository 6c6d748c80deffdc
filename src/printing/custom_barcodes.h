#pragma once

#include "database.h"
#include "operators.h"
#include "record_query.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tushu::printing {

// The boxes of the custom bar code screen, as typed.
struct CustomCodeInput {
    QString width;
    QString start;
    QString prefix;
    QString suffix;
    QString top;
    QString bottom;
    QString count;
};

// The checked numbers of a run of custom codes.
struct CustomCodeRun {
    int width = 0;
    qint64 start = 0;
    int count = 0;
    QString prefix;
    QString suffix;
    QString top;
    QString bottom;
};

// Names of the boxes a refusal points at (FieldError::field()).
namespace custom_field {
inline const QString kWidth = QStringLiteral("width");
inline const QString kStart = QStringLiteral("start");
inline const QString kCount = QStringLiteral("count");
} // namespace custom_field

constexpr int kMaxCustomCodes = 100000;
constexpr int kMaxCustomWidth = 100;

// Checks the boxes in the screen's order and throws FieldError with the first refusal:
// width empty "请输入条码宽度！", not a whole number from 0 to 100 "条码宽度输入错误！";
// first number empty "请输入条码起始数值！", not a whole number ≥ 0 "起始数值输入错误！";
// count empty "请输入条码产生数量！", not a whole number from 1 to 100000 "条码产生数量输入错误！".
CustomCodeRun checkCustomCodes(const CustomCodeInput &input);

// The length of a text in bytes of GBK (one per ASCII character, two per Chinese one).
int gbkLength(const QString &text);

// The codes of a run: prefix + number + suffix, the number padded with "0" in front until
// the GBK bytes of the three reach the width (a longer one stays as it is).
QStringList customCodes(const CustomCodeRun &run);

struct CustomCode {
    QString code;
    QString top;
    QString bottom;
};

// The list of the custom bar code screen: 条形码, 上方标题, 下方描述 in the order of the codes.
query::RecordQuery customCodeQuery();
// The rows of the barcode table in the order of their codes.
QList<CustomCode> customCodeRows(Database &db);
int customCodeCount(Database &db);
// Appends the run's codes with their titles, in one transaction; returns how many. Needs 报表打印.
int generateCustomCodes(Database &db, const Operator &actor, const CustomCodeRun &run);
// Empties the barcode table. Needs 报表打印.
void clearCustomCodes(Database &db, const Operator &actor);

} // namespace tushu::printing
