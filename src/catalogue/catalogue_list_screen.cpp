/*
 * Builds a catalogue list screen from its design: the constructor sets up the grid, the class tree
 * and the tool bar, and buildTools turns each tool of the design into an action, a menu button or
 * a relabelled grid action wired to the screen's methods. Showing rows is left to the subclass's
 * showCondition, which every refresh here calls with the stored condition, an empty one, a class
 * filter, the marked filter or a query result. Page moves go through the optional CataloguePages
 * object and do nothing while the marked view is on. Mark changes are written inside ui::attempt,
 * and the list is shown again only when attempt returns true.
 */
#include "catalogue_list_screen.h"

#include "app_context.h"
#include "class_tree_view.h"
#include "export_progress.h"
#include "list_grid.h"
#include "messages.h"
#include "screen_style.h"
#include "table_query_dialog.h"

#include <QAction>
#include <QMenu>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace tushu::ui {

using namespace tushu::catalogue;
using namespace tushu::query;

CatalogueListScreen::CatalogueListScreen(
    AppContext &ctx, const QList<tushu::Right> &rights, CatalogueListDesign design, QWidget *parent, bool queryMode)
    : ScreenDialog(ctx, rights, parent), m_ctx(ctx), m_design(std::move(design)), m_queryMode(queryMode)
{
    setWindowTitle(m_design.caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    m_grid = new ListGrid(ctx.db(), this);
    m_grid->setColumns(m_design.columns);
    m_grid->setLayoutFile(ctx.dm().library(), m_design.layoutName);
    m_grid->setSelection(m_design.cellSelection ? ListGrid::Selection::Cells : ListGrid::Selection::Rows);
    m_grid->setReportTitle(m_design.reportTitle);
    // Every change of current row runs the followCurrent hook, so a subclass can keep its detail
    // panes in step with the grid.
    connect(m_grid, &ListGrid::currentRowChanged, this, [this] { followCurrent(); });
    // In query mode neither activation-to-edit nor click-to-mark is connected, so double clicks
    // and clicks on 选中 change nothing.
    if (!m_queryMode) {
        if (m_design.entry)
            connect(m_grid, &ListGrid::rowActivated, this, [this] { editRecord(); });
        // A click toggles the mark only when the grid has a column named 选中 (columnOf gives -1
        // otherwise) and the click falls in that column; clicks elsewhere just move the current
        // row.
        connect(m_grid->view(), &QTableView::clicked, this, [this](const QModelIndex &index) {
            const int column = m_grid->model()->columnOf(QStringLiteral("选中"));
            if (column >= 0 && index.column() == column)
                toggleMark();
        });
    }

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tree"));
    m_tree->setHeaderHidden(true);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { treeClicked(item); });

    // With toolsOnGrid the tools join the grid's own tool bar beside its built-in actions;
    // otherwise they go on a separate bar owned by the screen.
    m_tools = m_design.toolsOnGrid ? m_grid->toolBar() : new QToolBar(this);
    m_tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    buildTools();
}

