/*
 * Implements ListGrid: a widget that stacks an optional tool bar, a read-only QTableView over a
 * PagedQueryModel, a painted footer band and its own horizontal scroll bar. The model holds the
 * columns. applyWidthsAndVisibility pushes their widths and hidden flags into the view, and the
 * operator's resizes flow back into the model unless m_applying marks them as the grid's own. A
 * saved layout is applied when the program shows the grid, or is kept in m_pendingLayout until a
 * query supplies result fields. Footer texts are computed lazily: refreshFooter marks them dirty
 * and schedules a timer, and footerText forces the computation on demand.
 */
#include "list_grid.h"

#include "error.h"
#include "grid_export.h"
#include "grid_layout.h"
#include "grid_print.h"
#include "messages.h"
#include "money.h"
#include "screen_style.h"
#include "shelf_state.h"
#include "column_chooser.h"

#include <QAction>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using namespace tushu::ui;

namespace tushu::query {

namespace {

// Over the rows of a grid whose rows could not be read: why, in place of an empty list that
// would look as if the records were gone (a lost connection to the server). The next read
// that works takes it away; an empty message takes it away at once.
void showReadFailure(QTableView *view, const QString &message)
{
    // The label is a direct child of the viewport and is found by object name, so repeated
    // failures reuse one label and one layout.
    QWidget *rows = view->viewport();
    auto *label = rows->findChild<QLabel *>(QStringLiteral("readFailure"), Qt::FindDirectChildrenOnly);
    if (message.isEmpty()) {
        if (label)
            label->hide();
        return;
    }
    if (!label) {
        label = new QLabel(rows);
        label->setObjectName(QStringLiteral("readFailure"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        // Clicks pass through the label to the rows beneath.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The layout is made together with the label, so the viewport gets exactly one.
        auto *layout = new QVBoxLayout(rows);
        layout->addWidget(label);
    }
    label->setText(message);
    label->show();
}

} // namespace

// The footer band: one cell under each visible column, following the columns' widths
// and the horizontal scrolling of the table.
class GridFooter : public QWidget {
public:
    explicit GridFooter(ListGrid *grid) : QWidget(grid), m_grid(grid)
    {
        setObjectName(QStringLiteral("footer"));
        QFont f = font();
        f.setBold(true);
        setFont(f);
        setFixedHeight(QFontMetrics(f).height() + 8);
    }

    void setColour(const QColor &c)
    {
        m_colour = c;
        update();
    }
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_colour);
        const QTableView *view = m_grid->m_view;
        const QHeaderView *header = view->horizontalHeader();
        // The cells line up with the table's viewport, which sits inside the view's frame.
        const QRect viewport(view->viewport()->mapTo(m_grid, QPoint(0, 0)) - pos(), view->viewport()->size());
        p.setClipRect(QRect(viewport.left(), 0, viewport.width(), height()));
        p.setFont(font());
        const QPen linePen(QColor(160, 180, 200));
        const int count = header->count();
        for (int logical = 0; logical < count; ++logical) {
            if (header->isSectionHidden(logical))
                continue;
            // sectionViewportPosition already includes the horizontal scroll, so sections scrolled
            // out of sight fall outside the viewport and are skipped.
            const int x = viewport.left() + header->sectionViewportPosition(logical);
            const int w = header->sectionSize(logical);
            if (x + w < viewport.left() || x > viewport.right())
                continue;
            const QRect cell(x, 0, w, height());
            p.setPen(linePen);
            // The separator is drawn for empty cells too, so the lines follow every visible
            // column.
            p.drawLine(cell.topRight(), cell.bottomRight());
            const QString text = m_grid->footerText(logical);
            if (text.isEmpty())
                continue;
            // The logical section index is also the index into columns(), since sections cannot be
            // moved.
            const GridColumn &c = m_grid->columns().at(logical);
            p.setPen(QColor(0, 0, 255));
            const QRect inner = cell.adjusted(3, 0, -3, 0);
            p.drawText(inner, int(c.alignment | Qt::AlignVCenter),
                p.fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
        }
        // The top border spans the whole footer, outside the viewport clip.
        p.setClipping(false);
        p.setPen(linePen);
        p.drawLine(0, 0, width(), 0);
    }

private:
    ListGrid *m_grid;
    QColor m_colour = ListGrid::defaultFooterColour();
};

namespace {

// A sum as its column shows it; the sum over no rows is zero.
QString sumText(const QVariant &value, ColumnFormat format)
{
    // A null value means nothing was summed. It shows as 0 for Integer, Percent, Date and Text;
    // Money goes through Money::fromVariant.
    switch (format) {
    case ColumnFormat::Money:
        return formatMoneyText(Money::fromVariant(value).fen());
    case ColumnFormat::Integer:
    case ColumnFormat::Percent:
        return value.isNull() ? QStringLiteral("0") : formatValue(value, format);
    case ColumnFormat::Date:
    case ColumnFormat::Text:
        break;
    }
    return value.isNull() ? QStringLiteral("0") : value.toString();
}

const QString kNoItems = QStringLiteral("列表出错可能是没有项目！");

} // namespace

ListGrid::ListGrid(Database &db, QWidget *parent) : QWidget(parent), m_model(new PagedQueryModel(db, this))
{
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("grid"));
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setWordWrap(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The inner bar stays hidden but still holds the range and value that m_hScroll mirrors.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    // Matches the 10-pixel floor that printing applies to column widths.
    header->setMinimumSectionSize(10);

    m_footer = new GridFooter(this);
    // The table's own horizontal scroll bar would sit between the rows and the footer;
    // this one sits below the footer and moves the table.
    m_hScroll = new QScrollBar(Qt::Horizontal, this);
    m_hScroll->setObjectName(QStringLiteral("hScroll"));
    m_hScroll->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    layout->addWidget(m_hScroll);

    QScrollBar *inner = m_view->horizontalScrollBar();
    // The two bars are kept in step: a range change on the inner bar is copied out, its value is
    // mirrored, and m_hScroll drives it back. QScrollBar emits valueChanged only when the value
    // actually changes, so the pair does not loop.
    connect(inner, &QScrollBar::rangeChanged, this, [this] { syncScrollBar(); });
    connect(inner, &QScrollBar::valueChanged, this, [this](int v) {
        m_hScroll->setValue(v);
        m_footer->update();
    });
    connect(m_hScroll, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Widths set by applyWidthsAndVisibility, and the zero size of a hidden column, are not
        // written back to the model.
        if (!m_applying && size > 0 && !m_view->isColumnHidden(logical))
            m_model->setColumnWidth(logical, size);
        m_footer->update();
        syncScrollBar();
    });
    connect(header, &QHeaderView::geometriesChanged, m_footer, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::sectionClicked, this, &ListGrid::sortByColumn);
    connect(m_view, &QTableView::activated, this, [this](const QModelIndex &index) { emit rowActivated(index.row()); });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &current) { emit currentRowChanged(current.isValid() ? current.row() : -1); });
    // A successful read removes the failure label and recomputes the footer.
    connect(m_model, &PagedQueryModel::loaded, this, [this] {
        showReadFailure(m_view, {});
        refreshFooter();
        emit loaded();
    });
    // The direct connection shows the label at once. The queued one opens the warning only when
    // control returns to the event loop, after the model has finished emitting.
    connect(m_model, &PagedQueryModel::fetchFailed, this,
        [this](const QString &message) { showReadFailure(m_view, message); });
    connect(
        m_model, &PagedQueryModel::fetchFailed, this, [this](const QString &message) { ui::warn(message, this); },
        Qt::QueuedConnection);

    m_columnsAction = new QAction(QStringLiteral("选择输出列"), this);
    m_columnsAction->setObjectName(QStringLiteral("chooseColumns"));
    connect(m_columnsAction, &QAction::triggered, this, &ListGrid::chooseColumns);
    m_exportAction = new QAction(QStringLiteral("导出数据"), this);
    m_exportAction->setObjectName(QStringLiteral("export"));
    connect(m_exportAction, &QAction::triggered, this, &ListGrid::exportData);
    m_printAction = new QAction(QStringLiteral("报表打印"), this);
    m_printAction->setObjectName(QStringLiteral("print"));
    connect(m_printAction, &QAction::triggered, this, &ListGrid::printReport);
    m_findAction = new QAction(QStringLiteral("查找"), this);
    m_findAction->setObjectName(QStringLiteral("find"));
    m_findAction->setShortcut(QKeySequence::Find);
    // The shortcut works whenever the grid or any of its children has focus.
    m_findAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_findAction, &QAction::triggered, this, &ListGrid::find);
    // The right-click menu lists the actions added to the view below.
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_view->addAction(m_findAction);
    m_view->addAction(m_columnsAction);
    m_view->addAction(m_exportAction);
    m_view->addAction(m_printAction);

    // m_designed is read back from the model so that it includes any column the model adds itself.
    m_designed = m_model->columns();
    applyWidthsAndVisibility();
}

