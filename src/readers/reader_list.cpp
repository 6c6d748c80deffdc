/*
 * Builds and drives the reader-management screen: a search bar, a tree of reader types, the reader
 * list grid with its toolbar and context menu, and a detail panel of four loan grids and a photo.
 * Every way of choosing readers (tree click, quick search, card read, expiry, marks, advanced
 * query) ends in run, which stores the query in m_shown and hands it to the grid. Row changes and
 * reloads restart a short single-shot timer whose timeout calls refreshDetails, so the panel loads
 * once the current row settles, and only when the configured list mode turns following on. Edits,
 * deletions and mark changes go through readers-layer functions, then reload or re-run the list.
 */
#include "reader_list.h"

#include "reader_entry_dialog.h"
#include "web_password_dialog.h"
#include "app_context.h"
#include "card_reader.h"
#include "clock.h"
#include "export_progress.h"
#include "table_query_dialog.h"
#include "label_preview.h"
#include "list_grid.h"
#include "messages.h"
#include "readers.h"
#include "reader_types.h"
#include "record_query_screen.h"
#include "screen_style.h"

#include <QShowEvent>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::query;
using namespace tushu::readers;

namespace {

using F = ColumnFormat;

// Item data role set only on the 全部读者 node, so treeClicked tells that node apart from the type
// nodes by role rather than by text; a reader type that happened to carry the same text would
// still filter by type.
const int kAllRole = Qt::UserRole + 1;

// The header defaults to the field name; col("当前本数", 60, F::Text, "卷册号") reads the field 当前本数 but
// shows 卷册号 as its header.
GridColumn col(const char *field, int width, F format = F::Text, const char *title = nullptr)
{
    return GridColumn(QString::fromUtf8(field), QString::fromUtf8(title ? title : field), width, format);
}

// The columns of a detail tab: the tab's own, then the reader's, present but hidden.
GridColumns detailColumns(LoanTab tab)
{
    GridColumns c;
    switch (tab) {
    case LoanTab::BookLoans:
        c = {col("书籍编号", 100).withFooter(FooterKind::Count), col("书籍名称", 200),
            col("当前本数", 60, F::Text, "卷册号"), col("中图分类", 70), col("借阅日期", 90, F::Date),
            col("应还日期", 90, F::Date), col("书籍价格", 80, F::Money).withFooter(FooterKind::Sum),
            col("作者信息", 100), col("分类名称", 100), col("出版社名", 120), col("出版日期", 90), col("书籍页码", 60),
            col("操作员", 70)};
        break;
    case LoanTab::PeriodicalLoans:
        c = {col("期刊编号", 100).withFooter(FooterKind::Count), col("期刊名称", 200), col("借阅日期", 90, F::Date),
            col("应还日期", 90, F::Date), col("期刊价格", 80, F::Money).withFooter(FooterKind::Sum),
            col("主编信息", 100), col("分类名称", 100), col("出版社名", 120), col("期刊刊次", 70), col("期刊页数", 60),
            col("操作员", 70)};
        break;
    case LoanTab::BookHistory:
        c = {col("书籍编号", 100).withFooter(FooterKind::Count), col("书籍名称", 200),
            col("当前本数", 60, F::Text, "卷册号"), col("中图分类", 70), col("借阅日期", 90, F::Date),
            col("归还日期", 90, F::Date), col("书籍价格", 80, F::Money).withFooter(FooterKind::Sum),
            col("作者信息", 100), col("分类名称", 100), col("出版社名", 120), col("出版日期", 90), col("书籍页码", 60),
            col("超期天数", 60), col("罚款金额", 80, F::Money).withFooter(FooterKind::Sum), col("操作员", 70)};
        break;
    case LoanTab::PeriodicalHistory:
        c = {col("期刊编号", 100).withFooter(FooterKind::Count), col("期刊名称", 200), col("借阅日期", 90, F::Date),
            col("归还日期", 90, F::Date), col("期刊价格", 80, F::Money).withFooter(FooterKind::Sum),
            col("主编信息", 100), col("分类名称", 100), col("出版社名", 120), col("期刊刊次", 70), col("期刊页数", 60),
            col("超期天数", 60), col("罚款金额", 80, F::Money).withFooter(FooterKind::Sum), col("操作员", 70)};
        break;
    }
    // Appended after the switch so all four tabs share them; since fieldsOf keeps hidden columns,
    // they still belong to the field list each loans query is built with.
    c << col("读者编号", 90).hidden() << col("读者姓名", 80).hidden() << col("读者类型", 80).hidden();
    return c;
}

QStringList fieldsOf(const GridColumns &columns)
{
    QStringList out;
    for (const GridColumn &c : columns) {
        // Row-number columns are left out, so only data columns reach the field list that a query
        // is built from.
        if (!c.isRowNumber())
            out << c.field;
    }
    return out;
}

// Keeps the query's tables and fields but drops its filters and adds the always-false condition
// 1=0, so a grid set to it keeps its columns and shows no rows.
RecordQuery nothing(RecordQuery q)
{
    q.filters.clear();
    q.where({QStringLiteral("1=0"), {}});
    return q;
}

} // namespace

