/*
 * Defines an addReaderCommands that leaves the given command list untouched.
 */
#include "commandkit.h"

namespace tushu::app {

void addReaderCommands(std::vector<Command> &commands)
{
    Q_UNUSED(commands);
}

} // namespace tushu::app
