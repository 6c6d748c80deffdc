/*
 * The book catalogue screen. It builds a list design (grid columns, tools, batch jobs, label
 * schemes and entry dialog) for CatalogueListScreen, then lays out a search bar, a totals panel,
 * the grid with its page buttons, and a detail area holding two loan grids and a cover. A
 * condition enters through showCondition, which builds a paged query, refreshes the totals and
 * shows the first page. showPage then loads the grid and calls updatePageButtons and
 * followCurrent. m_totals and the name-keyed m_figures labels are shared: refreshTotals and
 * updatePageButtons write them, and figure() reads them. Light mode (m_light) hides the totals
 * panel and the detail area and keeps only a row count.
 */
#include "book_list.h"

#include "book_entry_dialog.h"
#include "app_context.h"
#include "book_statistics_window.h"
#include "class_tree_view.h"
#include "cover_view.h"
#include "export_progress.h"
#include "table_query_dialog.h"
#include "label_preview.h"
#include "list_grid.h"
#include "messages.h"
#include "record_query_screen.h"
#include "screen_style.h"
#include "states.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::catalogue;
using namespace tushu::query;

namespace {

// Each column's field name is also its title unless a title is given, so field 当前本数 is headed 卷册号
// and field 中图分类 is headed 分类号. The footer of 书籍编号 holds a fixed caption, the title column counts
// rows, and price, copies, remaining and loan count are summed.
GridColumns bookColumns()
{
    using F = ColumnFormat;
    // Fields are UTF-8 literals, so they are converted with fromUtf8; a null title falls back to
    // the field name.
    auto col = [](const char *field, int width, F format = F::Text, const char *title = nullptr) {
        return GridColumn(QString::fromUtf8(field), QString::fromUtf8(title ? title : field), width, format);
    };
    GridColumns c;
    c << col("选中", 40).withAlignment(Qt::AlignCenter) << col("在馆状态", 60)
      << col("书籍编号", 100).withFooter(FooterKind::Text, QStringLiteral("本页合计"))
      << col("书籍名称", 200).withFooter(FooterKind::Count) << col("当前本数", 60, F::Text, "卷册号")
      << col("作者信息", 100) << col("中图分类", 60, F::Text, "分类号") << col("分类名称", 100) << col("种次号", 50)
      << col("索书号", 80) << col("书籍价格", 80, F::Money).withFooter(FooterKind::Sum)
      << col("藏书总量", 60, F::Integer).withFooter(FooterKind::Sum)
      << col("馆内剩余", 60, F::Integer).withFooter(FooterKind::Sum) << col("出版社名", 120) << col("出版地点", 100)
      << col("出版日期", 100) << col("书籍页码", 60) << col("密级", 60) << col("馆藏地", 70) << col("存放位置", 60)
      << col("书籍开本", 60) << col("所属语种", 60) << col("配送物品", 100) << col("书籍版次", 100)
      << col("所属丛书", 100) << col("印刷版面", 100) << col("借出次数", 70, F::Integer).withFooter(FooterKind::Sum)
      << col("入库时间", 100, F::Date) << col("备注信息", 200) << col("内容简介", 400);
    return c;
}

// One builder serves both detail grids. returned = false gives the open-loans grid and true gives
// the history grid. The two differ in the visibility of the book columns, in the second date
// column and in the fine columns.
GridColumns loanColumns(bool returned)
{
    using F = ColumnFormat;
    auto col = [](const char *field, int width, F format = F::Text) {
        return GridColumn(QString::fromUtf8(field), QString::fromUtf8(field), width, format);
    };
    GridColumns c;
    c << col("读者编号", 90).withFooter(FooterKind::Text, QStringLiteral("合计")) << col("读者姓名", 80)
      << col("读者类型", 80);
    // For open loans the book number, title and class columns stay in the set but are hidden,
    // because the grid already belongs to the current book. The history grid shows them and counts
    // rows under the book number.
    if (returned)
        c << col("书籍编号", 90).withFooter(FooterKind::Count) << col("书籍名称", 160) << col("中图分类", 70);
    else
        c << col("书籍编号", 90).hidden() << col("书籍名称", 160).hidden() << col("中图分类", 70).hidden();
    // The second date is 应还日期 for open loans and 归还日期 for returned ones.
    c << col("借阅日期", 90, F::Date) << col(returned ? "归还日期" : "应还日期", 90, F::Date)
      << col("书籍价格", 80, F::Money).withFooter(FooterKind::Sum) << col("作者信息", 100) << col("分类名称", 100)
      << col("出版社名", 120) << col("出版日期", 90) << col("书籍页码", 60);
    // Only returned loans carry overdue days and a fine, and the fines are summed in the footer.
    if (returned)
        c << col("超期天数", 60) << col("罚款金额", 80, F::Money).withFooter(FooterKind::Sum);
    c << col("操作员", 80);
    return c;
}

// The design that CatalogueListScreen is built from: the caption, tables, columns, layout name,
// report title, tool bar, batch jobs, label schemes, query table, class filter and entry dialog of
// the book list.
CatalogueListDesign bookListDesign()
{
    using K = ListTool::Kind;
    CatalogueListDesign d;
    d.caption = QStringLiteral("书籍资料管理");
    d.tables = bookTables();
    d.columns = bookColumns();
    d.layoutName = QStringLiteral("book");
    d.reportTitle = QStringLiteral("书籍资料报表");
    // The tool bar entries in their display order, each with a kind, a caption and a key string.
    d.tools = {
        {K::Columns, QStringLiteral("设置列选"), {}},
        {K::Add, QStringLiteral("添加新书"), QStringLiteral("addBook")},
        {K::Edit, QStringLiteral("修改资料"), QStringLiteral("editBook")},
        {K::Delete, QStringLiteral("删除书籍"), QStringLiteral("deleteBook")},
        {K::DeleteMarked, QStringLiteral("删除选中"), QStringLiteral("deleteMarked")},
        {K::Marks, QStringLiteral("选中操作"), QStringLiteral("marks")},
        {K::AdvancedQuery, QStringLiteral("高级查询"), QStringLiteral("advancedQuery")},
        {K::ShowAll, QStringLiteral("显示全部"), QStringLiteral("showAll")},
        {K::Labels, {}, {}},
        {K::Print, QStringLiteral("报表打印"), {}},
        {K::Export, QStringLiteral("导出数据"), {}},
        {K::Exit, QStringLiteral("退出操作"), QStringLiteral("exit")},
    };
    // Two batch jobs, each with a menu caption and the question asked before it runs.
    d.batches = {
        {ListBatch::Kind::Pinyin, QStringLiteral("【批量获取书籍名称拼音简码】"),
            QStringLiteral("是否确定执行【批量获取书籍名称拼音简码】？")},
        {ListBatch::Kind::Isbn, QStringLiteral("【批量修改ISBN为标准13位】"),
            QStringLiteral("是否确定执行【批量修改ISBN为13位】？")},
    };
    d.separatorBeforeBatches = true;
    d.labelSource = printing::LabelSource::Books;
    // Each label scheme pairs a print caption with a design caption and a layout key. All of them
    // draw on LabelSource::Books.
    d.labels = {
        {QStringLiteral("打印书籍条形码"), QStringLiteral("设计书籍条形码"), QStringLiteral("bookCode")},
        {QStringLiteral("打印书标--方案1--分类号/种次号"), QStringLiteral("设计书标--方案1--分类号/种次号"),
            QStringLiteral("suoshuhao")},
        {QStringLiteral("打印书标--方案2--分类号/种次号/书籍编号"),
            QStringLiteral("设计书标--方案2--分类号/种次号/书籍编号"), QStringLiteral("fenlei_bianhao")},
        {QStringLiteral("打印书标--方案3--分类号/种次号/书籍名称"),
            QStringLiteral("设计书标--方案3--分类号/种次号/书籍名称"), QStringLiteral("fenlei_name")},
        {QStringLiteral("自定义书标方案"), QStringLiteral("设计自定义书标方案"), QStringLiteral("fenlei_zdy")},
    };
    d.queryTable = QStringLiteral("书籍资料");
    d.classFilter = [](const QString &code) { return classFilter(code); };
    d.entry = entryDialog<TfrmAddBook>();
    return d;
}

} // namespace