Tfrmreader::Tfrmreader(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemAdministration}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("读者资料管理"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1200, 760);
    setWindowState(windowState() | Qt::WindowMaximized);

    // The search bar.
    m_box = new QLineEdit(this);
    m_box->setObjectName(QStringLiteral("searchBox"));
    m_choice = new QButtonGroup(this);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("查询内容："), this));
    bar->addWidget(m_box, 1);
    const QStringList choices
        = {QStringLiteral("按读者编号"), QStringLiteral("按姓名拼音"), QStringLiteral("按读者姓名")};
    for (int i = 0; i < choices.size(); ++i) {
        auto *radio = new QRadioButton(choices.at(i), this);
        // The first choice, by reader number, starts checked; search maps ids 1 and 2 to pinyin
        // and name and any other id to number.
        radio->setChecked(i == 0);
        m_choice->addButton(radio, i);
        bar->addWidget(radio);
    }
    m_fuzzy = new QCheckBox(QStringLiteral("模糊查询"), this);
    m_fuzzy->setChecked(true);
    bar->addWidget(m_fuzzy);
    auto *searchButton = ui::makeButton(QStringLiteral("查询"), this);
    searchButton->setObjectName(QStringLiteral("search"));
    auto *cardButton = ui::makeButton(QStringLiteral("读卡"), this);
    cardButton->setObjectName(QStringLiteral("readCard"));
    bar->addWidget(searchButton);
    bar->addWidget(cardButton);
    connect(searchButton, &QPushButton::clicked, this, [this] { search(); });
    connect(m_box, &QLineEdit::returnPressed, this, [this] { search(); });
    connect(cardButton, &QPushButton::clicked, this, &Tfrmreader::readCard);

    // The list.
    m_grid = new ListGrid(ctx.db(), this);
    m_grid->setColumns({
        col("选中", 36),
        col("读者状态", 60).withFooter(FooterKind::Text, QStringLiteral("合计")).withEmphasis(emphasisBlue(), false),
        col("读者编号", 100).withFooter(FooterKind::Count),
        col("读者姓名", 80),
        col("读者性别", 50),
        col("读者类型", 80),
        col("单位部门", 100),
        col("押金金额", 90, F::Money).withFooter(FooterKind::Sum).withEmphasis(emphasisRed(), true),
        col("出生日期", 90, F::Date),
        col("办证日期", 90, F::Date),
        col("截止日期", 90, F::Date),
        col("联系电话", 100),
        col("电子邮件", 120),
        col("联系地址", 150),
        col("借阅次数", 70, F::Integer).withFooter(FooterKind::Sum),
        col("无限制", 50),
    });
    m_grid->setLayoutFile(ctx.dm().library(), QStringLiteral("reader"));
    m_grid->setSelection(ListGrid::Selection::Rows);
    m_grid->setReportTitle(QStringLiteral("读者资料报表"));
    connect(m_grid, &ListGrid::rowActivated, this, [this] { editReader(); });
    // A click in the 选中 column flips the mark; clicks in other columns only move the current row.
    connect(m_grid->view(), &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.column() == m_grid->model()->columnOf(QStringLiteral("选中")))
            toggleMark();
    });

    QToolBar *tools = m_grid->toolBar();
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Helper for the toolbar entries; it captures tools by reference, which holds because it is
    // called only inside this constructor.
    auto add = [&](const QString &text, const char *name, auto slot) {
        QAction *a = tools->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_grid->columnsAction()->setText(QStringLiteral("设置列选"));
    tools->addAction(m_grid->columnsAction());
    add(QStringLiteral("添加读者"), "addReader", [this] { addReader(); });
    add(QStringLiteral("修改资料"), "editReader", [this] { editReader(); });
    add(QStringLiteral("删除读者"), "deleteReader", [this] { deleteReader(); });
    add(QStringLiteral("删除选中"), "deleteMarked", [this] { deleteMarked(); });
    add(QStringLiteral("设置网上密码"), "webPassword", [this] { setWebPassword(); });
    auto *marks = new QMenu(this);
    marks->setObjectName(QStringLiteral("marksMenu"));
    connect(
        marks->addAction(QStringLiteral("【只显示选中记录】")), &QAction::triggered, this, [this] { showMarked(); });
    connect(marks->addAction(QStringLiteral("【选中全部记录】")), &QAction::triggered, this, [this] { markAll(); });
    connect(marks->addAction(QStringLiteral("【把选中记录变为不选中】")), &QAction::triggered, this,
        [this] { clearMarks(); });
    connect(marks->addAction(QStringLiteral("【批量获取读者姓名拼音简码】")), &QAction::triggered, this,
        [this] { refreshPinyin(); });
    auto *marksButton = new QToolButton(tools);
    marksButton->setText(QStringLiteral("选中操作"));
    marksButton->setMenu(marks);
    marksButton->setPopupMode(QToolButton::InstantPopup);
    tools->addWidget(marksButton);
    add(QStringLiteral("高级查询"), "advancedQuery", [this] { advancedQuery(); });
    add(QStringLiteral("显示全部"), "showAll", [this] { showAll(); });
    // The label buttons get a callback rather than a value: it reads m_shown.filters when a button
    // is used, so labels cover the readers shown at that moment.
    ui::addLabelButtons(
        tools, m_ctx, printing::LabelSource::Readers,
        {
            {QStringLiteral("打印读者条形码"), QStringLiteral("设计读者条形码"), QStringLiteral("readercode")},
            {QStringLiteral("打印读者借阅证"), QStringLiteral("设计读者借阅证"), QStringLiteral("reader")},
        },
        [this] { return m_shown.filters; }, this);
    m_grid->printAction()->setText(QStringLiteral("报表打印"));
    tools->addAction(m_grid->printAction());
    m_grid->exportAction()->setText(QStringLiteral("导出数据"));
    tools->addAction(m_grid->exportAction());
    add(QStringLiteral("退出操作"), "quit", [this] { close(); });
    add(QStringLiteral("到期查询"), "expired", [this] { showExpired(); });

    // The grid's context menu, after the grid's own entries.
    QTableView *view = m_grid->view();
    auto *separator = new QAction(view);
    separator->setSeparator(true);
    view->addAction(separator);
    auto contextAction = [&](const QString &text, auto slot) {
        auto *a = new QAction(text, view);
        connect(a, &QAction::triggered, this, slot);
        view->addAction(a);
    };
    contextAction(QStringLiteral("查看照片"), [this] { viewPhoto(); });
    contextAction(QStringLiteral("查询正在借阅的书籍"), [this] { openLoanQuery(false); });
    contextAction(QStringLiteral("查询历史借阅记录"), [this] { openLoanQuery(true); });

    // The tree of reader types.
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tree"));
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(160);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { treeClicked(item); });

    // The detail panel: the current reader's loans and photo.
    m_detailPanel = new QWidget(this);
    m_detailPanel->setObjectName(QStringLiteral("detailPanel"));
    m_tabs = new QTabWidget(m_detailPanel);
    const QList<QPair<LoanTab, QString>> tabs = {
        {LoanTab::BookLoans, QStringLiteral("正在借阅的图书")},
        {LoanTab::PeriodicalLoans, QStringLiteral("正在借阅的期刊")},
        {LoanTab::BookHistory, QStringLiteral("借阅图书历史")},
        {LoanTab::PeriodicalHistory, QStringLiteral("借阅期刊历史")},
    };
    // One ListGrid per loan tab, kept in m_details under the tab's int value; detailGrid,
    // clearDetails and refreshDetails all find the grids through that key, and LoanTab(it.key())
    // turns it back into the tab.
    for (const auto &[tab, caption] : tabs) {
        auto *detail = new ListGrid(ctx.db(), m_tabs);
        detail->setRowNumbers(false);
        detail->setColumns(detailColumns(tab));
        detail->setSelection(ListGrid::Selection::Rows);
        m_tabs->addTab(detail, caption);
        m_details.insert(int(tab), detail);
    }
    m_photo = new QLabel(m_detailPanel);
    m_photo->setObjectName(QStringLiteral("photo"));
    m_photo->setFixedSize(150, 190);
    m_photo->setAlignment(Qt::AlignCenter);
    m_photo->setFrameShape(QFrame::Box);
    m_photo->hide();
    auto *detailLayout = new QHBoxLayout(m_detailPanel);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->addWidget(m_tabs, 1);
    detailLayout->addWidget(m_photo, 0, Qt::AlignTop);

    auto *rightSplit = new QSplitter(Qt::Vertical, this);
    rightSplit->addWidget(m_grid);
    rightSplit->addWidget(m_detailPanel);
    rightSplit->setStretchFactor(0, 3);
    rightSplit->setStretchFactor(1, 1);
    rightSplit->setSizes({480, 220});
    auto *split = new QSplitter(this);
    split->addWidget(m_tree);
    split->addWidget(rightSplit);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 1020});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(split, 1);

    // The list mode of the configuration: the detail panel follows the reader only in
    // the full mode; the light mode hides it.
    const QString mode = ctx.dm().listMode();
    // Following is on only for the exact mode string compared here, while the panel is visible for
    // every mode except "0"; any other mode leaves the panel visible but never filled by
    // refreshDetails.
    m_follow = mode == QLatin1String("36036");
    m_detailPanel->setVisible(mode != QLatin1String("0"));

    // Single-shot and restarted on every row change, so moving quickly through many rows loads the
    // details once, 60 ms after the last move, instead of once per row.
    m_followTimer = new QTimer(this);
    m_followTimer->setSingleShot(true);
    m_followTimer->setInterval(60);
    connect(m_followTimer, &QTimer::timeout, this, &Tfrmreader::refreshDetails);
    connect(m_grid, &ListGrid::currentRowChanged, this, [this] {
        if (m_follow)
            m_followTimer->start();
    });
    // A reload can change the data under the current row without a row change, so a finished load
    // restarts the timer too.
    connect(m_grid, &ListGrid::loaded, this, [this] {
        if (m_follow)
            m_followTimer->start();
    });
}

