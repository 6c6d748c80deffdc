#pragma once

#include "desk_reader.h"
#include "operators.h"

#include <QList>
#include <optional>

namespace tushu::circulation {

// A catalogue row (a book, a periodical or an item) as the desks show it.
struct DeskBook {
    qint64 id = 0;
    QString number;
    QString title;
    QString volume; // 当前本数 (books only)
    QString className;
    QString publisher;
    QString secrecy; // 密级 (books only)
    QString isbn; // 标准ISBN or 标准ISSN
    QString state; // 在馆状态
    int onShelf = 0; // 馆内剩余 (剩余数量 of items)
    Money price;
    // The title with its volume, as the lists show it.
    QString displayTitle() const;
};

// How a book or periodical is looked for at the lending desk.
enum class BookSearch { Number, Isbn, Title };

// What a desk box finds: books by the exact number, or a part of the ISBN or the title;
// periodicals by the exact number, ISSN or title.
QList<DeskBook> findBooks(Database &db, BookSearch by, const QString &text, const HoldingKind &kind = bookKind());
std::optional<DeskBook> bookById(Database &db, qint64 id, const HoldingKind &kind = bookKind());
// The copy a desk's number box names (the exact number, any case of letters): the kind's
// enterNumber for an empty box ("请输入编号！"), its notFoundNumber when none has the number
// ("没有找到该编号！"). FieldErrors on the field "book".
DeskBook bookForDesk(Database &db, const QString &number, const HoldingKind &kind);

// A book waiting in the lending list, with its due date.
struct PendingLoan {
    DeskBook book;
    QDate due;
};

// Whether no copy of a book is on the shelf to lend: one-to-one mode, its state is not
// 在馆 (a copy 已被预定 still counts as on the shelf where reservations hold copies: its
// reader may take it); one-to-many mode, none is left (馆内剩余 below 1). A desk shows who
// holds such a book.
bool isOffShelf(const DeskBook &book, bool oneToOne, const HoldingKind &kind = bookKind());

// The reader holding the earliest reservation of a copy that is still valid today (a card
// ending today is valid); empty for none.
QString reservationHolder(Database &db, qint64 bookId, const QDate &today);
// How many reservations of the book valid today belong to readers other than this one.
int reservedForOthers(Database &db, qint64 bookId, const QString &readerNumber, const QDate &today);
// The copies of a title that the reader may still take in one-to-many mode: those left on the
// shelf less one for each valid reservation of another reader (a reservation holds one of
// them). Kinds without reservations count the shelf alone. The lending desk and the
// reservations of the web side ask the same question here.
int copiesLeftFor(Database &db, const DeskBook &book, const QString &readerNumber, const QDate &today,
    const HoldingKind &kind = bookKind());

// The count test before a book is added: "借阅数量已经到达可借数量！".
void checkLoanLimit(const DeskReader &reader, int pendingCount);

// Whether the copy is on the pending list already and the kind lists a copy once: an item
// scanned again adds nothing and says nothing. Asked before checkBookForLoan.
bool listedOnce(const QList<PendingLoan> &pending, const DeskBook &book, const HoldingKind &kind);

// Whether a book may join the pending list of a reader: one-to-one mode, "此书不在馆内！"
// or "此书已经被" + number + "号读者预定！" (the earliest reservation decides), and the same
// copy twice, "此书已经在借阅列表中！"; one-to-many mode, "此书馆内剩余不足！" (the
// pending rows of the title and copiesLeftFor count). Gives the row with its due date.
// Periodicals have no reservations and say "此期刊不在馆内！", "此期刊馆内剩余不足！"; items
// say "不在馆内！", "剩余数量不足！".
PendingLoan checkBookForLoan(Database &db, const DeskReader &reader, const DeskBook &book,
    const QList<PendingLoan> &pending, bool oneToOne, const QDate &today, const HoldingKind &kind = bookKind());

// Lends the books to the reader in one transaction: every check made again, each copy
// changed only while it is still on the shelf; any refusal rolls the whole action back.
// Each ID listed is one loan: in one-to-one mode a copy listed twice is refused, in
// one-to-many mode it takes two of the copies left. The reader's 借阅次数 rises once.
// A copy lent in one-to-one mode ends every reservation of it; in one-to-many mode the
// reader's own reservation of the title ends, and copies other readers reserved stay.
// Needs 基本操作.
void lendBooks(Database &db, const Operator &actor, const QString &readerNumber, const QList<qint64> &bookIds,
    bool oneToOne, const QDate &today, const HoldingKind &kind = bookKind());

// An open loan with its book.
struct OpenLoan {
    qint64 serial = 0; // 序号
    QString reader;
    DeskBook book;
    QDate lent;
    QDate due;
};
QList<OpenLoan> openLoansOfReader(Database &db, const QString &readerNumber, const HoldingKind &kind = bookKind());
// The open loans of the books (periodicals) with this number (any reader).
QList<OpenLoan> openLoansOfBook(Database &db, const QString &bookNumber, const HoldingKind &kind = bookKind());

// Days, rent, overdue days and fine of a loan returned today.
struct ReturnAmounts {
    int days = 0;
    Money rent;
    std::optional<int> overdueDays; // none: 未超期
    Money fine;
    QString overdueText() const; // the days, or "未超期"
};
ReturnAmounts computeReturn(const QDate &lent, const QDate &due, const QDate &today, Money dailyRent, Money dailyFine);

// An amount as the desks show it: the shortest decimal ("0", "0.5", "12.3").
QString plainAmount(Money m);

// Returns the loans (by 序号) of a reader in one transaction, with the amounts worked
// out from the reader type's rates (the return rows of items keep the days alone).
// Needs 基本操作.
void returnLoans(Database &db, const Operator &actor, const QString &readerNumber, const QList<qint64> &serials,
    bool oneToOne, const QDate &today, const HoldingKind &kind = bookKind());

// Renews the loans (by 序号) of a reader: lent today, due after the reader's loan period.
// Nothing else changes. Needs 基本操作.
void renewLoans(Database &db, const Operator &actor, const QString &readerNumber, const QList<qint64> &serials,
    const QDate &today, const HoldingKind &kind = bookKind());

} // namespace tushu::circulation
