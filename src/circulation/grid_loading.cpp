/*
 * Loads a query into a list grid, turning a thrown Error into a critical message box and a false
 * result.
 */
#include "grid_loading.h"

#include "list_grid.h"
#include "messages.h"

namespace tushu::ui {

bool loadGrid(query::ListGrid *grid, const query::RecordQuery &query, QWidget *parent)
{
    try {
        grid->setQuery(query);
        return true;
    } catch (const Error &e) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), e.message(), parent);
        return false;
    }
}

} // namespace tushu::ui
