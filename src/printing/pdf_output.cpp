/*
 * Writes PDF files so a failed or stopped run never leaves a half-written target. checkPdfTarget
 * refuses folders, non-PDF files and a library's protected folders. writePdfFile then lets the
 * caller draw into a hidden temporary file beside the target and renames it over the target only
 * when it starts with a PDF header. Temporary files and the per-run notes in the user's cache both
 * carry the writer's process id, so the cleanup functions can tell files of ended processes from
 * those of running ones.
 */
#include "pdf_output.h"

#include "error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#endif

namespace tushu::printing {

namespace {

// ".NAME.tushu-tmp-PID-XXXXXX": the process id says whether the run that writes it still runs.
const QString kTemporaryMark = QStringLiteral(".tushu-tmp-");

// Matches writePdfFile's temporary names and captures the process id, e.g.
// ".list.pdf.tushu-tmp-4321-a1B2c3" gives 4321.
const QRegularExpression &temporaryName()
{
    static const QRegularExpression re(QStringLiteral("^\\..+\\.tushu-tmp-(\\d+)-[A-Za-z0-9]{6}$"));
    return re;
}

// Each run notes the folder it writes into, in a file of its own named "PID-XXXXXX" in the
// user's cache, from before its temporary file exists until after it is gone: the next start
// finds there the folders that killed runs left a temporary file in.
const QRegularExpression &runNoteName()
{
    static const QRegularExpression re(QStringLiteral("^(\\d+)-[A-Za-z0-9]{6}$"));
    return re;
}

QString runNotesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tushu/pdf-runs");
}

// The note of one run: written when the run starts, removed when it ends however it ends.
class RunNote {
public:
    // If the notes folder cannot be made or the note cannot be written, m_path stays empty: the
    // PDF is still written, only without a note, and the destructor removes nothing.
    explicit RunNote(const QString &folder)
    {
        const QString notes = runNotesFolder();
        if (!QDir().mkpath(notes))
            return;
        QFile::setPermissions(notes, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QTemporaryFile file(
            notes + QLatin1Char('/') + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"));
        // The note must outlive this QTemporaryFile; only the destructor removes it.
        file.setAutoRemove(false);
        if (file.open() && file.write(folder.toUtf8()) >= 0 && file.flush())
            m_path = file.fileName();
    }
    ~RunNote()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    RunNote(const RunNote &) = delete;
    RunNote &operator=(const RunNote &) = delete;

private:
    QString m_path;
};

bool processRuns(qint64 pid)
{
#ifdef Q_OS_UNIX
    // kill with signal 0 only tests whether the process exists; EPERM means it exists under
    // another user. A pid of 0 or below is refused because kill would then address a process
    // group. On other systems every process counts as running, so nothing is removed as stale.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
#else
    Q_UNUSED(pid);
    return true;
#endif
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

Error cannotWrite(const QString &path)
{
    return Error(QStringLiteral("无法写入文件：%1").arg(native(path)));
}

bool isLibraryFolder(const QString &folder)
{
    return QFileInfo::exists(folder + QStringLiteral("/set_ini/init_ini.ini"))
        || QFileInfo::exists(folder + QStringLiteral("/excel/excel.cab"));
}

// The protected folder of a library the canonical path lies in; empty when none.
QString protectedFolderOf(const QString &canonical, const QStringList &libraryHomes)
{
    for (const QString &home : libraryHomes) {
        for (const QString &name : protectedLibraryFolders()) {
            // canonicalFilePath is empty for a folder that does not exist, and such a folder is
            // skipped; the added slash keeps "excel2" from matching "excel".
            const QString folder = QFileInfo(QDir(home).filePath(name)).canonicalFilePath();
            if (!folder.isEmpty() && canonical.startsWith(folder + QLatin1Char('/')))
                return name;
        }
    }
    // Any other library folder is known by its settings or its database.
    QDir dir = QFileInfo(canonical).dir();
    // Walks up from the file's own folder. For /d/lib/log/old/x.pdf it first checks "old" with
    // parent /d/lib/log, then "log" with parent /d/lib. It returns "log" if /d/lib holds
    // set_ini/init_ini.ini or excel/excel.cab.
    while (!dir.isRoot()) {
        const QString name = dir.dirName();
        QDir parent = dir;
        if (!parent.cdUp())
            break;
        for (const QString &p : protectedLibraryFolders()) {
            if (name.compare(p, Qt::CaseInsensitive) == 0 && isLibraryFolder(parent.path()))
                return p;
        }
        dir = parent;
    }
    return {};
}

bool startsAsPdf(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened counts as not a PDF.
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
}

} // namespace

const QStringList &protectedLibraryFolders()
{
    static const QStringList folders
        = {QStringLiteral("excel"), QStringLiteral("set_ini"), QStringLiteral("backup"), QStringLiteral("log")};
    return folders;
}

bool checkPdfTarget(const QString &path, const QStringList &libraryHomes)
{
    const QFileInfo info(QFileInfo(path).absoluteFilePath());
    if (info.isDir())
        throw Error(QStringLiteral("这是一个文件夹，不能写入PDF文件：%1").arg(native(info.filePath())));
    QString canonical;
    if (info.exists()) {
        canonical = info.canonicalFilePath();
    } else if (info.isSymLink()) {
        throw Error(QStringLiteral("这个链接指向的文件不存在，不能写入：%1").arg(native(info.filePath())));
    } else {
        // A new file has no canonical path yet, so its folder is resolved and the name is
        // appended; a missing folder cannot be written.
        const QString folder = info.dir().canonicalPath();
        if (folder.isEmpty())
            throw cannotWrite(info.filePath());
        canonical = folder + QLatin1Char('/') + info.fileName();
    }
    const QString folder = protectedFolderOf(canonical, libraryHomes);
    if (!folder.isEmpty())
        throw Error(QStringLiteral("不能把PDF文件保存在图书馆的 %1 文件夹中：%2").arg(folder, native(info.filePath())));
    if (!info.exists())
        return false;
    // Anything other than a regular file starting with the PDF header is never overwritten.
    if (!info.isFile() || !startsAsPdf(canonical))
        throw Error(QStringLiteral("文件已存在且不是PDF文件，不能覆盖：%1").arg(native(info.filePath())));
    return true;
}

void writePdfFile(
    const QString &path, const QStringList &libraryHomes, const std::function<void(const QString &temp)> &write)
{
    checkPdfTarget(path, libraryHomes);
    const QFileInfo target(QFileInfo(path).absoluteFilePath());
    // Cleaned before this run's own note and temporary file exist.
    removeStalePdfTemporaries(target.path());
    const RunNote note(target.path());
    QString temp;
    {
        // The name is cut to 120 characters so the temporary name stays bounded however long the
        // target's name is.
        QTemporaryFile file(target.dir().filePath(QLatin1Char('.') + target.fileName().left(120) + kTemporaryMark
            + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX")));
        // The file must survive the end of this block, where the QTemporaryFile closes before
        // `write` reopens it by name.
        file.setAutoRemove(false);
        if (!file.open())
            throw cannotWrite(target.filePath());
        temp = file.fileName();
    }
    const auto discard = [&] { QFile::remove(temp); };
    try {
        QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner);
        write(temp);
    } catch (...) {
        discard();
        throw;
    }
    // Set before and again after write, so the file that replaces the target is owner-only
    // whatever write did to it.
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner);
    // A write that returned without producing a PDF header leaves the old target untouched.
    if (!startsAsPdf(temp)) {
        discard();
        throw cannotWrite(target.filePath());
    }
    // rename() puts the new file in the old one's place in one step.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target.filePath()).constData()) != 0) {
        discard();
        throw cannotWrite(target.filePath());
    }
}

namespace {

// The files of the folder named by `pattern` (its first capture a process id) whose process
// no longer runs.
QStringList filesOfEndedRuns(const QDir &dir, const QRegularExpression &pattern)
{
    QStringList out;
    // Hidden is needed because every temporary name starts with a dot; symbolic links are left
    // alone.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (!m.hasMatch())
            continue;
        const qint64 pid = m.captured(1).toLongLong();
        // Files of this process are kept even where processRuns would not say it runs.
        if (pid != QCoreApplication::applicationPid() && !processRuns(pid))
            out << dir.filePath(name);
    }
    return out;
}

} // namespace

int removeStalePdfTemporaries(const QString &folder)
{
    int removed = 0;
    for (const QString &path : filesOfEndedRuns(QDir(folder), temporaryName()))
        removed += QFile::remove(path) ? 1 : 0;
    return removed;
}

int removeKilledPdfRuns()
{
    int removed = 0;
    for (const QString &path : filesOfEndedRuns(QDir(runNotesFolder()), runNoteName())) {
        QFile note(path);
        if (note.open(QIODevice::ReadOnly)) {
            // At most 4096 bytes are read. A relative or vanished folder is skipped, but the note
            // is removed either way so it is not read again.
            const QString folder = QString::fromUtf8(note.read(4096));
            if (QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir())
                removed += removeStalePdfTemporaries(folder);
        }
        note.close();
        note.remove();
    }
    return removed;
}

} // namespace tushu::printing
