/*
 * Builds the periodical catalogue screen: a class tree, a searchable paged grid with a totals bar
 * and a paging bar, and a detail pane with the current periodical's cover and its open and
 * returned loans. The base CatalogueListScreen gets a design (columns, tools, batch job, labels,
 * entry dialog), and this class fills in the overrides that decide what is shown and how rows are
 * deleted. showCondition stores a condition, builds the paged query, refreshes the totals and
 * loads the first page. showPage then loads the grid, and followCurrent refreshes the detail pane.
 * In the marked view the marked filter replaces the stored condition, so the totals and the page
 * figure follow whichever set is on screen.
 */
#include "periodical_list.h"

#include "app_context.h"
#include "class_tree_view.h"
#include "contents_entry_dialog.h"
#include "contents_list.h"
#include "cover_view.h"
#include "export_progress.h"
#include "label_preview.h"
#include "list_grid.h"
#include "messages.h"
#include "periodical_entry_dialog.h"
#include "periodical_records.h"
#include "screen_style.h"
#include "search_bar.h"
#include "table_query_dialog.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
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
using namespace tushu::periodicals;
using namespace tushu::query;

namespace {

// The main grid's columns, one per Def in display order. Each field name is also the column
// caption.
GridColumns listColumns()
{
    using F = ColumnFormat;
    struct Def {
        const char *field;
        int width;
        F format;
        FooterKind footer;
    };
    // Footers: 期刊编号 carries the caption text, 期刊名称 counts rows, and the price, stock and
    // loan-count columns are summed.
    static const Def defs[] = {
        {"选中", 40, F::Text, FooterKind::None},
        {"在馆状态", 60, F::Text, FooterKind::None},
        {"期刊编号", 100, F::Text, FooterKind::Text},
        {"期刊名称", 180, F::Text, FooterKind::Count},
        {"标准ISSN", 100, F::Text, FooterKind::None},
        {"主编信息", 100, F::Text, FooterKind::None},
        {"期刊价格", 80, F::Money, FooterKind::Sum},
        {"中图分类", 70, F::Text, FooterKind::None},
        {"分类名称", 100, F::Text, FooterKind::None},
        {"馆藏总量", 60, F::Integer, FooterKind::Sum},
        {"馆内剩余", 60, F::Integer, FooterKind::Sum},
        {"期刊刊次", 70, F::Text, FooterKind::None},
        {"出版社名", 120, F::Text, FooterKind::None},
        {"出版地点", 80, F::Text, FooterKind::None},
        {"所属语种", 60, F::Text, FooterKind::None},
        {"配送物品", 80, F::Text, FooterKind::None},
        {"存放位置", 70, F::Text, FooterKind::None},
        {"期刊开本", 60, F::Text, FooterKind::None},
        {"期刊刊期", 60, F::Text, FooterKind::None},
        {"总刊次数", 60, F::Text, FooterKind::None},
        {"期刊页数", 60, F::Text, FooterKind::None},
        {"借出次数", 60, F::Integer, FooterKind::Sum},
        {"入库时间", 90, F::Date, FooterKind::None},
        {"备注信息", 200, F::Text, FooterKind::None},
    };
    GridColumns out;
    for (const Def &d : defs) {
        const QString field = QString::fromUtf8(d.field);
        GridColumn c(field, field, d.width, d.format);
        // Only a Text footer gets a caption ("本页合计"). Every other footer kind gets an empty
        // string.
        c.withFooter(d.footer, d.footer == FooterKind::Text ? QStringLiteral("本页合计") : QString());
        // The 选中 mark column is centred. All other columns keep the grid's default alignment.
        if (field == QStringLiteral("选中"))
            c.withAlignment(Qt::AlignCenter);
        out << c;
    }
    return out;
}

// The two tabs: open loans (what is out, until when) and returned loans (with days over and fine).
GridColumns loanColumns(bool returned)
{
    using F = ColumnFormat;
    GridColumns c;
    // Appends a column and returns a reference to it, so a footer or hidden flag can be chained.
    // The reference comes from c.last(), so it must be used before the next add grows the list.
    auto add = [&](const char *field, int width, F format = F::Text) -> GridColumn & {
        c << GridColumn(QString::fromUtf8(field), QString::fromUtf8(field), width, format);
        return c.last();
    };
    add("读者编号", 90).withFooter(FooterKind::Text, QStringLiteral("合计"));
    add("读者姓名", 80);
    add("读者类型", 80);
    // The hidden 期刊编号 column still supplies the row count in the footer.
    add("期刊编号", 90).withFooter(FooterKind::Count).hidden();
    add("期刊名称", 160);
    add("中图分类", 70);
    add("借阅日期", 90, F::Date);
    // This is the only column that differs by tab: open loans show the due date, and the history
    // shows the return date.
    add(returned ? "归还日期" : "应还日期", 90, F::Date);
    add("期刊价格", 80, F::Money).withFooter(FooterKind::Sum);
    for (const char *field : {"主编信息", "分类名称", "出版社名", "期刊刊次", "期刊页数"})
        add(field, 90);
    // Only the returned-loans tab has overdue days and the summed fine.
    if (returned) {
        add("超期天数", 60);
        add("罚款金额", 80, F::Money).withFooter(FooterKind::Sum);
    }
    add("操作员", 80);
    return c;
}

// Everything the base screen needs to build the toolbar, grid, label printing, advanced query and
// entry dialog for 期刊资料.
CatalogueListDesign periodicalListDesign()
{
    using K = ListTool::Kind;
    CatalogueListDesign d;
    d.caption = QStringLiteral("期刊资料管理");
    d.tables = periodicalTables();
    d.columns = listColumns();
    d.layoutName = QStringLiteral("qk");
    d.reportTitle = QStringLiteral("期刊资料报表");
    d.toolsOnGrid = false;
    // Each tool has a kind, a caption and an action name. The Own tool's name "contents" is the
    // one ownTool handles.
    d.tools = {
        {K::Columns, QStringLiteral("设置列选"), {}},
        {K::Add, QStringLiteral("添加期刊"), QStringLiteral("addPeriodical")},
        {K::Edit, QStringLiteral("修改资料"), QStringLiteral("editPeriodical")},
        {K::Delete, QStringLiteral("删除期刊"), QStringLiteral("deletePeriodical")},
        {K::DeleteMarked, QStringLiteral("删除选中"), QStringLiteral("deleteMarked")},
        {K::Marks, QStringLiteral("选中操作"), QStringLiteral("marks")},
        {K::AdvancedQuery, QStringLiteral("高级查询"), QStringLiteral("advancedQuery")},
        {K::ShowAll, QStringLiteral("显示全部"), QStringLiteral("showAll")},
        {K::Labels, {}, {}},
        {K::Print, QStringLiteral("报表打印"), {}},
        {K::Export, QStringLiteral("导出数据"), {}},
        {K::Own, QStringLiteral("期刊目录"), QStringLiteral("contents")},
        {K::Exit, QStringLiteral("退出操作"), QStringLiteral("exit")},
    };
    d.batches = {{ListBatch::Kind::Pinyin, QStringLiteral("【批量获取期刊名称拼音简码】"),
        QStringLiteral("是否确定执行【批量获取期刊名称拼音简码】？")}};
    d.labelSource = printing::LabelSource::Periodicals;
    d.labels = {{QStringLiteral("打印条码"), QStringLiteral("条码设计"), QStringLiteral("qikanCode")}};
    d.queryTable = QStringLiteral("期刊资料");
    // The class tree's selected code is turned into a filter by periodicalClassFilter.
    d.classFilter = [](const QString &code) { return periodicalClassFilter(code); };
    d.entry = entryDialog<TfrmAddqikan>();
    return d;
}

} // namespace

