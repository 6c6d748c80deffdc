/*
 * Lists the written-off rows of one holding kind in a grid loaded from writeOffQuery. It also
 * offers writing more items off, re-shelving the current row or (for books) every listed row,
 * deleting a record, and searching. The data-changing commands return early unless editingVisible
 * holds, and reload the grid after they change data. Cells in writeOffEditableColumns are saved
 * through editWriteOff. Each non-spontaneous show clears the quick-search box and loads every row.
 */
#include "write_off_list.h"

#include "app_context.h"
#include "clock.h"
#include "export_progress.h"
#include "list_edits.h"
#include "list_grid.h"
#include "messages.h"
#include "query_dialog.h"
#include "screen_style.h"
#include "write_off_dialog.h"
#include "write_offs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::circulation;
using namespace tushu::query;

namespace {

GridColumns listColumns(const HoldingKind &kind)
{
    using F = ColumnFormat;
    // col builds a grid column whose title defaults to the field name. For example, col("备注", 160,
    // F::Text, "注销备注") reads the 备注 field under the heading 注销备注.
    auto col = [](const char *field, int width, F format = F::Text, const char *title = nullptr) {
        return GridColumn(QString::fromUtf8(field), QString::fromUtf8(title ? title : field), width, format);
    };
    if (kind.isBook())
        return {
            // Footer row for books: 合计 under the number, a row count under the title, and sums
            // under price, stock, remaining and loan counts. For periodicals the count sits under
            // the number instead.
            col("书籍编号", 100).withFooter(FooterKind::Text, QStringLiteral("合计")),
            col("书籍名称", 200).withFooter(FooterKind::Count),
            col("标准ISBN", 110, F::Text, "ISBN"),
            col("作者信息", 100),
            col("注销日期", 90, F::Date),
            col("注销原因", 120),
            col("备注", 160, F::Text, "注销备注"),
            col("中图分类", 70, F::Text, "分类号"),
            col("分类名称", 90),
            col("种次号", 60),
            col("索书号", 90),
            col("书籍价格", 80, F::Money).withFooter(FooterKind::Sum),
            col("藏书总量", 70, F::Integer).withFooter(FooterKind::Sum),
            col("馆内剩余", 70, F::Integer).withFooter(FooterKind::Sum),
            col("出版社名", 120),
            col("出版地点", 80),
            col("出版日期", 80),
            col("书籍页码", 70),
            col("密级", 60),
            col("存放位置", 80),
            col("书籍开本", 60),
            col("所属语种", 60),
            col("配送物品", 80),
            col("书籍版次", 60),
            col("所属丛书", 80),
            col("印刷版面", 60),
            col("借出次数", 70, F::Integer).withFooter(FooterKind::Sum),
            col("入库时间", 90, F::Date),
        };
    return {
        col("期刊编号", 100).withFooter(FooterKind::Count),
        col("期刊名称", 200),
        col("标准ISSN", 100),
        col("主编信息", 100),
        col("注销原因", 120),
        col("备注", 160, F::Text, "注销备注"),
        col("期刊价格", 80, F::Money).withFooter(FooterKind::Sum),
        col("中图分类", 70),
        col("分类名称", 90),
        col("馆藏总量", 70, F::Integer).withFooter(FooterKind::Sum),
        col("馆内剩余", 70, F::Integer).withFooter(FooterKind::Sum),
        col("期刊刊次", 70),
        col("出版社名", 120),
        col("出版地点", 80),
        col("所属语种", 60),
        col("配送物品", 80),
        col("存放位置", 80),
        col("期刊开本", 60),
        col("期刊刊期", 60),
        col("总刊次数", 60),
        col("期刊页数", 60),
        col("借出次数", 70, F::Integer).withFooter(FooterKind::Sum),
        col("入库时间", 90, F::Date),
        col("备注信息", 120),
    };
}

} // namespace

