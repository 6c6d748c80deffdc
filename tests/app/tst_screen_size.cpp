// The windows on a desk's screen of 1366×768: every list and desk fits, footer included.
#include "screen_test.h"
#include "app_library.h"

#include "main_window.h"
#include "qt_translations.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>

using namespace tushu;
using namespace tushu::ui;

class TestScreenSize : public QObject {
    Q_OBJECT

private slots:
    void screenIsTheDesks();
    void systemLocaleIsChinese();
    void windowsFitTheScreen_data();
    void windowsFitTheScreen();
};

void TestScreenSize::screenIsTheDesks()
{
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
}

void TestScreenSize::systemLocaleIsChinese()
{
    // Read as the program reads it (see main below), whatever LANG says: the file
    // dialog's dates are Chinese.
    QCOMPARE(QLocale::system().language(), QLocale::Chinese);
    QVERIFY(QLocale::system().toString(QDate(2026, 3, 9), QLocale::LongFormat).contains(QString("3月")));
}

void TestScreenSize::windowsFitTheScreen_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("placed");
    for (const char *id : {"bookManage", "readerManage", "periodicalManage", "itemManage", "bookNew", "readerNew",
             "periodicalNew", "todayData", "bookRanking"})
        QTest::newRow(id) << QString(id) << false;
    // The desks open beside the function keys and stay there.
    for (const char *id : {"bookLend", "bookReturn", "bookRenew", "periodicalLend", "itemLend", "itemReturn"})
        QTest::newRow(id) << QString(id) << true;
}

void TestScreenSize::windowsFitTheScreen()
{
    QFETCH(QString, command);
    QFETCH(bool, placed);
    APP_LIBRARY(lib);
    AppContext &ctx = lib.start();
    Tfrmmain main(ctx);
    ctx.setOperator(Operator {"管理员", allRights()});
    main.applyOperator();
    const QRect available = main.screen()->availableGeometry();
    main.setGeometry(available);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QVERIFY(main.runCommand(command));
    QWidget *window = QApplication::activeModalWidget();
    if (!window)
        window = main.sessionWindows().value(main.sessionWindows().size() - 1);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The whole window lies on the screen, its buttons and the footer of its list included.
    QVERIFY2(available.contains(window->geometry()),
        qPrintable(QString("%1 on %2").arg(QDebug::toString(window->geometry()), QDebug::toString(available))));
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->isWindow() || w->window() != window)
            continue;
        const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
        QVERIFY2(available.contains(r.bottomRight()), qPrintable(w->objectName() + " " + w->metaObject()->className()));
    }
    if (placed)
        QCOMPARE(window->pos(), main.workAreaTopLeft());
    // Under Xvfb (QT_QPA_PLATFORM=xcb) the picture of the whole screen shows what a desk sees.
    const QString folder = qEnvironmentVariable("TUSHU_SCREENSHOTS");
    if (!folder.isEmpty()) {
        QTest::qWait(200);
        QDir().mkpath(folder);
        main.screen()->grabWindow(0).save(QDir(folder).filePath(command + "_screen.png"));
    }
    if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isModal())
        dialog->reject();
    main.closeSessionWindows();
}

int main(int argc, char *argv[])
{
    // The off-screen platform's one screen becomes a desk's 1366×768.
    QTemporaryDir dir;
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen")) {
        const QString config = dir.filePath("screens.json");
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)
            || f.write(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1366, "height": 768,
                          "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                < 0)
            return 1;
        f.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    }
    tushu::app::readSystemLocaleAsChinese();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestScreenSize tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tushu::test::execFailingOnWarnings(&tc, argc, argv);
}

#include "tst_screen_size.moc"
