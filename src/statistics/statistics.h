#pragma once

// The figures of the statistics screens: borrowing rankings, grouped counts of the
// collection and the readers, the counts by top-level book class, today's figures and the
// money summary. Every amount is summed in whole fen.

#include "database.h"
#include "money.h"

#include <QDate>
#include <QStringList>
#include <optional>

namespace tushu::statistics {

// Both days included; a from-date after the to-date selects nothing.
struct DateRange {
    QDate from;
    QDate to;
};

// The count of a ranking ("统计前"): a whole number from 1 to 1000, or an Error.
int parseTopCount(const QString &text);

// ---- Borrowing rankings ---------------------------------------------------------------

enum class RankingKind { Books, Periodicals, Readers, ReaderTypes, Departments };

struct RankingDesign {
    QString caption; // the screen's caption and the report title
    QString countColumn; // 借出次数 or 借阅次数
    QStringList fields; // the group's columns after the count, in the grid's order
    QString labelField; // the field that names a bar
};
const RankingDesign &rankingDesign(RankingKind kind);

struct RankingRow {
    qint64 count = 0;
    QStringList fields; // as the design lists them; a null value is empty
    QString label; // the bar's label
};

// The top `top` groups, most borrowed first. Over all time the running counters of the
// records are summed (copies of one title form one group); over a date range the return
// rows of the range are counted (book returns only for the reader rankings). Readers are
// grouped by their number.
QList<RankingRow> ranking(Database &db, RankingKind kind, int top, const std::optional<DateRange> &range);

// ---- Grouped statistics ---------------------------------------------------------------

enum class GroupedKind { Books, Periodicals, Readers, Items };

struct GroupedValue {
    QString column; // the result column
    bool money = false;
};

struct GroupedDesign {
    QString caption;
    QString reportTitle;
    QList<QPair<QString, QString>> groupings; // radio caption → grouping field
    QList<GroupedValue> values; // the result columns after 统计名
    QString redLabel; // what the first value's bars mean
    QString greenLabel; // and the second's
};
const GroupedDesign &groupedDesign(GroupedKind kind);

struct GroupedRow {
    QVariant name; // the group's value; null for rows without one
    QList<qint64> values; // as the design lists them; money in fen
    // The label of the group's bars: the value, "无" for null.
    QString label() const;
};

// One row per distinct value of `field`, which must be one of the design's grouping fields.
QList<GroupedRow> grouped(Database &db, GroupedKind kind, const QString &field);

// ---- Counts by top-level book class ---------------------------------------------------

struct ClassShareRow {
    QString type; // 分类号 + "-" + 分类名称
    qint64 kinds = 0; // 种类: distinct titles by the title-count columns
    qint64 onShelf = 0; // 在馆数量 (reserved copies count as in the library)
    qint64 lent = 0; // 借出数量
    Money value; // 总价格
    qint64 shareBasisPoints = 0; // 比例 in hundredths of a percent of all copies
    qint64 total() const { return onShelf + lent; }
};

// One row per top-level class of the class tree, in its order, over the books entered in
// the range (all books without one). One-to-one mode counts rows by 在馆状态; one-to-many
// mode counts copies. titleColumns is the 种类条件 text. The rows are also written into
// 书籍分类统计, replacing the last run's, in one transaction.
QList<ClassShareRow> classShares(
    Database &db, bool oneToOne, const QString &titleColumns, const std::optional<DateRange> &entered);

// ---- Today's figures and the money summary -------------------------------------------

struct TodayFigures {
    std::optional<qint64> booksIn; // 今日入库书籍 (copies; none without a new book)
    std::optional<qint64> periodicalsIn; // 今日入库期刊
    qint64 readersNew = 0; // 今日办证读者
    qint64 bookLends = 0; // 今日借出书籍 (loans still open)
    qint64 bookReturns = 0; // 今日归还书籍
    qint64 periodicalLends = 0;
    qint64 periodicalReturns = 0;
    Money overdueFines; // 今日超期罚款: the fines of today's returns
    std::optional<Money> lossFines; // 今日丢失罚款
};
TodayFigures todayFigures(Database &db, const QDate &today);

struct MoneySummary {
    Money bookFines; // 书籍超期罚款
    Money periodicalFines; // 期刊超期罚款
    Money bookRents; // 书籍租金金额
    Money periodicalRents; // 期刊租金金额
    Money lossFines; // 丢失罚款金额
    Money fines() const { return bookFines + periodicalFines; }
    Money rents() const { return bookRents + periodicalRents; }
    Money total() const { return fines() + rents() + lossFines; }
};
MoneySummary moneySummary(Database &db, const DateRange &range);

} // namespace tushu::statistics
