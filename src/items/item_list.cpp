/*
 * Builds the item list screen for the shared catalogue list: itemListDesign() hands
 * CatalogueListScreen the columns, footers, tools, label design, query table, class filter and
 * entry dialog, and the constructor adds the quick-search row, the picture pane and a splitter of
 * tree, grid and picture. Each non-spontaneous show sets the 在馆状态 column from the one-to-one
 * setting, refills the class tree, lists every item and clears both search boxes. Both quick
 * searches go through showCondition, which stores the condition, runs itemListQuery() with its
 * fragments under a wait cursor and, once the query loads, calls followCurrent to refresh the
 * picture. Single and marked deletes reload the list afterwards.
 */
#include "item_list.h"

#include "app_context.h"
#include "class_tree_view.h"
#include "item_class_list.h"
#include "item_classes.h"
#include "item_entry_dialog.h"
#include "item_records.h"
#include "label_preview.h"
#include "list_grid.h"
#include "messages.h"
#include "screen_style.h"
#include "table_query_dialog.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::catalogue;
using namespace tushu::items;
using namespace tushu::query;

namespace {

// Each Def becomes one grid column whose field and caption are both the column's name, so callers
// such as currentValue and showEvent look columns up by that name.
GridColumns listColumns()
{
    using F = ColumnFormat;
    struct Def {
        const char *field;
        int width;
        F format;
        FooterKind footer;
    };
    static const Def defs[] = {
        {"选中", 40, F::Text, FooterKind::None},
        {"在馆状态", 60, F::Text, FooterKind::None},
        {"编号", 100, F::Text, FooterKind::Text},
        {"名称", 180, F::Text, FooterKind::Count},
        {"ISBN", 100, F::Text, FooterKind::None},
        {"密级", 50, F::Text, FooterKind::None},
        {"主演", 90, F::Text, FooterKind::None},
        {"导演", 90, F::Text, FooterKind::None},
        {"价格", 80, F::Money, FooterKind::Sum},
        {"分类号", 70, F::Text, FooterKind::None},
        {"分类名称", 100, F::Text, FooterKind::None},
        {"商品类型", 70, F::Text, FooterKind::None},
        {"总数量", 60, F::Integer, FooterKind::Sum},
        {"剩余数量", 60, F::Integer, FooterKind::Sum},
        {"出版社名", 120, F::Text, FooterKind::None},
        {"出版地点", 80, F::Text, FooterKind::None},
        {"出版日期", 80, F::Text, FooterKind::None},
        {"存放位置", 70, F::Text, FooterKind::None},
        {"所属语种", 60, F::Text, FooterKind::None},
        {"配送物品", 80, F::Text, FooterKind::None},
        {"区域类型", 60, F::Text, FooterKind::None},
        {"印刷版面", 60, F::Text, FooterKind::None},
        {"入库时间", 90, F::Date, FooterKind::None},
        {"备注信息", 200, F::Text, FooterKind::None},
    };
    GridColumns out;
    for (const Def &d : defs) {
        const QString field = QString::fromUtf8(d.field);
        GridColumn c(field, field, d.width, d.format);
        // Only a Text footer carries a caption: 编号 shows "合计" under its column, 名称 counts the
        // rows, and 价格, 总数量 and 剩余数量 show sums; every other footer text stays empty.
        c.withFooter(d.footer, d.footer == FooterKind::Text ? QStringLiteral("合计") : QString());
        if (field == QStringLiteral("选中"))
            c.withAlignment(Qt::AlignCenter);
        out << c;
    }
    return out;
}

// The whole screen is described by this value; the base class takes it in its constructor, before
// any member of TfrmYinXiang exists.
CatalogueListDesign itemListDesign()
{
    using K = ListTool::Kind;
    CatalogueListDesign d;
    d.caption = QStringLiteral("音像制品管理");
    d.tables = itemTables();
    d.columns = listColumns();
    d.layoutName = QStringLiteral("yx");
    d.reportTitle = QStringLiteral("音像资料报表");
    // The constructor places toolBar() in its own layout above the splitter.
    d.toolsOnGrid = false;
    // The third string names a tool: "toggleTree" is the Own tool that ownTool() dispatches and
    // treeAction() finds, while tools with an empty name are looked up by nobody here.
    d.tools = {
        {K::Own, QStringLiteral("隐藏类型树"), QStringLiteral("toggleTree")},
        {K::Add, QStringLiteral("添加资料"), QStringLiteral("addItem")},
        {K::Edit, QStringLiteral("修改资料"), QStringLiteral("editItem")},
        {K::Delete, QStringLiteral("删除资料"), QStringLiteral("deleteItem")},
        {K::DeleteMarked, QStringLiteral("删除选中"), QStringLiteral("deleteMarked")},
        {K::Marks, QStringLiteral("选中操作"), QStringLiteral("marks")},
        {K::AdvancedQuery, QStringLiteral("高级查询"), QStringLiteral("advancedQuery")},
        {K::ShowAll, QStringLiteral("显示全部"), QStringLiteral("showAll")},
        {K::Columns, QStringLiteral("选择输出列"), {}},
        {K::Labels, {}, {}},
        {K::Print, QStringLiteral("报表打印"), {}},
        {K::Export, QStringLiteral("导出数据"), {}},
        {K::Exit, QStringLiteral("退出操作"), QStringLiteral("exit")},
    };
    d.labelSource = printing::LabelSource::Items;
    d.labels = {{QStringLiteral("打印条码"), QStringLiteral("条码设计"), QStringLiteral("yxCode")}};
    d.queryTable = QStringLiteral("音像制品");
    d.queryCaption = QStringLiteral("音像制品、电子出版物、物品查询");
    // A class code picked in the tree becomes the SQL filter that itemClassFilter() builds for it.
    d.classFilter = [](const QString &code) { return itemClassFilter(code); };
    d.entry = entryDialog<TfrmAddYx>();
    return d;
}

} // namespace