// m_light is read once from the data module here. Later calls read the member, so the mode of an
// open screen never changes.
Tfrmbook::Tfrmbook(AppContext &ctx, QWidget *parent)
    : CatalogueListScreen(ctx, {Right::SystemAdministration}, bookListDesign(), parent),
      m_light(ctx.dm().isLightListMode())
{
    resize(1200, 760);

    // The search bar.
    auto *bar = new QHBoxLayout;
    m_searchBox = new QLineEdit(this);
    m_searchBox->setObjectName(QStringLiteral("searchBox"));
    bar->addWidget(new QLabel(QStringLiteral("查询内容："), this));
    bar->addWidget(m_searchBox, 1);
    // The button ids 0 to 3 are cast straight to SearchField in runSearch, so the order of choices
    // must match that enum.
    m_searchField = new QButtonGroup(this);
    const QStringList choices = {QStringLiteral("按书籍编号"), QStringLiteral("按书名拼音"),
        QStringLiteral("按书籍名称"), QStringLiteral("按ISBN")};
    for (int i = 0; i < choices.size(); ++i) {
        auto *radio = new QRadioButton(choices.at(i), this);
        m_searchField->addButton(radio, i);
        // Only id 3, 按ISBN, starts checked.
        radio->setChecked(i == 3);
        bar->addWidget(radio);
    }
    m_fuzzy = new QCheckBox(QStringLiteral("模糊查询"), this);
    m_fuzzy->setObjectName(QStringLiteral("fuzzy"));
    m_fuzzy->setChecked(true);
    bar->addWidget(m_fuzzy);
    QPushButton *go = ui::makeButton(QStringLiteral("查询"), this);
    go->setObjectName(QStringLiteral("search"));
    bar->addWidget(go);
    auto runSearch = [this] {
        // checkedId() is -1 when no button is checked; qMax turns that into 0, the number search.
        search(m_searchBox->text(), SearchField(qMax(0, m_searchField->checkedId())), m_fuzzy->isChecked());
    };
    connect(go, &QPushButton::clicked, this, runSearch);
    // Pressing Enter in the box runs the same search as the button.
    connect(m_searchBox, &QLineEdit::returnPressed, this, runSearch);

    // The totals panel (full mode).
    m_totalsPanel = new QWidget(this);
    auto *totalsRow = new QHBoxLayout(m_totalsPanel);
    totalsRow->setContentsMargins(0, 0, 0, 0);
    // Adds a caption label and a value label to a row and registers the value label in m_figures
    // under name. QHash::insert replaces an existing key, so in light mode the 总行数 label under the
    // grid (added later) is the one that refreshTotals and updatePageButtons write, not the one in
    // the hidden totals panel.
    auto figure = [this](const QString &caption, const QString &name, QHBoxLayout *row, QWidget *parentWidget) {
        row->addWidget(new QLabel(caption, parentWidget));
        auto *value = new QLabel(parentWidget);
        value->setObjectName(name);
        value->setMinimumWidth(70);
        value->setStyleSheet(QStringLiteral("color: #0000c0; font-weight: bold"));
        row->addWidget(value);
        row->addSpacing(16);
        m_figures.insert(name, value);
    };
    figure(QStringLiteral("总行数："), QStringLiteral("总行数"), totalsRow, m_totalsPanel);
    figure(QStringLiteral("馆藏总量："), QStringLiteral("馆藏总量"), totalsRow, m_totalsPanel);
    figure(QStringLiteral("借出数量："), QStringLiteral("借出数量"), totalsRow, m_totalsPanel);
    figure(QStringLiteral("剩余数量："), QStringLiteral("剩余数量"), totalsRow, m_totalsPanel);
    figure(QStringLiteral("书籍种类:"), QStringLiteral("书籍种类"), totalsRow, m_totalsPanel);
    totalsRow->addStretch();

    // The grid: the lent and the light list's rows.
    ListGrid *list = grid();
    // The lambda captures a copy of the mode rather than this, so the colour callback reads no
    // member.
    const bool light = m_light;
    // outRowColour is tried first, from the 馆内剩余 value, so its colour wins in both modes. Only
    // when it gives nothing does light mode force white; full mode returns nullopt and leaves the
    // grid's own colouring.
    list->setRowColour([light](const GridRow &row) -> std::optional<QColor> {
        if (const std::optional<QColor> out = outRowColour(row, QStringLiteral("馆内剩余")))
            return out;
        if (light) // the light list has no tinted rows
            return QColor(Qt::white);
        return std::nullopt;
    });

    // The grid's context menu.
    QTableView *view = list->view();
    // A separator is added to the view's actions ahead of this screen's four entries.
    auto *separator = new QAction(view);
    separator->setSeparator(true);
    view->addAction(separator);
    // Captures view and this by reference; it is used only while the constructor runs.
    auto contextAction = [&](const QString &text, auto slot) {
        auto *a = new QAction(text, view);
        connect(a, &QAction::triggered, this, slot);
        view->addAction(a);
    };
    contextAction(QStringLiteral("查看图片"), [this] { showPicture(); });
    contextAction(QStringLiteral("查询借阅者"), [this] { showBorrowers(); });
    contextAction(QStringLiteral("查询历史借阅记录"), [this] { showHistory(); });
    contextAction(QStringLiteral("统计汇总"), [this] { showStatistics(); });

    // Under the grid: the pages and the value of the books.
    auto *pageRow = new QHBoxLayout;
    // Returns the button so the four page buttons can be stored and switched on or off together by
    // updatePageButtons.
    auto pageButton = [&](const QString &text, const QString &name, auto slot) {
        QPushButton *b = ui::makeButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        pageRow->addWidget(b);
        return b;
    };
    m_first = pageButton(QStringLiteral("第一页"), QStringLiteral("firstPage"), [this] { firstPage(); });
    m_previous = pageButton(QStringLiteral("上一页"), QStringLiteral("previousPage"), [this] { previousPage(); });
    m_next = pageButton(QStringLiteral("下一页"), QStringLiteral("nextPage"), [this] { nextPage(); });
    m_last = pageButton(QStringLiteral("最后一页"), QStringLiteral("lastPage"), [this] { lastPage(); });
    pageRow->addSpacing(12);
    auto *pagesWidget = new QWidget(this);
    auto *pagesRow = new QHBoxLayout(pagesWidget);
    pagesRow->setContentsMargins(0, 0, 0, 0);
    // The page text label, written by updatePageButtons.
    figure(QStringLiteral("页数："), QStringLiteral("页数"), pagesRow, pagesWidget);
    pageRow->addWidget(pagesWidget);
    auto *valueWidget = new QWidget(this);
    auto *valueRow = new QHBoxLayout(valueWidget);
    valueRow->setContentsMargins(0, 0, 0, 0);
    // Light mode puts the row count under the grid, because its totals panel is hidden. Full mode
    // shows the total value there instead.
    if (m_light)
        figure(QStringLiteral("总行数："), QStringLiteral("总行数"), valueRow, valueWidget);
    else
        figure(QStringLiteral("图书总价："), QStringLiteral("图书总价"), valueRow, valueWidget);
    pageRow->addStretch();
    pageRow->addWidget(valueWidget);

    // The current book: its loans and its cover (full mode).
    m_detail = new QWidget(this);
    auto *detailRow = new QHBoxLayout(m_detail);
    detailRow->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(m_detail);
    // Both loan grids sit in tabs of the detail area and read from the same database. They differ
    // only in the returned flag of their columns.
    m_loans = new ListGrid(ctx.db(), m_tabs);
    m_loans->setObjectName(QStringLiteral("loans"));
    m_loans->setRowNumbers(false);
    m_loans->setColumns(loanColumns(false));
    m_history = new ListGrid(ctx.db(), m_tabs);
    m_history->setObjectName(QStringLiteral("history"));
    m_history->setRowNumbers(false);
    m_history->setColumns(loanColumns(true));
    m_tabs->addTab(m_loans, QStringLiteral("借阅人信息"));
    m_tabs->addTab(m_history, QStringLiteral("借阅历史"));
    m_cover = new CoverLabel(m_detail);
    m_cover->setObjectName(QStringLiteral("cover"));
    // The cover has a fixed width of 150 and an ignored height, so it follows the height of the
    // detail row.
    m_cover->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    m_cover->setMinimumSize(150, 100);
    m_cover->setMaximumWidth(150);
    m_cover->setEnlargeOnHover(true);
    // A click shows the picture the label currently holds, not one re-read from the database.
    connect(m_cover, &CoverLabel::clicked, this, [this] { showCoverPicture(m_cover->picture(), this); });
    detailRow->addWidget(m_tabs, 1);
    detailRow->addWidget(m_cover);

    tree()->setMinimumWidth(180);
    // The class tree item that becomes current is expanded. A null item, when the tree is cleared,
    // is skipped.
    connect(tree(), &QTreeWidget::currentItemChanged, this, [](QTreeWidgetItem *item) {
        if (item)
            item->setExpanded(true);
    });

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(bar);
    rightLayout->addWidget(m_totalsPanel);
    // The grid and the lower part (page row and detail area) share the vertical splitter at 3:1.
    auto *vertical = new QSplitter(Qt::Vertical, right);
    vertical->addWidget(grid());
    auto *lower = new QWidget(vertical);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addLayout(pageRow);
    lowerLayout->addWidget(m_detail, 1);
    vertical->addWidget(lower);
    vertical->setStretchFactor(0, 3);
    vertical->setStretchFactor(1, 1);
    rightLayout->addWidget(vertical, 1);

    auto *split = new QSplitter(this);
    split->addWidget(tree());
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 980});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split);

    // The mode decides the visibility only after the whole layout is built, so both panels still
    // exist in light mode and are only hidden.
    m_totalsPanel->setVisible(!m_light);
    m_detail->setVisible(!m_light);
}

