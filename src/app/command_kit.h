#pragma once

// What the command tables of the subsystems share.

#include "commands.h"
#include "main_window.h"

namespace tushu::ui {
class TfrmRecordFind;
} // namespace tushu::ui

namespace tushu::app {

// Opens a screen of the session; every screen takes the context and its parent.
template<class Screen> void openScreen(ui::Tfrmmain &w)
{
    w.openWindow(new Screen(w.ctx(), &w));
}

// Opens a screen after running one of its own functions on it (a preset list, a mode).
template<class Screen, class Base, void (Base::*Prepare)()> void openPrepared(ui::Tfrmmain &w)
{
    auto *screen = new Screen(w.ctx(), &w);
    (screen->*Prepare)();
    w.openWindow(screen);
}

// The command tables of the subsystems, each in a file of its own
// (reader_commands.cpp, catalogue_commands.cpp, import_commands.cpp,
// circulation_commands.cpp, periodical_commands.cpp). A command whose id
// is already in the main table replaces it there (the tool buttons and function keys
// point at those ids).
void addReaderCommands(std::vector<Command> &commands);
void addCatalogueCommands(std::vector<Command> &commands);
void addImportCommands(std::vector<Command> &commands);
void addCirculationCommands(std::vector<Command> &commands);
void addPeriodicalCommands(std::vector<Command> &commands);

} // namespace tushu::app
