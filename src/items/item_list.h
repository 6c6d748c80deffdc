// 音像制品管理: the item list by class, with its quick searches, marks, entry and exports.
#pragma once

#include "record_query.h"
#include "screen_dialog.h"

#include <QDialog>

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
class TfrmYinXiang : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmYinXiang(AppContext &ctx, QWidget *parent = nullptr, bool queryMode = false);

    tushu::query::ListGrid *grid() const { return m_grid; }
    QTreeWidget *tree() const { return m_tree; }
    QLineEdit *numberBox() const { return m_number; }
    QLineEdit *nameBox() const { return m_name; }
    QLabel *picture() const { return m_picture; }
    QAction *treeAction() const { return m_treeAction; }
    bool queryMode() const { return m_queryMode; }

    void showAll();
    void showCondition(const QList<tushu::query::SqlFragment> &condition);
    void showClass(const QString &code);
    void searchNumber();
    void searchName();
    void showMarked();
    void toggleTree();

    void addItem();
    void editItem();
    bool deleteCurrent();
    bool deleteMarked();
    void markAll();
    void clearMarks();
    void toggleMark();
    void advancedQuery();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillTree();
    void showQuery(const tushu::query::RecordQuery &q);
    void followCurrent();
    qint64 currentId() const;

    AppContext &m_ctx;
    bool m_queryMode;
    QList<tushu::query::SqlFragment> m_condition;
    QTreeWidget *m_tree;
    QLineEdit *m_number;
    QLineEdit *m_name;
    tushu::query::ListGrid *m_grid;
    QLabel *m_picture;
    QAction *m_treeAction;
};

} // namespace tushu::ui
