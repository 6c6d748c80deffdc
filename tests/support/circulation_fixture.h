#pragma once

// The library the circulation tests lend from, shared by the logic and the window tests.

#include "database.h"
#include "operators.h"

#include <QDate>
#include <QString>

namespace tushu::test {

// The day the circulation tests lend on; the readers' cards are valid for a year from it.
inline const QDate kLendingDay(2026, 3, 1);

// The operator at the desk, with the rights the desks need.
inline const Operator kDeskOperator {QStringLiteral("借还员"), {Right::BasicOperations, Right::SystemAdministration}};

// One reader type 二本 (two books for thirty days, 0.10 a day rent, 0.50 a day fine);
// readers R1, R2 and 0007 in good standing, RL with a lost card, RX whose card expired
// the day before kLendingDay, RF to be lent up to the limit; books for every check:
// B1 红楼梦 上, B2 水浒传, B5 儒林外史, B7 儿女英雄传, F1 围城 and F2 边城 on the shelf,
// one copy each; B3 西游记 lent out (no copy left); B4 三国演义 reserved (three copies,
// two left); B6 聊斋志异 (three copies, all on the shelf).
void fillCirculation(Database &db);

// The book fixture, then a reader type 期二书九 allowing 2 periodicals for 15 days at
// 0.10 and 0.50 a day and 9 books for 60 days at 9.00 a day for both rates (a mix-up of
// the two shows at once); reader P1 of that type, valid for a year from kLendingDay;
// periodicals Q1 读者, Q2 and Q3 of one title 故事会, one copy each on the shelf, and Q4
// 读者 lent out.
void fillPeriodicals(Database &db);

// The ID of the periodical with this number.
qint64 periodicalId(Database &db, const QString &number);

// The ID of the book with this number.
qint64 bookId(Database &db, const QString &number);
// A reservation of a book by a reader, made on `on` and valid to `ends`.
void reserve(Database &db, const QString &reader, const QString &number, const QDate &on, const QDate &ends);
// How many loans a reader holds.
int openLoanCount(Database &db, const QString &reader);

} // namespace tushu::test