ListGrid::~ListGrid() = default;

void ListGrid::setColumns(const GridColumns &designed)
{
    applyColumns(designed);
    // Read from the model rather than the argument, since the model may put a 序号 column in front.
    m_designed = m_model->columns();
}

void ListGrid::setRowNumbers(bool on)
{
    m_model->setRowNumbers(on);
    m_designed = m_model->columns();
    applyWidthsAndVisibility();
    refreshFooter();
}

void ListGrid::setLayoutFile(const Library &library, const QString &name)
{
    m_layoutFile = std::make_unique<GridLayoutFile>(library, name);
}

void ListGrid::setSelection(Selection selection)
{
    m_view->setSelectionBehavior(
        selection == Selection::Rows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void ListGrid::setRowColour(RowColourFn fn)
{
    m_model->setRowColour(std::move(fn));
}

void ListGrid::setFooterColour(const QColor &colour)
{
    m_footer->setColour(colour);
}

void ListGrid::setFooterVisible(bool visible)
{
    m_footer->setVisible(visible);
}

void ListGrid::setReportTitle(const QString &title)
{
    m_reportTitle = title;
}

void ListGrid::applyColumns(const GridColumns &columns)
{
    // The current row is carried across the change; setCurrentRow ignores it if it is now out of
    // range.
    const int row = currentRow();
    m_model->setColumns(columns);
    applyWidthsAndVisibility();
    refreshFooter();
    if (row >= 0)
        setCurrentRow(row);
}

void ListGrid::applyWidthsAndVisibility()
{
    // While this is set, the sectionResized handler does not copy the widths being applied back
    // into the model.
    m_applying = true;
    const GridColumns &cols = m_model->columns();
    for (int i = 0; i < cols.size(); ++i) {
        m_view->setColumnHidden(i, !cols.at(i).visible);
        m_view->setColumnWidth(i, cols.at(i).width);
    }
    m_applying = false;
    QHeaderView *header = m_view->horizontalHeader();
    // -1 when there is no sort field or no column for it; the indicator is then hidden.
    const int sorted = m_model->sortField().isEmpty() ? -1 : m_model->columnOf(m_model->sortField());
    header->setSortIndicatorShown(sorted >= 0);
    header->setSortIndicator(sorted, m_model->sortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_footer->update();
}

void ListGrid::loadLayout()
{
    if (!m_layoutFile)
        return;
    std::optional<GridColumns> layout = m_layoutFile->loadOnShow();
    // Later showings keep the columns the grid has; a grid made anew in the same run
    // takes the layout of the run.
    if (!layout && !m_shownOnce)
        layout = m_layoutFile->current();
    m_shownOnce = true;
    if (!layout)
        return;
    // Without a query there are no result fields to merge against, so rowsChanged applies the
    // layout later.
    if (!m_model->hasQuery()) {
        m_pendingLayout = layout;
        return;
    }
    m_pendingLayout.reset();
    applyColumns(GridLayoutFile::merge(m_designed, *layout, m_model->resultFields()));
}

void ListGrid::saveLayout()
{
    if (m_layoutFile)
        m_layoutFile->saveChosen(m_model->columns());
}

void ListGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only shows that come from the program load the layout, not spontaneous ones from the window
    // system.
    if (!event->spontaneous())
        ui::attempt(this, [this] { loadLayout(); });
}

void ListGrid::setQuery(const RecordQuery &query)
{
    // Forgetting the click history makes the first click on any column sort ascending again.
    m_nextAscending.clear();
    try {
        m_model->setQuery(query);
    } catch (const Error &e) {
        showReadFailure(m_view, e.message());
        throw;
    }
    rowsChanged();
}

void ListGrid::setRows(const QStringList &fields, QList<QVariantList> rows)
{
    m_nextAscending.clear();
    m_model->setRows(fields, std::move(rows));
    rowsChanged();
}

void ListGrid::rowsChanged()
{
    if (m_pendingLayout) {
        // Copied and reset before applyColumns, so the pending layout is applied only once.
        const GridColumns layout = *m_pendingLayout;
        m_pendingLayout.reset();
        applyColumns(GridLayoutFile::merge(m_designed, layout, m_model->resultFields()));
    }
    applyWidthsAndVisibility();
    if (m_model->rowCount() > 0)
        setCurrentRow(0);
}

void ListGrid::reload()
{
    const int row = currentRow();
    try {
        m_model->reload();
    } catch (const Error &e) {
        showReadFailure(m_view, e.message());
        throw;
    }
    applyWidthsAndVisibility();
    if (m_model->rowCount() > 0)
        setCurrentRow(qBound(0, row, m_model->rowCount() - 1));
}

void ListGrid::sortByColumn(int column)
{
    if (column < 0 || column >= m_model->columns().size())
        return;
    const GridColumn &c = m_model->columns().at(column);
    // The row-number column and rows held in memory do not sort; the header's own marker move is
    // undone.
    if (c.isRowNumber() || !m_model->hasQuery()) {
        applyWidthsAndVisibility(); // puts back the marker the header moved on its own
        return;
    }
    // A field not yet clicked sorts ascending and stores the opposite for the next click, so
    // clicks go ascending, descending, ascending. The toggle is stored before sortBy runs.
    const bool ascending = m_nextAscending.value(c.field, true);
    m_nextAscending.insert(c.field, !ascending);
    const QString field = c.field;
    ui::attempt(this, [&] { m_model->sortBy(field, ascending); });
    applyWidthsAndVisibility();
    if (m_model->rowCount() > 0)
        setCurrentRow(0);
}

int ListGrid::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void ListGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The cursor keeps its column unless that column is hidden; it then moves to the first visible
    // column. With none visible, nothing moves.
    int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : -1;
    if (column < 0 || m_view->isColumnHidden(column)) {
        column = 0;
        while (column < m_model->columnCount() && m_view->isColumnHidden(column))
            ++column;
    }
    if (column >= m_model->columnCount())
        return;
    const QModelIndex index = m_model->index(row, column);
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
}

GridRow ListGrid::currentRecord() const
{
    const int row = currentRow();
    return row < 0 ? GridRow() : m_model->row(row);
}

QVariant ListGrid::currentValue(const QString &field) const
{
    return currentRecord().value(field);
}

QString ListGrid::footerText(int column) const
{
    // Computing on demand means painting or printing before the timer fires still gets current
    // texts.
    computeFooter();
    return m_footerTexts.value(column);
}

QToolBar *ListGrid::toolBar()
{
    if (!m_toolBar) {
        m_toolBar = new QToolBar(this);
        m_toolBar->setObjectName(QStringLiteral("gridToolBar"));
        m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Inserted at index 0 of the grid's layout, so it sits above the table.
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_toolBar);
    }
    return m_toolBar;
}

