/*
 * Tests operator accounts: login by name and password, the rights read from each operator's row,
 * the upgrade of a clear-text password to a hash at login, and adding, updating and deleting
 * operators under right checks. Each test opens its own database and seeds operators with
 * createOperator, which takes no acting operator. addOperator, updateOperator and deleteOperator
 * take the acting Operator as an argument. Failures are thrown as errors, test::errorOf captures
 * their message text, and an empty message means the call succeeded.
 */
#include "operators.h"
#include "password.h"
#include "test_database.h"

#include <QTest>

using namespace tushu;

namespace {

// Carries every right, so guarded calls made with it get past the right checks and reach the other
// rules.
const Operator kAdmin {"管理员", allRights()};

} // namespace

class TestOperators : public QObject {
    Q_OBJECT

private slots:
    void loginChecksNameAndPassword_data();
    void loginChecksNameAndPassword();
    void rightsComeFromTheRow();
    void clearTextPasswordIsUpgradedAtLogin();
    void onlyOperatorIsNotDeleted();
    void someoneKeepsTheSettingsRight();
    void operatorScreenNeedsTheSettingsRight();
    void editKeepsPasswordUnlessGiven();
    void ownPasswordChange();
};

void TestOperators::loginChecksNameAndPassword_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    // The quote in the password must not disturb the lookup or the comparison.
    QTest::newRow("right") << "管理员"
                           << "pa'ss"
                           << "";
    QTest::newRow("wrong password") << "管理员"
                                    << "pass"
                                    << "密码输入错误！";
    QTest::newRow("empty password") << "管理员"
                                    << ""
                                    << "密码输入错误！";
    QTest::newRow("unknown name") << "张三"
                                  << "pa'ss"
                                  << "密码输入错误！";
    // A missing name gets its own message instead of the password message.
    QTest::newRow("no name") << ""
                             << "pa'ss"
                             << "请选择用户名！";
    // A name made of quotes and SQL text is treated as an unknown name and gets the ordinary
    // wrong-password message.
    QTest::newRow("quote in name") << "x' or '1'='1"
                                   << "pa'ss"
                                   << "密码输入错误！";
}

void TestOperators::loginChecksNameAndPassword()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    createOperator(*db, "管理员", "pa'ss", allRights());
    QCOMPARE(test::errorOf([&] { login(*db, name, password); }), message);
}

void TestOperators::rightsComeFromTheRow()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    createOperator(*db, "管理员", "1", allRights());
    createOperator(*db, "借还员", "2", {Right::BasicOperations, Right::SystemQuery});
    createOperator(*db, "访客", "3", {});
    // The rights read back equal the rights that were stored, in this order.
    QCOMPARE(login(*db, "借还员", "2").rights, QList<Right>({Right::BasicOperations, Right::SystemQuery}));
    const Operator guest = login(*db, "访客", "3");
    QVERIFY(guest.rights.isEmpty());
    QCOMPARE(login(*db, "管理员", "1").rights, allRights());
    // Here the names come back in the order the operators were created.
    QCOMPARE(operatorNames(*db), QStringList({"管理员", "借还员", "访客"}));
}

void TestOperators::clearTextPasswordIsUpgradedAtLogin()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // The row is written directly with a clear-text password and the settings right.
    db->exec(R"(insert into "管理员" ("用户名","密码","系统设置") values ('老馆员','36036',?))", {true});
    // A wrong password is refused while the stored value is still clear text.
    QCOMPARE(test::errorOf([&] { login(*db, "老馆员", "wrong"); }), QString("密码输入错误！"));
    login(*db, "老馆员", "36036");
    const QString stored = db->scalar(R"(select "密码" from "管理员")").toString();
    // After a successful login the stored value is a hash, and that hash verifies the same
    // password.
    QVERIFY(isPasswordHash(stored));
    QVERIFY(verifyPassword(stored, "36036"));
    // A second login succeeds against the hash.
    login(*db, "老馆员", "36036");
}

void TestOperators::onlyOperatorIsNotDeleted()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    createOperator(*db, "管理员", "1", allRights());
    // Deleting the only operator returns false and keeps the row; once a second operator exists,
    // the same call succeeds.
    QVERIFY(!deleteOperator(*db, kAdmin, "管理员"));
    QCOMPARE(operatorCount(*db), 1);
    addOperator(*db, kAdmin, "李四", "2", allRights());
    QVERIFY(deleteOperator(*db, kAdmin, "管理员"));
    QCOMPARE(operatorNames(*db), QStringList {"李四"});
}