void Tfrmreader::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimized window;
    // only the application's own show rebuilds the tree, resets the list to all readers and
    // empties the box.
    if (event->spontaneous())
        return;
    // The tree is built under attempt and showAll runs whatever its result, so the list still
    // loads when the types cannot be read.
    ui::attempt(this, [&] { buildTree(); });
    showAll();
    m_box->clear();
    m_box->setFocus();
}

void Tfrmreader::buildTree()
{
    // Clearing first lets each show rebuild the nodes without duplicates and pick up types added
    // meanwhile.
    m_tree->clear();
    auto *all = new QTreeWidgetItem(m_tree, {QStringLiteral("全部读者")});
    all->setData(0, kAllRole, true);
    for (const QString &type : readerTypeNames(m_ctx.db()))
        new QTreeWidgetItem(m_tree, {type});
}

void Tfrmreader::treeClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    if (item->data(0, kAllRole).toBool())
        showAll();
    else
        showType(item->text(0));
}

QString Tfrmreader::currentNumber() const
{
    // Taken from the 读者编号 cell of the grid's current row; every per-reader action starts from this
    // value.
    return m_grid->currentValue(QStringLiteral("读者编号")).toString();
}

void Tfrmreader::run(const RecordQuery &query)
{
    // Stored before setQuery, so m_shown holds the requested query even when setQuery throws; the
    // label buttons print from it.
    m_shown = query;
    try {
        m_grid->setQuery(query);
    } catch (const Error &e) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), e.message(), this);
    }
    // Refreshes at once instead of through the timer; if the grid's loaded signal already started
    // the timer, refreshDetails stops it so the same reader is not loaded twice.
    if (m_follow)
        refreshDetails();
}

