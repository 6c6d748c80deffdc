// 图书类型设置: the book class tree, to add, change and delete classes.
#pragma once

#include "screen_dialog.h"

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;

namespace tushu::ui {

class AppContext;

// 图书类型设置: the class tree of 图书类型, read from the table on every showing, with
// adding, changing and deleting classes. Closing writes the tree file excel/tree.txt.
class TfrmbookType : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmbookType(AppContext &ctx, QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }
    // Reads the tree from the table (showtw).
    void showtw();

    // The actions of the buttons once the dialog has given code and name; each stores
    // first and changes the tree after. False (with the message shown) when refused.
    bool addChild(const QString &code, const QString &name);
    bool addSibling(const QString &code, const QString &name);
    bool changeCurrent(const QString &code, const QString &name);
    // Deletes the selected class and every class below it, without asking.
    bool deleteCurrent();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    bool add(QTreeWidgetItem *parent, const QString &code, const QString &name);
    void askAndAdd(bool child);
    void askAndChange();
    void askAndDelete();

    AppContext &m_ctx;
    QTreeWidget *m_tree;
};

} // namespace tushu::ui