Tfrmbook::~Tfrmbook() = default;

// Returns an empty string for a name that no label was registered under.
QString Tfrmbook::figure(const QString &name) const
{
    const QLabel *l = m_figures.value(name);
    return l ? l->text() : QString();
}

// Spontaneous show events come from the window system, for example a restore. Only shows the
// application starts reload the class tree, show the whole catalogue and clear the search box.
void Tfrmbook::showEvent(QShowEvent *event)
{
    ScreenDialog::showEvent(event);
    if (event->spontaneous())
        return;
    ui::attempt(this, [this] { fillBookClassTree(m_ctx, tree(), true); });
    showAll();
    m_searchBox->clear();
    m_searchBox->setFocus();
}

// setMarkedView(false) runs before the totals are read, so shownCondition returns this condition
// and not the marked filter.
void Tfrmbook::showCondition(const QList<SqlFragment> &condition)
{
    setCondition(condition);
    setMarkedView(false);
    RecordQuery base = catalogueQuery(m_light);
    // Every fragment is added to the mode's catalogue query with where.
    for (const SqlFragment &f : condition)
        base.where(f);
    ui::attempt(this, [&] {
        setPages(std::make_unique<CataloguePages>(m_ctx.db(), base, rowsPerPage(m_ctx.db())));
        // The full list's totals count the rows already: the pages take that count.
        if (!m_light && refreshTotals()) {
            pagedList()->reset(m_totals.rows);
        } else {
            pagedList()->reset();
            refreshTotals();
        }
        showPage(pagedList()->first());
    });
}

