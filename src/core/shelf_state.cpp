/*
 * Decides whether a holdings row is tinted as out, from its state and shelf count.
 */
#include "shelf_state.h"

#include "states.h"

namespace tushu::state {

RowTint holdingRowTint(const QString &state, std::optional<int> onShelf)
{
    if (state.trimmed() == kLent || (onShelf && *onShelf == 0))
        return RowTint::Out;
    return RowTint::None;
}

} // namespace tushu::state
