#include "runtime_dir.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace tushu {

namespace {

// True when `path` is a folder (not a link to one) of this user that nobody else may enter.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat st { };
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

QString ensurePrivateRuntimeDir()
{
    const QByteArray set = qgetenv("XDG_RUNTIME_DIR");
    if (!set.isEmpty())
        return QFile::decodeName(set);
    QByteArray tmp = qgetenv("TMPDIR");
    if (tmp.isEmpty())
        tmp = "/tmp";
    const QByteArray path = tmp + "/tushu-runtime-" + QByteArray::number(::geteuid());
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!isPrivateFolder(path))
        return {};
    qputenv("XDG_RUNTIME_DIR", path);
    return QFile::decodeName(path);
}

} // namespace tushu
