/*
 * Appends the item commands: classification, management, the lend and return desks, and the query.
 * Opening a desk first installs a reader picker in the circulation hooks if none is set. It then
 * reuses an open desk of the same type instead of making a second one.
 */
#include "command_kit.h"

#include "circulation_hooks.h"
#include "item_class_list.h"
#include "item_lend_desk.h"
#include "item_list.h"
#include "item_return_desk.h"
#include "reader_picker.h"

using namespace tushu::ui;

namespace tushu::app {

namespace {

// 音像制品、电子资料、物品查询: the item list with its editing buttons hidden.
void openItemQuery(Tfrmmain &w)
{
    w.openWindow(new TfrmYinXiang(w.ctx(), &w, true));
}

// The item desks are windows beside the main window, one of each, as the book desks.
template<class Desk> void openItemDesk(Tfrmmain &w)
{
    // The hooks are copied, and only an empty pickReader is filled, so a picker set elsewhere
    // stays. The lambda holds the context by reference, so the context must outlive the hooks.
    circulation::CirculationHooks hooks = circulation::circulationHooks();
    if (!hooks.pickReader) {
        AppContext &ctx = w.ctx();
        hooks.pickReader = [&ctx](QWidget *anchor) { return TfrmSelReader::pickReader(ctx, anchor); };
        circulation::setCirculationHooks(hooks);
    }
    // A desk of this exact type among the session windows is restored from minimised, raised and
    // activated instead.
    for (QWidget *open : w.sessionWindows()) {
        if (auto *desk = qobject_cast<Desk *>(open)) {
            desk->showNormal();
            desk->raise();
            desk->activateWindow();
            return;
        }
    }
    // A new desk is placed before it is opened.
    auto *desk = new Desk(w.ctx(), &w);
    w.placeWindow(desk);
    w.openWindow(desk, false);
}

} // namespace

void addItemCommands(std::vector<Command> &commands)
{
    using G = MenuGroup;
    commands.push_back({"itemTypes", G::SystemSettings, "音像制品、电子资料、物品分类", Right::SystemSettings,
        openScreen<TfrmYinXiangType>});
    commands.push_back({"itemManage", G::SystemAdministration, "音像制品、电子资料、物品管理",
        Right::SystemAdministration, openScreen<TfrmYinXiang>});
    commands.push_back(
        {"itemLend", G::BasicOperations, "音像物品借阅", Right::BasicOperations, openItemDesk<TfrmYinXiangLend>});
    commands.push_back(
        {"itemReturn", G::BasicOperations, "音像物品归还", Right::BasicOperations, openItemDesk<TfrmYinXiangReturn>});
    commands.push_back({"itemFind", G::SystemQuery, "音像制品、电子资料、物品查询", Right::SystemQuery, openItemQuery});
}

} // namespace tushu::app