WriteOffList::WriteOffList(AppContext &ctx, const HoldingKind &kind, QWidget *parent)
    : CirculationList(ctx, {Right::SystemAdministration}, kind.noun + QStringLiteral("注销管理"), parent), m_kind(kind)
{
    setQueryCaption(kind.noun + QStringLiteral("注销查询"));
    m_grid->setObjectName(QStringLiteral("writeOffs"));
    m_grid->setColumns(listColumns(kind));
    m_grid->setReportTitle(kind.noun + QStringLiteral("注销报表"));
    // The four data-changing commands pass true as the last argument, while 高级查询 and 显示全部 do not.
    addCommand(
        kind.noun + QStringLiteral("注销"), "writeOff", [this] { writeOffMore(); }, true);
    addCommand(
        kind.isBook() ? QStringLiteral("单个上架") : QStringLiteral("期刊上架"), "reshelve",
        [this] { reshelveCurrent(); }, true);
    // Batch re-shelving exists only for books, matching reshelveListed's single confirmation text.
    if (kind.isBook())
        addCommand(
            QStringLiteral("批量上架"), "reshelveAll", [this] { reshelveListed(); }, true);
    addCommand(
        QStringLiteral("删除记录"), "deleteRecord", [this] { deleteCurrent(); }, true);
    addCommand(QStringLiteral("高级查询"), "advancedQuery", [this] { advancedQuery(); });
    addCommand(QStringLiteral("显示全部"), "showAll", [this] { showAll(); });
    addGridCommands(true);
    // Each cell edit passes the row's ID, the field name and the new text to editWriteOff under
    // the current operator.
    setCellEditing(writeOffEditableColumns(), [this](qint64 id, const QString &field, const QString &text) {
        editWriteOff(m_ctx.db(), m_ctx.op(), m_kind, id, field, text);
    });

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    QPushButton *go = ui::makeButton(QStringLiteral("查询"), this);
    go->setObjectName(QStringLiteral("searchButton"));
    go->setAutoDefault(false);
    connect(go, &QPushButton::clicked, this, [this] { search(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { search(); });
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("快速查询=>"), this));
    row->addWidget(new QLabel(kind.noun + QStringLiteral("编号或名称"), this));
    row->addWidget(m_search);
    row->addWidget(go);
    row->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_grid, 1);
    ui::applyInputStyle(this);
}

void WriteOffList::showEvent(QShowEvent *event)
{
    CirculationList::showEvent(event);
    // A window-system re-show keeps the current filter and rows. Only a program-triggered show
    // resets them.
    if (event->spontaneous())
        return;
    m_search->clear();
    showAll();
}

void WriteOffList::showAll()
{
    // No filter: every write-off row of this kind, ordered by number.
    load(writeOffQuery(m_kind));
}

void WriteOffList::search()
{
    RecordQuery q = writeOffQuery(m_kind);
    // writeOffSearch throws on blank text and may query the database. On failure the grid keeps
    // its previous rows.
    if (!ui::attempt(this, [&] { q.where(writeOffSearch(m_ctx.db(), m_kind, m_search->text())); }))
        return;
    load(q);
}

void WriteOffList::advancedQuery()
{
    // Fields the advanced finder offers for text conditions. The book list also includes 内容简介,
    // which is not a grid column.
    const QStringList text = m_kind.isBook()
        ? QStringList {"书籍编号", "书籍名称", "标准ISBN", "作者信息", "注销原因", "备注", "中图分类", "分类名称",
            "出版社名", "出版地点", "出版日期", "存放位置", "书籍开本", "所属语种", "配送物品", "书籍版次", "所属丛书",
            "印刷版面", "内容简介", "备注信息"}
        : QStringList {"期刊编号", "期刊名称", "标准ISSN", "主编信息", "注销原因", "备注", "中图分类", "分类名称",
            "出版社名", "出版地点", "存放位置", "期刊刊次", "期刊开本", "所属语种", "配送物品", "期刊刊期", "总刊次数",
            "备注信息"};
    TfrmFind finder(this);
    if (!ui::attempt(this, [&] {
            // 注销日期 is handed to the finder separately from the text fields.
            finder.setup(
                m_kind.writeOff, text, {}, {QStringLiteral("注销日期")}, m_kind.noun + QStringLiteral("注销查询"));
        }))
        return;
    finder.exec();
    // Cancelling the finder leaves the grid as it was.
    if (!finder.confirmed())
        return;
    RecordQuery q = writeOffQuery(m_kind);
    // The finder's condition is added to the base write-off query, keeping its ordering and key
    // column.
    q.where(finder.condition().sql());
    load(q);
}

