/*
 * Tests the dialog that sets a reader's web password: its fields and buttons, the checks made
 * before saving, the right it needs, and the two places that open it. Each test starts a library
 * with one reader, R1, through startAs. Whether a save took effect is judged by reading the stored
 * value straight from the reader table.
 */
#include "screen_test.h"
#include "app_library.h"

#include "list_grid.h"
#include "password.h"
#include "reader_entry_dialog.h"
#include "reader_list.h"
#include "readers.h"
#include "web_password_dialog.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace tushu;
using namespace tushu::readers;
using apptest::MessageRecorder;

namespace {

// The operator gets only the given rights, but reader R1 is added under an operator with all
// rights, so the setup succeeds whatever rights the test then checks.
AppContext &startAs(apptest::AppLibrary &lib, const QList<Right> &rights)
{
    AppContext &ctx = lib.start();
    ctx.setOperator(Operator {QStringLiteral("管理员"), rights});
    Reader r = newReader();
    r.number = QStringLiteral("R1");
    r.name = QStringLiteral("张三");
    r.type = QStringLiteral("普通读者");
    addReader(*lib.db, Operator {QStringLiteral("管理员"), allRights()}, r, false);
    return ctx;
}

QString storedHash(Database &db)
{
    // An empty result means no password has been stored for R1; a non-empty one is checked against
    // plain text with verifyPassword.
    return db.scalar(R"(select "网上密码" from "读者资料" where "读者编号"='R1')").toString();
}

// Runs an action that opens the dialog modally; gives the reader it was opened for (the
// dialog is closed again), or "<none>" when none opened.
QString openedFor(const std::function<void()> &open)
{
    QString reader = QStringLiteral("<none>");
    // The timer fires only once an event loop runs, which happens inside the modal dialog's own
    // loop while open() is still blocked. Rejecting the dialog there is what lets open() return.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<ui::TfrmReaderWebPassword *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        reader = dialog->findChild<QLabel *>(QStringLiteral("reader"))->text();
        dialog->reject();
    });
    open();
    return reader;
}

} // namespace

class TestWebPasswordDialog : public QObject {
    Q_OBJECT

private slots:
    void typedTwice();
    void needsTheRight();
    void openedForTheReader();
};

void TestWebPasswordDialog::typedTwice()
{
    APP_LIBRARY(lib);
    AppContext &ctx = startAs(lib, {Right::BasicOperations});
    ui::TfrmReaderWebPassword dialog(ctx, QStringLiteral("R1"));
    test::showDesk(dialog);
    QCOMPARE(dialog.windowTitle(), QString("设置网上密码"));
    auto *password = dialog.findChild<QLineEdit *>("password");
    auto *confirm = dialog.findChild<QLineEdit *>("confirm");
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(confirm->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.findChild<QPushButton *>("ok")->text(), QString("确定"));
    QCOMPARE(dialog.findChild<QPushButton *>("cancel")->text(), QString("取消"));
    MessageRecorder messages;
    // OK with both fields empty records the first message. Typing the password and finishing moves
    // focus to the confirm field, and a different confirmation records the second. Nothing is
    // stored and the dialog stays open.
    test::click(dialog, "ok");
    test::type(password, QStringLiteral("书香"));
    QCOMPARE(QApplication::focusWidget(), confirm);
    test::type(confirm, QStringLiteral("书箱"));
    QCOMPARE(messages.texts(), QStringList({"请输入网上密码！", "两次输入的密码不一致！"}));
    QVERIFY(storedHash(*lib.db).isEmpty());
    QVERIFY(dialog.isVisible());
    // Retyping the confirmation to match saves: the dialog is accepted and the stored value
    // verifies against the typed password.
    test::type(confirm, QStringLiteral("书香"));
    QCOMPARE(messages.texts().last(), QString("设置成功！"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(verifyPassword(storedHash(*lib.db), QStringLiteral("书香")));
}

void TestWebPasswordDialog::needsTheRight()
{
    APP_LIBRARY(lib);
    // SystemAdministration alone is refused, where typedTwice succeeds with BasicOperations.
    // save() returns false with the no-right message and writes nothing.
    AppContext &ctx = startAs(lib, {Right::SystemAdministration});
    ui::TfrmReaderWebPassword dialog(ctx, QStringLiteral("R1"));
    dialog.findChild<QLineEdit *>("password")->setText("x");
    dialog.findChild<QLineEdit *>("confirm")->setText("x");
    MessageRecorder messages;
    QVERIFY(!dialog.save());
    QCOMPARE(messages.texts(), QStringList({noRightMessage()}));
    QVERIFY(storedHash(*lib.db).isEmpty());
}

void TestWebPasswordDialog::openedForTheReader()
{
    APP_LIBRARY(lib);
    AppContext &ctx = startAs(lib, allRights());
    ui::TfrmAddreader entry(ctx);
    // A reader being added has no saved record, so the button starts disabled. Editing an existing
    // reader enables it, and the lower-case r1 still opens the dialog for R1.
    entry.startAdd();
    auto *button = entry.findChild<QPushButton *>("webPassword");
    QCOMPARE(button->text(), QString("设置网上密码"));
    QVERIFY(!button->isEnabled());
    QVERIFY(entry.startEdit(QStringLiteral("r1")));
    QVERIFY(button->isEnabled());
    QCOMPARE(openedFor([&] { button->click(); }), QString("R1"));

    ui::Tfrmreader list(ctx);
    list.show();
    // The list fills its grid asynchronously, so the test waits for the one row before triggering
    // the action for it.
    QTRY_COMPARE(list.grid()->rowCount(), qint64(1));
    auto *action = list.findChild<QAction *>("webPassword");
    QCOMPARE(action->text(), QString("设置网上密码"));
    QCOMPARE(openedFor([&] { action->trigger(); }), QString("R1"));
}

TUSHU_SCREEN_TEST_MAIN(TestWebPasswordDialog)
#include "tst_web_password_dialog.moc"
