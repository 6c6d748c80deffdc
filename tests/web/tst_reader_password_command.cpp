/*
 * Runs the admin command-line tool against a freshly initialised library and checks its
 * reader-password and web-admin commands. The password comes from TUSHU_PASSWORD or from the first
 * line of standard input. Success gives exit code 0 and a message on standard output, refused
 * input gives code 1 with a message on standard error, and wrong arguments give code 2 with usage
 * text. Each test builds its library through newLibrary, then checks what the tool did through its
 * own connection by logging in with the web functions.
 */
#include "admin_library.h"
#include "admin_process.h"
#include "readers.h"
#include "web_accounts.h"
#include "web_admin.h"

#include <QTest>

using namespace tushu;

class TestReaderPasswordCommand : public QObject {
    Q_OBJECT

private slots:
    void setsThePassword();
    void setsAWebAdministratorsPassword();

private:
    // A library made by `init` in home; nullptr (the test skipped or failed) when none can be had.
    std::unique_ptr<Database> newLibrary(const QTemporaryDir &dir, const QString &home);
};

std::unique_ptr<Database> TestReaderPasswordCommand::newLibrary(const QTemporaryDir &dir, const QString &home)
{
    if (!test::libraryOnTestServer(dir))
        return nullptr;
    // init takes its answer on standard input; a non-zero exit fails the test with the tool's
    // standard error as the reason.
    const test::Run init = test::runAdmin(home, {"init", "--operator", "管理员"}, "pw\n");
    if (init.code != 0) {
        QTest::qFail(qPrintable(init.err), __FILE__, __LINE__);
        return nullptr;
    }
    QString error;
    std::unique_ptr<Database> db = test::openLibraryDatabase(home, &error);
    if (!db)
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    return db;
}

void TestReaderPasswordCommand::setsThePassword()
{
    QTemporaryDir dir;
    const QString home = dir.filePath("lib");
    const std::unique_ptr<Database> db = newLibrary(dir, home);
    if (!db)
        return;
    readers::Reader r = readers::newReader();
    r.number = "R1";
    r.name = "张三";
    r.type = "普通读者";
    // The reader is added directly through the library code with every right, so only the password
    // step goes through the tool.
    readers::addReader(*db, Operator {"管理员", allRights()}, r, false);

    QProcessEnvironment env;
    env.insert("TUSHU_PASSWORD", "密码一");
    // Standard input is empty here, so the password must come from TUSHU_PASSWORD.
    test::Run run = test::runAdmin(home, {"reader-password", "R1"}, {}, env);
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QCOMPARE(run.out, QString("设置成功！\n"));
    QCOMPARE(web::logIn(*db, "R1", "密码一", "127.0.0.1").reader, QString("R1"));
    // From the first line of standard input; the number as the card dialogs take it.
    run = test::runAdmin(home, {"reader-password", "r1"}, "密码二\r\nmore\n");
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QCOMPARE(web::logIn(*db, "R1", "密码二", "127.0.0.1").name, QString("张三"));
    // Once replaced, the earlier password is refused.
    QVERIFY_THROWS_EXCEPTION(web::LoginRefused, web::logIn(*db, "R1", "密码一", "127.0.0.1"));

    // An unknown number and an empty first line are both refused with exit code 1 and a message of
    // their own.
    run = test::runAdmin(home, {"reader-password", "ZZ"}, "x\n");
    QCOMPARE(run.code, 1);
    QCOMPARE(run.err, QString("没有找到该读者！\n"));
    run = test::runAdmin(home, {"reader-password", "R1"}, "\n");
    QCOMPARE(run.code, 1);
    QCOMPARE(run.err, QString("请输入网上密码！\n"));
    // Too few or too many arguments are usage errors with exit code 2.
    for (const QStringList &wrong : QList<QStringList> {{"reader-password"}, {"reader-password", "R1", "R2"}}) {
        run = test::runAdmin(home, wrong, "x\n");
        QCOMPARE(run.code, 2);
        QVERIFY(run.err.startsWith("用法:"));
    }
    // The help text must list the command.
    run = test::runAdmin(home, {"--help"});
    QVERIFY(run.out.contains("reader-password"));
}

void TestReaderPasswordCommand::setsAWebAdministratorsPassword()
{
    QTemporaryDir dir;
    const QString home = dir.filePath("lib");
    const std::unique_ptr<Database> db = newLibrary(dir, home);
    if (!db)
        return;
    // A new library has its first administrator with the settings' password.
    QVERIFY(web::defaultAdminPasswordStands(*db));
    // Before the command runs, the first administrator logs in with the default password.
    QCOMPARE(web::adminLogIn(*db, "超级用户", "36036", "127.0.0.1"), QString("超级用户"));

    QProcessEnvironment env;
    env.insert("TUSHU_PASSWORD", "新密码");
    test::Run run = test::runAdmin(home, {"web-admin", "超级用户"}, {}, env);
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QCOMPARE(run.out, QString("设置成功！\n"));
    // Setting the password ends the default-password state.
    QVERIFY(!web::defaultAdminPasswordStands(*db));
    QCOMPARE(web::adminLogIn(*db, "超级用户", "新密码", "127.0.0.1"), QString("超级用户"));
    // A new name adds an administrator.
    run = test::runAdmin(home, {"web-admin", "馆长"}, "馆长的密码\n");
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QCOMPARE(web::adminLogIn(*db, "馆长", "馆长的密码", "127.0.0.1"), QString("馆长"));
    // Two rows: the existing administrator was updated in place, and only the new name added a
    // row.
    QCOMPARE(db->scalar(R"(select count(*) from "userlogin")").toInt(), 2);
    // No row has a non-empty "userpass", so the new passwords are not kept in that column.
    QCOMPARE(db->scalar(R"(select count(*) from "userlogin" where "userpass"<>'')").toInt(), 0);

    // An empty password is refused with exit code 1.
    run = test::runAdmin(home, {"web-admin", "馆长"}, "\n");
    QCOMPARE(run.code, 1);
    QCOMPARE(run.err, QString("请输入密码！\n"));
    // A missing name is a usage error, and the usage text names the command.
    run = test::runAdmin(home, {"web-admin"}, "x\n");
    QCOMPARE(run.code, 2);
    QVERIFY(run.err.contains("web-admin"));
    QVERIFY(test::runAdmin(home, {"--help"}).out.contains("web-admin"));
}

QTEST_GUILESS_MAIN(TestReaderPasswordCommand)
#include "tst_reader_password_command.moc"