// m_search is created in the initializer with three search modes. The index of the chosen mode
// becomes the PeriodicalSearch value passed to search().
TfrmqiKan::TfrmqiKan(AppContext &ctx, QWidget *parent)
    : CatalogueListScreen(ctx, {Right::SystemAdministration}, periodicalListDesign(), parent),
      m_search(new SearchBar(
          {QStringLiteral("按期刊编号"), QStringLiteral("按期刊拼音"), QStringLiteral("按期刊名称")}, this))
{
    setWindowState(Qt::WindowMaximized);
    resize(1280, 800);
    connect(m_search, &SearchBar::searchRequested, this,
        [this](const QString &text, int field, bool fuzzy) { search(text, PeriodicalSearch(field), fuzzy); });

    // The figures of the totals bar and of the paging bar.
    auto figures = [this](const QStringList &names, QHBoxLayout *row) {
        // Each figure is a caption label followed by a bold value label. The value label is named
        // after the caption and registered in m_figures, so figure() and setFigure() can find it
        // by that caption.
        for (const QString &name : names) {
            auto *value = new QLabel(this);
            value->setObjectName(name);
            value->setMinimumWidth(60);
            value->setStyleSheet(QStringLiteral("color: #0000c0; font-weight: bold"));
            row->addWidget(new QLabel(name + QStringLiteral("："), this));
            row->addWidget(value);
            row->addSpacing(14);
            m_figures.insert(name, value);
        }
    };
    auto *totalsRow = new QHBoxLayout;
    figures(
        {QStringLiteral("总行数"), QStringLiteral("馆藏总量"), QStringLiteral("借出数量"), QStringLiteral("剩余数量")},
        totalsRow);
    totalsRow->addStretch();
    auto *pageRow = new QHBoxLayout;
    figures({QStringLiteral("页数"), QStringLiteral("期刊总价")}, pageRow);
    pageRow->addStretch();
    // Each page button is paired with its member slot. The button's object name is its caption.
    const std::pair<const char *, void (TfrmqiKan::*)()> moves[] = {{"第一页", &TfrmqiKan::firstPage},
        {"上一页", &TfrmqiKan::previousPage}, {"下一页", &TfrmqiKan::nextPage}, {"最后一页", &TfrmqiKan::lastPage}};
    for (const auto &[caption, move] : moves) {
        QPushButton *b = ui::makeButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(caption));
        connect(b, &QPushButton::clicked, this, move);
        pageRow->addWidget(b);
        // Kept so updatePageButtons can enable or disable all four buttons together.
        m_pageButtons << b;
    }

    // The list.
    ListGrid *list = grid();
    // Rows are coloured by outRowColour, which reads each row's 馆内剩余 value.
    list->setRowColour([](const GridRow &row) { return outRowColour(row, QStringLiteral("馆内剩余")); });

    // The grid's context menu.
    QTableView *view = list->view();
    // A separator is added to the view before the two contents actions.
    auto *separator = new QAction(view);
    separator->setSeparator(true);
    view->addAction(separator);
    for (const auto &[text, slot] :
        {std::pair<const char *, void (TfrmqiKan::*)()> {"添加目录", &TfrmqiKan::addContents},
            std::pair<const char *, void (TfrmqiKan::*)()> {"目录管理", &TfrmqiKan::manageContents}}) {
        auto *a = new QAction(QString::fromUtf8(text), view);
        connect(a, &QAction::triggered, this, slot);
        view->addAction(a);
    }

    // The detail pane: the cover over the two loan tabs.
    auto *detail = new QWidget(this);
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    m_cover = new CoverLabel(detail);
    m_cover->setObjectName(QStringLiteral("cover"));
    // Ignored horizontal policy and a fixed height of 220 keep the cover from widening or
    // stretching the detail pane. Clicking the cover opens the full picture.
    m_cover->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_cover->setFixedHeight(220);
    connect(m_cover, &CoverLabel::clicked, this, [this] { showCoverPicture(m_cover->picture(), this); });
    m_tabs = new QTabWidget(detail);
    m_loans = new ListGrid(ctx.db(), m_tabs);
    m_loans->setObjectName(QStringLiteral("loans"));
    m_history = new ListGrid(ctx.db(), m_tabs);
    m_history->setObjectName(QStringLiteral("history"));
    // The two loan grids differ only in their columns: loanColumns(true) is used for the history
    // grid alone.
    for (ListGrid *g : {m_loans, m_history}) {
        g->setRowNumbers(false);
        g->setColumns(loanColumns(g == m_history));
    }
    m_tabs->addTab(m_loans, QStringLiteral("借阅人信息"));
    m_tabs->addTab(m_history, QStringLiteral("借阅历史"));
    detailLayout->addWidget(m_cover);
    detailLayout->addWidget(m_tabs, 1);

    auto *centre = new QWidget(this);
    auto *centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->addWidget(m_search);
    centreLayout->addLayout(totalsRow);
    centreLayout->addWidget(grid(), 1);
    centreLayout->addLayout(pageRow);
    auto *split = new QSplitter(this);
    split->addWidget(tree());
    split->addWidget(centre);
    split->addWidget(detail);
    // Splitter order is tree, centre, detail. Only the centre stretches, starting from widths of
    // 200, 760 and 320.
    split->setStretchFactor(1, 1);
    split->setSizes({200, 760, 320});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolBar());
    layout->addWidget(split);
}