void WriteOffList::writeOffMore()
{
    // In query mode every data-changing command does nothing.
    if (!editingVisible())
        return;
    WriteOffDialog dialog(m_ctx, m_kind, this);
    dialog.exec();
    // Reloads every row even if nothing was written off, which also drops any active search
    // filter.
    showAll();
}

void WriteOffList::deleteCurrent()
{
    // Needs a selected row, since the ID is read from the current row.
    if (!editingVisible() || m_grid->rowCount() == 0 || m_grid->currentRow() < 0)
        return;
    // This ID belongs to the write-off record, not to a catalogue row.
    const qint64 id = m_grid->currentValue(QStringLiteral("ID")).toLongLong();
    if (!ui::ask(QStringLiteral("提示"), QStringLiteral("是否确定删除当前记录？"), this, true,
            ui::MessageKind::WarningQuestion))
        return;
    // The grid reloads only when the delete went through.
    if (ui::attempt(this, [&] { deleteWriteOff(m_ctx.db(), m_ctx.op(), m_kind, id); }))
        m_grid->reload();
}

void WriteOffList::reshelveCurrent()
{
    if (!editingVisible() || m_grid->rowCount() == 0 || m_grid->currentRow() < 0)
        return;
    const qint64 id = m_grid->currentValue(QStringLiteral("ID")).toLongLong();
    const QString question
        = m_kind.isBook() ? QStringLiteral("是否确定把当前书籍上架？") : QStringLiteral("是否确定把当前期刊上架？");
    if (!ui::ask(QStringLiteral("提示"), question, this, true, ui::MessageKind::WarningQuestion))
        return;
    // The re-shelved row gets today as its new 入库时间.
    if (!ui::attempt(this, [&] { reshelve(m_ctx.db(), m_ctx.op(), m_kind, id, Clock::today()); }))
        return;
    ui::info(m_kind.isBook() ? QStringLiteral("书籍上架成功！") : QStringLiteral("期刊上架成功！"), this);
    m_grid->reload();
}

void WriteOffList::reshelveListed()
{
    if (!editingVisible() || m_grid->rowCount() == 0)
        return;
    QList<qint64> ids;
    // Collects the ID of every row the grid model holds, so the batch covers exactly what is
    // listed. Returning true keeps the iteration going.
    m_grid->model()->forEachRow([&](const GridRow &row) {
        ids << row.value(QStringLiteral("ID")).toLongLong();
        return true;
    });
    // runBatch receives the confirmation question and the progress text. reshelveAll reports
    // progress for each row and stops early when progress returns false.
    runBatch(this, QStringLiteral("是否确定把当前显示的所有书籍都上架吗？"), QStringLiteral("系统正在执行上架操作... "),
        [&](const BatchProgress &progress) {
            return reshelveAll(m_ctx.db(), m_ctx.op(), m_kind, ids, Clock::today(), progress);
        });
    // Reloads even after an early stop or an error, so rows already re-shelved disappear from the
    // list.
    m_grid->reload();
}

TfrmBookZxMan::TfrmBookZxMan(AppContext &ctx, QWidget *parent) : WriteOffList(ctx, bookKind(), parent)
{
}

TfrmQikanZxMan::TfrmQikanZxMan(AppContext &ctx, QWidget *parent) : WriteOffList(ctx, periodicalKind(), parent)
{
}

} // namespace tushu::ui
