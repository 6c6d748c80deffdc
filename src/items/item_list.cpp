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
        c.withFooter(d.footer, d.footer == FooterKind::Text ? QStringLiteral("合计") : QString());
        if (field == QStringLiteral("选中"))
            c.withAlignment(Qt::AlignCenter);
        out << c;
    }
    return out;
}

} // namespace

TfrmYinXiang::TfrmYinXiang(AppContext &ctx, QWidget *parent, bool queryMode)
    : ScreenDialog(ctx, {queryMode ? Right::SystemQuery : Right::SystemAdministration}, parent),
      m_ctx(ctx),
      m_queryMode(queryMode)
{
    setWindowTitle(QStringLiteral("音像制品管理"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1280, 800);

    m_grid = new ListGrid(ctx.db(), this);
    m_grid->setColumns(listColumns());
    m_grid->setLayoutFile(ctx.dm().library(), QStringLiteral("yx"));
    m_grid->setSelection(ListGrid::Selection::Rows);
    m_grid->setReportTitle(QStringLiteral("音像资料报表"));
    m_grid->setRowColour([](const GridRow &row) -> std::optional<QColor> {
        const QVariant remaining = row.value(QStringLiteral("剩余数量"));
        if (itemRowTint(row.row() + 1, row.value(QStringLiteral("在馆状态")).toString(),
                remaining.isNull() ? 1 : remaining.toInt())
            == ItemRowTint::Out)
            return QColor(255, 202, 202);
        return std::nullopt;
    });
    connect(m_grid, &ListGrid::currentRowChanged, this, [this] { followCurrent(); });
    if (!m_queryMode) {
        connect(m_grid, &ListGrid::rowActivated, this, [this] { editItem(); });
        connect(m_grid->view(), &QTableView::clicked, this, [this](const QModelIndex &index) {
            if (index.column() == m_grid->model()->columnOf(QStringLiteral("选中")))
                toggleMark();
        });
    }

    auto *tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto action = [&](const QString &text, const QString &name, auto slot) {
        QAction *a = tools->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_treeAction = action(QStringLiteral("隐藏类型树"), QStringLiteral("toggleTree"), [this] { toggleTree(); });
    if (!m_queryMode) {
        action(QStringLiteral("添加资料"), QStringLiteral("addItem"), [this] { addItem(); });
        action(QStringLiteral("修改资料"), QStringLiteral("editItem"), [this] { editItem(); });
        action(QStringLiteral("删除资料"), QStringLiteral("deleteItem"), [this] { deleteCurrent(); });
        action(QStringLiteral("删除选中"), QStringLiteral("deleteMarked"), [this] { deleteMarked(); });
        auto *marks = new QMenu(this);
        connect(marks->addAction(QStringLiteral("【只显示选中记录】")), &QAction::triggered, this,
            [this] { showMarked(); });
        connect(marks->addAction(QStringLiteral("【选中全部记录】")), &QAction::triggered, this, [this] { markAll(); });
        connect(marks->addAction(QStringLiteral("【把选中记录变为不选中】")), &QAction::triggered, this,
            [this] { clearMarks(); });
        auto *b = new QToolButton(tools);
        b->setText(QStringLiteral("选中操作"));
        b->setObjectName(QStringLiteral("marks"));
        b->setMenu(marks);
        b->setPopupMode(QToolButton::InstantPopup);
        tools->addWidget(b);
    }
    action(QStringLiteral("高级查询"), QStringLiteral("advancedQuery"), [this] { advancedQuery(); });
    action(QStringLiteral("显示全部"), QStringLiteral("showAll"), [this] { showAll(); });
    m_grid->columnsAction()->setText(QStringLiteral("选择输出列"));
    tools->addAction(m_grid->columnsAction());
    ui::addLabelButtons(
        tools, m_ctx, printing::LabelSource::Items,
        {{QStringLiteral("打印条码"), QStringLiteral("条码设计"), QStringLiteral("yxCode")}},
        [this] { return m_condition; }, this);
    m_grid->printAction()->setText(QStringLiteral("报表打印"));
    tools->addAction(m_grid->printAction());
    m_grid->exportAction()->setText(QStringLiteral("导出数据"));
    tools->addAction(m_grid->exportAction());
    action(QStringLiteral("退出操作"), QStringLiteral("exit"), [this] { close(); });

    // The quick searches.
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("number"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    connect(m_number, &QLineEdit::returnPressed, this, [this] { searchNumber(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { searchName(); });
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("快速查询=>"), this));
    for (const auto &[caption, box, name] :
        {std::tuple {QStringLiteral("编号："), m_number, QStringLiteral("searchNumber")},
            std::tuple {QStringLiteral("名称："), m_name, QStringLiteral("searchName")}}) {
        searchRow->addWidget(new QLabel(caption, this));
        searchRow->addWidget(box);
        QPushButton *b = ui::makeButton(QStringLiteral("查询"), this);
        b->setObjectName(name);
        QLineEdit *target = box;
        connect(b, &QPushButton::clicked, this, [this, target] {
            if (target == m_number)
                searchNumber();
            else
                searchName();
        });
        searchRow->addWidget(b);
    }
    searchRow->addStretch();

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tree"));
    m_tree->setHeaderHidden(true);
    connect(
        m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { showClass(classOfItem(item).code); });

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setFixedWidth(220);
    m_picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_picture->setVisible(false);

    auto *centre = new QWidget(this);
    auto *centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->addLayout(searchRow);
    centreLayout->addWidget(m_grid, 1);
    auto *split = new QSplitter(this);
    split->addWidget(m_tree);
    split->addWidget(centre);
    split->addWidget(m_picture);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 860, 220});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tools);
    layout->addWidget(split, 1);
}

