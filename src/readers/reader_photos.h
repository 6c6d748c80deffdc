#pragma once

#include <QByteArray>
#include <QString>

class QImage;

namespace tushu {
class Library;
}

namespace tushu::readers {

// The message for a picture that cannot be used as a photo.
QString badPhotoMessage(); // "照片格式不对！"

// A photo from a picture file, as JPEG bytes for the record. A JPEG of modest size is
// kept byte for byte; other formats and very large pictures are re-encoded (and scaled
// down). Throws Error(badPhotoMessage()) when the file is no picture.
QByteArray photoFromFile(const QString &path);
// A picture as JPEG bytes (quality 85, scaled to at most 1024 pixels on a side).
QByteArray photoFromImage(const QImage &image);
// True when the bytes are a picture that can be shown.
bool isPicture(const QByteArray &bytes);

// The folder of the reader photos' file copies: bookpic/reader of the library.
QString readerPhotoFolder(const Library &library);
// The file of a reader's photo: the number with every character but letters, digits
// and '-' written as _XX (its UTF-8 bytes in hex), so two numbers never share a file
// and no number leaves the folder. Then ".jpg".
QString photoFileName(const QString &number);
// Writes (or, for empty bytes, removes) a reader's photo file in folder. False with a
// reason when it cannot.
bool writePhotoFile(const QString &folder, const QString &number, const QByteArray &jpeg, QString *error = nullptr);

} // namespace tushu::readers
