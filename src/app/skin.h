#pragma once

#include <QList>
#include <QString>

namespace tushu {
class Library;
}

namespace tushu::app {

// The file name that stands for "no skin" in the configuration.
QString noSkin();

// One entry of the 【选择皮肤】 menu: its caption and the file it loads ("无" for none).
struct SkinChoice {
    QString caption;
    QString file;
};
const QList<SkinChoice> &skinChoices();

// The style sheet of a skin: the library's skin/NAME when present, else the copy the
// program ships. Empty for "无" or an unknown name.
QString skinStyleSheet(const Library &library, const QString &name);
// Puts a skin on every window of the program; "无" takes it off.
void applySkin(const Library &library, const QString &name);

} // namespace tushu::app
