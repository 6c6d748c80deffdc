#pragma once

#include "database.h"
#include "holding_kind.h"
#include "money.h"

#include <QByteArray>
#include <QDate>

namespace tushu::circulation {

// A reader as the circulation desks see him after the look-up.
struct DeskReader {
    QString number;
    QString name;
    QString sex;
    QString type;
    QByteArray photo;
    int loanLimit = 1000; // 可借数量
    int loanDays = 1000; // 可借天数
    int openLoans = 0; // 已借数量, of the kind looked up for
    Money dailyRent; // 书籍每日租金 or 期刊每日租金
    Money dailyFine; // 书籍超期罚款 or 期刊超期罚款
};

// What a reader type allows for a kind: the limit, period and rates of lookupReader.
// limited is false when the type is missing or unlimited (无限制 是): 1000 loans for 1000
// days; the rates apply either way. A kind lent without reader types gives 1000 for 1000, free.
struct ReaderTerms {
    bool limited = false;
    int loanLimit = 1000;
    int loanDays = 1000;
    Money dailyRent;
    Money dailyFine;
};
ReaderTerms readerTerms(Database &db, const QString &type, const HoldingKind &kind = bookKind());

// Which checks a desk makes: lending and renewal refuse an expired card, return does not.
enum class ReaderCheck { Lend, Return };

// Looks a reader up by number (trimmed) with the desk's checks, in order:
// "请输入读者编号！", "没有找到该读者编号！", "该读者已经挂失！", "该读者已经注销！" and, for
// lending, "该读者已经过期！" (a card ending today is valid; 无限制 other than "否" never expires).
// A reader type row that is missing, or that is unlimited, gives 1000 loans for 1000 days.
// The limits, rates and open loans are those of the kind lent (books unless told); a kind
// lent without reader types (items) gives 1000 loans for 1000 days to every reader, free.
// Refusals are FieldErrors on the field "reader".
DeskReader lookupReader(
    Database &db, const QString &number, ReaderCheck check, const QDate &today, const HoldingKind &kind = bookKind());

} // namespace tushu::circulation
