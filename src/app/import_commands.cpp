/*
 * Appends the four system-administration commands for pre-cataloguing and for importing sheet,
 * MARC book and MARC periodical data, in menu order. Each one opens its screen under the
 * SystemAdministration right.
 */
#include "command_kit.h"

#include "marc_import_dialog.h"
#include "periodical_marc_import_dialog.h"
#include "precatalogue_list.h"
#include "sheet_import_dialog.h"

using namespace tushu::ui;

namespace tushu::app {

void addImportCommands(std::vector<Command> &commands)
{
    using G = MenuGroup;
    commands.push_back(
        {"preCatalogue", G::SystemAdministration, "书籍预编管理", Right::SystemAdministration, openScreen<TfrmbookYb>});
    // The trailing true is separatorBefore, so a menu separator comes before the Excel entry.
    commands.push_back({"importSheet", G::SystemAdministration, "导入Excel数据", Right::SystemAdministration,
        openScreen<TfrmDr>, true});
    commands.push_back({"marcBooks", G::SystemAdministration, "导入Marc_图书数据", Right::SystemAdministration,
        openScreen<TfrmDrMarc>});
    commands.push_back({"marcPeriodicals", G::SystemAdministration, "导入Marc_期刊数据", Right::SystemAdministration,
        openScreen<TfrmDrMarcQk>});
}

} // namespace tushu::app
