/*
 * Builds a list screen of circulation records around a ListGrid whose tool bar carries the
 * commands. Commands added as editing are collected so that hideEditing can hide them, ask
 * Right::SystemQuery instead and switch to query mode. Cell editing is switched on by
 * setCellEditing, which filters the view's keys and hooks double clicks and row changes. editCell,
 * commitEdit and cancelEdit share the open editor with the row ID and field it belongs to. A
 * pending edit is stored before another cell opens, when the row changes and when the screen
 * closes.
 */
#include "circulation_list.h"

#include "app_context.h"
#include "grid_cell_editor.h"
#include "list_grid.h"
#include "messages.h"
#include "money.h"
#include "screen_style.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QToolBar>

namespace tushu::ui {

CirculationList::CirculationList(AppContext &ctx, const QList<Right> &rights, const QString &caption, QWidget *parent)
    : ScreenDialog(ctx, rights, parent), m_ctx(ctx), m_grid(new query::ListGrid(ctx.db(), this))
{
    setWindowTitle(caption);
    // The record lists are wide, so the window can be maximized.
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1100, 640);
    m_grid->setSelection(query::ListGrid::Selection::Rows);
    m_grid->toolBar()->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

QAction *CirculationList::addCommand(
    const QString &text, const char *name, const std::function<void()> &slot, bool editing)
{
    QAction *a = m_grid->toolBar()->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    // The screen is the context of the connection, so the slot is dropped along with the screen.
    connect(a, &QAction::triggered, this, slot);
    // Only actions marked as editing are hidden by hideEditing; every other command stays in query
    // mode.
    if (editing)
        m_editing << a;
    return a;
}

void CirculationList::addGridCommands(bool columns, bool printFirst)
{
    QToolBar *tools = m_grid->toolBar();
    if (columns) {
        m_grid->columnsAction()->setText(QStringLiteral("选择输出列"));
        tools->addAction(m_grid->columnsAction());
    }
    m_grid->exportAction()->setText(QStringLiteral("导出数据"));
    m_grid->printAction()->setText(QStringLiteral("报表打印"));
    if (printFirst)
        tools->addActions({m_grid->printAction(), m_grid->exportAction()});
    else
        tools->addActions({m_grid->exportAction(), m_grid->printAction()});
    addCommand(QStringLiteral("退出操作"), "quit", [this] { close(); });
}

void CirculationList::hideEditing()
{
    for (QAction *a : std::as_const(m_editing))
        a->setVisible(false);
    // From here on the screen asks the query right rather than the rights it was built with.
    setRights({Right::SystemQuery});
    m_queryMode = true;
    // A cell being typed is dropped rather than stored, because query mode allows no change.
    cancelEdit();
    if (!m_queryCaption.isEmpty())
        setWindowTitle(m_queryCaption);
}

bool CirculationList::editingVisible() const
{
    // Judged by the first editing command alone; a screen without editing commands always reports
    // false.
    return !m_editing.isEmpty() && m_editing.first()->isVisible();
}

void CirculationList::setCellEditing(const QStringList &fields, CellStore store)
{
    m_editableFields = fields;
    m_store = std::move(store);
    QTableView *view = m_grid->view();
    // Lets eventFilter see the view's key presses (F2, typing into a cell) before the view does.
    view->installEventFilter(this);
    connect(view, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() >= 0 && index.column() < m_grid->columns().size())
            editCell(m_grid->columns().at(index.column()).field);
    });
    // Leaving the row stores what was typed in it; a refused text is dropped after its message.
    connect(m_grid, &query::ListGrid::currentRowChanged, this, [this] {
        if (m_editor && !commitEdit())
            cancelEdit();
    });
}

bool CirculationList::editCell(const QString &field)
{
    // Refused when no store was given, in query mode, or for a column that is not typed in place.
    if (!m_store || m_queryMode || !m_editableFields.contains(field))
        return false;
    const qint64 id = m_grid->currentValue(QStringLiteral("ID")).toLongLong();
    const int column = m_grid->model()->columnOf(field);
    // An ID of 0 or less means there is no usable row. commitEdit runs first so that a cell
    // already open is stored; if that is refused, the old editor stays and no new one opens.
    if (id <= 0 || column < 0 || !commitEdit())
        return false;
    m_editId = id;
    m_editField = field;
    // The value as it is typed: an amount without its currency sign.
    const QVariant value = m_grid->currentValue(field);
    const query::ColumnFormat format = m_grid->columns().at(column).format;
    // An amount that is not null is offered as Money::toString gives it, without the currency sign
    // of the grid's format; every other value, including a null amount, is offered as the grid
    // formats it.
    m_editor = query::openCellEditor(m_grid, m_grid->model()->index(m_grid->currentRow(), column),
        format == query::ColumnFormat::Money && !value.isNull() ? Money::fromVariant(value).toString()
                                                                : query::formatValue(value, format),
        this);
    return true;
}

void CirculationList::cancelEdit()
{
    query::closeCellEditor(m_grid, m_editor);
}

bool CirculationList::commitEdit()
{
    if (!m_editor)
        return true;
    const QString text = m_editor->text();
    // The store throws its refusal and ui::attempt shows it. The editor, when it is still open,
    // gets the focus back so the operator can correct the text.
    if (!ui::attempt(this, [&] { m_store(m_editId, m_editField, text); })) {
        if (m_editor)
            m_editor->setFocus();
        return false;
    }
    // The row number is kept across closing and reloading so the same row is current again; it is
    // set only when the reload succeeded.
    const int row = m_grid->currentRow();
    cancelEdit();
    if (ui::attempt(this, [&] { m_grid->reload(); }))
        m_grid->setCurrentRow(row);
    return true;
}

bool CirculationList::eventFilter(QObject *watched, QEvent *event)
{
    // Keys are handled here only on screens that have cell editing.
    if (event->type() == QEvent::KeyPress && m_store) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == m_editor) {
            if (enter) {
                // Enter is consumed even when the store refuses; the editor then stays open with
                // its text.
                commitEdit();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                cancelEdit();
                return true;
            }
        } else if (watched == m_grid->view()) {
            const QModelIndex index = m_grid->view()->currentIndex();
            // An invalid index or a column beyond the grid's columns gives an empty field name for
            // editCell to judge.
            const QString field = index.isValid() && index.column() < m_grid->columns().size()
                ? m_grid->columns().at(index.column()).field
                : QString();
            if (key->key() == Qt::Key_F2 && editCell(field))
                return true;
            // The editor opens with the key's text as its content, so the first character typed is
            // not lost.
            if (query::typesIntoCell(key) && editCell(field)) {
                // Typing into a cell opens it with what was typed.
                m_editor->setText(key->text());
                return true;
            }
        }
    }
    return ScreenDialog::eventFilter(watched, event);
}

void CirculationList::done(int result)
{
    // Closing leaves the cell: what was typed is stored, or its refusal is said and it goes.
    if (!commitEdit())
        cancelEdit();
    ScreenDialog::done(result);
}

bool CirculationList::load(const query::RecordQuery &query)
{
    // setQuery reports an unreadable query by throwing Error; it is shown as a critical message
    // and false is returned.
    try {
        m_grid->setQuery(query);
        return true;
    } catch (const Error &e) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), e.message(), this);
        return false;
    }
}

} // namespace tushu::ui
