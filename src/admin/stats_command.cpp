/*
 * Turns the stats command line into the same statistics figures the screens show and prints them
 * as tab-separated text. statsCommand takes the subcommand word and pulls its options with
 * takeOption and the local helpers readDate and takeRange. It rejects any words left over, then
 * calls todayFigures, moneySummary or ranking, writing one label-and-value line per figure or one
 * line per ranking row. Every Error raised inside the try block is caught once at the end and
 * becomes its message on err with exit code 2; success returns 0.
 */
#include "stats_command.h"

#include "clock.h"
#include "error.h"
#include "command_options.h"
#include "statistics.h"

#include <QMap>

namespace tushu::admin {

using namespace tushu::statistics;

namespace {

// Parses yyyy-MM-dd after dropping surrounding spaces. A text that is not a real calendar day,
// such as a day 30 in February, throws an Error that names the option.
QDate readDate(const QString &text, const char *option)
{
    const QDate d = QDate::fromString(text.trimmed(), Qt::ISODate);
    if (!d.isValid())
        throw Error(QStringLiteral("%1 需要日期 yyyy-MM-dd：%2").arg(QString::fromUtf8(option), text));
    return d;
}

// --from and --to together, or neither.
std::optional<DateRange> takeRange(QStringList &args)
{
    const QString from = takeOption(args, QStringLiteral("--from"));
    const QString to = takeOption(args, QStringLiteral("--to"));
    // Neither option given yields no range; money rejects that, while ranking passes it on
    // unchanged.
    if (from.isEmpty() && to.isEmpty())
        return std::nullopt;
    // Only one of the two given is an error, never a half-open range.
    if (from.isEmpty() || to.isEmpty())
        throw Error(QStringLiteral("--from 和 --to 要一起给出"));
    // --from is parsed before --to, so when both are malformed the message names --from.
    return DateRange {readDate(from, "--from"), readDate(to, "--to")};
}

// An absent figure prints as an empty field, so the line keeps its label and tab but has no
// number; zero still prints as 0.
QString optionalText(const std::optional<qint64> &v)
{
    return v ? QString::number(*v) : QString();
}

} // namespace

QString statsUsage()
{
    return QStringLiteral("  stats today [--date D]                    今日数据（制表符分隔）\n"
                          "  stats money --from D --to D               租金罚款统计\n"
                          "  stats ranking books|periodicals|readers|types|departments [--top N] [--from D --to D]\n"
                          "                                            借阅排行榜（默认前 5 名，所有时间段）\n");
}

int statsCommand(Database &db, QStringList args, QTextStream &out, QTextStream &err)
{
    try {
        // A bare stats with no subcommand prints the usage on err and returns 2.
        if (args.isEmpty())
            throw Error(statsUsage());
        const QString what = args.takeFirst();
        if (what == QLatin1String("today")) {
            // --date is removed first, so any word still left afterwards is unexpected and gets
            // the usage.
            const QString date = takeOption(args, QStringLiteral("--date"));
            if (!args.isEmpty())
                throw Error(statsUsage());
            // Without --date the figures are for the clock's current day.
            const TodayFigures f = todayFigures(db, date.isEmpty() ? Clock::today() : readDate(date, "--date"));
            out << "今日入库书籍\t" << optionalText(f.booksIn) << "\n"
                << "今日入库期刊\t" << optionalText(f.periodicalsIn) << "\n"
                << "今日办证读者\t" << f.readersNew << "\n"
                << "今日借出书籍\t" << f.bookLends << "\n"
                << "今日归还书籍\t" << f.bookReturns << "\n"
                << "今日借出期刊\t" << f.periodicalLends << "\n"
                << "今日归还期刊\t" << f.periodicalReturns << "\n"
                << "今日超期罚款\t" << f.overdueFines.toString() << "\n"
                << "今日丢失罚款\t" << (f.lossFines ? f.lossFines->toString() : QString()) << "\n";
            return 0;
        }
        if (what == QLatin1String("money")) {
            const std::optional<DateRange> range = takeRange(args);
            // money needs the range; a missing range and leftover words both give the usage.
            if (!range || !args.isEmpty())
                throw Error(statsUsage());
            const MoneySummary m = moneySummary(db, *range);
            out << "书籍超期罚款\t" << m.bookFines.toString() << "\n"
                << "期刊超期罚款\t" << m.periodicalFines.toString() << "\n"
                << "共计超期罚款\t" << m.fines().toString() << "\n"
                << "书籍租金金额\t" << m.bookRents.toString() << "\n"
                << "期刊租金金额\t" << m.periodicalRents.toString() << "\n"
                << "共计租金金额\t" << m.rents().toString() << "\n"
                << "丢失罚款金额\t" << m.lossFines.toString() << "\n"
                << "合计金额\t" << m.total().toString() << "\n";
            return 0;
        }
        if (what == QLatin1String("ranking")) {
            // Maps the command-line words to ranking kinds; built once, on first use.
            static const QMap<QString, RankingKind> kinds {{QStringLiteral("books"), RankingKind::Books},
                {QStringLiteral("periodicals"), RankingKind::Periodicals},
                {QStringLiteral("readers"), RankingKind::Readers}, {QStringLiteral("types"), RankingKind::ReaderTypes},
                {QStringLiteral("departments"), RankingKind::Departments}};
            // The kind must be the very next word after ranking, ahead of --top and the dates.
            if (args.isEmpty() || !kinds.contains(args.first()))
                throw Error(statsUsage());
            const RankingKind kind = kinds.value(args.takeFirst());
            // With no --top the count text defaults to "5" before parseTopCount checks it, so
            // "stats ranking books" lists the top five with no date range.
            const QString top = takeOption(args, QStringLiteral("--top"));
            const std::optional<DateRange> range = takeRange(args);
            if (!args.isEmpty())
                throw Error(statsUsage());
            const RankingDesign &design = rankingDesign(kind);
            // The header gives the count column first, then the field names, the same order as
            // each row below.
            out << design.countColumn << "\t" << design.fields.join(QLatin1Char('\t')) << "\n";
            for (const RankingRow &row :
                ranking(db, kind, parseTopCount(top.isEmpty() ? QStringLiteral("5") : top), range))
                out << row.count << "\t" << row.fields.join(QLatin1Char('\t')) << "\n";
            return 0;
        }
        // An unknown subcommand word also gives the usage.
        throw Error(statsUsage());
    } catch (const Error &e) {
        // The usage text travels as the Error message, so a wrong command line and a failed parse
        // both print here and share exit code 2.
        err << e.message() << "\n";
        return 2;
    }
}

} // namespace tushu::admin
