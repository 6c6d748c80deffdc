#include "command_kit.h"

#include "periodical_entry_dialog.h"
#include "periodical_list.h"

using namespace tushu::ui;

namespace tushu::app {

namespace {

// 新增期刊: the entry dialog in add mode with the defaults of a new periodical.
void newPeriodical(Tfrmmain &w)
{
    auto *dialog = new TfrmAddqikan(w.ctx(), &w);
    dialog->startAdd();
    w.openWindow(dialog);
}

} // namespace

void addPeriodicalCommands(std::vector<Command> &commands)
{
    using G = MenuGroup;
    commands.push_back({"periodicalManage", G::SystemAdministration, "期刊资料管理", Right::SystemAdministration,
        openScreen<TfrmqiKan>});
    commands.push_back({"periodicalNew", G::BasicOperations, "新增期刊", Right::BasicOperations, newPeriodical});
}

} // namespace tushu::app