void Tfrmreader::runFiltered(const SqlFragment &filter)
{
    // Each filtered view starts from the base reader query, so filters never stack: choosing a
    // type after a search shows all readers of that type.
    RecordQuery q = readerListQuery();
    q.where(filter);
    run(q);
}

void Tfrmreader::showAll()
{
    run(readerListQuery());
}

void Tfrmreader::showType(const QString &type)
{
    runFiltered(readerTypeFilter(type));
}

bool Tfrmreader::search()
{
    return search(m_box->text());
}

bool Tfrmreader::search(const QString &raw)
{
    // Only the trimmed text is searched: "  0012 " searches for 0012, while the box keeps the text
    // as given.
    const QString text = raw.trimmed();
    if (text.isEmpty()) {
        ui::warn(QStringLiteral("请输入查询内容！"), this);
        m_box->setFocus();
        return false;
    }
    // Copies the text into the box only when it differs, so a search started with text from
    // elsewhere, such as a card, leaves the box showing what was searched.
    if (m_box->text() != raw)
        m_box->setText(raw);
    // checkedId is -1 when no radio is checked; that and 0 both fall to the number search.
    const QuickSearch by = m_choice->checkedId() == 1 ? QuickSearch::Pinyin
        : m_choice->checkedId() == 2                  ? QuickSearch::Name
                                                      : QuickSearch::Number;
    runFiltered(quickSearchFilter(m_ctx.db().kind(), by, text, m_fuzzy->isChecked()));
    return true;
}