TfrmqiKan::~TfrmqiKan() = default;

// Returns an empty string for a name that is not a registered figure.
QString TfrmqiKan::figure(const QString &name) const
{
    const QLabel *l = m_figures.value(name);
    return l ? l->text() : QString();
}

void TfrmqiKan::setFigure(const QString &name, const QString &text)
{
    // Names that are not registered are ignored.
    if (QLabel *l = m_figures.value(name))
        l->setText(text);
}

void TfrmqiKan::showEvent(QShowEvent *event)
{
    ScreenDialog::showEvent(event);
    // Show events sent by the window system are skipped. The tree, list and search box are reset
    // only when the application itself shows the screen.
    if (event->spontaneous())
        return;
    // Filling the tree runs inside attempt, so a failure is reported but the list below is still
    // loaded.
    ui::attempt(this, [this] {
        fillBookClassTree(m_ctx, tree(), true);
        // The root stands for the whole catalogue; it is never written to the tree file.
        if (QTreeWidgetItem *all = tree()->topLevelItem(0))
            all->setText(0, QStringLiteral("全部期刊"));
    });
    showAll();
    m_search->textBox()->clear();
    m_search->textBox()->setFocus();
}

void TfrmqiKan::showCondition(const QList<SqlFragment> &condition)
{
    // The condition and the cleared marked flag must be set before refreshTotals runs, because it
    // reads them through shownCondition.
    setCondition(condition);
    setMarkedView(false);
    RecordQuery base = periodicalListQuery();
    for (const SqlFragment &f : condition)
        base.where(f);
    ui::attempt(this, [&] {
        // The base list query with every condition fragment added becomes the paged query, using
        // the database's rows-per-page setting.
        setPages(std::make_unique<CataloguePages>(m_ctx.db(), base, rowsPerPage(m_ctx.db())));
        // The totals count the rows already: the pages take that count.
        if (refreshTotals())
            pagedList()->reset(m_totals.rows);
        else
            pagedList()->reset();
        showPage(pagedList()->first());
    });
}

