/*
 * Shows the web side's reservations (读者预定) and return requests (申请归还) in two ListGrids split
 * vertically, each with its own delete, export and print buttons. Each time the application shows
 * the dialog, refresh removes expired reservations and then reloads both grids. Each delete asks
 * for confirmation, calls the matching circulation function through ui::attempt, and reloads only
 * the grid it changed. Single-row deletes keep the cursor near the deleted row. Errors while
 * clearing or loading are shown as critical messages, so the dialog stays open.
 */
#include "reservation_list.h"

#include "app_context.h"
#include "clock.h"
#include "dates.h"
#include "list_grid.h"
#include "housekeeping.h"
#include "messages.h"
#include "reservations.h"
#include "screen_style.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::query;

namespace {

// The field name is also the title unless a title is given. For example, col("当前本数", 100, F::Text,
// "书籍编号") reads the column 当前本数 and heads it 书籍编号.
GridColumn col(const char *field, int width, ColumnFormat format = ColumnFormat::Text, const QString &title = QString())
{
    const QString f = QString::fromUtf8(field);
    return GridColumn(f, title.isEmpty() ? f : title, width, format);
}

} // namespace

TfrmShowYd::TfrmShowYd(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemAdministration}, parent),
      m_ctx(ctx),
      m_reservations(new ListGrid(ctx.db(), this)),
      m_requests(new ListGrid(ctx.db(), this))
{
    setWindowTitle(QStringLiteral("查看读者预定"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1100, 720);
    using F = ColumnFormat;

    m_reservations->setObjectName(QStringLiteral("reservations"));
    m_reservations->setSelection(ListGrid::Selection::Rows);
    m_reservations->setReportTitle(QStringLiteral("预定记录"));
    // The 当前本数 field is shown under the heading 书籍编号. Rows are counted in the title column's
    // footer.
    m_reservations->setColumns({
        col("读者编号", 100).withFooter(FooterKind::Text, QStringLiteral("合计")),
        col("读者姓名", 90),
        col("联系电话", 110),
        col("当前本数", 100, F::Text, QStringLiteral("书籍编号")),
        col("书籍名称", 240).withFooter(FooterKind::Count),
        col("中图分类", 80),
        col("预定日期", 100, F::Date),
        col("终止日期", 100, F::Date),
    });
    m_requests->setObjectName(QStringLiteral("requests"));
    m_requests->setSelection(ListGrid::Selection::Rows);
    m_requests->setReportTitle(QStringLiteral("申请归还记录"));
    m_requests->setColumns({
        col("读者编号", 100).withFooter(FooterKind::Text, QStringLiteral("合计")),
        col("读者姓名", 90),
        col("联系电话", 110),
        col("书籍编号", 100),
        col("书籍名称", 240).withFooter(FooterKind::Count),
        col("中图分类", 80),
        col("申请日期", 100, F::Date),
    });

    // A generic lambda, so each slot lambda can keep its own type. The connection uses this as its
    // context, so it ends when the dialog is destroyed.
    auto button = [this](const QString &text, const QString &name, QHBoxLayout *row, auto slot) {
        QPushButton *b = ui::makeButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
    };

    auto *upper = new QGroupBox(QStringLiteral("读者预定记录"), this);
    auto *upperRow = new QHBoxLayout;
    button(QStringLiteral("删除全部预定(&D)"), QStringLiteral("deleteAllReservations"), upperRow,
        [this] { deleteAllReservations(); });
    button(QStringLiteral("删除当前预定(&C)"), QStringLiteral("deleteReservation"), upperRow,
        [this] { deleteCurrentReservation(); });
    button(QStringLiteral("导出EXCEL"), QStringLiteral("exportReservations"), upperRow,
        [this] { m_reservations->exportData(); });
    button(QStringLiteral("打印报表"), QStringLiteral("printReservations"), upperRow,
        [this] { m_reservations->printReport(); });
    upperRow->addStretch(1);
    button(QStringLiteral("关闭ESC"), QStringLiteral("close"), upperRow, [this] { close(); });
    auto *ul = new QVBoxLayout(upper);
    ul->addLayout(upperRow);
    ul->addWidget(m_reservations, 1);

    auto *lower = new QGroupBox(QStringLiteral("申请归还记录"), this);
    auto *lowerRow = new QHBoxLayout;
    button(
        QStringLiteral("删除当前申请"), QStringLiteral("deleteRequest"), lowerRow, [this] { deleteCurrentRequest(); });
    button(
        QStringLiteral("删除全部申请"), QStringLiteral("deleteAllRequests"), lowerRow, [this] { deleteAllRequests(); });
    button(
        QStringLiteral("导出EXCEL"), QStringLiteral("exportRequests"), lowerRow, [this] { m_requests->exportData(); });
    button(
        QStringLiteral("打印报表"), QStringLiteral("printRequests"), lowerRow, [this] { m_requests->printReport(); });
    lowerRow->addStretch(1);
    auto *ll = new QVBoxLayout(lower);
    ll->addLayout(lowerRow);
    ll->addWidget(m_requests, 1);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(upper);
    split->addWidget(lower);
    // The reservations pane gets three parts of the height and the requests pane two.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);

    // Only the upper row has a close button, so Escape closes the dialog from anywhere in it.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
}

void TfrmShowYd::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        refresh();
}

