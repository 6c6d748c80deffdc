/*
 * Builds one read-only query screen from its design and answers every search by running the
 * design's base query with one more filter. The constructor lays out either a single box with
 * radio choices and a fuzzy check (record screens, whose design lists search options) or an item
 * box and a reader box (loan screens), then the shared list grid with its tool bar, and a tree of
 * classes or reader types when the design asks for one. Each quick search, tree click, tool button
 * and preset entry ends in runFiltered, which hands the query to the grid. The tree is rebuilt
 * each time the screen is shown.
 */
#include "record_query_screen.h"

#include "app_context.h"
#include "card_reader.h"
#include "class_tree.h"
#include "clock.h"
#include "table_query_dialog.h"
#include "list_grid.h"
#include "messages.h"
#include "reader_queries.h"
#include "reader_types.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::query;

namespace {

// Tree items keep a class code, or a reader type's name, under this role; treeClicked reads it
// back to build the filter.
const int kCodeRole = Qt::UserRole;
// Marks the 全部读者 node, which has no code and shows every row instead.
const int kAllRole = Qt::UserRole + 1;

// Walks the nodes depth first; a null parent puts the node at the top level of the tree, so the
// first call passes nullptr and each deeper call passes the item just made.
void addClassNodes(QTreeWidgetItem *parent, QTreeWidget *tree, const QList<ClassNode> &nodes)
{
    for (const ClassNode &n : nodes) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, n.text());
        item->setData(0, kCodeRole, n.code);
        addClassNodes(item, tree, n.children);
    }
}