bool TfrmqiKan::refreshTotals()
{
    // On success, all five figures are filled from one periodicalTotals call. On an Error, the
    // cached totals are cleared, the count figures are blanked, the price shows ￥ 0.00 and false
    // is returned.
    try {
        m_totals = periodicalTotals(m_ctx.db(), shownCondition(), m_ctx.settings().isOneToOne());
        setFigure(QStringLiteral("总行数"), QString::number(m_totals.rows));
        setFigure(QStringLiteral("馆藏总量"), QString::number(m_totals.copies));
        setFigure(QStringLiteral("借出数量"), QString::number(m_totals.lent));
        setFigure(QStringLiteral("剩余数量"), QString::number(m_totals.remaining));
        setFigure(QStringLiteral("期刊总价"), QStringLiteral("￥ ") + amountText(m_totals.value));
        return true;
    } catch (const Error &e) {
        qWarning("periodical totals: %s", e.what());
        m_totals = CatalogueTotals();
        for (const char *name : {"总行数", "馆藏总量", "借出数量", "剩余数量"})
            setFigure(QString::fromUtf8(name), QString());
        setFigure(QStringLiteral("期刊总价"), QStringLiteral("￥ 0.00"));
        return false;
    }
}

void TfrmqiKan::showPage(const RecordQuery &q)
{
    // The wait cursor is restored even when loading fails, because attempt catches the failure.
    // The page buttons are updated in either case, but the detail pane follows only a successful
    // load.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = ui::attempt(this, [&] { grid()->setQuery(q); });
    QApplication::restoreOverrideCursor();
    updatePageButtons();
    if (ok)
        followCurrent();
}