void CatalogueListScreen::buildTools()
{
    using K = ListTool::Kind;
    // Adds a plain text action named after the tool, so toolAction can find it later, and connects
    // its trigger to the given slot.
    auto action = [this](const ListTool &tool, auto slot) {
        QAction *a = m_tools->addAction(tool.text);
        a->setObjectName(tool.name);
        connect(a, &QAction::triggered, this, slot);
    };
    // The grid's existing action is only relabelled and added, so its behaviour and object name
    // stay the grid's and tool.name is not applied to it.
    auto gridAction = [this](QAction *a, const ListTool &tool) {
        a->setText(tool.text);
        m_tools->addAction(a);
    };
    // Query mode drops every editing kind; for example a design of Add, Edit, ShowAll, Exit gives
    // only ShowAll and Exit on the bar.
    for (const ListTool &tool : std::as_const(m_design.tools)) {
        const bool editing = tool.kind == K::Add || tool.kind == K::Edit || tool.kind == K::Delete
            || tool.kind == K::DeleteMarked || tool.kind == K::Marks;
        if (m_queryMode && editing)
            continue;
        switch (tool.kind) {
        case K::Columns:
            gridAction(m_grid->columnsAction(), tool);
            break;
        case K::Add:
            action(tool, [this] { addRecord(); });
            break;
        case K::Edit:
            action(tool, [this] { editRecord(); });
            break;
        case K::Delete:
            action(tool, [this] { deleteCurrent(); });
            break;
        case K::DeleteMarked:
            action(tool, [this] { deleteMarked(); });
            break;
        // The marks menu holds the three mark actions, then a separator only when the design asks
        // for one and there are batches, then one action per batch; each lambda captures its own
        // copy of the batch.
        case K::Marks: {
            auto *marks = new QMenu(this);
            if (!m_design.marksMenuName.isEmpty())
                marks->setObjectName(m_design.marksMenuName);
            connect(marks->addAction(QStringLiteral("【只显示选中记录】")), &QAction::triggered, this,
                [this] { showMarked(); });
            connect(
                marks->addAction(QStringLiteral("【选中全部记录】")), &QAction::triggered, this, [this] { markAll(); });
            connect(marks->addAction(QStringLiteral("【把选中记录变为不选中】")), &QAction::triggered, this,
                [this] { clearMarks(); });
            if (m_design.separatorBeforeBatches && !m_design.batches.isEmpty())
                marks->addSeparator();
            for (const ListBatch &batch : std::as_const(m_design.batches))
                connect(
                    marks->addAction(batch.menuText), &QAction::triggered, this, [this, batch] { runBatch(batch); });
            // InstantPopup makes any click on the button open the menu, since the button has no
            // action of its own.
            auto *button = new QToolButton(m_tools);
            button->setText(tool.text);
            button->setObjectName(tool.name);
            button->setMenu(marks);
            button->setPopupMode(QToolButton::InstantPopup);
            m_tools->addWidget(button);
            break;
        }
        case K::AdvancedQuery:
            action(tool, [this] { advancedQuery(); });
            break;
        case K::ShowAll:
            action(tool, [this] { showAll(); });
            break;
        case K::Labels:
            // The lambda is called when a label button is used, so labels print whatever
            // shownCondition gives at that moment rather than at build time.
            ui::addLabelButtons(
                m_tools, m_ctx, m_design.labelSource, m_design.labels, [this] { return shownCondition(); }, this);
            break;
        case K::Print:
            gridAction(m_grid->printAction(), tool);
            break;
        case K::Export:
            gridAction(m_grid->exportAction(), tool);
            break;
        case K::Own: {
            // The name is copied into the lambda so ownTool learns which own tool fired; the base
            // ownTool does nothing.
            const QString name = tool.name;
            action(tool, [this, name] { ownTool(name); });
            break;
        }
        case K::Exit:
            action(tool, [this] { close(); });
            break;
        }
    }
}

QAction *CatalogueListScreen::toolAction(const QString &name) const
{
    // Searches the bar's actions in order and returns the first whose object name matches.
    for (QAction *a : m_tools->actions()) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

void CatalogueListScreen::ownTool(const QString &)
{
}

void CatalogueListScreen::treeClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The 全部图书 node, marked by ClassAllRole, shows every record; any other node filters by the
    // class code kept in its item data.
    if (item->data(0, ClassAllRole).toBool())
        showAll();
    else
        showClass(classOfItem(item).code);
}

qint64 CatalogueListScreen::currentId() const
{
    // Gives 0 when no row is current; callers treat 0 as no record, and the entry dialog takes 0
    // as a new record.
    return m_grid->currentRow() < 0 ? 0 : m_grid->currentValue(QStringLiteral("ID")).toLongLong();
}

void CatalogueListScreen::showAll()
{
    showCondition({});
}

void CatalogueListScreen::showClass(const QString &code)
{
    // A blank or all-space code, or a design without classFilter, leaves the list as it is.
    if (!code.trimmed().isEmpty() && m_design.classFilter)
        showCondition({m_design.classFilter(code)});
}

void CatalogueListScreen::showMarked()
{
    showCondition({catalogue::markedFilter(m_design.tables)});
}

// Does nothing here; lists read page by page supply their own.
void CatalogueListScreen::showPage(const RecordQuery &)
{
}

void CatalogueListScreen::showAgainAfterDelete()
{
    // The page is read before showCondition reads the list again, so the page the user was on is
    // still known afterwards.
    const int page = m_pages ? m_pages->page() : 1;
    showCondition(m_condition);
    // Only a page beyond the first is revisited: after deleting on page 3 the list is read from
    // the start and then goTo(3) is shown.
    if (m_pages && page > 1)
        ui::attempt(this, [&] { showPage(m_pages->goTo(page)); });
}

