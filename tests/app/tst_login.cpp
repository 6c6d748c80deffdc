/*
 * Tests the desk program's login window against libraries made by APP_LIBRARY, which have a
 * database, and folders made by APP_FOLDER, which have only the ini text given. Each test adds
 * operators or settings first, calls lib.start() to get the AppContext, builds a Tfrmlogin on it
 * and usually calls start() to show it. It then drives the operator list, the password box, the
 * buttons and the pictures. A MessageRecorder made before the action collects every message the
 * window raises, so refusals are checked by kind, title and text. Later checks read the context
 * (ctx.loggedIn(), ctx.op()) and the main window the login opens.
 */
#include "screen_test.h"
#include "app_library.h"

#include "first_operator_dialog.h"
#include "login_window.h"
#include "main_window.h"
#include "overdue_list.h"
#include "settings.h"

#include "card_reader.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QSignalSpy>

using namespace tushu::ui;

using namespace tushu;
using apptest::MessageRecorder;
using Kind = tushu::ui::MessageKind;

namespace {

// A reader that remembers the port it was opened on and answers as told.
class FakeReader : public CardReader {
public:
    // The caller's int starts at -1, and only open() overwrites it with the port. A -1 after the
    // test therefore means open was never called.
    FakeReader(int result, int *openedPort) : m_result(result), m_opened(openedPort) { }
    int open(int port) override
    {
        *m_opened = port;
        return m_result;
    }
    int read(int, QByteArray &) override { return 1; }
    int write(int, const QByteArray &) override { return 1; }

private:
    int m_result;
    int *m_opened;
};

} // namespace

class TestLogin : public QObject {
    Q_OBJECT

private slots:
    // cleanup runs after every test and clears the application style sheet, which building a login
    // window can set (see skinAtStart), so it cannot leak into later tests.
    void cleanup() { qApp->setStyleSheet(QString()); }
    void showLoadsOperatorsAndSettings();
    void refusals_data();
    void refusals();
    void loginShowsMainWindow();
    void overdueListAfterLogin_data();
    void overdueListAfterLogin();
    void cardReaderOpenedOnShow_data();
    void cardReaderOpenedOnShow();
    void bannerPicture_data();
    void bannerPicture();
    void skinAtStart_data();
    void skinAtStart();
    void withoutDatabase();
    void newLibraryAsksForFirstOperator_data();
    void newLibraryAsksForFirstOperator();
    void cancelEndsProgram();
    void picturesActAsTheButtons();
    void focusOnLoginOnceActive();
};

void TestLogin::showLoadsOperatorsAndSettings()
{
    APP_LIBRARY(lib);
    lib.addOperator("王五", "pw1", {});
    lib.addOperator("李四", "pw2", allRights());
    saveLibraryName(*lib.db, Operator {"x", allRights()}, "城南图书馆");
    AppContext &ctx = lib.start();
    Tfrmlogin login(ctx);
    // Text left in the password box before start() must be cleared by it.
    login.passwordEdit()->setText("left over");
    login.start();

    QVERIFY(login.isVisible());
    QCOMPARE(login.windowTitle(), QString("登录"));
    QCOMPARE(login.operatorList()->count(), 2);
    // The first item is compared with operatorNames, not with the order operators were added, so
    // the list follows that function's order.
    QCOMPARE(login.operatorList()->itemText(0), operatorNames(*lib.db).at(0));
    QCOMPARE(login.operatorList()->currentIndex(), 0);
    QVERIFY(!login.operatorList()->isEditable());
    QCOMPARE(login.passwordEdit()->text(), QString());
    QCOMPARE(login.passwordEdit()->echoMode(), QLineEdit::Password);
    QVERIFY(!login.passwordEdit()->isReadOnly());
    QVERIFY(login.loginButton()->isDefault());
    // Focus starts on the login button, not on the password box. The window also has no close
    // button.
    QCOMPARE(login.focusWidget(), login.loginButton());
    QCOMPARE(ctx.settings().libraryName, QString("城南图书馆"));
    QVERIFY(!(login.windowFlags() & Qt::WindowCloseButtonHint));
}

