/*
 * Registers one command that opens the lookup settings screen, under system settings and guarded
 * by that right.
 */
#include "command_kit.h"

#include "lookup_settings_dialog.h"

using namespace tushu::ui;

namespace tushu::app {

void addLookupCommands(std::vector<Command> &commands)
{
    commands.push_back({"lookupSettings", MenuGroup::SystemSettings, "联机查询设置", Right::SystemSettings,
        openScreen<TfrmLookupSettings>});
}

} // namespace tushu::app