void CatalogueListScreen::firstPage()
{
    // Page moves need a paged list and do nothing while the marked records are shown.
    if (m_pages && !m_markedView)
        ui::attempt(this, [this] { showPage(m_pages->first()); });
}

void CatalogueListScreen::previousPage()
{
    if (m_pages && !m_markedView)
        ui::attempt(this, [this] { showPage(m_pages->previous()); });
}

void CatalogueListScreen::nextPage()
{
    if (m_pages && !m_markedView)
        ui::attempt(this, [this] { showPage(m_pages->next()); });
}

void CatalogueListScreen::lastPage()
{
    if (m_pages && !m_markedView)
        ui::attempt(this, [this] { showPage(m_pages->last()); });
}

void CatalogueListScreen::addRecord()
{
    // Id 0 opens the entry dialog on a new record; the list is read again with the same condition
    // only when the dialog saved.
    if (m_design.entry && m_design.entry(m_ctx, this, 0))
        showCondition(m_condition);
}

void CatalogueListScreen::editRecord()
{
    const qint64 id = currentId();
    if (m_queryMode || id == 0 || !m_design.entry)
        return;
    if (!m_design.entry(m_ctx, this, id))
        return;
    // The row is kept so the grid can return to it after reload, and recordChanged runs before the
    // reload so totals can be updated first.
    const int row = m_grid->currentRow();
    recordChanged();
    m_grid->reload();
    m_grid->setCurrentRow(row);
    followCurrent();
}

void CatalogueListScreen::markAll()
{
    // The marks are written for the design's tables, and the whole list is shown only when attempt
    // did not fail.
    if (ui::attempt(this, [this] { catalogue::markAll(m_ctx.db(), m_ctx.op(), m_design.tables); }))
        showAll();
}

void CatalogueListScreen::clearMarks()
{
    if (ui::attempt(this, [this] { catalogue::clearMarks(m_ctx.db(), m_ctx.op(), m_design.tables); }))
        showAll();
}

void CatalogueListScreen::toggleMark()
{
    const qint64 id = currentId();
    if (m_queryMode || id == 0)
        return;
    // Any non-empty text in the 选中 cell counts as marked, so the new state is the opposite: an
    // empty cell leads to setMarked with true.
    const bool marked = !m_grid->currentValue(QStringLiteral("选中")).toString().isEmpty();
    const int row = m_grid->currentRow();
    // The row, taken before the write, lets markChanged return the grid to the same row after it
    // reloads.
    if (ui::attempt(this, [&] { catalogue::setMarked(m_ctx.db(), m_ctx.op(), id, !marked, m_design.tables); }))
        markChanged(id, row);
}

void CatalogueListScreen::markChanged(qint64, int row)
{
    m_grid->reload();
    m_grid->setCurrentRow(row);
}

void CatalogueListScreen::advancedQuery()
{
    // Edits in progress are settled first because the query replaces the rows shown.
    settleEdits();
    TfrmFindTy builder(m_ctx, this);
    if (!m_design.queryCaption.isEmpty())
        builder.setWindowTitle(m_design.queryCaption);
    builder.setTableText(m_design.queryTable);
    builder.exec();
    // The builder's condition replaces the current one as a single fragment, and only when the
    // builder was confirmed with a non-empty condition.
    if (builder.confirmed() && !builder.condition().isEmpty())
        showCondition({builder.condition().sql()});
}

void CatalogueListScreen::runBatch(const ListBatch &batch)
{
    settleEdits();
    // The batch works through the tables in chunks of 1000 with progress; kind Pinyin refreshes
    // the pinyin codes and any other kind normalizes the ISBNs.
    ui::runBatch(this, batch.question, QStringLiteral("系统正在执行操作... "), [this, batch](const BatchProgress &p) {
        return batch.kind == ListBatch::Kind::Pinyin
            ? catalogue::refreshPinyin(m_ctx.db(), m_ctx.op(), p, 1000, m_design.tables)
            : catalogue::normalizeIsbns(m_ctx.db(), m_ctx.op(), p, 1000, m_design.tables);
    });
    // The list is read again with the stored condition whatever the batch's outcome.
    showCondition(m_condition);
}

} // namespace tushu::ui
