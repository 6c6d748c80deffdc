/*
 * Registers the statistics and ranking commands in the program's command list. Each entry gives an
 * id, a menu group, a caption, a required right and a handler that takes the main window. Most
 * handlers fetch a screen through keptQueryScreen, place it and show it. Grouped statistics add
 * one command per grouping of their design, and each one runs the screen over its field first. The
 * 借阅排行 command instead pops up a menu whose actions run five ranking commands by their ids.
 */
#include "command_kit.h"

#include "class_share_screen.h"
#include "grouped_statistics_screen.h"
#include "ranking_screen.h"
#include "summary_screens.h"

#include <QCursor>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

using namespace tushu::ui;

namespace tushu::app {

namespace {

// The statistics screens are made on first use and kept, with their last result, placed
// at the work area's corner.
template<class Screen> void openKeptPlaced(Tfrmmain &w)
{
    Screen *screen = keptQueryScreen<Screen>(w);
    w.placeWindow(screen);
    w.showKept(screen);
}

// A grouped statistics screen run over one of its fields before it shows.
template<class Screen> CommandHandler openGrouped(const QString &field)
{
    // The field is captured by value, so each command built in addGrouped keeps its own grouping.
    return [field](Tfrmmain &w) {
        Screen *screen = keptQueryScreen<Screen>(w);
        // A screen that refuses to open is still shown, but runBy and placeWindow are skipped.
        if (!screen->mayOpen()) {
            w.showKept(screen); // tells the operator
            return;
        }
        screen->runBy(field);
        w.placeWindow(screen);
        w.showKept(screen);
    };
}

template<class Screen>
void addGrouped(std::vector<Command> &commands, tushu::statistics::GroupedKind kind, const QString &subMenu)
{
    // Each grouping of the design is a caption/field pair and becomes one command.
    const auto &design = tushu::statistics::groupedDesign(kind);
    bool first = true;
    for (const auto &[caption, field] : design.groupings) {
        // The id joins the design caption and the field, as grouped:<caption>:<field>. The flag
        // passed as first is true only for the first grouping, and every entry carries the same
        // sub-menu caption.
        Command c {QStringLiteral("grouped:%1:%2").arg(design.caption, field), MenuGroup::Ranking, caption,
            Right::Statistics, openGrouped<Screen>(field), first, subMenu};
        commands.push_back(std::move(c));
        first = false;
    }
}

// Menu caption paired with the command id it runs; each id is one that addStatisticsCommands
// registers.
const QList<QPair<QString, QString>> &rankingEntries()
{
    static const QList<QPair<QString, QString>> entries
        = {{QStringLiteral("书籍借阅排行榜"), QStringLiteral("bookRanking")},
            {QStringLiteral("期刊借阅排行榜"), QStringLiteral("periodicalRanking")},
            {QStringLiteral("读者借阅排行榜"), QStringLiteral("readerRanking")},
            {QStringLiteral("读者类型借阅排行榜"), QStringLiteral("readerTypeRanking")},
            {QStringLiteral("读者部门借阅排行榜"), QStringLiteral("departmentRanking")}};
    return entries;
}

// 借阅排行: a menu under the tool button with the five rankings.
void rankingMenu(Tfrmmain &w)
{
    QMenu menu(&w);
    menu.setObjectName(QStringLiteral("rankingMenu"));
    for (const auto &[caption, id] : rankingEntries())
        QObject::connect(menu.addAction(caption), &QAction::triggered, &w, [&w, id = id] { w.runCommand(id); });
    // The menu opens at the cursor unless some tool bar shows the action named loanRanking. In
    // that case it opens just below that button's bottom-left corner, and the last such button
    // found wins.
    QPoint at = QCursor::pos();
    for (QToolBar *bar : w.findChildren<QToolBar *>())
        for (QAction *a : bar->actions())
            if (a->objectName() == QStringLiteral("loanRanking"))
                if (QWidget *button = bar->widgetForAction(a))
                    at = button->mapToGlobal(QPoint(0, button->height()));
    // exec blocks until the menu closes; a chosen action then runs its command through runCommand.
    menu.exec(at);
}

} // namespace

void addStatisticsCommands(std::vector<Command> &commands)
{
    using G = MenuGroup;
    using tushu::statistics::GroupedKind;
    commands.push_back(
        {"bookRanking", G::Ranking, "书籍借出次数排行榜", Right::Statistics, openKeptPlaced<TfrmBookSort>});
    commands.push_back(
        {"periodicalRanking", G::Ranking, "期刊借出次数排行榜", Right::Statistics, openKeptPlaced<Tfrmqikansort>});
    commands.push_back(
        {"readerRanking", G::Ranking, "读者借阅排行榜", Right::Statistics, openKeptPlaced<TfrmReaderSort>});
    commands.push_back(
        {"readerTypeRanking", G::Ranking, "读者类型借阅排行榜", Right::Statistics, openKeptPlaced<TfrmReaderSortType>});
    commands.push_back(
        {"departmentRanking", G::Ranking, "读者部门借阅排行榜", Right::Statistics, openKeptPlaced<TfrmReaderSortDep>});
    // Like moneyStatistics below, this passes true as the extra field that the five rankings
    // before it leave out.
    commands.push_back(
        {"classShares", G::Ranking, "书籍类型统计", Right::Statistics, openKeptPlaced<TfrmBookZL>, true});
    // Each call adds one command per grouping of that kind's design, all under the given sub-menu
    // caption.
    addGrouped<Tfrmbookfenlei>(commands, GroupedKind::Books, QStringLiteral("书籍资料分类统计"));
    addGrouped<TfrmQikanFenLei>(commands, GroupedKind::Periodicals, QStringLiteral("期刊资料分类统计"));
    addGrouped<TfrmReaderFenlei>(commands, GroupedKind::Readers, QStringLiteral("读者资料分类统计"));
    // Registered as a single command fixed to the 名称 field, not one command per grouping.
    commands.push_back({"itemStatistics", G::Ranking, "音像制品、电子出版物分类统计", Right::Statistics,
        openGrouped<TfrmYinXiangFenlei>(QStringLiteral("名称"))});
    commands.push_back(
        {"moneyStatistics", G::Ranking, "租金罚款统计分析", Right::Statistics, openKeptPlaced<TfrmFaKuan>, true});

    commands.push_back({"todayData", G::None, "今日数据", Right::SystemQuery, openKeptPlaced<TfrmToday>});
    // Opens the same screen type as moneyStatistics, under no menu group.
    commands.push_back({"moneySummary", G::None, "资金汇总", Right::Statistics, openKeptPlaced<TfrmFaKuan>});
    // rankingMenu places its menu under the tool-bar action whose object name is loanRanking.
    commands.push_back({"loanRanking", G::None, "借阅排行", Right::Statistics, rankingMenu});
}

} // namespace tushu::app