// Light mode has a row count only. In marked view it counts the marked rows; otherwise it takes
// the paged list's total, or counts the condition when there are no pages yet.
bool Tfrmbook::refreshTotals()
{
    if (m_light) {
        try {
            m_totals = CatalogueTotals();
            m_totals.rows = markedView()
                ? catalogueRowCount(m_ctx.db(), {markedFilter()})
                : (pagedList() ? pagedList()->total() : catalogueRowCount(m_ctx.db(), condition()));
            // With pages and no marked view the label shows totalText(), which can be an estimate,
            // while m_totals.rows keeps the number.
            m_figures.value(QStringLiteral("总行数"))
                ->setText(!markedView() && pagedList() ? pagedList()->totalText() : QString::number(m_totals.rows));
        } catch (const Error &) {
            // On failure in light mode only the count label is cleared and m_totals stays zeroed.
            m_figures.value(QStringLiteral("总行数"))->clear();
            return false;
        }
        return true;
    }
    try {
        // Full totals over the shown condition, so marked view totals the marked rows. The
        // one-to-one setting and the title columns are passed through to catalogueTotals.
        m_totals = catalogueTotals(
            m_ctx.db(), shownCondition(), m_ctx.settings().isOneToOne(), m_ctx.settings().titleColumns);
        m_figures.value(QStringLiteral("总行数"))->setText(QString::number(m_totals.rows));
        m_figures.value(QStringLiteral("馆藏总量"))->setText(QString::number(m_totals.copies));
        m_figures.value(QStringLiteral("借出数量"))->setText(QString::number(m_totals.lent));
        m_figures.value(QStringLiteral("剩余数量"))->setText(QString::number(m_totals.remaining));
        m_figures.value(QStringLiteral("书籍种类"))->setText(QString::number(m_totals.titles));
        // The value is shown after a ￥ prefix.
        m_figures.value(QStringLiteral("图书总价"))->setText(QStringLiteral("￥ ") + amountText(m_totals.value));
        return true;
    } catch (const Error &e) {
        qWarning("catalogue totals: %s", e.what());
        // On failure the totals are zeroed, the five count labels are cleared and the value label
        // reads 0.
        m_totals = CatalogueTotals();
        for (const char *name : {"总行数", "馆藏总量", "借出数量", "剩余数量", "书籍种类"})
            m_figures.value(QString::fromUtf8(name))->clear();
        m_figures.value(QStringLiteral("图书总价"))->setText(QStringLiteral("0"));
        return false;
    }
}

