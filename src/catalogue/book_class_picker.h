// 选择图书类型: picks a class from the book class tree.
#pragma once

#include "class_tree.h"

#include "screen_dialog.h"

#include <QDialog>
#include <optional>

class QTreeWidget;

namespace tushu::ui {

class AppContext;

// 选择图书类型: the class picker of the entry dialogs. After it closes the caller tests
// selected() and takes selectedClass() (code and name as stored, ID of the row).
//
//     Tfrmbooktypesl picker(ctx, this);
//     picker.exec();
//     if (picker.selected()) use(picker.selectedClass().code, picker.selectedClass().name);
// or in one line: if (auto c = Tfrmbooktypesl::pick(ctx, this)) ...
class Tfrmbooktypesl : public ScreenDialog {
    Q_OBJECT
public:
    explicit Tfrmbooktypesl(AppContext &ctx, QWidget *parent = nullptr);

    static std::optional<tushu::ClassNode> pick(AppContext &ctx, QWidget *parent = nullptr);

    bool selected() const { return m_selected; }
    tushu::ClassNode selectedClass() const;
    QTreeWidget *tree() const { return m_tree; }

    // 选中当前类型(&S): with a class selected, takes it and closes.
    void choose();
    // 图书类别维护(&A): the maintenance screen (系统设置), then the tree anew.
    void maintain();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fill();

    AppContext &m_ctx;
    QTreeWidget *m_tree;
    bool m_selected = false;
};

} // namespace tushu::ui
