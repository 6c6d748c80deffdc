#include "desk_commands.h"

#include "loans.h"
#include "clock.h"
#include "operators.h"
#include "settings.h"
#include "data_module.h"
#include "library_start.h"

#include <QTextStream>

using namespace tushu;
using namespace tushu::circulation;

namespace {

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

// The open loans of the reader for the given book numbers, one per number.
QList<qint64> loansFor(Database &db, const QString &reader, const QStringList &numbers, QList<OpenLoan> *chosen)
{
    const QList<OpenLoan> loans = openLoansOfReader(db, reader);
    QList<qint64> serials;
    for (const QString &raw : numbers) {
        const QString number = raw.trimmed();
        auto it = std::find_if(loans.begin(), loans.end(), [&](const OpenLoan &l) {
            return l.book.number.compare(number, Qt::CaseInsensitive) == 0 && !serials.contains(l.serial);
        });
        if (it == loans.end())
            throw Error(QStringLiteral("【%1】此书还没有借出！").arg(number));
        serials << it->serial;
        chosen->append(*it);
    }
    return serials;
}

} // namespace

bool isDeskCommand(const QString &command)
{
    return command == QLatin1String("lend") || command == QLatin1String("return") || command == QLatin1String("renew");
}

int runDeskCommand(
    const Library &library, const QString &command, const QStringList &args, const std::function<QString()> &password)
{
    if (args.size() < 3) {
        err() << "用法: tushu-admin --home DIR " << command << " 操作员 读者编号 书籍编号...\n";
        err().flush();
        return 2;
    }
    const auto dm = startLibrary(library, err());
    if (!dm)
        return 1;
    Database &db = *dm->db();
    const QDate today = Clock::today();
    try {
        const Operator op = login(db, args.at(0), password());
        const LoginSettings settings = loadLoginSettings(db);
        const QString reader = args.at(1).trimmed();
        const QStringList books = args.mid(2);
        if (command == QLatin1String("lend")) {
            DeskReader r = lookupReader(db, reader, ReaderCheck::Lend, today);
            QList<PendingLoan> pending;
            for (const QString &number : books) {
                checkLoanLimit(r, int(pending.size()));
                const QList<DeskBook> found = findBooks(db, BookSearch::Number, number);
                if (found.isEmpty())
                    throw Error(QStringLiteral("【%1】没有找到该书籍编号！").arg(number));
                pending << checkBookForLoan(db, r, found.first(), pending, settings.isOneToOne(), today);
            }
            QList<qint64> ids;
            for (const PendingLoan &p : pending)
                ids << p.book.id;
            lendBooks(db, op, reader, ids, settings.isOneToOne(), today);
            for (const PendingLoan &p : pending)
                out() << p.book.number << "\t" << p.book.displayTitle() << "\t应还日期 "
                      << p.due.toString(QStringLiteral("yyyy-MM-dd")) << "\n";
            out() << "书籍借阅成功！\n";
        } else if (command == QLatin1String("return")) {
            const DeskReader r = lookupReader(db, reader, ReaderCheck::Return, today);
            QList<OpenLoan> chosen;
            const QList<qint64> serials = loansFor(db, r.number, books, &chosen);
            Money total;
            for (const OpenLoan &l : chosen) {
                const ReturnAmounts a = computeReturn(l.lent, l.due, today, r.dailyRent, r.dailyFine);
                total += a.rent + a.fine;
                out() << l.book.number << "\t借出天数 " << a.days << "\t租金 " << plainAmount(a.rent) << "\t超期天数 "
                      << a.overdueText() << "\t罚款 " << plainAmount(a.fine) << "\n";
            }
            returnLoans(db, op, r.number, serials, settings.isOneToOne(), today);
            out() << "合计：" << plainAmount(total) << "\n书籍归还成功！\n";
        } else {
            const DeskReader r = lookupReader(db, reader, ReaderCheck::Lend, today);
            QList<OpenLoan> chosen;
            renewLoans(db, op, r.number, loansFor(db, r.number, books, &chosen), today);
            for (const OpenLoan &l : chosen)
                out() << l.book.number << "\t应还日期 "
                      << today.addDays(r.loanDays).toString(QStringLiteral("yyyy-MM-dd")) << "\n";
            out() << "书籍续借成功！\n";
        }
    } catch (const Error &e) {
        err() << e.message() << "\n";
        err().flush();
        out().flush();
        return 1;
    }
    out().flush();
    return 0;
}
