// 图书类型设置: the book class tree, to add, change and delete classes.
#pragma once

#include "class_tree_screen.h"

namespace tushu::ui {

class AppContext;

// 图书类型设置: the class tree of 图书类型, read from the table on every showing, with
// adding, changing and deleting classes, and "导入分类表" to bring in a library's full class
// table from a spreadsheet (into ztfl and 图书类型, all rows checked first). Closing writes
// the tree file excel/tree.txt.
class TfrmbookType : public ClassTreeScreen {
    Q_OBJECT
public:
    explicit TfrmbookType(AppContext &ctx, QWidget *parent = nullptr);

    // "导入分类表": asks for the file, then importFile.
    void chooseImportFile();
    // Reads the sheet and imports it after asking; the tree is read again. False when
    // refused or not confirmed (the message shown).
    bool importFile(const QString &path);
};

} // namespace tushu::ui