void TestOperators::someoneKeepsTheSettingsRight()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    createOperator(*db, "管理员", "1", allRights());
    createOperator(*db, "借还员", "2", {Right::BasicOperations});
    const QString keep = "至少要保留一个具有系统设置权限的管理员！";
    // 借还员 lacks the settings right, so deleting 管理员 or cutting its rights to BasicOperations would
    // leave nobody with that right; both calls are refused and nothing changes.
    QCOMPARE(test::errorOf([&] { deleteOperator(*db, kAdmin, "管理员"); }), keep);
    QCOMPARE(
        test::errorOf([&] { updateOperator(*db, kAdmin, "管理员", "管理员", "", {Right::BasicOperations}); }), keep);
    // Nothing changed.
    QCOMPARE(login(*db, "管理员", "1").rights, allRights());
    QCOMPARE(operatorCount(*db), 2);
}

void TestOperators::operatorScreenNeedsTheSettingsRight()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    createOperator(*db, "管理员", "1", allRights());
    // This operator holds SystemAdministration but not the settings right, and every change to
    // operators is refused.
    const Operator clerk {"借还员", {Right::BasicOperations, Right::SystemAdministration}};
    // The words every refusal for want of a right shows; the other tests compare with noRightMessage().
    QCOMPARE(noRightMessage(), QString("您没有此项操作的权限！"));
    QCOMPARE(test::errorOf([&] { addOperator(*db, clerk, "新人", "x", allRights()); }), noRightMessage());
    QCOMPARE(
        test::errorOf([&] { updateOperator(*db, clerk, "管理员", "管理员", "x", allRights()); }), noRightMessage());
    QCOMPARE(test::errorOf([&] { deleteOperator(*db, clerk, "管理员"); }), noRightMessage());
    QCOMPARE(operatorCount(*db), 1);
    // A name made only of blanks counts as empty.
    QCOMPARE(test::errorOf([&] { addOperator(*db, kAdmin, " ", "x", {}); }), QString("请输入用户名！"));
    QCOMPARE(test::errorOf([&] { addOperator(*db, kAdmin, "新人", "", {}); }), QString("请输入密码！"));
    // Blanks around a name are trimmed before the duplicate check, so " 管理员 " clashes with 管理员.
    QCOMPARE(test::errorOf([&] { addOperator(*db, kAdmin, " 管理员 ", "x", {}); }), QString("用户名已经存在！"));
}

void TestOperators::editKeepsPasswordUnlessGiven()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    createOperator(*db, "管理员", "1", allRights());
    createOperator(*db, "甲", "old", {});
    // An empty new password keeps the old one, so 乙 still logs in with "old" after the rename.
    updateOperator(*db, kAdmin, "甲", "乙", "", {Right::SystemQuery});
    QCOMPARE(login(*db, "乙", "old").rights, QList<Right> {Right::SystemQuery});
    // A non-empty password replaces the old one.
    updateOperator(*db, kAdmin, "乙", "乙", "new", {});
    login(*db, "乙", "new");
    // Renaming to another operator's existing name is refused.
    QCOMPARE(test::errorOf([&] { updateOperator(*db, kAdmin, "乙", "管理员", "", {}); }), QString("用户名已经存在！"));
}

void TestOperators::ownPasswordChange()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    createOperator(*db, "管理员", "old", allRights());
    // Each failing call trips a different check: a wrong old password, an empty new one, and a
    // confirmation that does not match.
    QCOMPARE(test::errorOf([&] { changeOwnPassword(*db, "管理员", "bad", "n", "n"); }), QString("旧密码输入错误！"));
    QCOMPARE(test::errorOf([&] { changeOwnPassword(*db, "管理员", "old", "", ""); }), QString("请输入新密码！"));
    QCOMPARE(test::errorOf([&] { changeOwnPassword(*db, "管理员", "old", "n1", "n2"); }),
        QString("两次输入的新密码不一致！"));
    changeOwnPassword(*db, "管理员", "old", "new", "new");
    login(*db, "管理员", "new");
    QCOMPARE(test::errorOf([&] { login(*db, "管理员", "old"); }), QString("密码输入错误！"));
}

QTEST_GUILESS_MAIN(TestOperators)
#include "tst_operators.moc"
