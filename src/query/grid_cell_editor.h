#pragma once

// Typing into one cell of a list grid: the line editor laid over the cell, shared by the
// lists that store cells in place.

class QKeyEvent;
class QLineEdit;
class QModelIndex;
class QObject;
class QString;

namespace tushu::query {

class ListGrid;

// Makes the cell at index current and lays a line editor over it holding the text, focused
// and selected; its key presses go to `filter` (Enter stores, Esc drops, as the screen says).
QLineEdit *openCellEditor(ListGrid *grid, const QModelIndex &index, const QString &text, QObject *filter);
// Closes such an editor (deleted later), sets the pointer to nullptr and gives the grid the focus.
void closeCellEditor(ListGrid *grid, QLineEdit *&editor);
// A key press on the grid that types into the current cell: printable text without Ctrl.
bool typesIntoCell(const QKeyEvent *key);

} // namespace tushu::query