// Auto-default is off so that Enter in a search box is left to the box's own returnPressed
// connection and does not also press a button of the dialog.
QPushButton *searchButton(QWidget *parent)
{
    auto *b = new QPushButton(QStringLiteral("查询"), parent);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// m_design is a reference to the design queryScreenDesign returns, so that design must outlive the
// screen; the SystemQuery right is handed to ScreenDialog.
TfrmRecordFind::TfrmRecordFind(AppContext &ctx, QueryScreenKind kind, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemQuery}, parent), m_ctx(ctx), m_design(queryScreenDesign(kind))
{
    setWindowTitle(m_design.caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1100, 680);
    auto *layout = new QVBoxLayout(this);

    // The quick-search bar.
    auto *bar = new QHBoxLayout;
    // A record screen is one whose design lists search options: one box, searched by the column of
    // the checked radio button.
    if (m_design.isRecordScreen()) {
        m_box = new QLineEdit(this);
        m_box->setObjectName(QStringLiteral("searchBox"));
        bar->addWidget(new QLabel(QStringLiteral("查询内容："), this));
        bar->addWidget(m_box, 1);
        m_options = new QButtonGroup(this);
        for (int i = 0; i < m_design.options.size(); ++i) {
            auto *radio = new QRadioButton(m_design.options.at(i).label, this);
            radio->setChecked(i == 0);
            // The button's id is the option's index in m_design.options, which searchRecords reads
            // back through checkedId; the first option starts checked.
            m_options->addButton(radio, i);
            bar->addWidget(radio);
        }
        m_fuzzy = new QCheckBox(QStringLiteral("模糊查询"), this);
        // Checked means a search finds the text anywhere in the column (Match::Contains);
        // unchecked means the whole value must equal it.
        m_fuzzy->setChecked(true);
        bar->addWidget(m_fuzzy);
        auto *go = searchButton(this);
        bar->addWidget(go);
        connect(go, &QPushButton::clicked, this, [this] { searchRecords(m_box->text()); });
        connect(m_box, &QLineEdit::returnPressed, this, [this] { searchRecords(m_box->text()); });
    } else {
        // Loan screens: m_box is the item box and m_readerBox the reader box, each with its own
        // button and Enter, each searching its own column exactly.
        m_box = new QLineEdit(this);
        m_box->setObjectName(QStringLiteral("itemBox"));
        m_readerBox = new QLineEdit(this);
        m_readerBox->setObjectName(QStringLiteral("readerBox"));
        bar->addWidget(new QLabel(m_design.itemLabel, this));
        bar->addWidget(m_box, 1);
        auto *goItem = searchButton(this);
        bar->addWidget(goItem);
        bar->addSpacing(20);
        bar->addWidget(new QLabel(QStringLiteral("读者编号："), this));
        bar->addWidget(m_readerBox, 1);
        auto *goReader = searchButton(this);
        bar->addWidget(goReader);
        connect(goItem, &QPushButton::clicked, this, [this] { searchItem(m_box->text()); });
        connect(m_box, &QLineEdit::returnPressed, this, [this] { searchItem(m_box->text()); });
        connect(goReader, &QPushButton::clicked, this, [this] { searchReader(m_readerBox->text()); });
        connect(m_readerBox, &QLineEdit::returnPressed, this, [this] { searchReader(m_readerBox->text()); });
    }
    layout->addLayout(bar);

    // The grid and its tool bar.
    m_grid = new ListGrid(ctx.db(), this);
    m_grid->setRowNumbers(m_design.rowNumbers);
    m_grid->setColumns(m_design.columns);
    // Only a design naming a layout file gets one, and the same test below decides whether 设置列选 is
    // offered.
    if (!m_design.layoutName.isEmpty())
        m_grid->setLayoutFile(ctx.dm().library(), m_design.layoutName);
    m_grid->setSelection(m_design.wholeRows ? ListGrid::Selection::Rows : ListGrid::Selection::Cells);
    m_grid->setFooterColour(m_design.footerColour);
    m_grid->setReportTitle(m_design.reportTitle);
    // paintLent colours rows through outRowColour with the 馆内剩余 column; paintAll gives every row
    // one fixed light blue; otherwise rows keep the grid's colours.
    if (m_design.paintLent) {
        m_grid->setRowColour([](const GridRow &row) { return outRowColour(row, QStringLiteral("馆内剩余")); });
    } else if (m_design.paintAll) {
        m_grid->setRowColour([](const GridRow &) -> std::optional<QColor> { return QColor(195, 229, 253); });
    }

    QToolBar *tools = m_grid->toolBar();
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A generic lambda so each slot lambda, whatever its type, can be connected; it captures tools
    // by reference and is used only inside the constructor.
    auto add = [&](const QString &text, auto slot) {
        QAction *a = tools->addAction(text);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("显示全部"), [this] { showAll(); });
    // 显示超期 needs a due column, and the ItemLoans screen goes without it even though its design may
    // have one.
    if (!m_design.dueColumn.isEmpty() && m_design.kind != QueryScreenKind::ItemLoans)
        add(QStringLiteral("显示超期"), [this] { showOverdue(); });
    if (m_design.expiryButton)
        add(QStringLiteral("到期查询"), [this] { showExpiredCards(); });
    add(QStringLiteral("高级查询"), [this] { advancedQuery(); });
    if (m_design.cardButton)
        add(QStringLiteral("读卡"), [this] { readCard(); });
    if (!m_design.layoutName.isEmpty()) {
        m_grid->columnsAction()->setText(QStringLiteral("设置列选"));
        tools->addAction(m_grid->columnsAction());
    }
    m_grid->printAction()->setText(QStringLiteral("报表打印"));
    tools->addAction(m_grid->printAction());
    m_grid->exportAction()->setText(QStringLiteral("导出数据"));
    tools->addAction(m_grid->exportAction());
    add(QStringLiteral("退出操作"), [this] { close(); });

    // The tree sits left of the grid; stretch factor 1 gives the grid any extra width, and the
    // starting sizes 220 and 880 add up to the 1100 of the window's width.
    if (m_design.tree != QueryScreenDesign::Tree::None) {
        auto *split = new QSplitter(this);
        m_tree = new QTreeWidget(split);
        m_tree->setObjectName(QStringLiteral("tree"));
        m_tree->setHeaderHidden(true);
        m_tree->setMinimumWidth(180);
        connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { treeClicked(item); });
        // A class opens when it is chosen.
        connect(m_tree, &QTreeWidget::itemSelectionChanged, m_tree, [this] {
            if (auto *item = m_tree->currentItem())
                item->setExpanded(true);
        });
        split->addWidget(m_tree);
        split->addWidget(m_grid);
        split->setStretchFactor(1, 1);
        split->setSizes({220, 880});
        layout->addWidget(split, 1);
    } else {
        layout->addWidget(m_grid, 1);
    }
}

