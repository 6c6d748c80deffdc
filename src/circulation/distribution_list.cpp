/*
 * Shows the 书籍发放 rows for users with 系统管理, with footer totals, cell editing and deletion. Every
 * load starts from a fresh distributionQuery: the quick book search, the quick reader search or an
 * advanced-query condition narrows it, so only one filter holds at a time. 书籍发放 opens the desk as
 * a separate window and reloads the grid when it finishes.
 */
#include "distribution_list.h"

#include "app_context.h"
#include "distribution.h"
#include "distribution_desk.h"
#include "list_edits.h"
#include "list_grid.h"
#include "messages.h"
#include "query_dialog.h"
#include "screen_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::circulation;
using namespace tushu::query;

TfrmBookFFman::TfrmBookFFman(AppContext &ctx, QWidget *parent)
    : CirculationList(ctx, {Right::SystemAdministration}, QStringLiteral("书籍发放管理"), parent)
{
    setQueryCaption(QStringLiteral("书籍发放查询"));
    using F = ColumnFormat;
    // The field name serves as both the column's caption and its database column.
    auto col = [](const char *field, int width, F format = F::Text) {
        return GridColumn(QString::fromUtf8(field), QString::fromUtf8(field), width, format);
    };
    m_grid->setObjectName(QStringLiteral("distributions"));
    m_grid->setColumns({
        col("读者编号", 90).withFooter(FooterKind::Text, QStringLiteral("合计")),
        col("读者姓名", 90).withFooter(FooterKind::Count),
        col("书籍编号", 100),
        col("书籍名称", 200),
        col("发放数量", 70, F::Integer).withFooter(FooterKind::Sum),
        col("价值金额", 90, F::Money).withFooter(FooterKind::Sum),
        col("发放日期", 90, F::Date),
        col("标准ISBN", 110),
        col("作者信息", 100),
        col("书籍价格", 80, F::Money).withFooter(FooterKind::Sum),
        col("中图分类", 70),
        col("分类名称", 90),
        col("出版社名", 120),
        col("出版地点", 80),
        col("出版日期", 80),
        col("书籍页码", 70),
        col("读者类型", 80),
    });
    m_grid->setReportTitle(QStringLiteral("书籍发放报表"));
    addCommand(
        QStringLiteral("书籍发放"), "distribute", [this] { openDistribution(); }, true);
    addCommand(
        QStringLiteral("删除记录"), "deleteRecord", [this] { deleteCurrent(); }, true);
    addCommand(QStringLiteral("高级查询"), "advancedQuery", [this] { advancedQuery(); });
    addCommand(QStringLiteral("显示全部"), "showAll", [this] { showAll(); });
    addGridCommands(true);
    // An edited cell is written through editDistribution with the row's ID, the field and the
    // typed text.
    setCellEditing(distributionEditableColumns(), [this](qint64 id, const QString &field, const QString &text) {
        editDistribution(m_ctx.db(), m_ctx.op(), id, field, text);
    });

    m_book = new QLineEdit(this);
    m_book->setObjectName(QStringLiteral("bookSearch"));
    m_reader = new QLineEdit(this);
    m_reader->setObjectName(QStringLiteral("readerSearch"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("快速查询=>"), this));
    // Both the 查询 button and Enter in the box run the same search. The button is not auto-default,
    // so Enter is not also taken by a default button.
    const auto addSearch = [&](const QString &caption, QLineEdit *box, const char *name, auto slot) {
        QPushButton *go = ui::makeButton(QStringLiteral("查询"), this);
        go->setObjectName(QString::fromLatin1(name));
        go->setAutoDefault(false);
        connect(go, &QPushButton::clicked, this, slot);
        connect(box, &QLineEdit::returnPressed, this, slot);
        row->addWidget(new QLabel(caption, this));
        row->addWidget(box);
        row->addWidget(go);
    };
    addSearch(QStringLiteral("书籍编号或名称"), m_book, "searchBooks", [this] { searchBooks(); });
    addSearch(QStringLiteral("读者编号或名称："), m_reader, "searchReaders", [this] { searchReaders(); });
    row->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_grid, 1);
    ui::applyInputStyle(this);
}

void TfrmBookFFman::showEvent(QShowEvent *event)
{
    CirculationList::showEvent(event);
    // As on the desk, only a show the program asks for reloads every row.
    if (!event->spontaneous())
        showAll();
}

void TfrmBookFFman::showAll()
{
    load(distributionQuery());
}

void TfrmBookFFman::searchBooks()
{
    RecordQuery q = distributionQuery();
    // An empty search text is reported by attempt, and the grid keeps the rows it had.
    if (ui::attempt(this, [&] { q.where(distributionBookSearch(m_ctx.db(), m_book->text())); }))
        load(q);
}

void TfrmBookFFman::searchReaders()
{
    RecordQuery q = distributionQuery();
    if (ui::attempt(this, [&] { q.where(distributionReaderSearch(m_ctx.db(), m_reader->text())); }))
        load(q);
}

void TfrmBookFFman::advancedQuery()
{
    TfrmFind finder(this);
    // If setup fails, the finder is never shown.
    if (!ui::attempt(this, [&] {
            finder.setup(QStringLiteral("书籍发放"),
                {"书籍编号", "书籍名称", "读者编号", "读者姓名", "读者类型", "标准ISBN", "作者信息", "中图分类",
                    "分类名称", "出版社名", "出版地点", "出版日期"},
                {"发放数量", "价值金额"}, {"发放日期"}, QStringLiteral("书籍发放查询"));
        }))
        return;
    finder.exec();
    if (!finder.confirmed())
        return;
    RecordQuery q = distributionQuery();
    // The finder's condition is applied as SQL text without bound parameters.
    q.where(finder.condition().sql());
    load(q);
}

void TfrmBookFFman::openDistribution()
{
    if (!editingVisible())
        return;
    auto *desk = new TfrmBookFF(m_ctx, this);
    // The desk deletes itself on close, and its finished signal reloads the grid so new rows show
    // up.
    desk->setAttribute(Qt::WA_DeleteOnClose);
    connect(desk, &QDialog::finished, this, [this] { m_grid->reload(); });
    desk->show();
    // The grid is reset to every row as soon as the desk opens.
    showAll();
}

void TfrmBookFFman::deleteCurrent()
{
    // Nothing happens when the grid is empty or has no current row.
    if (!editingVisible() || m_grid->rowCount() == 0 || m_grid->currentRow() < 0)
        return;
    // The ID is read before the confirmation is asked.
    const qint64 id = m_grid->currentValue(QStringLiteral("ID")).toLongLong();
    if (!ui::ask(QStringLiteral("提示"), QStringLiteral("是否确定删除当前记录？"), this, true,
            ui::MessageKind::WarningQuestion))
        return;
    // The grid reloads only when the delete succeeded.
    if (ui::attempt(this, [&] { deleteDistribution(m_ctx.db(), m_ctx.op(), id); }))
        m_grid->reload();
}

} // namespace tushu::ui
