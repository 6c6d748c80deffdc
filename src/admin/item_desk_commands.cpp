#include "item_desk_commands.h"

#include "clock.h"
#include "data_module.h"
#include "dates.h"
#include "item_loans.h"
#include "library_start.h"
#include "operators.h"
#include "settings.h"

#include <QTextStream>

using namespace tushu;
using namespace tushu::items;

bool takeItemsOption(QStringList &args)
{
    return args.removeAll(QStringLiteral("--items")) > 0;
}

int runItemDeskCommand(
    const Library &library, const QString &command, const QStringList &args, const std::function<QString()> &password)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() < 3 || (command != QLatin1String("lend") && command != QLatin1String("return"))) {
        err << "用法: tushu-admin --home DIR lend|return --items 操作员 读者编号 编号...\n";
        return 2;
    }
    const auto dm = startLibrary(library, err);
    if (!dm)
        return 1;
    Database &db = *dm->db();
    const QDate today = Clock::today();
    try {
        const Operator op = login(db, args.at(0), password());
        const bool oneToOne = loadLoginSettings(db).isOneToOne();
        const QString reader = args.at(1).trimmed();
        const QStringList numbers = args.mid(2);
        if (command == QLatin1String("lend")) {
            const DeskReader r = lookupItemReader(db, reader, ReaderCheck::Lend, today);
            QList<PendingItemLoan> pending;
            for (const QString &number : numbers) {
                circulation::checkLoanLimit(r, int(pending.size()));
                try {
                    if (auto p = checkItemForLoan(r, itemForDesk(db, number), pending, oneToOne, today))
                        pending << *p;
                } catch (const Error &e) {
                    throw Error(QStringLiteral("【%1】%2").arg(number.trimmed(), e.message()));
                }
            }
            QList<qint64> ids;
            for (const PendingItemLoan &p : pending)
                ids << p.item.id;
            lendItems(db, op, r.number, ids, oneToOne, today);
            for (const PendingItemLoan &p : pending)
                out << p.item.number << "\t" << p.item.name << "\t应还日期 " << formatDate(p.due) << "\n";
            out << "借阅成功！\n";
        } else {
            const DeskReader r = lookupItemReader(db, reader, ReaderCheck::Return, today);
            const QList<OpenItemLoan> loans = openItemLoansOfReader(db, r.number);
            QList<qint64> serials;
            QList<OpenItemLoan> chosen;
            for (const QString &raw : numbers) {
                const QString number = raw.trimmed();
                auto it = std::find_if(loans.begin(), loans.end(), [&](const OpenItemLoan &l) {
                    return l.item.number.compare(number, Qt::CaseInsensitive) == 0 && !serials.contains(l.serial);
                });
                if (it == loans.end())
                    throw Error(QStringLiteral("【%1】还没有借出！").arg(number));
                serials << it->serial;
                chosen << *it;
            }
            returnItemLoans(db, op, r.number, serials, oneToOne, today);
            for (const OpenItemLoan &l : chosen)
                out << l.item.number << "\t借出天数 " << itemReturnAmounts(l, today).days << "\n";
            out << "归还成功！\n";
        }
    } catch (const Error &e) {
        err << e.message() << "\n";
        return 1;
    }
    return 0;
}
