// 音像制品管理: the item list by class, with its quick searches, marks, entry and exports.
#pragma once

#include "catalogue_list_screen.h"

class QAction;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

class AppContext;

// 音像制品管理: every item on the shared list grid, the class tree at the left (from
// excel/treeyx.txt, or from the table when the file is missing), the quick searches by
// number and name, the marks, the advanced query, exports and printing. Rows of lent items
// and items with none left are pink. In query mode (音像制品、电子资料、物品查询) the list is
// read-only: the editing, mark and delete actions are hidden and 选中 cannot be changed.
class TfrmYinXiang : public CatalogueListScreen {
    Q_OBJECT
public:
    explicit TfrmYinXiang(AppContext &ctx, QWidget *parent = nullptr, bool queryMode = false);

    QLineEdit *numberBox() const { return m_number; }
    QLineEdit *nameBox() const { return m_name; }
    QLabel *picture() const { return m_picture; }
    QAction *treeAction() const { return toolAction(QStringLiteral("toggleTree")); }

    void showCondition(const QList<tushu::query::SqlFragment> &condition) override;
    void searchNumber();
    void searchName();
    void toggleTree();

    bool deleteCurrent() override;
    bool deleteMarked() override;

protected:
    void showEvent(QShowEvent *event) override;
    void ownTool(const QString &name) override;
    void followCurrent() override;

private:
    void fillTree();

    QLineEdit *m_number;
    QLineEdit *m_name;
    QLabel *m_picture;
};

} // namespace tushu::ui