void TfrmqiKan::updatePageButtons()
{
    // The buttons are enabled only when a paged list exists, the marked view is off and the list
    // spans pages.
    const bool paged = pagedList() && !markedView() && pagedList()->paged();
    for (QPushButton *b : std::as_const(m_pageButtons))
        b->setEnabled(paged);
    // The marked view keeps all marked rows on one page, so the figure is 1/1, or 0/0 when nothing
    // is marked.
    if (markedView())
        setFigure(QStringLiteral("页数"), grid()->rowCount() > 0 ? QStringLiteral("1/1") : QStringLiteral("0/0"));
    else if (pagedList())
        setFigure(QStringLiteral("页数"), pagedList()->pageText());
}

bool TfrmqiKan::search(const QString &text, PeriodicalSearch field, bool fuzzy)
{
    std::optional<SqlFragment> filter;
    // If building the filter throws, the error is reported, false is returned and the shown list
    // stays as it was.
    if (!ui::attempt(this, [&] { filter = periodicalSearchFilter(m_ctx.db().kind(), field, text, fuzzy); }))
        return false;
    // The filter replaces any earlier condition rather than adding to it.
    showCondition({*filter});
    return true;
}

void TfrmqiKan::showMarked()
{
    // The marked flag is set first so that updatePageButtons, called from showPage, sees it.
    setMarkedView(true);
    showPage(markedRecordsQuery(periodicalListQuery(), periodicalTables()));
}

void TfrmqiKan::followCurrent()
{
    // An id of 0 means there is no current row. The picture name is then empty and periodicalCover
    // returns nothing.
    const qint64 id = currentId();
    const QString picture = id ? grid()->currentValue(QStringLiteral("图片")).toString() : QString();
    // The cover is visible only when setPicture reports a picture.
    m_cover->setVisible(
        m_cover->setPicture(periodicalCover(m_ctx.dm().library().path(QStringLiteral("bookpic")), picture)));
    // Loan query failures are only logged, so the main page stays usable.
    try {
        m_loans->setQuery(periodicalLoansQuery(id, false));
        m_history->setQuery(periodicalLoansQuery(id, true));
    } catch (const Error &e) {
        qWarning("periodical loans: %s", e.what());
    }
}

