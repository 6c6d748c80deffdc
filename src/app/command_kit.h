#pragma once

// What the command tables of the subsystems share.

#include "commands.h"
#include "main_window.h"

#include <typeinfo>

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

// Opens a screen with its top-left corner at the top-left corner of the work area.
template<class Screen> void openPlaced(ui::Tfrmmain &w)
{
    auto *screen = new Screen(w.ctx(), &w);
    w.placeWindow(screen);
    w.openWindow(screen);
}

// The query screen of the session of one kind: made on first use, then kept until the
// operator changes, so that it shows again the result it held when it was closed.
template<class Screen> Screen *keptQueryScreen(ui::Tfrmmain &w)
{
    const QString key = QString::fromLatin1(typeid(Screen).name());
    if (auto *kept = static_cast<Screen *>(w.keptWindow(key)))
        return kept;
    auto *screen = new Screen(w.ctx(), &w);
    w.keepWindow(key, screen);
    return screen;
}

// Opens the kept query screen under its own caption, with the result it holds.
template<class Screen> void openQueryScreen(ui::Tfrmmain &w)
{
    Screen *screen = keptQueryScreen<Screen>(w);
    screen->setWindowTitle(screen->design().caption);
    w.showKept(screen);
}

// Opens the kept query screen after one of its presets (a list and the caption that goes with it).
template<class Screen, class Base, void (Base::*Prepare)()> void openPresetQueryScreen(ui::Tfrmmain &w)
{
    Screen *screen = keptQueryScreen<Screen>(w);
    if (!screen->mayOpen()) {
        w.showKept(screen); // tells the operator
        return;
    }
    (screen->*Prepare)();
    w.showKept(screen);
}

// The command tables of the subsystems, each in a file of its own
// (reader_commands.cpp, catalogue_commands.cpp, import_commands.cpp,
// circulation_commands.cpp, periodical_commands.cpp, item_commands.cpp, camera_command.cpp,
// upgrade_command.cpp, print_commands.cpp, lookup_commands.cpp). A command whose id
// is already in the main table replaces it there (the tool buttons and function keys
// point at those ids).
void addReaderCommands(std::vector<Command> &commands);
void addCatalogueCommands(std::vector<Command> &commands);
void addImportCommands(std::vector<Command> &commands);
void addCirculationCommands(std::vector<Command> &commands);
void addPeriodicalCommands(std::vector<Command> &commands);
void addStatisticsCommands(std::vector<Command> &commands);
void addItemCommands(std::vector<Command> &commands);
void addCameraCommands(std::vector<Command> &commands);
void addUpgradeCommands(std::vector<Command> &commands);
void addPrintCommands(std::vector<Command> &commands);
void addLookupCommands(std::vector<Command> &commands);

} // namespace tushu::app
