// 音像制品、电子出版物分类: the item class tree, to keep and to pick from.
#pragma once

#include "class_tree.h"
#include "class_tree_screen.h"

#include <QDialog>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

namespace tushu::ui {

class AppContext;

// Fills a tree with the item classes of 音像制品类型, read from the table (several desks
// share it), and writes the cache file excel/treeyx.txt. Throws DbError.
void fillItemClassTree(AppContext &ctx, QTreeWidget *tree);

// 音像制品、电子出版物分类: the class tree of 音像制品类型 with adding, changing and deleting
// classes (系统设置), read from the table on every showing; closing writes the tree file.
// Item entry opens it as its class picker: "选中当前类型(&S)" or a double-click takes the
// selected class.
class TfrmYinXiangType : public ClassTreeScreen {
    Q_OBJECT
public:
    // As a picker the screen asks no right of its own; its changes still need 系统设置.
    explicit TfrmYinXiangType(AppContext &ctx, QWidget *parent = nullptr, bool picker = false);

    static std::optional<tushu::ClassNode> pick(AppContext &ctx, QWidget *parent = nullptr);

    bool selected() const { return m_selected; }
    tushu::ClassNode selectedClass() const;
    // 选中当前类型(&S)
    void choose();

protected:
    void showEvent(QShowEvent *event) override;
    std::unique_ptr<TfrmAddBookType> makeClassDialog() override;

private:
    bool m_selected = false;
};

} // namespace tushu::ui