void Tfrmreader::readCard()
{
    const std::optional<QString> number = readCardNumber(m_ctx.card());
    // No number from the card reader is reported as an initialisation failure, and nothing is
    // searched.
    if (!number) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), QStringLiteral("初始化失败！"), this);
        return;
    }
    m_box->setText(*number);
    search(*number);
}

void Tfrmreader::showExpired()
{
    runFiltered(expiredCardsFilter(Clock::today()));
}

TfrmAddreader *Tfrmreader::entryDialog()
{
    // Created once and parented to this screen; add and edit reuse the same dialog, each preparing
    // it with startAdd or startEdit before exec.
    if (!m_entry)
        m_entry = new TfrmAddreader(m_ctx, this);
    return m_entry;
}

void Tfrmreader::addReader()
{
    TfrmAddreader *dialog = entryDialog();
    dialog->startAdd();
    // The dialog may save readers several times before it closes, so the reload depends on any
    // readerSaved during exec rather than on how exec ended.
    int saved = 0;
    const auto connection = connect(dialog, &TfrmAddreader::readerSaved, this, [&saved] { ++saved; });
    dialog->exec();
    // The lambda holds a reference to the local saved; disconnecting after exec keeps later saves,
    // such as from editReader's use of the same dialog, from writing to a variable that no longer
    // exists.
    disconnect(connection);
    if (saved > 0)
        m_grid->reload();
}

void Tfrmreader::editReader()
{
    const QString number = currentNumber();
    if (m_grid->rowCount() == 0 || number.isEmpty())
        return;
    TfrmAddreader *dialog = entryDialog();
    if (!dialog->startEdit(number)) {
        m_grid->reload();
        return;
    }
    // Cancelling leaves the list untouched; acceptance reloads it and, when following, refreshes
    // the panel at once instead of waiting for the timer.
    if (dialog->exec() == QDialog::Accepted) {
        m_grid->reload();
        if (m_follow)
            refreshDetails();
    }
}

void Tfrmreader::setWebPassword()
{
    const QString number = currentNumber();
    if (m_grid->rowCount() == 0 || number.isEmpty())
        return;
    TfrmReaderWebPassword dialog(m_ctx, number, this);
    dialog.exec();
}