// Record screens and paintAll screens start empty with the focus in the box each time they are
// shown; other loan screens keep what was typed. A failure reading the tree is shown as a warning
// rather than leaving the event handler.
void TfrmRecordFind::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_design.isRecordScreen() || m_design.paintAll) {
        m_box->clear();
        if (m_readerBox)
            m_readerBox->clear();
        m_box->setFocus();
    }
    try {
        buildTree();
    } catch (const Error &e) {
        ui::warn(e.message(), this);
    }
}

void TfrmRecordFind::buildTree()
{
    // Screens without a tree have no m_tree, so there is nothing to build.
    if (!m_tree)
        return;
    m_tree->clear();
    if (m_design.tree == QueryScreenDesign::Tree::Classes) {
        // Several desks share the class table, so the tree is read from it every time; the
        // file is kept for the programs that read it.
        const QList<ClassNode> roots = loadClassTree(m_ctx.db(), QStringLiteral("图书类型"));
        addClassNodes(nullptr, m_tree, roots);
        // Rewritten on every build, so the file follows the class table as it was read just now.
        writeClassTreeFile(m_ctx.dm().library().path(QStringLiteral("excel/tree.txt")), roots);
        m_tree->setAutoExpandDelay(0);
    } else {
        // The reader-type tree is a flat list: 全部读者 first, marked with kAllRole, then one node per
        // type holding the type's name as its code.
        auto *all = new QTreeWidgetItem(m_tree, {QStringLiteral("全部读者")});
        all->setData(0, kAllRole, true);
        for (const QString &type : readers::readerTypeNames(m_ctx.db())) {
            auto *item = new QTreeWidgetItem(m_tree, {type});
            item->setData(0, kCodeRole, type);
        }
    }
}

// Filtered lists get no order of their own here, unlike showAll's showAllOrder, so pageSql orders
// them by the base's key column alone.
void TfrmRecordFind::treeClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    try {
        if (item->data(0, kAllRole).toBool()) {
            showAll();
        } else if (m_design.tree == QueryScreenDesign::Tree::Classes) {
            runFiltered(classPrefixFragment(m_design.classColumn, item->data(0, kCodeRole).toString()));
        } else {
            runFiltered(readers::readerTypeFilter(item->data(0, kCodeRole).toString()));
        }
    } catch (const Error &) {
        // A click that cannot be answered leaves the list as it is.
    }
}

void TfrmRecordFind::run(const RecordQuery &q)
{
    // A grid that cannot run the query reports it in a message box and keeps its previous rows.
    try {
        m_grid->setQuery(q);
    } catch (const Error &e) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), e.message(), this);
    }
}

// Starts from a copy of the base every time, so filters never pile up from one search to the next.
// where drops an empty fragment, so {} shows every row; order replaces the base's orderBy, and
// empty leaves only the key column.
void TfrmRecordFind::runFiltered(const SqlFragment &filter, const QString &order)
{
    RecordQuery q = m_design.base;
    q.where(filter);
    q.orderBy = order;
    run(q);
}

void TfrmRecordFind::presetQuery(const QString &caption, const SqlFragment &filter, const QString &order)
{
    // The caption stays on the window after later searches.
    setWindowTitle(caption);
    runFiltered(filter, order);
}

bool TfrmRecordFind::searchRecords(const QString &raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty()) {
        ui::warn(QStringLiteral("请输入查询内容！"), this);
        if (m_box)
            m_box->setFocus();
        return false;
    }
    // checkedId gives -1 when no button is checked, which qMax turns into the first option; a
    // screen without the fuzzy box always searches by Contains. For example the text abc with 模糊查询
    // checked is matched as like '%abc%'.
    const int choice = qMax(0, m_options ? m_options->checkedId() : 0);
    const SearchOption &opt = m_design.options.at(choice);
    const bool fuzzy = !m_fuzzy || m_fuzzy->isChecked();
    runFiltered(
        matchFragment(m_ctx.db().kind(), opt.column, text, fuzzy ? Match::Contains : Match::Exact, opt.caseless));
    return true;
}

