/*
 * Helpers for editing a grid cell in place. openCellEditor lays a QLineEdit over a cell, and the
 * filter object given to it handles its key presses. closeCellEditor removes the editor and clears
 * the caller's pointer. typesIntoCell decides whether a key pressed on the grid should start
 * editing.
 */
#include "grid_cell_editor.h"

#include "list_grid.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

namespace tushu::query {

QLineEdit *openCellEditor(ListGrid *grid, const QModelIndex &index, const QString &text, QObject *filter)
{
    QTableView *view = grid->view();
    // The view scrolls before visualRect is read, so the rectangle is that of the visible cell.
    view->setCurrentIndex(index);
    view->scrollTo(index);
    // The editor's parent is the viewport, because visualRect is given in viewport coordinates.
    auto *editor = new QLineEdit(view->viewport());
    editor->setObjectName(QStringLiteral("cellEditor"));
    editor->setText(text);
    editor->setGeometry(view->visualRect(index));
    editor->installEventFilter(filter);
    editor->show();
    editor->setFocus();
    editor->selectAll();
    return editor;
}

void closeCellEditor(ListGrid *grid, QLineEdit *&editor)
{
    if (!editor)
        return;
    QLineEdit *closing = editor;
    // The caller's pointer is cleared before hide and setFocus, so a nested call made meanwhile
    // sees nullptr and returns. deleteLater lets a call made from the editor's own key event
    // return before the editor is destroyed.
    editor = nullptr;
    closing->hide();
    closing->deleteLater();
    grid->view()->setFocus();
}

bool typesIntoCell(const QKeyEvent *key)
{
    // Ctrl combinations such as Ctrl+C do not start editing, and isPrint rejects control
    // characters such as Enter, Tab and Esc.
    return !key->text().isEmpty() && key->text().at(0).isPrint() && !(key->modifiers() & Qt::ControlModifier);
}

} // namespace tushu::query
