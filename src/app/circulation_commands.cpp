#include "command_kit.h"

#include "lend_desk.h"
#include "return_desk.h"
#include "renew_desk.h"
#include "circulation_hooks.h"
#include "deposit_dialog.h"
#include "reader_picker.h"
#include "reservation_list.h"

using namespace tushu::ui;

namespace tushu::app {

namespace {

// The desks are windows beside the main window, one of each: a second F1 brings the
// lending desk that is open to the front instead of opening another.
// The desks borrow the reader picker and the deposit screen of the readers' screens.
void wireDeskHooks(AppContext &ctx)
{
    circulation::CirculationHooks hooks = circulation::circulationHooks();
    hooks.pickReader = [&ctx](QWidget *anchor) { return TfrmSelReader::pickReader(ctx, anchor); };
    hooks.deductDeposit = [&ctx](QWidget *parent, const QString &reader, Money amount, const QString &note) {
        TfrmReaderCz deposit(ctx, parent);
        deposit.presetDeduction(reader, amount, note);
        deposit.exec();
    };
    circulation::setCirculationHooks(hooks);
}

template<class Desk> void openDesk(Tfrmmain &w)
{
    wireDeskHooks(w.ctx());
    for (QWidget *open : w.sessionWindows()) {
        if (auto *desk = qobject_cast<Desk *>(open)) {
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

void openReservations(Tfrmmain &w)
{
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
        {"showReservations", G::SystemAdministration, "查看读者预定", Right::SystemAdministration, openReservations});
}

} // namespace tushu::app
