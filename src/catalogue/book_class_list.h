// 图书类型设置: the book class tree, to add, change and delete classes.
#pragma once

#include "class_tree_screen.h"

namespace tushu::ui {

class AppContext;

// 图书类型设置: the class tree of 图书类型, read from the table on every showing, with
// adding, changing and deleting classes. Closing writes the tree file excel/tree.txt.
class TfrmbookType : public ClassTreeScreen {
    Q_OBJECT
public:
    explicit TfrmbookType(AppContext &ctx, QWidget *parent = nullptr);

    // Reads the tree from the table (showtw).
    void showtw() { readTree(); }
};

} // namespace tushu::ui
