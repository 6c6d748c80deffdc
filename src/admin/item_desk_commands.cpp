/*
 * Runs lend and return for items, the --items form of the desk commands, under the item kind's
 * rules. It logs the operator in, checks the reader and every number, and only then calls
 * lendBooks or returnLoans once for the whole batch. Any error ends with exit code 1 and its
 * message on stderr.
 */
#include "item_desk_commands.h"

#include "clock.h"
#include "data_module.h"
#include "dates.h"
#include "loans.h"
#include "library_start.h"
#include "operators.h"
#include "settings.h"

#include <QTextStream>

using namespace tushu;
using namespace tushu::circulation;

bool takeItemsOption(QStringList &args)
{
    return args.removeAll(QStringLiteral("--items")) > 0;
}

int runItemDeskCommand(
    const Library &library, const QString &command, const QStringList &args, const std::function<QString()> &password)
{
    // These local streams are flushed by their destructors when the function returns, on every
    // path.
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Only lend and return exist for items; renew, overdue or too few arguments give the usage,
    // exit code 2.
    if (args.size() < 3 || (command != QLatin1String("lend") && command != QLatin1String("return"))) {
        err << "用法: tushu-admin --home DIR lend|return --items 操作员 读者编号 编号...\n";
        return 2;
    }
    const auto dm = startLibrary(library, err);
    if (!dm)
        return 1;
    Database &db = *dm->db();
    const QDate today = Clock::today();
    const HoldingKind &kind = itemKind();
    try {
        const Operator op = login(db, args.at(0), password());
        const bool oneToOne = loadLoginSettings(db).isOneToOne();
        const QString reader = args.at(1).trimmed();
        const QStringList numbers = args.mid(2);
        if (command == QLatin1String("lend")) {
            const DeskReader r = lookupReader(db, reader, ReaderCheck::Lend, today, kind);
            QList<PendingLoan> pending;
            for (const QString &number : numbers) {
                // The limit is checked against the items already accepted in this command, so it
                // covers the whole batch.
                checkLoanLimit(r, int(pending.size()));
                try {
                    const DeskBook item = bookForDesk(db, number, kind);
                    if (!listedOnce(pending, item, kind))
                        pending << checkBookForLoan(db, r, item, pending, oneToOne, today, kind);
                } catch (const Error &e) {
                    // The error is raised again with the trimmed number in brackets in front, so
                    // the message names the refused item.
                    throw Error(QStringLiteral("【%1】%2").arg(number.trimmed(), e.message()));
                }
            }
            QList<qint64> ids;
            for (const PendingLoan &p : pending)
                ids << p.book.id;
            lendBooks(db, op, r.number, ids, oneToOne, today, kind);
            for (const PendingLoan &p : pending)
                out << p.book.number << "\t" << p.book.title << "\t应还日期 " << formatDate(p.due) << "\n";
            out << kind.lent << "\n";
        } else {
            const DeskReader r = lookupReader(db, reader, ReaderCheck::Return, today, kind);
            const QList<OpenLoan> loans = openLoansOfReader(db, r.number, kind);
            QList<qint64> serials;
            QList<OpenLoan> chosen;
            // Matching is without case and on trimmed numbers, and each open loan is taken at most
            // once, so a number given twice needs two open loans.
            for (const QString &raw : numbers) {
                const QString number = raw.trimmed();
                auto it = std::find_if(loans.begin(), loans.end(), [&](const OpenLoan &l) {
                    return l.book.number.compare(number, Qt::CaseInsensitive) == 0 && !serials.contains(l.serial);
                });
                if (it == loans.end())
                    throw Error(QStringLiteral("【%1】").arg(number) + kind.notLent);
                serials << it->serial;
                chosen << *it;
            }
            returnLoans(db, op, r.number, serials, oneToOne, today, kind);
            // Only the days on loan are printed for items, not rent or fine.
            for (const OpenLoan &l : chosen)
                out << l.book.number << "\t借出天数 "
                    << computeReturn(l.lent, l.due, today, r.dailyRent, r.dailyFine).days << "\n";
            out << kind.returned << "\n";
        }
    } catch (const Error &e) {
        err << e.message() << "\n";
        return 1;
    }
    return 0;
}