void Tfrmreader::deleteReader()
{
    if (m_grid->rowCount() == 0 || m_grid->currentRow() < 0)
        return;
    const QString number = currentNumber();
    const QString name = m_grid->currentValue(QStringLiteral("读者姓名")).toString();
    // The open-loan check runs first, under attempt; when it fails, no confirmation is asked and
    // nothing is deleted.
    if (!ui::attempt(this, [&] { refuseOpenLoans(openLoans(m_ctx.db(), number)); }))
        return;
    if (!ui::ask(QStringLiteral("删除确认"), QStringLiteral("是否确定删除读者：《%1》？").arg(name), this))
        return;
    // The list is reloaded only after a successful delete; on failure it stays as it was.
    if (ui::attempt(this, [&] { readers::deleteReader(m_ctx.db(), m_ctx.op(), number); }))
        m_grid->reload();
}

void Tfrmreader::deleteMarked()
{
    if (m_grid->rowCount() == 0)
        return;
    // Two confirmations in a row; declining either one leaves every reader in place.
    if (!ui::ask(QStringLiteral("提示"), QStringLiteral("是否确定批量删除所选中的记录？"), this, true,
            ui::MessageKind::WarningQuestion))
        return;
    if (!ui::ask(QStringLiteral("提示"), QStringLiteral("请再次确认是否批量删除所选中的记录？删除后将不能恢复！"), this,
            true, ui::MessageKind::InformationQuestion))
        return;
    BulkDeleteResult result;
    if (!ui::attempt(this, [&] { result = deleteMarkedReaders(m_ctx.db(), m_ctx.op()); }))
        return;
    // Readers the bulk delete passed over are reported with both counts: with deleted 3 and
    // skipped 2 the message reads 已删除3位读者；另有2位….
    if (result.skipped > 0)
        ui::warn(QStringLiteral("已删除%1位读者；另有%2位选中的读者有书刊或物品未归还，没有删除！")
                     .arg(result.deleted)
                     .arg(result.skipped),
            this);
    // showAll rather than reload, so any filter in force is dropped after a bulk delete.
    showAll();
}

void Tfrmreader::showMarked()
{
    runFiltered(markedFilter());
}

void Tfrmreader::markAll()
{
    // Both markAll and clearMarks change the stored marks and then show all readers, dropping any
    // filter.
    if (ui::attempt(this, [&] { markAllReaders(m_ctx.db(), m_ctx.op()); }))
        showAll();
}

void Tfrmreader::clearMarks()
{
    if (ui::attempt(this, [&] { clearReaderMarks(m_ctx.db(), m_ctx.op()); }))
        showAll();
}

void Tfrmreader::toggleMark()
{
    if (m_grid->rowCount() == 0 || m_grid->currentRow() < 0)
        return;
    const QString number = currentNumber();
    // A reader counts as marked when the 选中 cell holds any text; the stored mark is set to the
    // opposite.
    const bool marked = !m_grid->currentValue(QStringLiteral("选中")).toString().isEmpty();
    if (ui::attempt(this, [&] { setReaderMark(m_ctx.db(), m_ctx.op(), number, !marked); }))
        m_grid->reload();
}

void Tfrmreader::refreshPinyin()
{
    if (!ui::ask(QStringLiteral("提示"), QStringLiteral("是否确定执行【批量获取读者姓名拼音简码】？"), this, true,
            ui::MessageKind::InformationQuestion))
        return;
    // The progress window is local and is closed after the run whether or not it succeeded.
    TfrmDaoChu progress(this);
    progress.setText(QStringLiteral("系统正在执行操作... "));
    progress.showCentred();
    const bool ok = ui::attempt(this, [&] {
        // On each call the bar is resized to total and moved to done, and the callback always
        // returns true.
        refreshReaderPinyin(m_ctx.db(), m_ctx.op(), [&](int done, int total) {
            progress.setMaximum(total);
            progress.setPosition(done);
            progress.setText(QStringLiteral("系统正在执行操作... %1").arg(done));
            return true;
        });
    });
    progress.close();
    if (ok)
        m_grid->reload();
}