void Tfrmbook::showPage(const RecordQuery &q)
{
    // The wait cursor is restored on both paths before any message, so it is never left on while
    // the message box is open.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        grid()->setQuery(q);
    } catch (const Error &e) {
        QApplication::restoreOverrideCursor();
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), e.message(), this);
        // After a failed load the page buttons are still updated, but followCurrent is skipped.
        updatePageButtons();
        return;
    }
    QApplication::restoreOverrideCursor();
    updatePageButtons();
    // The grid is loaded by now, so followCurrent sees the new current row.
    followCurrent();
}

void Tfrmbook::updatePageButtons()
{
    // Paging needs pages, no marked view, and more than one page by paged().
    const bool paged = pagedList() && !markedView() && pagedList()->paged();
    for (QPushButton *b : {m_first, m_previous, m_next, m_last})
        b->setEnabled(paged);
    QString text;
    if (markedView())
        text = grid()->rowCount() > 0 ? QStringLiteral("1/1") : QStringLiteral("0/0");
    else if (pagedList())
        text = pagedList()->pageText();
    m_figures.value(QStringLiteral("页数"))->setText(text);
    // A page that counted the rows exactly (the last page) replaces the estimate.
    if (m_light && pagedList() && !markedView()) {
        m_totals.rows = pagedList()->total();
        m_figures.value(QStringLiteral("总行数"))->setText(pagedList()->totalText());
    }
}

