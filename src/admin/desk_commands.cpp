/*
 * Runs the desk commands lend, return, renew and overdue, for books or, with --periodicals, for
 * periodicals. Lend, return and renew start the library, log the operator in with the password
 * callback, look up the reader, and check every given number before one batch call to lendBooks,
 * returnLoans or renewLoans. Each book's line goes to stdout. Errors go to stderr with exit code
 * 1.
 */
#include "desk_commands.h"

#include "loans.h"
#include "overdue.h"
#include "clock.h"
#include "operators.h"
#include "settings.h"
#include "data_module.h"
#include "library_start.h"
#include "command_options.h"

#include <QTextStream>

using namespace tushu;
using namespace tushu::circulation;

namespace {

// Built once on first use and shared by all functions here; the buffered output appears only where
// callers flush it.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// The open loans of the reader for the given book (periodical) numbers, one per number.
QList<qint64> loansFor(
    Database &db, const QString &reader, const QStringList &numbers, QList<OpenLoan> *chosen, const HoldingKind &kind)
{
    // Numbers are trimmed and compared without case, and a loan already chosen is skipped. So
    // naming one number twice takes the reader's second open loan with that number, and fails when
    // there is only one.
    const QList<OpenLoan> loans = openLoansOfReader(db, reader, kind);
    QList<qint64> serials;
    for (const QString &raw : numbers) {
        const QString number = raw.trimmed();
        auto it = std::find_if(loans.begin(), loans.end(), [&](const OpenLoan &l) {
            return l.book.number.compare(number, Qt::CaseInsensitive) == 0 && !serials.contains(l.serial);
        });
        if (it == loans.end())
            throw Error(QStringLiteral("【%1】").arg(number) + kind.notLent);
        serials << it->serial;
        chosen->append(*it);
    }
    return serials;
}

} // namespace

bool isDeskCommand(const QString &command)
{
    return command == QLatin1String("lend") || command == QLatin1String("return") || command == QLatin1String("renew")
        || command == QLatin1String("overdue");
}

// Any argument left once --periodicals is removed is a usage error; the list is computed for
// Clock's today.
static int runOverdue(const Library &library, const HoldingKind &kind, const QStringList &args)
{
    if (!args.isEmpty()) {
        err() << "用法: tushu-admin --home DIR overdue [--periodicals]\n";
        err().flush();
        return 2;
    }
    // startLibrary has already printed the start-up messages, so a failed start just ends with 1.
    const auto dm = startLibrary(library, err());
    if (!dm)
        return 1;
    try {
        for (const QString &line : overdueLines(*dm->db(), kind, Clock::today()))
            out() << line << "\n";
    } catch (const Error &e) {
        err() << e.message() << "\n";
        err().flush();
        return 1;
    }
    out().flush();
    return 0;
}

int runDeskCommand(const Library &library, const QString &command, const QStringList &givenArgs,
    const std::function<QString()> &password)
{
    QStringList args = givenArgs;
    // --periodicals may stand anywhere; removing it first leaves operator, reader and numbers at
    // fixed positions.
    const bool periodicals = admin::takeFlag(args, QStringLiteral("--periodicals"));
    const HoldingKind &kind = periodicals ? periodicalKind() : bookKind();
    if (command == QLatin1String("overdue"))
        return runOverdue(library, kind, args);
    // Operator, reader and at least one number are needed.
    if (args.size() < 3) {
        err() << "用法: tushu-admin --home DIR " << command << " [--periodicals] 操作员 读者编号 " << kind.number
              << "...\n";
        err().flush();
        return 2;
    }
    const auto dm = startLibrary(library, err());
    if (!dm)
        return 1;
    Database &db = *dm->db();
    const QDate today = Clock::today();
    try {
        // The password is asked for only after the arguments are checked and the library has
        // started.
        const Operator op = login(db, args.at(0), password());
        const LoginSettings settings = loadLoginSettings(db);
        const QString reader = args.at(1).trimmed();
        const QStringList books = args.mid(2);
        if (command == QLatin1String("lend")) {
            DeskReader r = lookupReader(db, reader, ReaderCheck::Lend, today, kind);
            QList<PendingLoan> pending;
            for (const QString &number : books) {
                // The count of books already accepted in this command is passed, so the limit
                // applies to the whole batch, not to each book alone.
                checkLoanLimit(r, int(pending.size()));
                // When the number search finds several books, only the first is used.
                const QList<DeskBook> found = findBooks(db, BookSearch::Number, number, kind);
                if (found.isEmpty())
                    throw Error(QStringLiteral("【%1】").arg(number) + kind.notFoundNumber);
                pending << checkBookForLoan(db, r, found.first(), pending, settings.isOneToOne(), today, kind);
            }
            QList<qint64> ids;
            for (const PendingLoan &p : pending)
                ids << p.book.id;
            // All books are lent in one call after every number has passed its check; the due
            // dates printed come from those checks.
            lendBooks(db, op, reader, ids, settings.isOneToOne(), today, kind);
            for (const PendingLoan &p : pending)
                out() << p.book.number << "\t" << p.book.displayTitle() << "\t应还日期 "
                      << p.due.toString(QStringLiteral("yyyy-MM-dd")) << "\n";
            out() << kind.lent << "\n";
        } else if (command == QLatin1String("return")) {
            const DeskReader r = lookupReader(db, reader, ReaderCheck::Return, today, kind);
            QList<OpenLoan> chosen;
            const QList<qint64> serials = loansFor(db, r.number, books, &chosen, kind);
            // Rent and fine are computed here only for printing and the total; returnLoans
            // receives just the loan serials.
            Money total;
            for (const OpenLoan &l : chosen) {
                const ReturnAmounts a = computeReturn(l.lent, l.due, today, r.dailyRent, r.dailyFine);
                total += a.rent + a.fine;
                out() << l.book.number << "\t借出天数 " << a.days << "\t租金 " << a.rent.toString() << "\t超期天数 "
                      << a.overdueText() << "\t罚款 " << a.fine.toString() << "\n";
            }
            returnLoans(db, op, r.number, serials, settings.isOneToOne(), today, kind);
            out() << "合计：" << total.toString() << "\n" << kind.returned << "\n";
        } else {
            // Renewal looks up the reader with the same check as lending.
            const DeskReader r = lookupReader(db, reader, ReaderCheck::Lend, today, kind);
            QList<OpenLoan> chosen;
            renewLoans(db, op, r.number, loansFor(db, r.number, books, &chosen, kind), today, kind);
            // The new due date printed is today plus the reader's loan days, computed here rather
            // than read back from renewLoans.
            for (const OpenLoan &l : chosen)
                out() << l.book.number << "\t应还日期 "
                      << today.addDays(r.loanDays).toString(QStringLiteral("yyyy-MM-dd")) << "\n";
            out() << kind.renewed << "\n";
        }
    } catch (const Error &e) {
        // Lines already written to out are flushed as well, so the books handled before the error
        // still show.
        err() << e.message() << "\n";
        err().flush();
        out().flush();
        return 1;
    }
    out().flush();
    return 0;
}
