// 读者资料管理: the readers by type, with their searches, registration and loans.
#pragma once

#include "reader_queries.h"

#include "screen_dialog.h"

#include <QDialog>
#include <QHash>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

class AppContext;
class TfrmAddreader;

// 读者资料管理: the readers by type, their searches, registration, editing and deletion,
// the marks for bulk work, and for the current reader his photo and loans.
class Tfrmreader : public ScreenDialog {
    Q_OBJECT
public:
    explicit Tfrmreader(AppContext &ctx, QWidget *parent = nullptr);

    tushu::query::ListGrid *grid() const { return m_grid; }
    tushu::query::ListGrid *detailGrid(tushu::readers::LoanTab tab) const { return m_details.value(int(tab)); }
    QTreeWidget *tree() const { return m_tree; }
    QWidget *detailPanel() const { return m_detailPanel; }
    QLabel *photoView() const { return m_photo; }
    // The number of the current reader, empty when the list is empty.
    QString currentNumber() const;

    // 显示全部
    void showAll();
    // The search button: the box, the choice of field and 模糊查询 as they stand. False
    // (with "请输入查询内容！") for an empty box.
    bool search();
    bool search(const QString &text);
    // 读卡: the card's number into the box, then the search.
    void readCard();
    // 到期查询
    void showExpired();
    // The readers of one type (a click on its node).
    void showType(const QString &type);

    // 添加读者, 修改资料, 删除读者, 删除选中
    void addReader();
    void editReader();
    void deleteReader();
    void deleteMarked();
    // 设置网上密码 of the current reader.
    void setWebPassword();
    // 选中操作
    void showMarked();
    void markAll();
    void clearMarks();
    void refreshPinyin();
    // A click on the mark of the current row turns it over.
    void toggleMark();
    // 高级查询
    void advancedQuery();

    // The photo and the four loan lists of the current reader (as the list follows it).
    void refreshDetails();
    // 查询正在借阅的书籍 (false) and 查询历史借阅记录 (true) of the grid's context menu: the
    // loan query screen over the current reader.
    void openLoanQuery(bool history);
    // True when the detail panel follows the current reader (the default list mode).
    bool followsReader() const { return m_follow; }

    // The dialog that adds and edits readers, made on first use.
    TfrmAddreader *entryDialog();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildTree();
    void treeClicked(QTreeWidgetItem *item);
    void run(const tushu::query::RecordQuery &query);
    void runFiltered(const tushu::query::SqlFragment &filter);
    void clearDetails();
    void viewPhoto();

    AppContext &m_ctx;
    tushu::query::ListGrid *m_grid;
    tushu::query::RecordQuery m_shown; // the query of the rows shown
    QTreeWidget *m_tree;
    QLineEdit *m_box;
    QButtonGroup *m_choice;
    QCheckBox *m_fuzzy;
    QWidget *m_detailPanel;
    QTabWidget *m_tabs;
    QLabel *m_photo;
    QHash<int, tushu::query::ListGrid *> m_details;
    QTimer *m_followTimer;
    TfrmAddreader *m_entry = nullptr;
    bool m_follow = true;
    bool m_fill = true;
};

} // namespace tushu::ui