bool Tfrmbook::search(const QString &text, SearchField field, bool fuzzy)
{
    // Text that is blank after trimming is refused with a warning and the focus goes back to the
    // box.
    if (text.trimmed().isEmpty()) {
        ui::warn(QStringLiteral("请输入查询内容！"), this);
        m_searchBox->setFocus();
        return false;
    }
    // The filter is built for the database kind, then shown like any other condition.
    showCondition({searchFilter(m_ctx.db().kind(), field, text, fuzzy)});
    return true;
}

void Tfrmbook::showMarked()
{
    // The marked view is set before refreshTotals, so the count and totals use the marked filter.
    setMarkedView(true);
    refreshTotals();
    showPage(markedRecordsQuery(catalogueQuery(m_light)));
}

void Tfrmbook::followCurrent()
{
    // Light mode has no detail area to follow.
    if (m_light)
        return;
    const qint64 id = currentId();
    // With no current row (id 0) the cover is hidden, and both loan grids are queried with id 0.
    if (id == 0) {
        m_cover->clearPicture();
        m_cover->setVisible(false);
        m_loans->setQuery(openLoansQuery(0));
        m_history->setQuery(returnedLoansQuery(0));
        return;
    }
    try {
        const QByteArray cover = bookCover(m_ctx.db(), id);
        // The cover stays visible only when setPicture accepts the bytes.
        m_cover->setVisible(m_cover->setPicture(cover));
        m_loans->setQuery(openLoansQuery(id));
        m_history->setQuery(returnedLoansQuery(id));
    } catch (const Error &e) {
        // A failure is only logged, and the cover and loans stay as they were.
        qWarning("book details: %s", e.what());
    }
}

