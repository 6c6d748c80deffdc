/*
 * Appends time-stamped, one-line entries to a log file. It keeps a single .1 backup, made once the
 * file passes 1 MiB, and masks a given secret.
 */
#include "log_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace tushu {

void appendLog(const QString &file, const QString &line, const QString &secret)
{
    if (file.isEmpty())
        return;
    // One lock shared by every call in this process stops concurrent threads from interleaving
    // rotation and appends.
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    const QFileInfo fi(file);
    QDir().mkpath(fi.absolutePath());
    if (fi.exists() && fi.size() > 1024 * 1024) {
        QFile::remove(file + QStringLiteral(".1"));
        QFile::rename(file, file + QStringLiteral(".1"));
    }
    // simplified() folds newlines and runs of whitespace, so each call writes exactly one line.
    QString text = line.simplified();
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("***"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    f.write((stamp + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8());
}

} // namespace tushu