void TestLogin::refusals_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("focus");
    // The focus column holds object names: "password" after a wrong password, "name" when index -1
    // leaves the list with no current operator.
    QTest::newRow("wrong password") << 0 << "wrong"
                                    << "警告"
                                    << "密码输入错误！"
                                    << "password";
    QTest::newRow("no operator chosen") << -1 << "pw"
                                        << "提示"
                                        << "请选择用户名！"
                                        << "name";
}

void TestLogin::refusals()
{
    QFETCH(int, index);
    QFETCH(QString, password);
    APP_LIBRARY(lib);
    lib.addOperator("张三", "pw", allRights());
    AppContext &ctx = lib.start();
    Tfrmlogin login(ctx);
    login.start();
    MessageRecorder messages;
    login.operatorList()->setCurrentIndex(index);
    login.passwordEdit()->setText(password);
    QTest::mouseClick(login.loginButton(), Qt::LeftButton);

    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].kind, Kind::Warning);
    QTEST(messages.shown[0].title, "title");
    QTEST(messages.shown[0].text, "text");
    QTEST(login.focusWidget()->objectName(), "focus");
    // The whole typed password is selected, so typing again replaces it.
    if (login.focusWidget() == login.passwordEdit())
        QCOMPARE(login.passwordEdit()->selectedText(), password);
    QVERIFY(login.isVisible());
    QVERIFY(!login.mainWindow());
    QVERIFY(!ctx.loggedIn());
}

void TestLogin::loginShowsMainWindow()
{
    APP_LIBRARY(lib);
    lib.addOperator("张三", "pw", {Right::SystemQuery});
    saveLibraryName(*lib.db, Operator {"x", allRights()}, "城南图书馆");
    AppContext &ctx = lib.start();
    Tfrmlogin login(ctx);
    login.start();
    MessageRecorder messages;
    login.passwordEdit()->setText("pw");
    QTest::mouseClick(login.loginButton(), Qt::LeftButton);

    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(ctx.op().name, QString("张三"));
    // The context carries exactly the operator's own rights. The main window opens maximized,
    // titled with the saved library name.
    QCOMPARE(ctx.op().rights, QList<Right> {Right::SystemQuery});
    QVERIFY(!login.isVisible());
    Tfrmmain *main = login.mainWindow();
    QVERIFY(main);
    QVERIFY(main->isVisible());
    QVERIFY(main->windowState() & Qt::WindowMaximized);
    QCOMPARE(main->windowTitle(), QString("城南图书馆"));
}

void TestLogin::overdueListAfterLogin_data()
{
    QTest::addColumn<QString>("showOverdue");
    QTest::addColumn<QList<Right>>("rights");
    QTest::addColumn<bool>("opened");
    // The overdue list opens only when 显示超期 is 是 and the operator holds SystemQuery. With 是 but
    // only BasicOperations, it stays closed.
    QTest::newRow("是") << "是" << QList<Right> {Right::SystemQuery} << true;
    QTest::newRow("否") << "否" << QList<Right> {Right::SystemQuery} << false;
    QTest::newRow("是, without 系统查询") << "是" << QList<Right> {Right::BasicOperations} << false;
}

