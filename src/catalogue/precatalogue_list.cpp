/*
 * Builds the 书籍预编管理 screen on CatalogueListScreen: a class tree beside a search bar and a paged
 * grid, with the toolbar, marks menu and batch ISBN action described by preCatalogueListDesign.
 * Cells are typed in place through one cell editor at a time; m_editId and m_editField remember
 * which cell it belongs to, and storeEdit writes it with setPreCatalogueValue, reloads the rows
 * and puts the cursor back on the record. Paths that leave a cell first store or cancel the open
 * editor: another cell, a search, a delete, closing. m_newId holds a record added by addRecord
 * until something is stored into it, so an untouched new row is deleted on the next add or on
 * closing.
 */
#include "precatalogue_list.h"

#include "app_context.h"
#include "class_tree_view.h"
#include "export_progress.h"
#include "grid_cell_editor.h"
#include "list_grid.h"
#include "messages.h"
#include "money.h"
#include "precatalogue.h"
#include "screen_style.h"
#include "table_query_dialog.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::catalogue;
using namespace tushu::query;

namespace {

// Rows looked through for a record to put the cursor back on after a change.
constexpr int kFollowRows = 5000;

// Each column gives its field, width and format, the title defaulting to the field name; the
// footer row shows 合计, the count of titles and the sum of prices.
GridColumns preCatalogueGridColumns()
{
    using F = ColumnFormat;
    auto col = [](const char *field, int width, F format = F::Text, const char *title = nullptr) {
        return GridColumn(QString::fromUtf8(field), QString::fromUtf8(title ? title : field), width, format);
    };
    GridColumns c;
    c << col("选中", 40).withAlignment(Qt::AlignCenter)
      << col("标准ISBN", 120, F::Text, "ISBN").withFooter(FooterKind::Text, QStringLiteral("合计"))
      << col("书籍名称", 200).withFooter(FooterKind::Count) << col("当前本数", 60, F::Text, "卷册号")
      << col("作者信息", 100) << col("中图分类", 70, F::Text, "分类号") << col("分类名称", 100)
      << col("书籍价格", 80, F::Money).withFooter(FooterKind::Sum) << col("出版社名", 120) << col("出版地点", 100)
      << col("出版日期", 90) << col("书籍页码", 60) << col("书籍开本", 60) << col("所属语种", 60)
      << col("配送物品", 100) << col("书籍版次", 80) << col("所属丛书", 100) << col("印刷版面", 80)
      << col("内容简介", 300);
    return c;
}

CatalogueListDesign preCatalogueListDesign()
{
    using K = ListTool::Kind;
    CatalogueListDesign d;
    d.caption = QStringLiteral("书籍预编管理");
    d.tables = preCatalogueTables();
    d.columns = preCatalogueGridColumns();
    // A layout of its own: the book list's columns are not these.
    d.layoutName = QStringLiteral("precatalogue");
    d.reportTitle = QStringLiteral("书籍预编报表");
    // Cell selection lets the cursor stand on a single cell, whose column editCell and
    // enterPressed read.
    d.cellSelection = true;
    d.tools = {
        {K::Add, QStringLiteral("添加预编"), QStringLiteral("addRecord")},
        {K::Own, QStringLiteral("保存资料"), QStringLiteral("save")},
        {K::Delete, QStringLiteral("删除书籍"), QStringLiteral("deleteRecord")},
        {K::DeleteMarked, QStringLiteral("删除选中"), QStringLiteral("deleteMarked")},
        {K::Marks, QStringLiteral("选中操作"), QStringLiteral("marks")},
        {K::AdvancedQuery, QStringLiteral("高级查询"), QStringLiteral("advancedQuery")},
        {K::ShowAll, QStringLiteral("显示全部"), QStringLiteral("showAll")},
        {K::Print, QStringLiteral("报表打印"), {}},
        {K::Export, QStringLiteral("导出数据"), {}},
        {K::Exit, QStringLiteral("退出操作"), QStringLiteral("exit")},
    };
    // The only batch action rewrites ISBNs, after the given question is answered.
    d.batches = {{ListBatch::Kind::Isbn, QStringLiteral("【批量修改ISBN为标准13位】"),
        QStringLiteral("是否确定执行【批量修改ISBN为13位】？")}};
    d.marksMenuName = QStringLiteral("marksMenu");
    d.queryTable = QStringLiteral("书籍预编");
    // A class picked in the tree filters 中图分类 by code prefix.
    d.classFilter = [](const QString &code) { return preCatalogueClassFilter(code); };
    return d;
}

} // namespace

