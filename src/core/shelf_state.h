#pragma once

#include <QString>

#include <optional>

// Whether a book, periodical or item shows as out in the lists: one rule for every list
// that tints its rows.
namespace tushu::state {

// The tint of a row of a holdings list: out (pink) when the record is lent (在馆状态 借出)
// or has none left on the shelf (馆内剩余, 剩余数量 of 0). A row without a shelf count (the
// list has no such column, or the value is empty) is judged by its state alone.
enum class RowTint { None, Out };
RowTint holdingRowTint(const QString &state, std::optional<int> onShelf);

} // namespace tushu::state
