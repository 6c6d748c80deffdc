/*
 * Saves a camera frame as a JPEG on disk. snapshotFileName() turns a record number into a file
 * name. writeSnapshot() encodes the frame in memory and then writes it through QSaveFile.
 * saveSnapshot() chains the two into the picture folder.
 */
#include "camera_snapshot.h"

#include "error.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

namespace tushu::devices {

QString snapshotFileName(const QString &number)
{
    const QString n = number.trimmed();
    if (n.isEmpty())
        throw Error(QStringLiteral("编号为空，不能保存图像！"));
    if (n.contains(QLatin1Char('/')) || n.contains(QLatin1Char('\\')) || n.contains(QStringLiteral("..")))
        throw Error(QStringLiteral("编号“%1”中有路径字符，不能用作图像文件名！").arg(n));
    return n + QStringLiteral(".jpg");
}

QByteArray writeSnapshot(const QImage &frame, const QString &path)
{
    if (frame.isNull())
        throw Error(QStringLiteral("没有拍到图像，请稍候再试！"));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    // Encoding into memory first means a conversion failure throws before any file is opened, so
    // nothing on disk is touched.
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(kSnapshotQuality);
    if (!writer.write(frame))
        throw Error(QStringLiteral("图像转换失败：") + writer.errorString());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit())
        throw Error(QStringLiteral("图像保存失败：%1（%2）").arg(QDir::toNativeSeparators(path), file.errorString()));
    return jpeg;
}

Snapshot saveSnapshot(const QImage &frame, const QString &folder, const QString &number)
{
    Snapshot s;
    s.fileName = snapshotFileName(number);
    // The result of mkpath is not checked; a folder that could not be made shows up as the save
    // failure thrown by writeSnapshot().
    QDir().mkpath(folder);
    s.path = QDir(folder).filePath(s.fileName);
    s.jpeg = writeSnapshot(frame, s.path);
    return s;
}

} // namespace tushu::devices
