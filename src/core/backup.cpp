/*
 * Backs up the business database to a named file. defaultBackupName stamps a name with the current
 * moment from Clock, and backupDatabase writes the copy to target plus ".part" before renaming it
 * over target. SQLite is copied with a VACUUM INTO statement on the open connection. PostgreSQL is
 * copied by running pg_dump with the connection's parameters, and its error text goes to the log
 * file. A failure removes the partial file and throws Error with a Chinese message.
 */
#include "backup.h"

#include "clock.h"
#include "log_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace tushu {

QString defaultBackupName(const Database &db)
{
    // The stamp goes down to the second, so two backups made in the same second get the same name,
    // and the later one replaces the earlier at the rename below.
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    return db.isSqlite() ? QStringLiteral("excel-%1.cab").arg(stamp) : QStringLiteral("tushu-%1.dump").arg(stamp);
}

void backupDatabase(Database &db, const QString &target)
{
    const QFileInfo fi(target);
    // mkpath creates every missing folder on the way and also succeeds when the folder already
    // exists.
    if (!QDir().mkpath(fi.absolutePath()))
        throw Error(QStringLiteral("无法创建备份文件夹：%1").arg(fi.absolutePath()));
    const QString temp = fi.absoluteFilePath() + QStringLiteral(".part");
    // A ".part" left by an earlier failed run would make the NewOnly open below fail, so it is
    // removed first.
    QFile::remove(temp);
    // A backup holds readers' personal data and the operators' hashes: only its owner
    // reads it. The copy is written into this empty file, which keeps its rights.
    {
        QFile part(temp);
        // NewOnly refuses an existing file. The owner-only rights are given at creation, so the
        // file is never readable by others, not even while empty.
        if (!part.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw Error(QStringLiteral("数据库备份失败：无法写入 %1").arg(temp));
    }
    if (db.isSqlite()) {
        try {
            // SQLite accepts an existing empty file as the target of VACUUM INTO, so the file
            // created above with its rights is filled in place.
            db.exec(QStringLiteral("vacuum into ?"), {temp});
        } catch (const DbError &e) {
            QFile::remove(temp);
            throw Error(QStringLiteral("数据库备份失败：%1").arg(e.message()));
        }
    } else {
        const QString pgDump = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
        if (pgDump.isEmpty())
            throw Error(QStringLiteral("数据库备份失败：找不到 pg_dump。"));
        const PgParams &p = db.pgParams();
        QStringList args {
            QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--file"), temp};
        if (!p.host.isEmpty())
            args << QStringLiteral("--host") << p.host;
        if (p.port > 0)
            args << QStringLiteral("--port") << QString::number(p.port);
        if (!p.user.isEmpty())
            args << QStringLiteral("--username") << p.user;
        args << QStringLiteral("--dbname") << p.database;
        QProcess proc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The password reaches pg_dump through the child's PGPASSWORD variable rather than its
        // argument list. With --no-password, pg_dump fails instead of waiting for a prompt when
        // none is found.
        if (!p.password.isEmpty())
            env.insert(QStringLiteral("PGPASSWORD"), p.password);
        proc.setProcessEnvironment(env);
        proc.start(pgDump, args);
        // A limit of -1 waits without a timeout, so the calling thread blocks until pg_dump ends.
        const bool finished = proc.waitForFinished(-1);
        if (!finished || proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
            QFile::remove(temp);
            const QString why = QString::fromLocal8Bit(proc.readAllStandardError()).trimmed();
            appendLog(
                db.logFile(), QStringLiteral("pg_dump -- ") + (why.isEmpty() ? proc.errorString() : why), p.password);
            throw Error(QStringLiteral("数据库备份失败：pg_dump 没有完成，详细信息已写入 log 文件夹！"));
        }
    }
    // The rights are set again once the copy is complete, so the final file is owner-only
    // whichever branch wrote it.
    QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QFile::rename does not overwrite an existing file, so the old target is removed first.
    QFile::remove(fi.absoluteFilePath());
    if (!QFile::rename(temp, fi.absoluteFilePath())) {
        QFile::remove(temp);
        throw Error(QStringLiteral("数据库备份失败：无法写入 %1").arg(fi.absoluteFilePath()));
    }
}

} // namespace tushu
