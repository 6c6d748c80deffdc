#pragma once

#include "operators.h"

#include <QChar>
#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tushu::ui {
class Tfrmmain;
} // namespace tushu::ui

namespace tushu::app {

// The groups of the main menu, in menu order. None: a command reached only from a
// tool button or a function key.
enum class MenuGroup {
    SystemSettings,
    SystemAdministration,
    BasicOperations,
    SystemQuery,
    Today,
    Ranking,
    BarcodePrint,
    Maintenance,
    Skin,
    Help,
    None,
};

const QList<MenuGroup> &menuGroups(); // the ten menus, without None
QString menuCaption(MenuGroup group);
// The right an operator needs for the whole menu to be enabled; nullopt for the
// menus every operator opens.
std::optional<Right> menuRight(MenuGroup group);

// A guard every operator passes.
inline constexpr std::nullopt_t kAnyone = std::nullopt;

using CommandHandler = std::function<void(ui::Tfrmmain &)>;

// One command of the main window. Menu entries, tool buttons and function keys all run
// commands by id through Tfrmmain::runCommand, which refuses (silently) an operator
// without the guard right before the handler is reached.
//
// A new screen adds one line to the table in commands.cpp, for example
//     {"bookLend", MenuGroup::BasicOperations, "书籍借阅", Right::BasicOperations, openScreen<TfrmBookLend>},
// A command without a handler is a place held for a screen still to come: its buttons
// show, disabled.
struct Command {
    QString id;
    MenuGroup menu = MenuGroup::None;
    QString caption;
    std::optional<Right> guard;
    CommandHandler handler;
    bool separatorBefore = false;
    // The caption of the sub-menu of its menu the entry sits in; empty: the menu itself.
    QString subMenu = {};
};

// Every command, in menu order within each menu.
const std::vector<Command> &commands();
const Command *findCommand(const QString &id);

// The big buttons across the top of the main window.
struct ToolButtonDef {
    QString caption;
    QString command;
    QChar glyph; // drawn on the button's icon
    QColor colour;
};
const std::vector<ToolButtonDef> &toolButtons();

// The twelve buttons down the left side; the n-th (from 0) is bound to function key F(n+1).
struct KeyButtonDef {
    QString caption;
    QString command;
};
const std::vector<KeyButtonDef> &keyButtons();

} // namespace tushu::app