void ListGrid::refreshFooter()
{
    // Sums read the whole result, which takes a while on a large table: the rows are
    // painted first and the footer follows.
    m_footerDirty = true;
    // Refreshes within the 40 ms wait share one computation.
    if (!m_footerScheduled) {
        m_footerScheduled = true;
        QTimer::singleShot(40, this, [this] {
            m_footerScheduled = false;
            computeFooter();
        });
    }
}

void ListGrid::computeFooter() const
{
    if (!m_footerDirty)
        return;
    // Cleared before the sums are read, so failing totals are not retried on every paint.
    m_footerDirty = false;
    const GridColumns &cols = m_model->columns();
    // One text per column, empty by default, so indexes line up with columns().
    m_footerTexts = QStringList(cols.size(), QString());
    QStringList sums;
    QList<QPair<QString, ColumnFormat>> heldSums;
    QList<int> sumColumns;
    for (int i = 0; i < cols.size(); ++i) {
        const GridColumn &c = cols.at(i);
        switch (c.footer) {
        case FooterKind::None:
            break;
        case FooterKind::Text:
            m_footerTexts[i] = c.footerText;
            break;
        case FooterKind::Count:
            // The count is the whole result's total, not the rows read so far.
            m_footerTexts[i] = m_model->hasQuery() ? QString::number(m_model->totalRows()) : QString();
            break;
        case FooterKind::Sum:
            // The row-number column is never summed.
            if (!c.isRowNumber()) {
                sums << c.field;
                heldSums.append({c.field, c.format});
                sumColumns << i;
            }
            break;
        }
    }
    if (!sums.isEmpty() && m_model->hasQuery()) {
        try {
            // Rows held in memory are summed there, with their formats; otherwise the query
            // computes the totals. The sums start at index 1 of the result, one after each
            // column's position in sumColumns.
            const QVariantList totals = m_model->holdsRows() ? m_model->heldTotals(heldSums) : m_model->totals(sums);
            for (int k = 0; k < sumColumns.size(); ++k)
                m_footerTexts[sumColumns.at(k)] = sumText(totals.value(k + 1), cols.at(sumColumns.at(k)).format);
        } catch (const Error &e) {
            qWarning("list totals: %s", e.what());
        }
    }
    m_footer->update();
}