void TfrmShowYd::refresh()
{
    // A failure to clear expired reservations is reported but does not stop both lists from
    // loading.
    try {
        clearExpiredReservations(m_ctx.db(), Clock::today());
    } catch (const Error &e) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), e.message(), this);
    }
    loadReservations();
    loadRequests();
}

void TfrmShowYd::loadReservations()
{
    try {
        m_reservations->setQuery(circulation::reservationsQuery());
    } catch (const Error &e) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), e.message(), this);
    }
}

void TfrmShowYd::loadRequests()
{
    try {
        m_requests->setQuery(circulation::returnRequestsQuery());
    } catch (const Error &e) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), e.message(), this);
    }
}

void TfrmShowYd::deleteAllReservations()
{
    if (!ui::ask(QStringLiteral("确认"), QStringLiteral("是否确定删除全部预定？"), this))
        return;
    // The grid is reloaded only when the deletion succeeded.
    if (ui::attempt(this, [&] { circulation::deleteAllReservations(m_ctx.db(), m_ctx.op(), Clock::today()); }))
        loadReservations();
}

void TfrmShowYd::deleteCurrentReservation()
{
    const GridRow row = m_reservations->currentRecord();
    // Nothing happens when the grid is empty or has no current row.
    if (m_reservations->rowCount() == 0 || !row.isValid())
        return;
    if (!ui::ask(QStringLiteral("提示"), QStringLiteral("是否删除当前预定记录？"), this, true,
            ui::MessageKind::WarningQuestion))
        return;
    // Only the reader, book id and reservation date are filled in, because these are the three
    // values deleteReservation matches on. An invalid date makes it match a row whose date is
    // null.
    circulation::Reservation r;
    r.reader = row.value(QStringLiteral("读者编号")).toString();
    r.bookId = row.value(QStringLiteral("书籍索引")).toLongLong();
    r.reserved = dateFromDb(row.value(QStringLiteral("预定日期")));
    if (!ui::attempt(this, [&] { circulation::deleteReservation(m_ctx.db(), m_ctx.op(), r, Clock::today()); }))
        return;
    // The row index is taken before the reload and then limited to the new last row. For example,
    // deleting row 5 of rows 0–5 leaves 5 rows, so the cursor goes to min(5, 4) = 4. An emptied
    // grid gets -1.
    const int at = m_reservations->currentRow();
    loadReservations();
    m_reservations->setCurrentRow(int(qMin<qint64>(at, m_reservations->rowCount() - 1)));
    ui::info(QStringLiteral("删除成功！"), this);
}

void TfrmShowYd::deleteCurrentRequest()
{
    const GridRow row = m_requests->currentRecord();
    if (m_requests->rowCount() == 0 || !row.isValid())
        return;
    if (!ui::ask(QStringLiteral("提示"), QStringLiteral("是否删除当前申请归还记录？"), this, true,
            ui::MessageKind::WarningQuestion))
        return;
    // 序号 is the key of a request, and it alone identifies the row to delete.
    const qint64 serial = row.value(QStringLiteral("序号")).toLongLong();
    if (!ui::attempt(this, [&] { circulation::deleteReturnRequest(m_ctx.db(), m_ctx.op(), serial); }))
        return;
    const int at = m_requests->currentRow();
    loadRequests();
    m_requests->setCurrentRow(int(qMin<qint64>(at, m_requests->rowCount() - 1)));
    ui::info(QStringLiteral("删除成功！"), this);
}

void TfrmShowYd::deleteAllRequests()
{
    if (!ui::ask(QStringLiteral("确认"), QStringLiteral("是否确定删除全部申请记录？"), this))
        return;
    // Deleting every request leaves the reservations alone, so only the requests grid is reloaded.
    if (ui::attempt(this, [&] { circulation::deleteAllReturnRequests(m_ctx.db(), m_ctx.op()); }))
        loadRequests();
}

} // namespace tushu::ui
