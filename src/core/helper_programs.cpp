/*
 * Finds a helper executable by name in the install folder, then the program's own folder, then a
 * build folder when one was compiled in; the first executable file found wins.
 */
#include "helper_programs.h"

#include "library.h"

#include <QDir>
#include <QFileInfo>

namespace tushu {

QString helperProgram(const QString &name)
{
    // Installed: ../libexec/tushu beside the program's folder.
    const QString programDir = Library::programDir();
    QStringList dirs {programDir + QStringLiteral("/../libexec/tushu"), programDir};
#ifdef TUSHU_BUILT_HELPERS_DIR
    dirs << QStringLiteral(TUSHU_BUILT_HELPERS_DIR);
#endif
    for (const QString &dir : dirs) {
        const QFileInfo file(QDir(dir).filePath(name));
        if (file.isFile() && file.isExecutable())
            return file.canonicalFilePath();
    }
    return QString();
}

} // namespace tushu
