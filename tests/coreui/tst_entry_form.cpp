#include "screen_test.h"
#include "entry_form.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace tushu::ui;

class TestEntryForm : public QObject {
    Q_OBJECT
private slots:
    void buildsTheInputsAndTheirChecks();
    void keysFollowTheFlows();
};

namespace {

const QList<FieldDef> kFields = {
    {"编号", "编    号：", FieldKind::Line, 0, 0, 1, {}, true, 6},
    {"名称", "名    称：", FieldKind::Line, 0, 1},
    {"数量", "数    量：", FieldKind::Count, 1, 0},
    {"密级", "密    级：", FieldKind::PickList, 1, 1, 1, {"公开", "内部"}},
    {"状态", "状    态：", FieldKind::Choice, 2, 0, 1, {"正常", "挂失"}},
    {"日期", "日    期：", FieldKind::Date, 2, 1},
    {"备注", "备    注：", FieldKind::Text, 3, 0, 2},
};

} // namespace

void TestEntryForm::buildsTheInputsAndTheirChecks()
{
    QDialog screen;
    EntryForm form(&screen, kFields);
    screen.setLayout(form.grid());
    QCOMPARE(form.inputs().size(), kFields.size());
    for (const FieldDef &f : kFields)
        QCOMPARE(screen.findChild<QWidget *>(f.column), form.input(f.column));
    QVERIFY(form.input("编号")->property("required").toBool());
    QVERIFY(!form.input("名称")->property("required").toBool());
    QVERIFY(form.combo("密级")->isEditable());
    QVERIFY(!form.combo("状态")->isEditable());
    QCOMPARE(form.combo("状态")->count(), 2);
    QVERIFY(qobject_cast<QDateEdit *>(form.input("日期")));
    QVERIFY(qobject_cast<QPlainTextEdit *>(form.input("备注")));

    // A count takes digits only, a line no more than its length.
    QTest::keyClicks(form.line("数量"), "1a2");
    QCOMPARE(form.line("数量")->text(), QString("12"));
    QTest::keyClicks(form.line("编号"), "ABCDEFGH");
    QCOMPARE(form.line("编号")->text(), QString("ABCDEF"));

    // A widget beside an input shares its cell; the text spans both pairs.
    auto *button = new QPushButton("…", &screen);
    form.addBeside("名称", button);
    screen.show();
    const QRect name = form.input("名称")->geometry();
    QVERIFY(button->geometry().left() > name.right());
    QVERIFY(qAbs(button->geometry().center().y() - name.center().y()) < 4);
    int row = -1, col = -1, rows = 0, cols = 0;
    form.grid()->getItemPosition(form.grid()->indexOf(form.input("备注")), &row, &col, &rows, &cols);
    QCOMPARE(QPoint(col, cols), QPoint(1, 3));
}

void TestEntryForm::keysFollowTheFlows()
{
    QDialog screen;
    EntryForm form(&screen, kFields);
    screen.setLayout(form.grid());
    form.enterFlow({"编号", "名称", "数量", "密级", "状态", "日期"});
    form.arrowFlow({"编号", "名称", "数量", "密级"});
    form.setArrows("状态", "", "");
    int entered = 0;
    form.onEnter("日期", [&] { ++entered; });
    screen.show();

    struct Case {
        const char *from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *to;
    };
    const Case cases[] = {
        {"编号", Qt::Key_Return, Qt::NoModifier, "名称"}, {"名称", Qt::Key_Enter, Qt::KeypadModifier, "数量"},
        {"密级", Qt::Key_Return, Qt::NoModifier, "状态"}, // from the list's own line
        {"编号", Qt::Key_Down, Qt::NoModifier, "名称"}, {"数量", Qt::Key_Up, Qt::NoModifier, "名称"},
        {"编号", Qt::Key_Up, Qt::NoModifier, "编号"}, // the arrows stop at the ends
        {"密级", Qt::Key_Down, Qt::NoModifier, "密级"},
        {"名称", Qt::Key_Return, Qt::ShiftModifier, "名称"}, // with a modifier the key is the input's
        {"备注", Qt::Key_Return, Qt::NoModifier, "备注"}, // several lines keep Enter
    };
    for (const Case &c : cases) {
        QWidget *from = form.input(c.from);
        from->setFocus();
        QWidget *target = from->focusProxy() ? from->focusProxy() : from;
        if (auto *combo = qobject_cast<QComboBox *>(from); combo && combo->lineEdit())
            target = combo->lineEdit();
        QTest::keyClick(target, c.key, c.modifiers);
        QVERIFY2(screen.focusWidget() == form.input(c.to)
                || (form.input(c.to) && form.input(c.to)->isAncestorOf(screen.focusWidget())),
            qPrintable(QString("%1 → %2").arg(c.from, c.to)));
    }

    // The arrows in a list left out of the flows step through its items.
    form.combo("状态")->setFocus();
    QTest::keyClick(form.combo("状态"), Qt::Key_Down);
    QCOMPARE(form.combo("状态")->currentIndex(), 1);
    QCOMPARE(screen.focusWidget(), form.input("状态"));
    // Enter in a field with an action of its own runs it; from the last Enter goes round.
    form.input("日期")->setFocus();
    QTest::keyClick(screen.focusWidget(), Qt::Key_Return);
    QCOMPARE(entered, 1);
    form.onEnter("日期", {});
    QTest::keyClick(screen.focusWidget(), Qt::Key_Return);
    QCOMPARE(screen.focusWidget(), form.input("编号"));
    // A disabled field is passed over along its own step.
    form.input("名称")->setEnabled(false);
    QTest::keyClick(form.input("编号"), Qt::Key_Return);
    QCOMPARE(screen.focusWidget(), form.input("数量"));
    QTest::keyClick(form.input("数量"), Qt::Key_Up);
    QCOMPARE(screen.focusWidget(), form.input("编号"));
    // Choosing an item moves on where the field says.
    form.onPick("状态", "备注");
    emit form.combo("状态")->activated(0);
    QCOMPARE(screen.focusWidget(), form.input("备注"));
}

TUSHU_SCREEN_TEST_MAIN(TestEntryForm)
#include "tst_entry_form.moc"
