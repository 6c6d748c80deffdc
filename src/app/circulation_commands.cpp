/*
 * Registers the circulation commands for books and periodicals: lending, renewing and returning
 * desks, overdue lists, loss fines, write-offs, distribution, old-data cleanup and reservations.
 * Each desk opening first installs the circulation hooks, which let desks pick a reader and deduct
 * a deposit through the readers' screens. It then reuses any desk of the same type already among
 * the session windows. Overdue lists go through keptQueryScreen, so each kind is one window for
 * the session. Many ids here replace null placeholders of the main table.
 */
#include "command_kit.h"

#include "lend_desk.h"
#include "return_desk.h"
#include "renew_desk.h"
#include "periodical_desks.h"
#include "circulation_hooks.h"
#include "deposit_dialog.h"
#include "reader_picker.h"
#include "reservation_list.h"
#include "overdue_list.h"
#include "loss_fine_dialog.h"
#include "loss_fine_list.h"
#include "write_off_dialog.h"
#include "write_off_list.h"
#include "distribution_desk.h"
#include "distribution_list.h"
#include "cleanup_dialog.h"

using namespace tushu::ui;

namespace tushu::app {

namespace {

// The desks are windows beside the main window, one of each: a second F1 brings the
// lending desk that is open to the front instead of opening another.
// The desks borrow the reader picker and the deposit screen of the readers' screens.
void wireDeskHooks(AppContext &ctx)
{
    // Starts from the current hooks, so any hook not set here keeps its value; only pickReader and
    // deductDeposit are overwritten before the whole set is stored back.
    circulation::CirculationHooks hooks = circulation::circulationHooks();
    // Both lambdas capture the context by reference, so the context must outlive every later call
    // through the hooks.
    hooks.pickReader = [&ctx](QWidget *anchor) { return TfrmSelReader::pickReader(ctx, anchor); };
    hooks.deductDeposit = [&ctx](QWidget *parent, const QString &reader, Money amount, const QString &note) {
        // The deposit screen lives on the stack and exec blocks, so the hook returns only after
        // the operator closes it.
        TfrmReaderCz deposit(ctx, parent);
        deposit.presetDeduction(reader, amount, note);
        deposit.exec();
    };
    circulation::setCirculationHooks(hooks);
}

template<class Desk> void openDesk(Tfrmmain &w)
{
    // The hooks are reinstalled on every opening, even when an open desk is only brought forward.
    wireDeskHooks(w.ctx());
    for (QWidget *open : w.sessionWindows()) {
        // qobject_cast matches the desk class or a subclass; the first match is reused, keeping
        // one window per desk type.
        if (auto *desk = qobject_cast<Desk *>(open)) {
            // showNormal undoes a minimized or maximized state before raise and activateWindow
            // bring the desk forward with focus.
            desk->showNormal();
            desk->raise();
            desk->activateWindow();
            return;
        }
    }
    // A desk opens at the top-left corner of the work area, beside the main window's key buttons.
    auto *desk = new Desk(w.ctx(), &w);
    w.placeWindow(desk);
    w.openWindow(desk, false);
}

// An overdue list is a window beside the main window, kept for the session; opening it
// again reads it again.
template<class Screen> void openOverdueList(Tfrmmain &w)
{
    // Fetched or created by type name; bookOverdue and overdueQuery both use TfrmShowCq, so they
    // share this one window.
    Screen *screen = keptQueryScreen<Screen>(w);
    // A list already on screen is refreshed in place and brought forward; a hidden one goes
    // through showKept instead.
    if (screen->isVisible()) {
        screen->refresh();
        screen->raise();
        screen->activateWindow();
        return;
    }
    w.showKept(screen, false);
}

void openReservations(Tfrmmain &w)
{
    // A new reservations screen on every call, maximized before openWindow shows it.
    auto *screen = new TfrmShowYd(w.ctx(), &w);
    screen->setWindowState(Qt::WindowMaximized);
    w.openWindow(screen);
}

} // namespace

void addCirculationCommands(std::vector<Command> &commands)
{
    using G = MenuGroup;
    commands.push_back({"bookLend", G::BasicOperations, "书籍借阅", Right::BasicOperations, openDesk<TfrmbookLend>});
    commands.push_back({"bookRenew", G::BasicOperations, "书籍续借", Right::BasicOperations, openDesk<Tfrmbookxulend>});
    commands.push_back(
        {"bookReturn", G::BasicOperations, "书籍归还", Right::BasicOperations, openDesk<Tfrmbookreturn>});
    commands.push_back(
        {"periodicalLend", G::BasicOperations, "期刊借阅", Right::BasicOperations, openDesk<Tfrmqikanlend>});
    commands.push_back(
        {"periodicalRenew", G::BasicOperations, "期刊续借", Right::BasicOperations, openDesk<Tfrmqikanxulend>});
    commands.push_back(
        {"periodicalReturn", G::BasicOperations, "期刊归还", Right::BasicOperations, openDesk<Tfrmqikanreturn>});
    commands.push_back(
        {"bookOverdue", G::SystemQuery, "书籍未还超期查询", Right::SystemQuery, openOverdueList<TfrmShowCq>});
    // Same handler as bookOverdue, filling the main table's overdueQuery placeholder that the tool
    // button of that id points at.
    commands.push_back({"overdueQuery", G::None, "超期查询", Right::SystemQuery, openOverdueList<TfrmShowCq>});
    commands.push_back(
        {"periodicalOverdue", G::SystemQuery, "期刊未还超期查询", Right::SystemQuery, openOverdueList<TfrmshowqkCq>});
    commands.push_back({"lossFine", G::BasicOperations, "丢失罚款", Right::BasicOperations, openScreen<TfrmAddFk>});
    commands.push_back(
        {"lossFineManage", G::SystemAdministration, "丢失罚款管理", Right::SystemAdministration, openScreen<Tfrmfk>});
    commands.push_back({"bookCancel", G::BasicOperations, "书籍注销", Right::BasicOperations, openScreen<TfrmbookZx>});
    commands.push_back(
        {"periodicalCancel", G::BasicOperations, "期刊注销", Right::BasicOperations, openScreen<TfrmQikanZx>});
    commands.push_back({"bookWriteOffManage", G::SystemAdministration, "书籍注销管理", Right::SystemAdministration,
        openScreen<TfrmBookZxMan>});
    commands.push_back({"periodicalWriteOffManage", G::SystemAdministration, "期刊注销管理",
        Right::SystemAdministration, openScreen<TfrmQikanZxMan>});
    // The query variants reuse the management screens with editing hidden before they are shown;
    // they are new windows each time, not kept screens.
    commands.push_back({"bookWriteOffQuery", G::SystemQuery, "书籍注销查询", Right::SystemQuery,
        openPrepared<TfrmBookZxMan, CirculationList, &CirculationList::hideEditing>});
    commands.push_back({"periodicalWriteOffQuery", G::SystemQuery, "期刊注销查询", Right::SystemQuery,
        openPrepared<TfrmQikanZxMan, CirculationList, &CirculationList::hideEditing>});
    commands.push_back(
        {"bookDistribute", G::BasicOperations, "书籍发放", Right::BasicOperations, openScreen<TfrmBookFF>});
    commands.push_back({"bookDistributionManage", G::SystemAdministration, "书籍发放管理", Right::SystemAdministration,
        openScreen<TfrmBookFFman>});
    commands.push_back({"bookDistributionQuery", G::SystemQuery, "书籍发放查询", Right::SystemQuery,
        openPrepared<TfrmBookFFman, CirculationList, &CirculationList::hideEditing>});
    // Listed under maintenance, yet it asks for the administration right.
    commands.push_back(
        {"clearOldData", G::Maintenance, "旧数据清理", Right::SystemAdministration, openScreen<TfrmClear>});
    commands.push_back(
        {"showReservations", G::SystemAdministration, "查看读者预定", Right::SystemAdministration, openReservations});
}

} // namespace tushu::app