// The checks run in order: open loans refuse the delete outright, a book off the shelf asks a
// warning question first, and a final question names the title. Only after all of these is the
// book deleted with the operator recorded.
bool Tfrmbook::deleteCurrent()
{
    const qint64 id = currentId();
    if (id == 0)
        return false;
    bool done = false;
    ui::attempt(this, [&] {
        const DeleteCheck check = checkDelete(m_ctx.db(), id, m_ctx.settings().isOneToOne());
        if (check.openLoans > 0) {
            ui::warn(onLoanMessage(), this);
            return;
        }
        if (check.offShelf
            && !ui::ask(QStringLiteral("提示"), QStringLiteral("此书已经被借出！是否继续删除？"), this, false,
                ui::MessageKind::WarningQuestion))
            return;
        if (!ui::ask(QStringLiteral("提示"), QStringLiteral("是否确定继续删除图书：《%1》？").arg(check.title), this,
                false, ui::MessageKind::WarningQuestion))
            return;
        deleteBook(m_ctx.db(), m_ctx.op(), id);
        done = true;
    });
    // The list is reshown only after a delete that finished, outside the attempt.
    if (done)
        showAgainAfterDelete();
    return done;
}

bool Tfrmbook::deleteMarked()
{
    bool done = false;
    ui::attempt(this, [&] {
        Database &db = m_ctx.db();
        // Marked books are counted first; with none marked nothing else runs.
        const qint64 n = markedCount(db);
        if (n == 0) {
            ui::warn(QStringLiteral("未选中记录！"), this);
            return;
        }
        const QStringList lent = markedOnLoan(db, 5);
        if (!lent.isEmpty()) {
            // markedOnLoan is asked for up to 5 numbers. When 5 come back the message appends 等,
            // because more may be out; for example, five numbers joined by 、 and then 等.
            ui::warn(QStringLiteral("选中的书籍中有已经被借出的（%1%2）！请先办理归还或丢失罚款后再删除！")
                         .arg(lent.join(QStringLiteral("、")), lent.size() >= 5 ? QStringLiteral("等") : QString()),
                this);
            return;
        }
        // Two confirmations are needed, the second a critical question.
        if (!ui::ask(QStringLiteral("提示"),
                QStringLiteral("您已经选中【%1】记录！是否确定批量删除所选中的记录？").arg(n), this, false,
                ui::MessageKind::WarningQuestion))
            return;
        if (!ui::ask(QStringLiteral("警告"),
                QStringLiteral("您已经选中【%1】记录！请再次确认是否批量删除所选中的记录？").arg(n), this, false,
                ui::MessageKind::CriticalQuestion))
            return;
        TfrmDaoChu progress(this);
        progress.setText(QStringLiteral("系统正在执行删除操作... "));
        // The count is a qint64 and is clamped to INT_MAX for the progress bar. The bar jumps to
        // full only after deleteMarked returns.
        progress.setMaximum(int(qMin<qint64>(n, INT_MAX)));
        progress.showCentred();
        catalogue::deleteMarked(db, m_ctx.op(), n);
        progress.setPosition(int(qMin<qint64>(n, INT_MAX)));
        progress.close();
        done = true;
    });
    if (done) {
        ui::info(QStringLiteral("删除成功！"), this);
        // A batch delete reshows the whole catalogue, not the current condition.
        showAll();
    }
    return done;
}

