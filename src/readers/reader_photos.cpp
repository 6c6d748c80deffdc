/*
 * Turns picture files or images into JPEG bytes for a reader record, and mirrors those bytes into
 * one file per reader in the library's photo folder. photoFromFile keeps a modest JPEG byte for
 * byte; anything else is decoded and passed to photoFromImage, which scales it, flattens any
 * transparency onto white and re-encodes it. writePhotoFile names its file through photoFileName
 * and removes the file when given empty bytes.
 */
#include "reader_photos.h"

#include "error.h"
#include "library.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

namespace tushu::readers {

namespace {

// The longest side after re-encoding. photoFromFile keeps an unchanged JPEG only up to twice this,
// 2048, on each side.
constexpr int kMaxSide = 1024;
constexpr qint64 kKeepBytes = 1024 * 1024; // JPEG files up to this size are stored as they are

} // namespace

QString badPhotoMessage()
{
    return QStringLiteral("照片格式不对！");
}

QByteArray photoFromImage(const QImage &image)
{
    if (image.isNull())
        throw Error(badPhotoMessage());
    QImage picture = image;
    // Scaling keeps the aspect ratio, so a 3000×1500 picture becomes 1024×512; pictures within the
    // limit keep their size.
    if (picture.width() > kMaxSide || picture.height() > kMaxSide)
        picture = picture.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (picture.hasAlphaChannel()) {
        // JPEG has no transparency: put the picture on white.
        QImage flat(picture.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                const int a = qAlpha(p);
                // Blends each channel over white by alpha. a=0 gives 255, a=255 keeps c, and c=0
                // at a=128 gives (0+255*127)/255 = 127.
                auto mix = [a](int c) { return (c * a + 255 * (255 - a)) / 255; };
                flat.setPixel(x, y, qRgb(mix(qRed(p)), mix(qGreen(p)), mix(qBlue(p))));
            }
        }
        picture = flat;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 85. A failed encode is reported as a bad photo, just like an undecodable picture.
    if (!picture.save(&buffer, "JPEG", 85))
        throw Error(badPhotoMessage());
    return bytes;
}

QByteArray photoFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(badPhotoMessage());
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    QImage image = reader.read();
    if (image.isNull())
        throw Error(badPhotoMessage());
    // Only a JPEG of at most 1 MiB whose header size is at most 2048 on each side is returned as
    // read. A 900 KB PNG or a 1.5 MB JPEG is decoded and re-encoded.
    if (format == "jpeg" && bytes.size() <= kKeepBytes && size.isValid() && size.width() <= kMaxSide * 2
        && size.height() <= kMaxSide * 2)
        return bytes;
    return photoFromImage(image);
}

bool isPicture(const QByteArray &bytes)
{
    return !bytes.isEmpty() && !QImage::fromData(bytes).isNull();
}

QString readerPhotoFolder(const Library &library)
{
    return library.path(QStringLiteral("bookpic/reader"));
}

QString photoFileName(const QString &number)
{
    QString name;
    // Works per UTF-8 byte. '_' is not kept, so it is escaped as _5F, which keeps the mapping one
    // to one; for example "A.1" becomes "A_2E1".
    for (const char b : number.toUtf8()) {
        const uchar u = uchar(b);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-')
            name += QLatin1Char(b);
        else
            name += QStringLiteral("_%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    // An empty number gives "_.jpg". Every escape has two hex digits after '_', so no non-empty
    // number produces a lone "_".
    if (name.isEmpty())
        name = QStringLiteral("_");
    return name + QStringLiteral(".jpg");
}

bool writePhotoFile(const QString &folder, const QString &number, const QByteArray &jpeg, QString *error)
{
    const QString path = QDir(folder).filePath(photoFileName(number));
    // Empty bytes mean no photo: an existing file is removed, and a missing file already counts as
    // success.
    if (jpeg.isEmpty()) {
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            if (error)
                *error = QStringLiteral("无法删除照片文件：%1").arg(path);
            return false;
        }
        return true;
    }
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("无法建立照片文件夹：%1").arg(folder);
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the old photo only on commit, so a failed
    // write leaves the previous file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("无法写入照片文件：%1").arg(path);
        return false;
    }
    return true;
}

} // namespace tushu::readers
