// (no caption): the base of the catalogue list screens (书籍资料管理, 期刊资料管理, 音像制品管理, 书籍预编管理).
#pragma once

#include "book_catalogue.h"
#include "grid_column.h"
#include "label_preview.h"
#include "screen_dialog.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

class AppContext;

// Opens a list's entry dialog on a new record (id 0) or on a record; true when it saved.
using EntryDialogFn = std::function<bool(AppContext &ctx, QWidget *parent, qint64 id)>;

// The entry dialog of a list: startAdd() or startEdit(id), shown modally, saved().
template<class Dialog> EntryDialogFn entryDialog()
{
    return [](AppContext &ctx, QWidget *parent, qint64 id) {
        Dialog dialog(ctx, parent);
        if (id == 0)
            dialog.startAdd();
        else if (!dialog.startEdit(id))
            return false;
        dialog.exec();
        return dialog.saved();
    };
}

// A button of a list's tool bar. Own buttons are the screen's (CatalogueListScreen::ownTool).
struct ListTool {
    enum class Kind {
        Columns, // the grid's column chooser
        Add,
        Edit,
        Delete,
        DeleteMarked,
        Marks, // 选中操作, the menu of the marks and the batch corrections
        AdvancedQuery,
        ShowAll,
        Labels, // 打印条码 and 条码设计
        Print,
        Export,
        Own,
        Exit,
    };
    Kind kind;
    QString text;
    QString name; // the action's object name (the grid's own actions keep theirs)
};

// A batch correction at the end of the 选中操作 menu, over the list's tables.
struct ListBatch {
    enum class Kind { Pinyin, Isbn };
    Kind kind;
    QString menuText; // 【批量获取书籍名称拼音简码】
    QString question; // 是否确定执行【批量获取书籍名称拼音简码】？
};

// What tells one catalogue list from another.
struct CatalogueListDesign {
    QString caption;
    catalogue::CatalogueTables tables; // the marks and the batch corrections work on these
    query::GridColumns columns;
    QString layoutName;
    QString reportTitle;
    bool cellSelection = false; // the cells are typed in place (书籍预编)
    bool toolsOnGrid = true; // the tool bar is the grid's own; else a bar of the screen
    QList<ListTool> tools; // in their order
    QList<ListBatch> batches;
    bool separatorBeforeBatches = false;
    QString marksMenuName; // the object name of the 选中操作 menu, when it has one
    printing::LabelSource labelSource = printing::LabelSource::Books;
    QList<LabelEntry> labels;
    QString queryTable; // the table text of the query builder
    QString queryCaption; // its caption; empty: its own
    std::function<query::SqlFragment(const QString &code)> classFilter;
    EntryDialogFn entry; // the entry dialog of 添加 and 修改资料
};

// A catalogue list: the class tree, the grid of records with the marks in 选中, and the
// tool bar of the design. The screen lays the tree and the grid out, and says how its rows
// are shown for a condition; adding, changing, marking, the query builder and the batch
// corrections follow the design. In query mode the list is read-only: the editing, mark and
// delete tools are left out and 选中 cannot be changed.
class CatalogueListScreen : public ScreenDialog {
    Q_OBJECT
public:
    CatalogueListScreen(AppContext &ctx, const QList<tushu::Right> &rights, CatalogueListDesign design,
        QWidget *parent = nullptr, bool queryMode = false);

    tushu::query::ListGrid *grid() const { return m_grid; }
    QTreeWidget *tree() const { return m_tree; }
    bool queryMode() const { return m_queryMode; }
    // The current condition (empty: every record).
    const QList<tushu::query::SqlFragment> &condition() const { return m_condition; }

    // The rows a condition passes, as the screen shows them.
    virtual void showCondition(const QList<tushu::query::SqlFragment> &condition) = 0;
    void showAll();
    void showClass(const QString &code);
    // 【只显示选中记录】: by default the marked records as a condition.
    virtual void showMarked();
    // The pages of a list read page by page (nullptr for a list read whole), and the moves
    // between them; no move while the marked records are shown on their one page.
    const tushu::catalogue::CataloguePages *pages() const { return m_pages.get(); }
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();

    // The tool bar's actions.
    virtual void addRecord();
    void editRecord();
    virtual bool deleteCurrent() = 0;
    virtual bool deleteMarked() = 0;
    void markAll();
    void clearMarks();
    void toggleMark();
    void advancedQuery();

protected:
    const CatalogueListDesign &design() const { return m_design; }
    QToolBar *toolBar() const { return m_tools; }
    // The action of a tool by its name; nullptr when the bar has none.
    QAction *toolAction(const QString &name) const;
    qint64 currentId() const;
    void setCondition(const QList<tushu::query::SqlFragment> &condition) { m_condition = condition; }
    tushu::catalogue::CataloguePages *pagedList() const { return m_pages.get(); }
    void setPages(std::unique_ptr<tushu::catalogue::CataloguePages> pages) { m_pages = std::move(pages); }
    bool markedView() const { return m_markedView; }
    void setMarkedView(bool on) { m_markedView = on; }
    // Shows one page of a list read page by page.
    virtual void showPage(const tushu::query::RecordQuery &q);
    // After a record is deleted: the list is read again and shows the page it was on.
    void showAgainAfterDelete();

    // The hooks where lists differ beyond their design.
    virtual void ownTool(const QString &name);
    // The conditions of the records the list shows (the label buttons print these).
    virtual QList<tushu::query::SqlFragment> shownCondition() const { return m_condition; }
    // The current record changed: its details follow.
    virtual void followCurrent() { }
    // Before the list is read again after a change of a record (the totals).
    virtual void recordChanged() { }
    // A record's mark changed: its row is read again.
    virtual void markChanged(qint64 id, int row);
    // Before a query, a batch or a deletion of the marked: what is being typed is settled.
    virtual void settleEdits() { }

    AppContext &m_ctx;

private:
    void buildTools();
    void runBatch(const ListBatch &batch);
    void treeClicked(QTreeWidgetItem *item);

    CatalogueListDesign m_design;
    bool m_queryMode;
    QList<tushu::query::SqlFragment> m_condition;
    std::unique_ptr<tushu::catalogue::CataloguePages> m_pages;
    bool m_markedView = false;
    tushu::query::ListGrid *m_grid;
    QTreeWidget *m_tree;
    QToolBar *m_tools;
};

} // namespace tushu::ui
