/*
 * Defines an addCatalogueCommands that leaves the given table unchanged.
 */
#include "commandkit.h"

namespace tushu::app {

void addCatalogueCommands(std::vector<Command> &commands)
{
    Q_UNUSED(commands);
}

} // namespace tushu::app