void TfrmYinXiang::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // The state column means something only when each row is one item.
    GridColumns columns = m_grid->columns();
    for (GridColumn &c : columns) {
        if (c.field == QStringLiteral("在馆状态"))
            c.visible = m_ctx.settings().isOneToOne();
    }
    m_grid->applyColumns(columns);
    fillTree();
    showAll();
    m_number->clear();
    m_name->clear();
}

void TfrmYinXiang::fillTree()
{
    const QString file = m_ctx.dm().library().path(itemClassTreeFileName());
    if (QFileInfo(file).isFile()) {
        m_tree->clear();
        addClassNodes(m_tree, nullptr, readClassTreeFile(file));
        return;
    }
    ui::attempt(this, [this] { fillItemClassTree(m_ctx, m_tree); });
}

void TfrmYinXiang::showQuery(const RecordQuery &q)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = ui::attempt(this, [&] { m_grid->setQuery(q); });
    QApplication::restoreOverrideCursor();
    if (ok)
        followCurrent();
}

void TfrmYinXiang::showCondition(const QList<SqlFragment> &condition)
{
    m_condition = condition;
    RecordQuery q = itemListQuery();
    for (const SqlFragment &f : condition)
        q.where(f);
    showQuery(q);
}

void TfrmYinXiang::showAll()
{
    showCondition({});
}

void TfrmYinXiang::showClass(const QString &code)
{
    if (!code.trimmed().isEmpty())
        showCondition({itemClassFilter(code)});
}

void TfrmYinXiang::searchNumber()
{
    showCondition({itemNumberFilter(m_ctx.db().kind(), m_number->text())});
}

void TfrmYinXiang::searchName()
{
    showCondition({itemNameFilter(m_ctx.db().kind(), m_name->text())});
}

void TfrmYinXiang::showMarked()
{
    showCondition({itemMarkedFilter()});
}

void TfrmYinXiang::toggleTree()
{
    m_tree->setVisible(!m_tree->isVisible());
    m_treeAction->setText(m_tree->isVisible() ? QStringLiteral("隐藏类型树") : QStringLiteral("显示类型树"));
}

qint64 TfrmYinXiang::currentId() const
{
    return m_grid->rowCount() > 0 ? m_grid->currentValue(QStringLiteral("ID")).toLongLong() : 0;
}