void TestLogin::overdueListAfterLogin()
{
    QFETCH(QString, showOverdue);
    QFETCH(QList<Right>, rights);
    QFETCH(bool, opened);
    APP_LIBRARY(lib);
    lib.addOperator("张三", "pw", rights);
    lib.db->exec(R"(update "参数设置" set "显示超期"=?)", {showOverdue});
    AppContext &ctx = lib.start();
    Tfrmlogin login(ctx);
    login.start();
    MessageRecorder messages;
    login.passwordEdit()->setText("pw");
    QTest::mouseClick(login.loginButton(), Qt::LeftButton);
    QVERIFY(login.mainWindow() && login.mainWindow()->isVisible());
    bool shown = false;
    // The overdue list is found as a visible TfrmShowCq among the main window's session windows.
    for (QWidget *w : login.mainWindow()->sessionWindows())
        shown = shown || (qobject_cast<TfrmShowCq *>(w) && w->isVisible());
    QCOMPARE(shown, opened);
    QCOMPARE(messages.texts(), QStringList());
    // Session windows are closed so they do not outlive the test.
    login.mainWindow()->closeSessionWindows();
}

void TestLogin::cardReaderOpenedOnShow_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("openedPort");
    QTest::addColumn<QStringList>("texts");
    const QStringList failed {"读卡机初始化失败！请在系统设置里进行设置！"};
    // With IsOpenCard=0 open is never called and openedPort stays -1, so the row's result of 1 is
    // never returned. Otherwise the reader opens on the ComPost port. Result 0 raises no message,
    // while result 5 raises one critical message.
    QTest::newRow("off") << QByteArray("[OpenCard]\nIsOpenCard=0\n") << 1 << -1 << QStringList();
    QTest::newRow("opens") << QByteArray("[SetCard]\nComPost=3\n[OpenCard]\nIsOpenCard=1\n") << 0 << 3 << QStringList();
    QTest::newRow("fails") << QByteArray("[SetCard]\nComPost=2\n[OpenCard]\nIsOpenCard=1\n") << 5 << 2 << failed;
}

void TestLogin::cardReaderOpenedOnShow()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, result);
    APP_FOLDER(lib, ini);
    AppContext &ctx = lib.start();
    int opened = -1;
    // The fake reader is installed after lib.start() and before the window is built. The port is
    // checked right after start().
    ctx.setCardReader(std::make_unique<FakeReader>(result, &opened));
    MessageRecorder messages;
    Tfrmlogin login(ctx);
    login.start();
    QTEST(opened, "openedPort");
    QTEST(messages.texts(), "texts");
    if (!messages.shown.isEmpty())
        QCOMPARE(messages.shown[0].kind, Kind::Critical);
}

void TestLogin::bannerPicture_data()
{
    QTest::addColumn<int>("tc");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("shown"); // false: the plain banner
    // tc 1 looks for tsgtopoem.jpg and tc 0 for tsgtop.jpg. When only the other file exists, the
    // plain banner is shown.
    QTest::newRow("neutral") << 1 << "tsgtopoem.jpg" << true;
    QTest::newRow("full") << 0 << "tsgtop.jpg" << true;
    QTest::newRow("neutral, other file only") << 1 << "tsgtop.jpg" << false;
    QTest::newRow("full, other file only") << 0 << "tsgtopoem.jpg" << false;
}

void TestLogin::bannerPicture()
{
    QFETCH(int, tc);
    QFETCH(QString, file);
    QFETCH(bool, shown);
    APP_FOLDER(lib, QString("[SetUserInfo]\ntc=%1\n").arg(tc).toUtf8());
    // The saved picture is 880×160 and solid green. A shown banner is 440 wide and so 80 high, and
    // a green pixel at its top centre means the picture was used.
    QImage picture(880, 160, QImage::Format_RGB32);
    picture.fill(QColor(0, 200, 0));
    QVERIFY(picture.save(lib.path("photo/" + file), "JPG"));
    AppContext &ctx = lib.start();
    Tfrmlogin login(ctx);
    // The banner is read straight after construction, without start().
    const QImage banner = login.findChild<QLabel *>("banner")->pixmap().toImage();
    QCOMPARE(banner.width(), 440);
    const QColor centre = banner.pixelColor(banner.width() / 2, 4);
    QCOMPARE(centre.green() > 150 && centre.red() < 60, shown);
    // Height is compared only for the picture; only the width of the plain banner is fixed here.
    if (shown)
        QCOMPARE(banner.height(), 80);
}