bool TfrmRecordFind::searchItem(const QString &raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty()) {
        ui::warn(m_design.itemEmptyMessage, this);
        m_box->setFocus();
        return false;
    }
    // Item numbers must match whole, ignoring the case of letters (upper on both sides).
    runFiltered(matchFragment(m_ctx.db().kind(), m_design.itemColumn, text, Match::Exact, true));
    return true;
}

bool TfrmRecordFind::searchReader(const QString &raw)
{
    const QString text = raw.trimmed();
    // Lets a reader number, for example one read from a card, search a record screen: it goes into
    // the box so the box shows what was searched, and the checked radio button decides the column.
    if (m_design.isRecordScreen()) {
        // The reader screen searches its single box by the chosen radio button.
        if (m_box)
            m_box->setText(text);
        return searchRecords(text);
    }
    if (text.isEmpty()) {
        ui::warn(QStringLiteral("请输入读者编号！"), this);
        m_readerBox->setFocus();
        return false;
    }
    // The trimmed number replaces what was typed, so the box shows exactly what was searched.
    m_readerBox->setText(text);
    runFiltered(matchFragment(m_ctx.db().kind(), m_design.readerColumn, text, Match::Exact, true));
    return true;
}

void TfrmRecordFind::showAll()
{
    // An empty filter is dropped by where, so every row of the base is shown in the design's own
    // order.
    runFiltered({}, m_design.showAllOrder);
}

void TfrmRecordFind::showOverdue()
{
    // Guards a direct call on a screen whose design has no due column.
    if (m_design.dueColumn.isEmpty())
        return;
    // Rows whose due date is before today, compared by dateBeforeFragment.
    runFiltered(dateBeforeFragment(m_design.dueColumn, Clock::today()), m_design.showAllOrder);
}

void TfrmRecordFind::showExpiredCards()
{
    // Filter and order come from the reader queries; the window's caption stays as it is, unlike
    // showExpiredCardsList.
    runFiltered(readers::expiredCardsFilter(Clock::today()), readers::readerNumberOrder());
}

void TfrmRecordFind::showToday()
{
    // Only screens whose design names a date column have a 今日信息 entry.
    if (m_design.todayColumn.isEmpty())
        return;
    const QDate today = Clock::today();
    // The caption is today's date as yyyy-MM-dd in 【】 followed by the design's todayWhat.
    presetQuery(QStringLiteral("【%1】 %2").arg(today.toString(QStringLiteral("yyyy-MM-dd")), m_design.todayWhat),
        dateIsFragment(m_design.todayColumn, today), m_design.showAllOrder);
}

void TfrmRecordFind::showExpiredCardsList()
{
    presetQuery(QStringLiteral("读者借阅证到期查询"), readers::expiredCardsFilter(Clock::today()),
        readers::readerNumberOrder());
}

void TfrmRecordFind::readCard()
{
    const std::optional<QString> number = readCardNumber(m_ctx.card());
    // An empty result means the reader gave no number; the message shown is 初始化失败.
    if (!number) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), QStringLiteral("初始化失败！"), this);
        return;
    }
    // A card's number is searched like a typed reader number, so on record screens it goes through
    // the checked radio button.
    searchReader(*number);
}

void TfrmRecordFind::advancedQuery()
{
    // The builder is modal and works on the tables of the design's tableText; nothing changes
    // unless it was confirmed.
    TfrmFindTy builder(m_ctx, this);
    builder.setTableText(m_design.tableText);
    builder.exec();
    if (!builder.confirmed())
        return;
    // The builder's condition becomes the one filter and its sort order the order of the rows.
    runFiltered(builder.condition().sql(), orderByFields(builder.sortOrder()));
}

} // namespace tushu::ui
