/*
 * Registers the catalogue commands: book types, publishers, book management and a new-book entry.
 * Each id matches an entry of the main table, which it replaces in place, taking over its group,
 * right and handler.
 */
#include "command_kit.h"

#include "book_entry_dialog.h"
#include "book_list.h"
#include "book_class_list.h"
#include "publisher_list.h"

using namespace tushu::ui;

namespace tushu::app {

namespace {

// 新增书籍: the entry dialog in add mode with the defaults of a new book.
void newBook(Tfrmmain &w)
{
    auto *dialog = new TfrmAddBook(w.ctx(), &w);
    dialog->startAdd();
    w.openWindow(dialog);
}

} // namespace

void addCatalogueCommands(std::vector<Command> &commands)
{
    using G = MenuGroup;
    // Unlike the main table's null placeholder, this entry opens its screen at the work area's
    // top-left corner.
    commands.push_back(
        {"bookTypes", G::SystemSettings, "图书类型设置", Right::SystemSettings, openPlaced<TfrmbookType>});
    commands.push_back(
        {"publishers", G::SystemSettings, "出版社内容设置", Right::SystemSettings, openScreen<Tfrmchubanshe>});
    commands.push_back(
        {"bookManage", G::SystemAdministration, "书籍资料管理", Right::SystemAdministration, openScreen<Tfrmbook>});
    commands.push_back({"bookNew", G::BasicOperations, "新增书籍", Right::BasicOperations, newBook});
}

} // namespace tushu::app