void TestLogin::skinAtStart_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("ownSkin"); // a skin/autumn.qss of the library's own
    QTest::addColumn<QString>("expected"); // "shipped": the program's copy
    // With tc 0 and s=autumn.qss, the library's own skin/autumn.qss is used if it exists, and
    // otherwise the shipped resource copy. tc 1 or s=无 leaves the style sheet empty.
    const QByteArray autumn = "[SetUserInfo]\ntc=0\n[skin]\ns=autumn.qss\n";
    QTest::newRow("shipped copy") << autumn << QString() << "shipped";
    QTest::newRow("library's own") << autumn << "QWidget { color: red; }"
                                   << "QWidget { color: red; }";
    QTest::newRow("neutral presentation")
        << QByteArray("[SetUserInfo]\ntc=1\n[skin]\ns=autumn.qss\n") << QString() << QString();
    QTest::newRow("none") << QByteArray("[SetUserInfo]\ntc=0\n[skin]\ns=无\n") << QString() << QString();
}

void TestLogin::skinAtStart()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, ownSkin);
    QFETCH(QString, expected);
    APP_FOLDER(lib, ini);
    if (!ownSkin.isEmpty()) {
        QFile f(lib.path("skin/autumn.qss"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ownSkin.toUtf8());
    }
    // The "shipped" marker is replaced by the resource's text, which must not be empty.
    if (expected == "shipped") {
        QFile shipped(":/tushu/skin/autumn.qss");
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        expected = QString::fromUtf8(shipped.readAll());
        QVERIFY(!expected.isEmpty());
    }
    AppContext &ctx = lib.start();
    Tfrmlogin login(ctx);
    // Constructing the window alone sets the style sheet.
    QCOMPARE(qApp->styleSheet(), expected);
}

void TestLogin::withoutDatabase()
{
    // With no configuration, start() shows an empty operator list without any message. Only
    // tryLogin reports the connection error and opens no main window.
    QTemporaryDir dir; // no configuration: start-up opens no database
    Tdm dm(dir.path());
    dm.start();
    AppContext ctx(dm);
    MessageRecorder messages;
    Tfrmlogin login(ctx);
    login.start();
    QVERIFY(login.isVisible());
    QCOMPARE(login.operatorList()->count(), 0);
    QCOMPARE(messages.texts(), QStringList());
    QVERIFY(!login.tryLogin());
    QCOMPARE(messages.texts(), QStringList {"数据库连接错误！"});
    QVERIFY(!login.mainWindow());
}

void TestLogin::newLibraryAsksForFirstOperator_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("refusal"); // empty: created
    // A name of one space counts as no name. Each refusal leaves the form shown, the login hidden
    // and no operator stored.
    QTest::newRow("no name") << " "
                             << "pw"
                             << "pw"
                             << "请输入用户名！";
    QTest::newRow("no password") << "馆长"
                                 << ""
                                 << ""
                                 << "请输入密码！";
    QTest::newRow("confirmation differs") << "馆长"
                                          << "pw"
                                          << "pW"
                                          << "两次输入的密码不一致！";
    QTest::newRow("created") << "馆长"
                             << "pw"
                             << "pw" << QString();
}