bool TfrmqiKan::deleteCurrent()
{
    const qint64 id = currentId();
    // Without a current row there is nothing to delete, and false is returned.
    if (id == 0)
        return false;
    bool done = false;
    ui::attempt(this, [&] {
        const DeleteCheck check = checkPeriodicalDelete(m_ctx.db(), id, m_ctx.settings().isOneToOne());
        // Open loans stop the deletion with the table's onLoan message, which attempt reports. A
        // periodical marked off-shelf needs one extra confirmation before the title confirmation.
        if (check.openLoans > 0)
            throw Error(periodicalTables().onLoan);
        if (check.offShelf
            && !ui::ask(QStringLiteral("提示"), QStringLiteral("此期刊已经被借出！是否继续删除？"), this, false))
            return;
        if (!ui::ask(
                QStringLiteral("提示"), QStringLiteral("是否确定删除期刊：《%1》？").arg(check.title), this, false))
            return;
        deletePeriodical(m_ctx.db(), m_ctx.op(), id);
        done = true;
    });
    // The list is reshown only after a deletion that actually ran. Cancelling at either question
    // leaves done false.
    if (done)
        showAgainAfterDelete();
    return done;
}

bool TfrmqiKan::deleteMarked()
{
    bool done = false;
    ui::attempt(this, [&] {
        Database &db = m_ctx.db();
        const qint64 n = markedCount(db, periodicalTables());
        if (n == 0)
            throw Error(QStringLiteral("未选中记录！"));
        // At most five on-loan numbers are fetched. With five, "等" is appended, for example
        // (A、B、C、D、E等), since more may exist.
        const QStringList lent = markedOnLoan(db, 5, periodicalTables());
        if (!lent.isEmpty())
            throw Error(QStringLiteral("选中的期刊中有已经被借出的（%1%2）！请先办理归还或丢失罚款后再删除！")
                            .arg(lent.join(QStringLiteral("、")), lent.size() >= 5 ? QStringLiteral("等") : QString()));
        // Two confirmations are needed. Declining either one returns without deleting.
        if (!ui::ask(QStringLiteral("提示"), QStringLiteral("是否确定批量删除所选中的记录？"), this, false)
            || !ui::ask(QStringLiteral("提示"),
                QStringLiteral("请再次确认是否批量删除所选中的记录？删除后将不能恢复！"), this, false))
            return;
        // The count checked above is passed to the deletion.
        deleteMarkedPeriodicals(db, m_ctx.op(), n);
        done = true;
    });
    if (done) {
        ui::info(QStringLiteral("删除成功！"), this);
        showAll();
    }
    return done;
}

void TfrmqiKan::ownTool(const QString &name)
{
    // Only "contents" is handled here. Other tool names are ignored.
    if (name == QStringLiteral("contents"))
        showContents();
}

QList<SqlFragment> TfrmqiKan::shownCondition() const
{
    // Used by refreshTotals. In the marked view only the marked filter applies, and the stored
    // condition is ignored.
    return markedView() ? QList<SqlFragment> {periodicalMarkedFilter()} : condition();
}

void TfrmqiKan::recordChanged()
{
    // Only the totals are refreshed. The shown page is not reloaded here.
    refreshTotals();
}

void TfrmqiKan::showContents()
{
    // Shows every contents entry modally, not only the current periodical's.
    TfrmqikanMulu screen(m_ctx, this);
    screen.setList(contentsQuery());
    screen.exec();
}

void TfrmqiKan::addContents()
{
    // Both contents actions need a current row. The name and issue of that row prefill the dialog
    // or narrow the list.
    if (currentId() == 0)
        return;
    TfrmAddQikanMulu dialog(m_ctx, this);
    dialog.startAdd(grid()->currentValue(QStringLiteral("期刊名称")).toString(),
        grid()->currentValue(QStringLiteral("期刊刊次")).toString());
    dialog.exec();
}

void TfrmqiKan::manageContents()
{
    if (currentId() == 0)
        return;
    TfrmqikanMulu screen(m_ctx, this);
    screen.setList(issueContentsQuery(grid()->currentValue(QStringLiteral("期刊名称")).toString(),
        grid()->currentValue(QStringLiteral("期刊刊次")).toString()));
    screen.exec();
}

} // namespace tushu::ui