TfrmbookYb::TfrmbookYb(AppContext &ctx, QWidget *parent)
    : CatalogueListScreen(ctx, {Right::SystemAdministration}, preCatalogueListDesign(), parent)
{
    resize(1200, 720);

    auto *bar = new QHBoxLayout;
    m_searchBox = new QLineEdit(this);
    m_searchBox->setObjectName(QStringLiteral("searchBox"));
    bar->addWidget(new QLabel(QStringLiteral("查询内容："), this));
    bar->addWidget(m_searchBox, 1);
    m_byIsbn = new QRadioButton(QStringLiteral("按ISBN查询"), this);
    m_byIsbn->setObjectName(QStringLiteral("byIsbn"));
    // ISBN search and fuzzy matching are the starting choices; the button group keeps the two
    // radio buttons exclusive.
    m_byIsbn->setChecked(true);
    auto *byTitle = new QRadioButton(QStringLiteral("按书籍名称"), this);
    byTitle->setObjectName(QStringLiteral("byTitle"));
    auto *choice = new QButtonGroup(this);
    choice->addButton(m_byIsbn);
    choice->addButton(byTitle);
    bar->addWidget(m_byIsbn);
    bar->addWidget(byTitle);
    m_fuzzy = new QCheckBox(QStringLiteral("模糊查询"), this);
    m_fuzzy->setObjectName(QStringLiteral("fuzzy"));
    m_fuzzy->setChecked(true);
    bar->addWidget(m_fuzzy);
    QPushButton *go = ui::makeButton(QStringLiteral("查询"), this);
    go->setObjectName(QStringLiteral("search"));
    bar->addWidget(go);
    // The button and Enter in the box run the same search with the choices current at that moment.
    auto runSearch = [this] { search(m_searchBox->text(), m_byIsbn->isChecked(), m_fuzzy->isChecked()); };
    connect(go, &QPushButton::clicked, this, runSearch);
    connect(m_searchBox, &QLineEdit::returnPressed, this, runSearch);

    QTableView *view = grid()->view();
    // Key presses on the grid pass through this screen's eventFilter, where Enter, F2 and typed
    // characters drive the cell editor.
    view->installEventFilter(this);
    // A double click opens the editor on that column of the current record.
    connect(view, &QTableView::doubleClicked, this, [this](const QModelIndex &index) { editCell(index.column()); });
    tree()->setMinimumWidth(180);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(bar);
    rightLayout->addWidget(grid(), 1);
    auto *split = new QSplitter(this);
    split->addWidget(tree());
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 980});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split);
}

TfrmbookYb::~TfrmbookYb() = default;

void TfrmbookYb::showEvent(QShowEvent *event)
{
    ScreenDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window, so the
    // tree and rows are not read again then.
    if (event->spontaneous())
        return;
    // A tree that fails to fill is reported by attempt, and the list is still shown.
    ui::attempt(this, [this] { fillBookClassTree(m_ctx, tree(), true); });
    showAll();
    m_searchBox->clear();
}

void TfrmbookYb::done(int result)
{
    // Closing discards the cell being typed, and a record added but never typed into.
    cancelEdit();
    discardUntypedRecord();
    ScreenDialog::done(result);
}

void TfrmbookYb::discardUntypedRecord()
{
    // Nothing has been added since the last store or discard.
    if (m_newId == 0)
        return;
    const qint64 id = m_newId;
    // Cleared before the check, so the same ID is never looked at twice, even when the check
    // throws.
    m_newId = 0;
    try {
        // Deleted only if still empty, so a row that gained values in the meantime is kept.
        if (isEmptyPreCatalogueRecord(m_ctx.db(), id))
            deletePreCatalogueRecord(m_ctx.db(), m_ctx.op(), id);
    } catch (const Error &) {
        // The record stays: an empty row is harmless.
    }
}

void TfrmbookYb::showCondition(const QList<SqlFragment> &condition)
{
    // A pending cell is stored quietly: a refused value is dropped rather than stopping the
    // search.
    commitEdit(true);
    setCondition(condition);
    RecordQuery q = preCatalogueQuery();
    for (const SqlFragment &f : condition)
        q.where(f);
    // The wait cursor is restored on the failing path as well as the normal one.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        grid()->setQuery(q);
    } catch (const Error &e) {
        QApplication::restoreOverrideCursor();
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), e.message(), this);
        return;
    }
    QApplication::restoreOverrideCursor();
}

bool TfrmbookYb::search(const QString &text, bool byIsbn, bool fuzzy)
{
    // Checked here rather than left to preCatalogueSearchFilter, so the box gets the focus back
    // and the call gives false.
    if (text.trimmed().isEmpty()) {
        ui::warn(QStringLiteral("请输入查询内容！"), this);
        m_searchBox->setFocus();
        return false;
    }
    showCondition({preCatalogueSearchFilter(m_ctx.db().kind(), text, byIsbn, fuzzy)});
    return true;
}