QList<SqlFragment> Tfrmbook::shownCondition() const
{
    // Marked view replaces the stored condition with the single marked filter.
    return markedView() ? QList<SqlFragment> {markedFilter()} : condition();
}

// Only the totals are refreshed here; the grid is not reloaded.
void Tfrmbook::recordChanged()
{
    refreshTotals();
}

void Tfrmbook::showStatistics()
{
    TfrmbookTj screen(m_ctx, this);
    // Statistics cover what is shown: the marked books in marked view, otherwise the condition.
    screen.setCondition(shownCondition(), m_ctx.settings().titleColumns);
    screen.exec();
}

void Tfrmbook::showBorrowers()
{
    const qint64 id = currentId();
    if (id == 0)
        return;
    bool out = false;
    ui::attempt(this, [&] {
        // One-to-many rows stay 在馆 while copies are out: their borrowers are the open loans.
        if (m_ctx.settings().isOneToOne())
            out = grid()->currentValue(QStringLiteral("在馆状态")).toString().trimmed() != state::kOnShelf;
        else
            out = openLoanCount(m_ctx.db(), id) > 0;
    });
    // Books found on the shelf get a warning instead of the borrower search.
    if (!out) {
        ui::warn(QStringLiteral("此书正在馆内！"), this);
        return;
    }
    TfrmbooklendFind screen(m_ctx, this);
    screen.setWindowTitle(QStringLiteral("书籍借阅查询"));
    // The borrower search is run on the current book number.
    screen.searchItem(grid()->currentValue(QStringLiteral("书籍编号")).toString());
    screen.exec();
}

// Opens the returned-loan search on the current book number without checking for loans first.
void Tfrmbook::showHistory()
{
    if (currentId() == 0)
        return;
    Tfrmbookreturnfind screen(m_ctx, this);
    screen.setWindowTitle(QStringLiteral("书籍归还查询"));
    screen.searchItem(grid()->currentValue(QStringLiteral("书籍编号")).toString());
    screen.exec();
}

void Tfrmbook::showPicture()
{
    const qint64 id = currentId();
    if (id == 0)
        return;
    ui::attempt(this, [&] {
        const QByteArray cover = bookCover(m_ctx.db(), id);
        // A book without a cover shows nothing and gives no message.
        if (!cover.isEmpty())
            showCoverPicture(cover, this);
    });
}

} // namespace tushu::ui
