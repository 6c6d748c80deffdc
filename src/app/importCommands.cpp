/*
 * Registers no commands: addImportCommands leaves the list unchanged.
 */
#include "commandkit.h"

namespace tushu::app {

void addImportCommands(std::vector<Command> &commands)
{
    Q_UNUSED(commands);
}

} // namespace tushu::app
