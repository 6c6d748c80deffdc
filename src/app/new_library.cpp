/*
 * Offers to make a library with the embedded database when the home folder has no configuration
 * file, and reports whether a library is there afterwards.
 */
#include "new_library.h"

#include "library_init.h"
#include "messages.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace tushu::app {

bool offerNewLibrary(const QString &home)
{
    const Library library(home);
    if (QFileInfo::exists(library.iniPath()))
        return true;
    const QString title = QStringLiteral("图书馆管理系统");
    if (!ui::ask(title,
            QStringLiteral("文件夹 %1 中还没有图书馆。\n现在新建一个图书馆（内置数据库）吗？\n"
                           "几台电脑共用服务器数据库时请选“否”，改用 tushu-admin connect。")
                .arg(QDir::toNativeSeparators(home))))
        return false;
    QString made;
    QString failed;
    QTextStream out(&made);
    QTextStream err(&failed);
    // The progress text from initLibrary is collected and dropped; only the error text reaches the
    // operator, when it returns null.
    const bool ok = initLibrary(library, out, err) != nullptr;
    out.flush();
    err.flush();
    if (!ok)
        ui::message(ui::MessageKind::Critical, title, QStringLiteral("无法新建图书馆！\n") + failed.trimmed());
    return ok;
}

} // namespace tushu::app
