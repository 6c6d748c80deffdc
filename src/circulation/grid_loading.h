#pragma once

// (no caption): how the circulation lists read their rows.

class QWidget;

namespace tushu::query {
class ListGrid;
struct RecordQuery;
} // namespace tushu::query

namespace tushu::ui {

// Shows the rows of a query in a list; when they cannot be read the database's message
// is shown (title "提示") and false returned.
bool loadGrid(tushu::query::ListGrid *grid, const tushu::query::RecordQuery &query, QWidget *parent);

} // namespace tushu::ui
