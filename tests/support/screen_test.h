#pragma once

// The main() of a window test: as QTEST_MAIN, but a Qt warning or critical message while
// the test runs (a failed connection, a bad layout, a painter misused) fails the test
// function it happens in, or the whole run when it happens outside one.

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <QTest>

namespace tushu::test {

// Runs the test object's functions as QTest::qExec does, failing on Qt warnings.
int execFailingOnWarnings(QObject *testObject, int argc, char **argv);

// With TUSHU_SCREENSHOTS naming a folder, keeps a picture of a window there as NAME.png
// (run under Xvfb with QT_QPA_PLATFORM=xcb for the real look).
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

#define TUSHU_SCREEN_TEST_MAIN(TestObject)                                                                             \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return tushu::test::execFailingOnWarnings(&tc, argc, argv);                                                    \
    }
