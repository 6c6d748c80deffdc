/*
 * Appends the reader commands: the reader type settings, the reader and deposit administration
 * screens, the everyday reader desks and a deposit query. Each entry names an id, a menu group, a
 * caption, the right that guards it and the handler that opens its screen. Two entries use
 * openPrepared, which names a member of the screen to call: startAdd for a new reader and
 * hideEditing for the query. The query therefore reuses the deposit administration screen, guarded
 * by the administration right.
 */
#include "command_kit.h"

#include "reader_loss_dialog.h"
#include "reader_entry_dialog.h"
#include "deposit_dialog.h"
#include "reader_list.h"
#include "card_return_dialog.h"
#include "reader_type_list.h"
#include "reader_cancel_dialog.h"
#include "deposit_journal.h"

using namespace tushu::ui;

namespace tushu::app {

void addReaderCommands(std::vector<Command> &commands)
{
    using G = MenuGroup;
    commands.push_back(
        {"readerTypes", G::SystemSettings, "读者类型设置", Right::SystemSettings, openScreen<Tfrmreadertype>});
    commands.push_back(
        {"readerManage", G::SystemAdministration, "读者资料管理", Right::SystemAdministration, openScreen<Tfrmreader>});
    commands.push_back({"depositManage", G::SystemAdministration, "读者充扣押金管理", Right::SystemAdministration,
        openScreen<TfrmReaderCzMan>});
    // Uses startAdd, the same call the 新增期刊 command makes on its periodical entry dialog.
    commands.push_back({"readerNew", G::BasicOperations, "新增读者", Right::BasicOperations,
        openPrepared<TfrmAddreader, TfrmAddreader, &TfrmAddreader::startAdd>});
    commands.push_back({"deposit", G::BasicOperations, "充扣押金", Right::BasicOperations, openScreen<TfrmReaderCz>});
    commands.push_back(
        {"readerLoss", G::BasicOperations, "读者挂失", Right::BasicOperations, openScreen<TfrmReaderGs>});
    commands.push_back(
        {"readerCancel", G::BasicOperations, "读者注销", Right::BasicOperations, openScreen<TfrmReaderZx>});
    commands.push_back(
        {"readerCardReturn", G::BasicOperations, "读者退卡", Right::BasicOperations, openScreen<TfrmReaderTk>});
    // Shown with the queries, but the journal is the administration's.
    commands.push_back({"depositQuery", G::SystemQuery, "读者充押扣金查询", Right::SystemAdministration,
        openPrepared<TfrmReaderCzMan, TfrmReaderCzMan, &TfrmReaderCzMan::hideEditing>});
}

} // namespace tushu::app