// Query mode asks for the SystemQuery right, otherwise SystemAdministration.
TfrmYinXiang::TfrmYinXiang(AppContext &ctx, QWidget *parent, bool queryMode)
    : CatalogueListScreen(
        ctx, {queryMode ? Right::SystemQuery : Right::SystemAdministration}, itemListDesign(), parent, queryMode)
{
    resize(1280, 800);

    // The colour of each row is decided by outRowColour() from that row's 剩余数量 value.
    grid()->setRowColour([](const GridRow &row) { return outRowColour(row, QStringLiteral("剩余数量")); });

    // The quick searches.
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("number"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    connect(m_number, &QLineEdit::returnPressed, this, [this] { searchNumber(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { searchName(); });
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("快速查询=>"), this));
    // Each tuple gives a caption, its search box and the objectName of its 查询 button, so the two
    // searches are laid out alike.
    for (const auto &[caption, box, name] :
        {std::tuple {QStringLiteral("编号："), m_number, QStringLiteral("searchNumber")},
            std::tuple {QStringLiteral("名称："), m_name, QStringLiteral("searchName")}}) {
        searchRow->addWidget(new QLabel(caption, this));
        searchRow->addWidget(box);
        QPushButton *b = ui::makeButton(QStringLiteral("查询"), this);
        b->setObjectName(name);
        // Structured bindings can't be captured by a lambda before C++20, so the box is copied
        // into a plain local first.
        QLineEdit *target = box;
        connect(b, &QPushButton::clicked, this, [this, target] {
            // The button tells the two searches apart by which box it was built for.
            if (target == m_number)
                searchNumber();
            else
                searchName();
        });
        searchRow->addWidget(b);
    }
    searchRow->addStretch();

    // The pane's width is fixed at 220 because followCurrent() scales each picture to it; it
    // starts hidden until a row with a picture is current.
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setFixedWidth(220);
    m_picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_picture->setVisible(false);

    auto *centre = new QWidget(this);
    auto *centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->addLayout(searchRow);
    centreLayout->addWidget(grid(), 1);
    auto *split = new QSplitter(this);
    split->addWidget(tree());
    split->addWidget(centre);
    split->addWidget(m_picture);
    // Only the centre (search row and grid) grows with the window; the initial sizes 200 + 860 +
    // 220 add up to the 1280 width set above.
    split->setStretchFactor(1, 1);
    split->setSizes({200, 860, 220});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolBar());
    layout->addWidget(split, 1);
}

void TfrmYinXiang::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; they keep the list, columns and search text as they were.
    ScreenDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // The state column means something only when each row is one item.
    GridColumns columns = grid()->columns();
    for (GridColumn &c : columns) {
        if (c.field == QStringLiteral("在馆状态"))
            c.visible = m_ctx.settings().isOneToOne();
    }
    grid()->applyColumns(columns);
    fillTree();
    showAll();
    m_number->clear();
    m_name->clear();
}