void TestLogin::newLibraryAsksForFirstOperator()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, refusal);
    APP_LIBRARY(lib);
    AppContext &ctx = lib.start();
    Tfrmlogin login(ctx);
    login.start();
    // A QPointer is used because the form may be deleted once the operator is created, hence the
    // later check !form || !form->isVisible().
    QPointer<TfrmFirstOperator> form = login.firstOperatorForm();
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), QString("创建管理员"));
    QVERIFY(!login.isVisible());

    MessageRecorder messages;
    form->nameEdit()->setText(name);
    form->passwordEdit()->setText(password);
    form->confirmationEdit()->setText(confirmation);
    const bool created = form->create();
    QCOMPARE(created, refusal.isEmpty());
    if (!created) {
        QCOMPARE(messages.texts(), QStringList {refusal});
        QVERIFY(form->isVisible());
        QVERIFY(!login.isVisible());
        QCOMPARE(operatorCount(*lib.db), 0);
        return;
    }
    QCOMPARE(messages.texts(), QStringList());
    QVERIFY(!form || !form->isVisible());
    QVERIFY(login.isVisible());
    QCOMPARE(login.operatorList()->currentText(), name);
    const QList<Operator> ops = listOperators(*lib.db);
    QCOMPARE(ops.size(), 1);
    // The first operator gets all rights and becomes the current item in the list.
    QCOMPARE(ops[0].rights, allRights());
    // The new operator's password is typed next: it goes into the password box.
    QCOMPARE(login.focusWidget(), login.passwordEdit());
    QTest::keyClicks(login.focusWidget(), password);
    QCOMPARE(login.passwordEdit()->text(), password);
    QVERIFY(login.tryLogin());
}

void TestLogin::cancelEndsProgram()
{
    APP_LIBRARY(lib);
    lib.addOperator("张三", "pw", allRights());
    AppContext &ctx = lib.start();
    Tfrmlogin login(ctx);
    login.start();
    // The cancel button, found by object name, must emit programEnd once and hide the window.
    QSignalSpy end(&login, &Tfrmlogin::programEnd);
    login.findChild<QPushButton *>("cancel")->click();
    QCOMPARE(end.count(), 1);
    QVERIFY(!login.isVisible());
}

void TestLogin::picturesActAsTheButtons()
{
    APP_LIBRARY(lib);
    lib.addOperator("张三", "pw", allRights());
    AppContext &ctx = lib.start();
    {
        Tfrmlogin login(ctx);
        login.start();
        QVERIFY(login.loginPicture()->isVisible());
        QVERIFY(!login.loginPicture()->icon().isNull());
        MessageRecorder messages;
        // With a wrong password the picture refuses as the button does.
        login.passwordEdit()->setText("wrong");
        QTest::mouseClick(login.loginPicture(), Qt::LeftButton);
        QCOMPARE(messages.texts(), QStringList {"密码输入错误！"});
        login.passwordEdit()->setText("pw");
        QTest::mouseClick(login.loginPicture(), Qt::LeftButton);
        QVERIFY(ctx.loggedIn());
        QVERIFY(login.mainWindow() && login.mainWindow()->isVisible());
        // SwitchUser ends the session. The block then destroys the first window before a second is
        // built on the same context, whose cancel picture must end the program.
        login.mainWindow()->finishExit(TfrmExit::Choice::SwitchUser);
    }
    Tfrmlogin login(ctx);
    login.start();
    QSignalSpy end(&login, &Tfrmlogin::programEnd);
    QTest::mouseClick(login.cancelPicture(), Qt::LeftButton);
    QCOMPARE(end.count(), 1);
    QVERIFY(!login.isVisible());
}

void TestLogin::focusOnLoginOnceActive()
{
    APP_LIBRARY(lib);
    lib.addOperator("王五", "pw1", {});
    lib.addOperator("李四", "pw2", {});
    AppContext &ctx = lib.start();
    Tfrmlogin login(ctx);
    login.start();
    // Focus is checked only after the window is active. Hiding it, focusing the operator list and
    // showing it again must return focus to the login button.
    QApplication::setActiveWindow(&login);
    QVERIFY(QTest::qWaitForWindowActive(&login));
    QCOMPARE(QApplication::focusWidget(), login.loginButton());
    // Shown again after a change of operator, the same.
    login.hide();
    login.operatorList()->setFocus();
    login.show();
    QApplication::setActiveWindow(&login);
    QVERIFY(QTest::qWaitForWindowActive(&login));
    QCOMPARE(QApplication::focusWidget(), login.loginButton());
}

TUSHU_SCREEN_TEST_MAIN(TestLogin)
#include "tst_login.moc"
