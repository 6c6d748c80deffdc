// (no caption of its own): the screen that keeps a class tree, shared by the class tables.
#pragma once

#include "screen_dialog.h"

#include <QDialog>
#include <functional>
#include <memory>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace tushu::ui {

class AppContext;
class TfrmAddBookType;

// Which class table a class tree screen keeps.
struct ClassTreeKind {
    QString table; // 图书类型 or 音像制品类型
    QString cacheFile; // the tree file, relative to the library folder
};

// A class tree read from its table on every showing, with adding, changing and deleting
// classes (系统设置, asked by the logic); closing writes the tree file. Deleting a class
// deletes every class below it. The screens of the class tables put its buttons where
// they want them.
class ClassTreeScreen : public ScreenDialog {
    Q_OBJECT
public:
    QTreeWidget *tree() const { return m_tree; }

    // The buttons' actions once the dialog has given code and name; each stores first and
    // changes the tree after. False (with the message shown) when refused.
    bool addChild(const QString &code, const QString &name);
    bool addSibling(const QString &code, const QString &name);
    bool changeCurrent(const QString &code, const QString &name);
    // Deletes the selected class and every class below it, without asking.
    bool deleteCurrent();
    // Reads the tree from the table (and writes the tree file).
    void readTree();

protected:
    ClassTreeScreen(AppContext &ctx, const QList<tushu::Right> &rights, ClassTreeKind kind, QWidget *parent);

    // A button in the column of buttons at the right of the tree.
    QPushButton *addButton(const QString &text, const QString &objectName, const std::function<void()> &action);
    QVBoxLayout *buttons() const { return m_buttons; }
    // The code-and-name dialog of the table.
    virtual std::unique_ptr<TfrmAddBookType> makeClassDialog();
    // What the buttons ask: the dialog, then the action; the question before a delete.
    void askAndAdd(bool child);
    void askAndChange();
    void askAndDelete();

    void showEvent(QShowEvent *event) override;
    void done(int result) override;

    AppContext &m_ctx;

private:
    bool add(QTreeWidgetItem *parent, const QString &code, const QString &name);

    ClassTreeKind m_kind;
    QTreeWidget *m_tree;
    QVBoxLayout *m_buttons;
};

} // namespace tushu::ui
