#pragma once

// The main() of a window test: as QTEST_MAIN, but a Qt warning or critical message while
// the test runs (a failed connection, a bad layout, a painter misused) fails the test
// function it happens in, or the whole run when it happens outside one.

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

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

// Shows a window as the operator sees it, active: the desk keys need the window to be active.
inline void showDesk(QWidget &window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowActive(&window))
        QTest::qFail("the window did not become active", __FILE__, __LINE__);
}

// Types into a box as the keyboard does (Chinese text too), adding to what it holds.
inline void typeText(QWidget *box, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}

// Types into a box, replacing what it holds, and presses Enter.
inline void type(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    typeText(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Presses a key where the focus is, or on the window when nothing has it.
inline void press(QWidget &window, Qt::Key key)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(target, key);
}

// The texts of one column of a list, top to bottom.
inline QStringList column(const QTreeWidget *list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

// The text of the line box of that object name; "<none>" when the window has none.
inline QString field(const QWidget &window, const char *name)
{
    const auto *box = window.findChild<QLineEdit *>(name);
    return box ? box->text() : QStringLiteral("<none>");
}

// Clicks the button of that object name.
inline void click(const QWidget &window, const char *name)
{
    auto *button = window.findChild<QPushButton *>(name);
    if (!button) {
        QTest::qFail(name, __FILE__, __LINE__);
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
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