int TfrmbookYb::firstEditableColumn() const
{
    // 选中 comes before it but changes through the marks, not by typing, so typing starts at the
    // ISBN.
    return grid()->model()->columnOf(QStringLiteral("标准ISBN"));
}

int TfrmbookYb::lastEditableColumn() const
{
    const GridColumns &columns = grid()->columns();
    // Scans from the right for the last visible column that setPreCatalogueValue accepts; -1 when
    // none is shown.
    for (int c = int(columns.size()) - 1; c >= 0; --c) {
        if (columns.at(c).visible && preCatalogueColumns().contains(columns.at(c).field))
            return c;
    }
    return -1;
}

// Reads the rows again and puts the cursor on a record (its position may have changed
// with the order), in a column.
void TfrmbookYb::reloadAt(qint64 id, int column)
{
    const int before = grid()->currentRow();
    try {
        grid()->reload();
    } catch (const Error &e) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), e.message(), this);
        return;
    }
    int row = -1;
    const PagedQueryModel *model = grid()->model();
    const qint64 rows = qMin<qint64>(model->totalRows(), kFollowRows);
    // Only the first kFollowRows rows are searched for the ID.
    for (qint64 r = 0; r < rows && row < 0; ++r) {
        if (model->row(r).value(QStringLiteral("ID")).toLongLong() == id)
            row = int(r);
    }
    // Not found: the previous row, clamped to the rows now there. Example: row 7 before and 3 rows
    // now gives row 2; an empty list gives -1 and the cursor is left alone.
    if (row < 0)
        row = qMin(before, int(model->totalRows()) - 1);
    if (row < 0)
        return;
    QTableView *view = grid()->view();
    // A negative column puts the cursor in the first column.
    view->setCurrentIndex(model->index(row, column >= 0 ? column : 0));
    view->scrollTo(view->currentIndex());
}

void TfrmbookYb::addRecord()
{
    // A refused pending cell keeps its editor open and stops the add.
    if (!commitEdit())
        return;
    // At most one untouched new record is kept at a time.
    discardUntypedRecord();
    qint64 id = 0;
    if (!ui::attempt(this, [&] { id = addPreCatalogueRecord(m_ctx.db(), m_ctx.op()); }))
        return;
    m_newId = id;
    reloadAt(id, firstEditableColumn());
    // The new record may lie outside the current filter or beyond the rows searched, so the editor
    // opens only when the cursor really landed on it.
    if (currentId() == id)
        editCell(firstEditableColumn());
}

void TfrmbookYb::editCell(int column)
{
    const qint64 id = currentId();
    // No current record, or a column outside the grid: nothing to edit.
    if (id == 0 || column < 0 || column >= grid()->columns().size())
        return;
    const QString field = grid()->columns().at(column).field;
    // Only listed columns are typed into; 选中 is changed through the marks.
    if (!preCatalogueColumns().contains(field) || field == QStringLiteral("选中"))
        return;
    // The cell open before is stored first; if it is refused, its editor stays and this one does
    // not open.
    if (!commitEdit())
        return;
    m_editId = id;
    m_editField = field;
    QVariant value = grid()->currentValue(field);
    // A stored price goes into the editor as Money's text form; a null price stays empty.
    if (field == QStringLiteral("书籍价格") && !value.isNull())
        value = Money::fromVariant(value).toString();
    m_editor
        = query::openCellEditor(grid(), grid()->model()->index(grid()->currentRow(), column), value.toString(), this);
}

void TfrmbookYb::cancelEdit()
{
    query::closeCellEditor(grid(), m_editor);
}

bool TfrmbookYb::commitEdit(bool quiet)
{
    // A quiet commit drops a refusal: the editor closes, the typed text is lost, and the call
    // still gives true.
    return storeEdit(quiet ? Refusal::Dropped : Refusal::Shown);
}

bool TfrmbookYb::saveEdit()
{
    // The save tool names the row and the column in its refusal.
    return storeEdit(Refusal::NamingTheCell);
}

bool TfrmbookYb::storeEdit(Refusal how)
{
    // No open editor: nothing to store, and callers may go on.
    if (!m_editor)
        return true;
    const QString text = m_editor->text();
    // The target is the cell recorded when the editor opened.
    const qint64 id = m_editId;
    const QString field = m_editField;
    QString refusal;
    try {
        setPreCatalogueValue(m_ctx.db(), m_ctx.op(), id, field, text);
    } catch (const Error &e) {
        refusal = e.message();
    }
    if (!refusal.isEmpty() && how != Refusal::Dropped) {
        if (how == Refusal::NamingTheCell) {
            const int column = grid()->model()->columnOf(field);
            const QString title = column >= 0 ? grid()->columns().at(column).title : field;
            // Example: a bad price on the third row reads 第3行【书籍价格】不能保存：书籍价格输入错误！
            refusal = QStringLiteral("第%1行【%2】不能保存：%3").arg(grid()->currentRow() + 1).arg(title, refusal);
        }
        ui::warn(refusal, this);
        // The editor stays open with its text for correcting; false tells the caller to stop.
        m_editor->setFocus();
        return false;
    }
    const int column = grid()->model()->columnOf(field);
    cancelEdit();
    // Only a stored value makes the new record stay; after a dropped refusal it still counts as
    // untyped.
    if (refusal.isEmpty() && id == m_newId)
        m_newId = 0; // typed into: it stays
    // The reload shows the value as stored and follows the record if the order moved it.
    reloadAt(id, column);
    return true;
}