void TfrmYinXiang::fillTree()
{
    // A tree file in the library folder wins over the table; only when it is missing is the tree
    // built from the database, with any error reported through ui::attempt.
    const QString file = m_ctx.dm().library().path(itemClassTreeFileName());
    if (QFileInfo(file).isFile()) {
        tree()->clear();
        addClassNodes(tree(), nullptr, readClassTreeFile(file));
        return;
    }
    ui::attempt(this, [this] { fillItemClassTree(m_ctx, tree()); });
}

void TfrmYinXiang::showCondition(const QList<SqlFragment> &condition)
{
    // The condition is stored first, so deleteCurrent() can rerun the same search through
    // condition() and keep the list filtered.
    setCondition(condition);
    RecordQuery q = itemListQuery();
    for (const SqlFragment &f : condition)
        q.where(f);
    // The cursor is restored after attempt returns; the picture follows the current row only when
    // the query loaded.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = ui::attempt(this, [&] { grid()->setQuery(q); });
    QApplication::restoreOverrideCursor();
    if (ok)
        followCurrent();
}

void TfrmYinXiang::searchNumber()
{
    // The filter is built for the database kind from the box text as typed.
    showCondition({itemNumberFilter(m_ctx.db().kind(), m_number->text())});
}

void TfrmYinXiang::searchName()
{
    showCondition({itemNameFilter(m_ctx.db().kind(), m_name->text())});
}

void TfrmYinXiang::ownTool(const QString &name)
{
    // Any other Own tool name is ignored.
    if (name == QStringLiteral("toggleTree"))
        toggleTree();
}

void TfrmYinXiang::toggleTree()
{
    tree()->setVisible(!tree()->isVisible());
    // The caption names the action the next click performs: 隐藏类型树 while the tree shows, 显示类型树
    // while it is hidden.
    treeAction()->setText(tree()->isVisible() ? QStringLiteral("隐藏类型树") : QStringLiteral("显示类型树"));
}

void TfrmYinXiang::followCurrent()
{
    // An id of 0 means no current row, and the pane is hidden. With a row whose 图片 is empty the
    // pane is hidden too; with a name whose file gives no bytes, no.jpg from bookpic is shown in
    // its place.
    const qint64 id = currentId();
    QByteArray bytes;
    if (id != 0) {
        const QString folder = m_ctx.dm().library().path(QStringLiteral("bookpic"));
        const QString stored = grid()->currentValue(QStringLiteral("图片")).toString();
        if (!stored.trimmed().isEmpty()) {
            bytes = itemPicture(folder, stored);
            if (bytes.isEmpty())
                bytes = itemPicture(folder, QStringLiteral("no.jpg"));
        }
    }
    QPixmap p;
    // The picture pane takes room only while there is a picture to show.
    if (!bytes.isEmpty() && p.loadFromData(bytes)) {
        // Scaling to the pane's fixed width keeps the picture's aspect ratio.
        m_picture->setPixmap(p.scaledToWidth(m_picture->width(), Qt::SmoothTransformation));
        m_picture->setVisible(true);
    } else {
        m_picture->clear();
        m_picture->setVisible(false);
    }
}

bool TfrmYinXiang::deleteCurrent()
{
    // Without a current row nothing is asked or deleted and the caller gets false.
    const qint64 id = currentId();
    if (id == 0)
        return false;
    const QString name = grid()->currentValue(QStringLiteral("名称")).toString();
    if (!ui::ask(QStringLiteral("删除确认"), QStringLiteral("是否确定删除：《%1》？").arg(name), this, false))
        return false;
    // A refused answer or a failed delete returns false and leaves the list as it was; on success
    // the stored condition is run again.
    if (!ui::attempt(this, [&] { deleteItem(m_ctx.db(), m_ctx.op(), id); }))
        return false;
    showCondition(condition());
    return true;
}

bool TfrmYinXiang::deleteMarked()
{
    // An empty grid asks nothing and returns false.
    if (grid()->rowCount() == 0)
        return false;
    if (!ui::ask(QStringLiteral("警告"), QStringLiteral("是否确定批量删除所选中的记录？"), this, false,
            ui::MessageKind::WarningQuestion))
        return false;
    // The number of marked rows counted in the database is passed along to deleteMarkedItems.
    const bool done = ui::attempt(
        this, [&] { deleteMarkedItems(m_ctx.db(), m_ctx.op(), catalogue::markedCount(m_ctx.db(), itemTables())); });
    // The list is reloaded in full whether or not the delete succeeded; the result only tells the
    // caller.
    showAll();
    return done;
}

} // namespace tushu::ui
