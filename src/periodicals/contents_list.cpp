/*
 * The contents catalogue window. It shows periodical contents rows in a ListGrid and drives them
 * from a SearchBar and a toolbar. Every query goes through ui::attempt, so a failing statement
 * shows a message and leaves the grid as it was. Adding and editing open TfrmAddQikanMulu modally;
 * the grid reloads only when that dialog reports something saved. Edit and delete act on the
 * current row's ID, where 0 means no row.
 */
#include "contents_list.h"

#include "app_context.h"
#include "contents_entry_dialog.h"
#include "list_grid.h"
#include "messages.h"
#include "screen_style.h"
#include "search_bar.h"
#include "table_query_dialog.h"

#include <QAction>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu::periodicals;
using namespace tushu::query;

TfrmqikanMulu::TfrmqikanMulu(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemAdministration}, parent),
      m_ctx(ctx),
      m_search(new SearchBar(
          {QStringLiteral("按标题"), QStringLiteral("按关键词"), QStringLiteral("按作者"), QStringLiteral("按刊次")},
          this)),
      m_grid(new ListGrid(ctx.db(), this))
{
    setWindowTitle(QStringLiteral("期刊目录管理"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1000, 620);
    connect(m_search, &SearchBar::searchRequested, this,
        [this](const QString &text, int field, bool fuzzy) { search(text, ContentsSearch(field), fuzzy); });

    // Each column uses the same name for its field and its title.
    auto col = [](const char *field, int width) {
        return GridColumn(QString::fromUtf8(field), QString::fromUtf8(field), width);
    };
    // The footer shows 合计 under 期刊名称 and a row count under 期刊刊次.
    m_grid->setColumns({col("期刊名称", 150).withFooter(FooterKind::Text, QStringLiteral("合计")),
        col("期刊刊次", 120).withFooter(FooterKind::Count), col("标题", 200), col("关键词", 120), col("作者", 120),
        col("备注", 300)});
    m_grid->setSelection(ListGrid::Selection::Rows);
    m_grid->setReportTitle(QStringLiteral("期刊目录报表"));
    connect(m_grid, &ListGrid::rowActivated, this, [this] { editEntry(); });

    auto *tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The helper captures tools by reference and is only used inside this constructor. Each action
    // gets an object name for lookup.
    auto add = [&](const QString &text, const QString &name, auto slot) {
        QAction *a = tools->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
    };
    add(QStringLiteral("添加目录"), QStringLiteral("addEntry"), [this] { addEntry(); });
    add(QStringLiteral("修改资料"), QStringLiteral("editEntry"), [this] { editEntry(); });
    add(QStringLiteral("删除目录"), QStringLiteral("deleteEntry"), [this] { deleteCurrent(); });
    add(QStringLiteral("高级查询"), QStringLiteral("advancedQuery"), [this] { advancedQuery(); });
    add(QStringLiteral("显示全部"), QStringLiteral("showAll"), [this] { showAll(); });
    // The grid's own print and export actions are placed on the toolbar with new captions.
    m_grid->printAction()->setText(QStringLiteral("报表打印"));
    tools->addAction(m_grid->printAction());
    m_grid->exportAction()->setText(QStringLiteral("导出数据"));
    tools->addAction(m_grid->exportAction());
    add(QStringLiteral("退出操作"), QStringLiteral("exit"), [this] { close(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tools);
    layout->addWidget(m_search);
    layout->addWidget(m_grid, 1);
}

void TfrmqikanMulu::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show requested by the program clears the search text; a show that comes from the
    // window system keeps it. The rows are kept either way.
    if (!event->spontaneous())
        m_search->textBox()->clear();
}

void TfrmqikanMulu::setList(const RecordQuery &query)
{
    ui::attempt(this, [&] { m_grid->setQuery(query); });
}

void TfrmqikanMulu::showAll()
{
    setList(contentsQuery());
}

bool TfrmqikanMulu::search(const QString &text, ContentsSearch field, bool fuzzy)
{
    return ui::attempt(this, [&] { m_grid->setQuery(contentsSearch(m_ctx.db(), field, text, fuzzy)); });
}

void TfrmqikanMulu::advancedQuery()
{
    TfrmFindTy builder(m_ctx, this);
    builder.setTableText(QStringLiteral("期刊目录"));
    builder.exec();
    // A cancelled builder or an empty condition leaves the list unchanged.
    if (builder.confirmed() && !builder.condition().isEmpty())
        setList(contentsWhere(builder.condition().sql()));
}

qint64 TfrmqikanMulu::currentId() const
{
    // Returns 0 on an empty grid; the callers treat 0 as "no row".
    return m_grid->rowCount() > 0 ? m_grid->currentValue(QStringLiteral("ID")).toLongLong() : 0;
}

void TfrmqikanMulu::addEntry()
{
    TfrmAddQikanMulu dialog(m_ctx, this);
    dialog.startAdd();
    dialog.exec();
    // The list is reloaded only if at least one entry was stored, including entries stored before
    // a "continue adding" was declined.
    if (dialog.saved())
        m_grid->reload();
}

void TfrmqikanMulu::editEntry()
{
    const qint64 id = currentId();
    if (id == 0)
        return;
    TfrmAddQikanMulu dialog(m_ctx, this);
    // If the entry can no longer be loaded, the dialog is never shown.
    if (!dialog.startEdit(id))
        return;
    dialog.exec();
    if (dialog.saved()) {
        // The row number is kept across the reload, so the cursor stays at the same position.
        const int row = m_grid->currentRow();
        m_grid->reload();
        m_grid->setCurrentRow(row);
    }
}

bool TfrmqikanMulu::deleteCurrent()
{
    const qint64 id = currentId();
    if (id == 0)
        return false;
    if (!ui::ask(QStringLiteral("提示"), QStringLiteral("是否确定删除当前目录？"), this, false))
        return false;
    if (!ui::attempt(this, [&] { deleteContentsEntry(m_ctx.db(), m_ctx.op(), id); }))
        return false;
    const int row = m_grid->currentRow();
    m_grid->reload();
    // The cursor stays at the deleted row's position, clamped to the new last row. Deleting row 5
    // of 6 leaves 5 rows, so the cursor goes to row min(5, 4) = 4.
    m_grid->setCurrentRow(qMin<qint64>(row, m_grid->rowCount() - 1));
    return true;
}

} // namespace tushu::ui