void TfrmbookYb::enterPressed()
{
    // The cursor's column before the commit decides where Enter goes next.
    const int column = grid()->view()->currentIndex().column();
    if (!commitEdit())
        return;
    // Enter on the last editable column, or any column after it, starts a new record; with no
    // editable column shown (-1) every Enter adds one.
    if (column >= lastEditableColumn()) {
        addRecord();
        return;
    }
    // The next visible column of the record.
    const GridColumns &columns = grid()->columns();
    int next = column + 1;
    // Hidden columns are skipped: from column 3 with column 4 hidden, the editor opens on 5.
    while (next < columns.size() && !columns.at(next).visible)
        ++next;
    if (next >= columns.size())
        return;
    editCell(next);
}

bool TfrmbookYb::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // In the open editor, Enter stores and moves on, and Esc drops the typed text.
        if (watched == m_editor) {
            if (enter) {
                enterPressed();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                cancelEdit();
                return true;
            }
        } else if (watched == grid()->view()) {
            if (enter) {
                enterPressed();
                return true;
            }
            // F2 opens the current cell with its value as it is.
            if (key->key() == Qt::Key_F2) {
                editCell(grid()->view()->currentIndex().column());
                return true;
            }
            if (query::typesIntoCell(key)) {
                // Typing into a cell opens it with what was typed.
                editCell(grid()->view()->currentIndex().column());
                // The editor opens only on an editable cell, and its text is replaced by the typed
                // character; otherwise the key goes on to the base filter.
                if (m_editor) {
                    m_editor->setText(key->text());
                    return true;
                }
            }
        }
    }
    return ScreenDialog::eventFilter(watched, event);
}

void TfrmbookYb::ownTool(const QString &name)
{
    // The only own tool is 保存资料; any other name does nothing here.
    if (name == QStringLiteral("save"))
        saveEdit();
}

void TfrmbookYb::markChanged(qint64 id, int)
{
    // Reloads so the changed √ shows, leaving the cursor on the 选中 column of that record.
    reloadAt(id, grid()->model()->columnOf(QStringLiteral("选中")));
}

void TfrmbookYb::settleEdits()
{
    // Stores a pending cell quietly, dropping a refused value.
    commitEdit(true);
}

bool TfrmbookYb::deleteCurrent()
{
    // An open editor is discarded, not stored, before asking.
    cancelEdit();
    const qint64 id = currentId();
    if (id == 0)
        return false;
    // No is the default answer.
    if (!ui::ask(
            QStringLiteral("提示"), QStringLiteral("是否确定删除？"), this, false, ui::MessageKind::WarningQuestion))
        return false;
    const int row = grid()->currentRow();
    if (!ui::attempt(this, [&] { deletePreCatalogueRecord(m_ctx.db(), m_ctx.op(), id); }))
        return false;
    // A deleted new record needs no later discard.
    if (id == m_newId)
        m_newId = 0;
    // Given ID 0 and no column, the reload keeps the former row; the next line moves to the
    // deleted row's place, clamped to the rows left: deleting row 9 of 10 leaves the cursor on row
    // 8.
    reloadAt(0, -1);
    grid()->setCurrentRow(qMin(row, int(grid()->rowCount()) - 1));
    return true;
}

bool TfrmbookYb::deleteMarked()
{
    // An empty list asks nothing.
    if (grid()->rowCount() == 0)
        return false;
    commitEdit(true);
    // Two confirmations, both defaulting to no, before anything is deleted.
    if (!ui::ask(QStringLiteral("提示"), QStringLiteral("是否确定批量删除所选中的记录？"), this, false,
            ui::MessageKind::WarningQuestion))
        return false;
    if (!ui::ask(QStringLiteral("提示"), QStringLiteral("请再次确认是否批量删除所选中的记录？删除后将不能恢复！"), this,
            false, ui::MessageKind::InformationQuestion))
        return false;
    if (!ui::attempt(this, [&] { deleteMarkedPreCatalogue(m_ctx.db(), m_ctx.op()); }))
        return false;
    // showAll refreshes the list after the deletion.
    showAll();
    return true;
}

} // namespace tushu::ui
