#pragma once

// With TUSHU_SCREENSHOTS naming a folder, the import and pre-cataloguing screen tests keep
// pictures of their windows there (run under Xvfb with QT_QPA_PLATFORM=xcb for the real look).

#include <QApplication>
#include <QDir>
#include <QWidget>

namespace tushu::test {

inline void keepScreenshot(QWidget &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("TUSHU_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QApplication::processEvents();
    window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace tushu::test
