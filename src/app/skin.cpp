/*
 * Turns a skin name into style sheet text and installs it on the whole application. skinChoices
 * gives fixed caption/file pairs, the last of which uses noSkin(). skinStyleSheet refuses that
 * name and any name holding a path separator, then reads the first skin file it finds. applySkin
 * hands the result to qApp, so an empty result removes any style.
 */
#include "skin.h"

#include "library.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace tushu::app {

QString noSkin()
{
    return QStringLiteral("无");
}

const QList<SkinChoice> &skinChoices()
{
    // Built once, on the first call, and returned by reference thereafter.
    static const QList<SkinChoice> choices = {
        {QStringLiteral("办公模式"), QStringLiteral("office.qss")},
        {QStringLiteral("春"), QStringLiteral("spring.qss")},
        {QStringLiteral("夏"), QStringLiteral("summer.qss")},
        {QStringLiteral("秋"), QStringLiteral("autumn.qss")},
        {QStringLiteral("冬"), QStringLiteral("winter.qss")},
        {QStringLiteral("橄榄绿"), QStringLiteral("green.qss")},
        {QStringLiteral("橘红色"), QStringLiteral("orange.qss")},
        {QStringLiteral("不用皮肤"), noSkin()},
    };
    return choices;
}

QString skinStyleSheet(const Library &library, const QString &name)
{
    const QString file = name.trimmed();
    // Only a plain file name: the key must not reach outside the skin folders.
    if (file.isEmpty() || file == noSkin() || file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')))
        return {};
    // The library's skin folder is tried before the program's data folder, so a library file
    // overrides a shipped one of the same name. A path that is not a regular file, or fails to
    // open, falls through to the next.
    for (const QString &path :
        {library.path(QStringLiteral("skin/") + file), Library::dataPath(QStringLiteral("skin/") + file)}) {
        QFile f(path);
        if (QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly))
            return QString::fromUtf8(f.readAll());
    }
    return {};
}

void applySkin(const Library &library, const QString &name)
{
    qApp->setStyleSheet(skinStyleSheet(library, name));
}

} // namespace tushu::app
