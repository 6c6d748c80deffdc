#pragma once

#include <QString>

namespace tushu {

// The first letter of the pinyin of every common Chinese character in text,
// used as a typing shortcut in searches ("图书馆" gives "TSG"). ASCII characters
// are kept as they are; anything else without a known initial is dropped.
QString pinyinInitials(const QString &text);

} // namespace tushu