void TfrmYinXiang::followCurrent()
{
    const qint64 id = currentId();
    QByteArray bytes;
    if (id != 0) {
        const QString folder = m_ctx.dm().library().path(QStringLiteral("bookpic"));
        const QString stored = m_grid->currentValue(QStringLiteral("图片")).toString();
        if (!stored.trimmed().isEmpty()) {
            bytes = itemPicture(folder, stored);
            if (bytes.isEmpty())
                bytes = itemPicture(folder, QStringLiteral("no.jpg"));
        }
    }
    QPixmap p;
    // The picture pane takes room only while there is a picture to show.
    if (!bytes.isEmpty() && p.loadFromData(bytes)) {
        m_picture->setPixmap(p.scaledToWidth(m_picture->width(), Qt::SmoothTransformation));
        m_picture->setVisible(true);
    } else {
        m_picture->clear();
        m_picture->setVisible(false);
    }
}

void TfrmYinXiang::addItem()
{
    TfrmAddYx dialog(m_ctx, this);
    dialog.startAdd();
    dialog.exec();
    if (dialog.saved())
        showCondition(m_condition);
}

void TfrmYinXiang::editItem()
{
    const qint64 id = currentId();
    if (m_queryMode || id == 0)
        return;
    TfrmAddYx dialog(m_ctx, this);
    if (!dialog.startEdit(id))
        return;
    dialog.exec();
    if (dialog.saved()) {
        const int row = m_grid->currentRow();
        m_grid->reload();
        m_grid->setCurrentRow(row);
        followCurrent();
    }
}

bool TfrmYinXiang::deleteCurrent()
{
    const qint64 id = currentId();
    if (id == 0)
        return false;
    const QString name = m_grid->currentValue(QStringLiteral("名称")).toString();
    if (!ui::ask(QStringLiteral("删除确认"), QStringLiteral("是否确定删除：《%1》？").arg(name), this, false))
        return false;
    if (!ui::attempt(this, [&] { deleteItem(m_ctx.db(), m_ctx.op(), id); }))
        return false;
    showCondition(m_condition);
    return true;
}

bool TfrmYinXiang::deleteMarked()
{
    if (m_grid->rowCount() == 0)
        return false;
    if (!ui::ask(QStringLiteral("警告"), QStringLiteral("是否确定批量删除所选中的记录？"), this, false,
            ui::MessageKind::WarningQuestion))
        return false;
    const bool done = ui::attempt(
        this, [&] { deleteMarkedItems(m_ctx.db(), m_ctx.op(), catalogue::markedCount(m_ctx.db(), itemTables())); });
    showAll();
    return done;
}

void TfrmYinXiang::markAll()
{
    if (ui::attempt(this, [this] { catalogue::markAll(m_ctx.db(), m_ctx.op(), itemTables()); }))
        showAll();
}

void TfrmYinXiang::clearMarks()
{
    if (ui::attempt(this, [this] { catalogue::clearMarks(m_ctx.db(), m_ctx.op(), itemTables()); }))
        showAll();
}

void TfrmYinXiang::toggleMark()
{
    const qint64 id = currentId();
    if (m_queryMode || id == 0)
        return;
    const bool marked = !m_grid->currentValue(QStringLiteral("选中")).toString().isEmpty();
    const int row = m_grid->currentRow();
    if (ui::attempt(this, [&] { setMarked(m_ctx.db(), m_ctx.op(), id, !marked, itemTables()); })) {
        m_grid->reload();
        m_grid->setCurrentRow(row);
    }
}

void TfrmYinXiang::advancedQuery()
{
    TfrmFindTy builder(m_ctx, this);
    builder.setWindowTitle(QStringLiteral("音像制品、电子出版物、物品查询"));
    builder.setTableText(QStringLiteral("音像制品"));
    builder.exec();
    if (builder.confirmed() && !builder.condition().isEmpty())
        showCondition({builder.condition().sql()});
}

} // namespace tushu::ui
