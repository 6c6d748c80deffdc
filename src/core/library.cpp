/*
 * Finds the library's home folder and builds paths inside it. resolveHome() and withoutHome()
 * handle the "--home" argument, and programDir() and installedDataDir() decide whether the program
 * runs from an install or from a build folder, which also picks where dataPath() looks for shipped
 * files. prepareHome() and createFolders() make the folder tree, and promoteLayoutFiles() swaps in
 * the layout working copies.
 */
#include "library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tushu {

// The home is made absolute against the current working folder at construction, so a later change
// of working folder does not move it.
Library::Library(QString home) : m_home(QDir::cleanPath(QDir(QDir::fromNativeSeparators(home)).absolutePath()))
{
}

QString Library::resolveHome(const QStringList &arguments, const QString &programDir)
{
    // The first "--home" wins. A "--home" given as the last argument has no value, so the search
    // goes on. "--home=" returns an empty string.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--home") && i + 1 < arguments.size())
            return arguments.at(i + 1);
        if (a.startsWith(QLatin1String("--home=")))
            return a.mid(7);
    }
    const QString env = qEnvironmentVariable("TUSHU_HOME");
    if (!env.isEmpty())
        return env;
    // With no installed data beside the program, the program is taken to be running from its build
    // folder, and that folder is the home.
    if (installedDataDir(programDir).isEmpty())
        return programDir;
    // The XDG rule: a relative $XDG_DATA_HOME counts as unset.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data + QStringLiteral("/tushu"));
}

QStringList Library::withoutHome(QStringList arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--home")) {
            // qMin removes only the flag when "--home" is the last argument.
            arguments.remove(i, qMin<qsizetype>(2, arguments.size() - i));
            break;
        }
        if (arguments.at(i).startsWith(QLatin1String("--home="))) {
            arguments.removeAt(i);
            break;
        }
    }
    return arguments;
}

QString Library::programDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // With no application object yet, the folder comes from the link target of /proc/self/exe,
    // which exists on Linux.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

QString Library::installedDataDir(const QString &programDir)
{
    const QFileInfo dir(programDir + QStringLiteral("/../share/tushu"));
    // canonicalFilePath resolves ".." and symbolic links, so the result is a plain absolute path.
    return dir.isDir() ? dir.canonicalFilePath() : QString();
}

QString Library::dataPath(const QString &relative)
{
    // The installed folder is worked out once, on the first call, and kept for the life of the
    // process.
    static const QString installed = installedDataDir(programDir());
    if (!installed.isEmpty()) {
        const QString file = installed + QLatin1Char('/') + relative;
        if (QFileInfo::exists(file))
            return file;
    }
    // The resource path is returned even when no resource of that name is built in.
    return QStringLiteral(":/tushu/") + relative;
}

bool Library::prepareHome(const QString &home, bool ownerOnly, QString *error)
{
    // made is read before mkpath, so that only a folder created here is made owner-only unless
    // ownerOnly is set.
    const bool made = !QFileInfo::exists(home);
    if (made && !QDir().mkpath(home)) {
        if (error)
            *error = QStringLiteral("无法创建文件夹：%1").arg(home);
        return false;
    }
    // Read, write and enter for the owner and nothing for anyone else.
    if ((made || ownerOnly) && !QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        if (error)
            *error = QStringLiteral("无法设置文件夹权限：%1").arg(home);
        return false;
    }
    return true;
}

QString Library::path(const QString &relative) const
{
    QString rel = QDir::fromNativeSeparators(relative);
    // fromNativeSeparators only converts on Windows; the replace makes '\' a separator on every
    // platform.
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(rel))
        return QDir::cleanPath(rel);
    return QDir::cleanPath(m_home + QLatin1Char('/') + rel);
}

QString Library::layoutPath(const QString &name, bool workingCopy) const
{
    // For "book", the working copy is database/bookls.txt and the saved layout is
    // database/book.txt.
    return path(QStringLiteral("database/") + name + (workingCopy ? QStringLiteral("ls.txt") : QStringLiteral(".txt")));
}

const QStringList &Library::folders()
{
    static const QStringList f = {
        QStringLiteral("set_ini"),
        QStringLiteral("excel"),
        QStringLiteral("database"),
        QStringLiteral("photo"),
        QStringLiteral("skin"),
        QStringLiteral("bookpic"),
        QStringLiteral("bookpic/x"),
        QStringLiteral("bookpic/reader"),
        QStringLiteral("report"),
        QStringLiteral("backup"),
        QStringLiteral("log"),
    };
    return f;
}

bool Library::createFolders(QString *error) const
{
    // Stops at the first folder that cannot be made; folders made before it remain.
    for (const QString &f : folders()) {
        if (!QDir().mkpath(path(f))) {
            if (error)
                *error = QStringLiteral("无法创建文件夹：%1").arg(path(f));
            return false;
        }
    }
    return true;
}

const QStringList &Library::layoutNames()
{
    static const QStringList names = {
        QStringLiteral("qkfind"),
        QStringLiteral("readerfind"),
        QStringLiteral("bookfind"),
        QStringLiteral("qk"),
        QStringLiteral("reader"),
        QStringLiteral("book"),
        QStringLiteral("bookLendfind"),
        QStringLiteral("bookReturnfind"),
        QStringLiteral("qkLendfind"),
        QStringLiteral("qkReturnfind"),
    };
    return names;
}

void Library::promoteLayoutFiles() const
{
    for (const QString &name : layoutNames()) {
        const QString working = layoutPath(name, true);
        if (!QFileInfo::exists(working))
            continue;
        const QString saved = layoutPath(name, false);
        // Replace the saved layout through a temporary name, so a failure keeps one of the two.
        const QString old = saved + QStringLiteral(".old");
        // A leftover ".old" is removed first, because QFile::rename does not overwrite an existing
        // file.
        QFile::remove(old);
        const bool hadSaved = QFileInfo::exists(saved);
        // If the saved file cannot be moved aside, this layout is skipped and its working copy
        // stays.
        if (hadSaved && !QFile::rename(saved, old))
            continue;
        if (QFile::rename(working, saved)) {
            QFile::remove(old);
        } else if (hadSaved) {
            // When the working copy cannot take the saved name, the old saved layout is put back.
            QFile::rename(old, saved);
        }
    }
}

} // namespace tushu
