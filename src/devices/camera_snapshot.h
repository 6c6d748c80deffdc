#pragma once

#include <QByteArray>
#include <QString>

class QImage;

namespace tushu::devices {

// The JPEG quality of every picture the camera saves.
inline constexpr int kSnapshotQuality = 75;

// The file a record's snapshot is saved under: its number (trimmed) + ".jpg". Error when
// the number is empty or holds a path separator or "..", so no number leads out of the
// picture folder.
QString snapshotFileName(const QString &number);

// Writes a frame as a JPEG at kSnapshotQuality to path, through a temporary file renamed
// into place when complete; returns the bytes written. Error with the reason when the
// frame is empty or the file cannot be written (an older file of that name is then left
// as it was).
QByteArray writeSnapshot(const QImage &frame, const QString &path);

// What a snapshot for a record left behind.
struct Snapshot {
    QString fileName; // NUMBER.jpg
    QString path; // in the picture folder
    QByteArray jpeg;
};
// A record's snapshot in folder (made when missing): snapshotFileName(number) then writeSnapshot.
Snapshot saveSnapshot(const QImage &frame, const QString &folder, const QString &number);

} // namespace tushu::devices
