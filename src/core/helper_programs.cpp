#include "helper_programs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tushu {

namespace {

QString runningProgramDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

} // namespace

QString helperProgram(const QString &name)
{
    QStringList dirs {runningProgramDir()};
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