void Tfrmreader::advancedQuery()
{
    // The builder runs modally; only a confirmed builder changes the list.
    TfrmFindTy builder(m_ctx, this);
    builder.setTableText(QStringLiteral("读者资料"));
    builder.exec();
    if (!builder.confirmed())
        return;
    RecordQuery q = readerListQuery();
    // The builder's condition is added to the base reader query, so the result stays among
    // readers; its sort order replaces the base order only when it names at least one field.
    q.where(builder.condition().sql());
    const QString order = orderByFields(builder.sortOrder());
    if (!order.isEmpty())
        q.orderBy = order;
    run(q);
}

void Tfrmreader::clearDetails()
{
    // Each tab gets a query built for no reader and then emptied by nothing, so its columns stay
    // as designed and it shows no rows; a tab whose query throws is skipped so the others are
    // still cleared.
    for (auto it = m_details.cbegin(); it != m_details.cend(); ++it) {
        ListGrid *detail = it.value();
        const RecordQuery empty
            = nothing(readerLoansQuery(LoanTab(it.key()), QString(), fieldsOf(detail->designedColumns())));
        try {
            detail->setQuery(empty);
        } catch (const Error &) {
        }
    }
    m_photo->hide();
}

void Tfrmreader::refreshDetails()
{
    // Stopped first so a pending timeout does not load the same reader again after a direct call.
    m_followTimer->stop();
    if (!m_follow)
        return;
    const QString number = currentNumber();
    // An empty list or a row without a number empties the panel rather than leaving the previous
    // reader's loans shown.
    if (m_grid->rowCount() == 0 || number.isEmpty()) {
        clearDetails();
        return;
    }
    try {
        const QByteArray photo = readerPhoto(m_ctx.db(), number);
        QPixmap pixmap;
        // The photo is scaled to fit the 150×190 frame keeping its proportions; a missing or
        // undecodable picture hides the frame.
        if (!photo.isEmpty() && pixmap.loadFromData(photo)) {
            m_photo->setPixmap(pixmap.scaled(m_photo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            m_photo->show();
        } else {
            m_photo->hide();
        }
        for (auto it = m_details.cbegin(); it != m_details.cend(); ++it) {
            ListGrid *detail = it.value();
            detail->setQuery(readerLoansQuery(LoanTab(it.key()), number, fieldsOf(detail->designedColumns())));
        }
    } catch (const Error &) {
        // The list stays usable when a detail cannot be read; the next row tries again.
        clearDetails();
    }
}

void Tfrmreader::viewPhoto()
{
    if (m_grid->rowCount() == 0)
        return;
    QByteArray photo;
    // Errors are reported by attempt; an empty or undecodable photo returns without any message.
    if (!ui::attempt(this, [&] { photo = readerPhoto(m_ctx.db(), currentNumber()); }))
        return;
    QPixmap pixmap;
    if (photo.isEmpty() || !pixmap.loadFromData(photo))
        return;
    QDialog viewer(this);
    viewer.setWindowTitle(QStringLiteral("查看照片"));
    auto *label = new QLabel(&viewer);
    label->setPixmap(pixmap);
    auto *scroll = new QScrollArea(&viewer);
    scroll->setWidget(label);
    scroll->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(&viewer);
    layout->addWidget(scroll);
    // The window fits the photo plus 40 pixels, capped at 900×700: a 600×800 photo gets a 640×700
    // window and scrolls vertically.
    viewer.resize(qMin(pixmap.width() + 40, 900), qMin(pixmap.height() + 40, 700));
    viewer.exec();
}

void Tfrmreader::openLoanQuery(bool history)
{
    if (m_grid->rowCount() == 0)
        return;
    // Both screens open modally with a search already set to the current reader's number.
    const QString number = currentNumber();
    if (history) {
        Tfrmbookreturnfind screen(m_ctx, this);
        screen.setWindowTitle(QStringLiteral("书籍归还查询"));
        screen.searchReader(number);
        screen.exec();
    } else {
        TfrmbooklendFind screen(m_ctx, this);
        screen.setWindowTitle(QStringLiteral("书籍借阅查询"));
        screen.searchReader(number);
        screen.exec();
    }
}

} // namespace tushu::ui