void ListGrid::syncScrollBar()
{
    const QScrollBar *inner = m_view->horizontalScrollBar();
    m_hScroll->setRange(inner->minimum(), inner->maximum());
    m_hScroll->setPageStep(inner->pageStep());
    m_hScroll->setSingleStep(inner->singleStep());
    m_hScroll->setValue(inner->value());
    // The footer's own scroll bar appears only when the columns are wider than the viewport.
    m_hScroll->setVisible(inner->maximum() > inner->minimum());
    m_footer->update();
}

void ListGrid::chooseColumns()
{
    bool hasData = false;
    for (const GridColumn &c : m_model->columns())
        hasData = hasData || !c.isRowNumber();
    // The chooser needs a query and at least one column besides the row number.
    if (!hasData || !m_model->hasQuery()) {
        ui::warn(kNoItems, this);
        return;
    }
    Tfmselectitem dialog(m_model->columns(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    applyColumns(dialog.chosenColumns());
    // The choice is saved only after it is applied.
    ui::attempt(this, [this] { saveLayout(); });
}

void ListGrid::exportData()
{
    if (!m_model->hasQuery()) {
        ui::warn(kNoItems, this);
        return;
    }
    runExport(*m_model, m_model->columns(), m_reportTitle, this);
}

void ListGrid::printReport()
{
    if (!m_model->hasQuery()) {
        ui::warn(kNoItems, this);
        return;
    }
    GridReport report;
    report.title = m_reportTitle;
    report.columns = m_model->columns();
    // The printed footer matches the screen's and has one entry per column, in the same order as
    // report.columns, as renderGrid expects.
    report.footer = footerTexts();
    previewGrid(*m_model, report, this);
}

void ListGrid::find()
{
    bool ok = false;
    // The last search text is offered again; the answer is trimmed.
    const QString text = QInputDialog::getText(
        this, QStringLiteral("查找"), QStringLiteral("查找内容："), QLineEdit::Normal, m_lastFind, &ok)
                             .trimmed();
    if (!ok || text.isEmpty())
        return;
    m_lastFind = text;
    if (!findText(text))
        ui::info(QStringLiteral("没有找到【%1】！").arg(text), this);
}

bool ListGrid::findText(const QString &text)
{
    const qint64 count = m_model->rowCount();
    if (count == 0 || text.isEmpty())
        return false;
    const GridColumns &cols = m_model->columns();
    // The search starts after the current row and wraps round, with row 0 as the start when none
    // is current. With 5 rows and row 3 current, rows 4, 0, 1, 2 and 3 are tried.
    const qint64 start = qMax(0, currentRow());
    for (qint64 step = 1; step <= count; ++step) {
        const qint64 r = (start + step) % count;
        // Rows not yet read are skipped, so a find never makes the model read more.
        if (!m_model->isRowCached(r))
            continue;
        const GridRow row = m_model->row(r);
        for (int c = 0; c < cols.size(); ++c) {
            if (!cols.at(c).visible || cols.at(c).isRowNumber())
                continue;
            if (cellText(cols.at(c), row).contains(text, Qt::CaseInsensitive)) {
                setCurrentRow(int(r));
                // setCurrentRow picks the row; the cursor is then put on the matching cell.
                m_view->setCurrentIndex(m_model->index(int(r), c));
                return true;
            }
        }
    }
    return false;
}

std::optional<QColor> outRowColour(const GridRow &row, const QString &onShelfField)
{
    const QVariant onShelf = row.value(onShelfField);
    // A null shelf count is passed as nullopt; any other value goes through toInt.
    const std::optional<int> count = onShelf.isNull() ? std::nullopt : std::optional<int>(onShelf.toInt());
    if (state::holdingRowTint(row.value(QStringLiteral("在馆状态")).toString(), count) == state::RowTint::Out)
        return QColor(255, 202, 202);
    return std::nullopt;
}

} // namespace tushu::query
