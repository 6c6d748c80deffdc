/*
 * Shows the deposit journal in a ListGrid with total, count and sum footers and a tool bar of
 * actions. showAll loads depositJournalQuery; charge opens the deposit dialog and then reloads;
 * advancedQuery adds a TfrmFind condition to a fresh journal query; deleteEntry deletes the
 * current row by its 序号. hideEditing hides the charge and delete actions, and both slots check
 * visibility first, so calling them directly afterwards does nothing. Errors from setting a query
 * are shown as critical messages.
 */
#include "deposit_journal.h"

#include "app_context.h"
#include "deposits.h"
#include "query_dialog.h"
#include "list_grid.h"
#include "messages.h"
#include "deposit_dialog.h"
#include "reader_queries.h"
#include "screen_style.h"

#include <QShowEvent>
#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::query;
using namespace tushu::readers;

TfrmReaderCzMan::TfrmReaderCzMan(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemAdministration}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("读者充押金"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(980, 600);

    m_grid = new ListGrid(ctx.db(), this);
    using F = ColumnFormat;
    auto col = [](const char *field, int width, F format = F::Text, const char *title = nullptr) {
        // The title defaults to the field name; only 充值日期 gets another title, "日期".
        return GridColumn(QString::fromUtf8(field), QString::fromUtf8(title ? title : field), width, format);
    };
    // Footers: the number column shows "合计", the name column counts rows and the amount column
    // sums them.
    m_grid->setColumns({
        col("读者编号", 100).withFooter(FooterKind::Text, QStringLiteral("合计")),
        col("读者姓名", 90).withFooter(FooterKind::Count),
        col("读者类型", 90),
        col("充押金额", 100, F::Money).withFooter(FooterKind::Sum).withEmphasis(emphasisRed(), true),
        col("充值日期", 100, F::Date, "日期"),
        col("操作员", 80),
        col("备注", 260),
    });
    m_grid->setSelection(ListGrid::Selection::Rows);
    m_grid->setReportTitle(QStringLiteral("读者充押金报表"));

    QToolBar *tools = m_grid->toolBar();
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action gets an object name, so it can be found by name, and is connected to its slot
    // with this dialog as context.
    auto add = [&](const QString &text, const char *name, auto slot) {
        QAction *a = tools->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_chargeAction = add(QStringLiteral("充押金"), "charge", [this] { charge(); });
    m_deleteAction = add(QStringLiteral("删除记录"), "deleteEntry", [this] { deleteEntry(); });
    add(QStringLiteral("高级查询"), "advancedQuery", [this] { advancedQuery(); });
    add(QStringLiteral("显示全部"), "showAll", [this] { showAll(); });
    // The grid's own columns, export and print actions sit between 显示全部 and 退出操作; export and print
    // are renamed.
    tools->addAction(m_grid->columnsAction());
    m_grid->exportAction()->setText(QStringLiteral("导出数据"));
    tools->addAction(m_grid->exportAction());
    m_grid->printAction()->setText(QStringLiteral("报表打印"));
    tools->addAction(m_grid->printAction());
    add(QStringLiteral("退出操作"), "quit", [this] { close(); });

    // Deleting journal rows is a matter of the administration.
    m_deleteAction->setEnabled(ctx.op().has(Right::SystemAdministration));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
}

void TfrmReaderCzMan::hideEditing()
{
    m_chargeAction->setVisible(false);
    m_deleteAction->setVisible(false);
}

bool TfrmReaderCzMan::editingVisible() const
{
    // True only while both actions are visible; after hideEditing it is false.
    return m_chargeAction->isVisible() && m_deleteAction->isVisible();
}

void TfrmReaderCzMan::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Reloads only on the application's own show, not when the window system restores the window.
    if (!event->spontaneous())
        showAll();
}

void TfrmReaderCzMan::showAll()
{
    try {
        // setQuery can throw Error; the message is shown instead of letting it leave the slot.
        m_grid->setQuery(depositJournalQuery());
    } catch (const Error &e) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), e.message(), this);
    }
}

void TfrmReaderCzMan::charge()
{
    // Guards direct calls after hideEditing.
    if (!m_chargeAction->isVisible())
        return;
    TfrmReaderCz dialog(m_ctx, this);
    dialog.exec();
    // Reloads whether or not the dialog booked anything.
    showAll();
}

void TfrmReaderCzMan::deleteEntry()
{
    // Does nothing without a current row.
    if (!m_deleteAction->isVisible() || m_grid->rowCount() == 0 || m_grid->currentRow() < 0)
        return;
    // The row's 序号 is read before the question and is the key passed to the delete.
    const qint64 entry = m_grid->currentValue(QStringLiteral("序号")).toLongLong();
    if (!ui::ask(QStringLiteral("提示"), QStringLiteral("是否确定删除当前记录？"), this, true,
            ui::MessageKind::WarningQuestion))
        return;
    // Reloads only when the delete succeeded; on failure attempt has reported the error.
    if (ui::attempt(this, [&] { deleteDepositEntry(m_ctx.db(), m_ctx.op(), entry); }))
        m_grid->reload();
}

void TfrmReaderCzMan::advancedQuery()
{
    TfrmFind finder(this);
    // setup may throw; attempt reports it and the finder is not shown.
    if (!ui::attempt(this, [&] {
            finder.setup(QStringLiteral("读者充押金"),
                {QStringLiteral("读者编号"), QStringLiteral("读者姓名"), QStringLiteral("读者类型"),
                    QStringLiteral("操作员"), QStringLiteral("备注")},
                {QStringLiteral("充押金额")}, {QStringLiteral("充值日期")}, QStringLiteral("读者充押金查询"));
        }))
        return;
    finder.exec();
    if (!finder.confirmed())
        return;
    RecordQuery q = depositJournalQuery();
    // The condition's sql is parenthesised and applied to a fresh journal query, so each advanced
    // query starts from the whole journal, not the previous filter.
    q.where(finder.condition().sql());
    try {
        m_grid->setQuery(q);
    } catch (const Error &e) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), e.message(), this);
    }
}

} // namespace tushu::ui
