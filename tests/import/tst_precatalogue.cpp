// The pre-cataloguing table: its logic (searches, typing in place, marks, ISBNs) on both
// engines, and the list screen typed into as an operator would.

#include "screen_test.h"
#include "app_library.h"
#include "list_grid.h"
#include "money.h"
#include "precatalogue.h"
#include "precatalogue_list.h"

#include <QAction>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace tushu;
using namespace tushu::catalogue;
using namespace tushu::ui;

namespace {

// Tests the pre-cataloguing table in two ways. The logic test calls the catalogue functions
// directly on the database, and the typing test drives the TfrmbookYb list screen through its
// editor, save, delete and close slots. kAdmin holds every right. addRecord inserts an unmarked
// row and returns its new ID, and count runs a query's count SQL with its parameters. Both tests
// build on their earlier steps, so each count reflects the table as those steps left it. In the
// screen test, each edit opens a cell editor that commitEdit, saveEdit or cancelEdit closes before
// the next action.
const Operator kAdmin {QStringLiteral("admin"), allRights()};

qint64 addRecord(Database &db, const QString &isbn, const QString &title, const QString &classCode = QString())
{
    // The returning clause lets one statement both insert the row and give back its ID.
    return db.insertReturningId(
        QStringLiteral(
            R"(insert into "书籍预编" ("标准ISBN","书籍名称","中图分类","选中") values (?,?,?,?) returning "ID")"),
        {isbn, title, classCode, false});
}

int count(Database &db, const query::RecordQuery &q)
{
    const query::SqlFragment c = q.countSql();
    return db.scalar(c.sql, c.params).toInt();
}

} // namespace

class TestPreCatalogue : public QObject {
    Q_OBJECT

private slots:
    void logic()
    {
        APP_LIBRARY(lib);
        Database &db = *lib.db;
        addRecord(db, QStringLiteral("7-302-12345-6"), QStringLiteral("红楼梦"), QStringLiteral("I242"));
        addRecord(db, QStringLiteral("9787020008735"), QStringLiteral("红楼梦新证"), QStringLiteral("I207"));
        addRecord(db, QStringLiteral("9787101003048"), QStringLiteral("史记"), QStringLiteral("K204"));
        // Each call starts from a fresh preCatalogueQuery, so filters from one check never carry
        // into the next.
        const auto matching = [&](const QList<query::SqlFragment> &filters) {
            query::RecordQuery q = preCatalogueQuery();
            for (const auto &f : filters)
                q.where(f);
            return count(db, q);
        };
        QCOMPARE(matching({}), 3);
        // With the last flag false, "红楼梦" matches one row. With it true, "红楼梦新证" is also counted,
        // so that flag widens the match to partial text.
        QCOMPARE(matching({preCatalogueSearchFilter(db.kind(), QStringLiteral("红楼梦"), false, false)}), 1);
        QCOMPARE(matching({preCatalogueSearchFilter(db.kind(), QStringLiteral("红楼梦"), false, true)}), 2);
        QCOMPARE(matching({preCatalogueSearchFilter(db.kind(), QStringLiteral("978"), true, true)}), 2);
        // Class filter "I" counts I242 and I207 but not K204, so the code is matched as a prefix.
        QCOMPARE(matching({preCatalogueClassFilter(QStringLiteral("I"))}), 2);
        // Blank search text raises an error instead of matching every row.
        QCOMPARE(test::errorOf([&] { preCatalogueSearchFilter(db.kind(), QStringLiteral("  "), true, true); }),
            QStringLiteral("请输入查询内容！"));

        // The added row counts as empty until any value is typed into it.
        const qint64 id = addPreCatalogueRecord(db, kAdmin);
        QVERIFY(isEmptyPreCatalogueRecord(db, id));
        QCOMPARE(test::errorOf([&] { setPreCatalogueValue(db, kAdmin, id, QStringLiteral("书籍价格"), "贵"); }),
            QStringLiteral("书籍价格输入错误！"));
        // The ID column cannot be set this way; the test only checks that some error text comes
        // back.
        QVERIFY(!test::errorOf([&] { setPreCatalogueValue(db, kAdmin, id, QStringLiteral("ID"), "9"); }).isEmpty());
        setPreCatalogueValue(db, kAdmin, id, QStringLiteral("书籍价格"), QStringLiteral("12.5"));
        QVERIFY(!isEmptyPreCatalogueRecord(db, id));
        // Spaces around the ISBN are trimmed, but its hyphens are kept.
        setPreCatalogueValue(db, kAdmin, id, QStringLiteral("标准ISBN"), QStringLiteral(" 7-5366-1234-5 "));
        // The typed 12.5 is stored as 1250 fen.
        QCOMPARE(
            Money::fromVariant(db.scalar(QStringLiteral(R"(select "书籍价格" from "书籍预编" where "ID"=?)"), {id})),
            Money::fromFen(1250));
        QCOMPARE(db.scalar(QStringLiteral(R"(select "标准ISBN" from "书籍预编" where "ID"=?)"), {id}).toString(),
            QStringLiteral("7-5366-1234-5"));
        // The check-mark string sets the mark, so the marked filter now counts only this row.
        setPreCatalogueValue(db, kAdmin, id, QStringLiteral("选中"), QStringLiteral("√"));
        QCOMPARE(matching({markedFilter(preCatalogueTables())}), 1);

        // The ISBNs of this table become 13 digits; the catalogue's stay as they are.
        db.exec(QStringLiteral(R"(insert into "书籍资料" ("书籍编号","标准ISBN") values ('B1','7-302-12345-6'))"));
        // Exactly two pre-catalogue ISBNs contain hyphens, the seeded 7-302-12345-6 and the typed
        // 7-5366-1234-5, so two rows change. The catalogue row with the same ISBN lies outside the
        // tables passed in.
        QCOMPARE(normalizeIsbns(db, kAdmin, {}, 1000, preCatalogueTables()), qint64(2));
        QCOMPARE(
            db.scalar(QStringLiteral(R"(select count(*) from "书籍预编" where "标准ISBN" like '%-%')")).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral(R"(select "标准ISBN" from "书籍资料")")).toString(),
            QStringLiteral("7-302-12345-6"));

        // markAll followed by clearMarks leaves no marks, so setMarked selects only the added row.
        // The delete removes that one row, leaving the three seeded rows.
        markAll(db, kAdmin, preCatalogueTables());
        clearMarks(db, kAdmin, preCatalogueTables());
        setMarked(db, kAdmin, id, true, preCatalogueTables());
        QCOMPARE(deleteMarkedPreCatalogue(db, kAdmin), 1);
        QCOMPARE(matching({}), 3);
        // A clerk with only basic rights gets the shared no-right message instead of a new row.
        const Operator clerk {QStringLiteral("clerk"), {Right::BasicOperations}};
        QCOMPARE(test::errorOf([&] { addPreCatalogueRecord(db, clerk); }), noRightMessage());
    }

    // "添加预编", type the ISBN, Enter through the columns; Enter in the last column starts
    // the next record. Closing drops a record never typed into.
    void typing()
    {
        APP_LIBRARY(lib);
        AppContext &ctx = lib.start();
        ctx.setOperator(Operator {QStringLiteral("admin"), allRights()});
        apptest::MessageRecorder messages;
        // One seeded row, so the grid starts with a row count of 1.
        addRecord(*lib.db, QStringLiteral("9787101003048"), QStringLiteral("史记"));

        TfrmbookYb screen(ctx);
        QCOMPARE(screen.windowTitle(), QStringLiteral("书籍预编管理"));
        screen.show();
        query::ListGrid *grid = screen.grid();
        QCOMPARE(grid->rowCount(), qint64(1));
        // The ISBN column's footer carries the total caption. The title column's footer counts
        // rows and reads 2 once a record has been typed.
        QCOMPARE(grid->footerText(grid->model()->columnOf(QStringLiteral("标准ISBN"))), QStringLiteral("合计"));
        // The field 当前本数 is shown under the header 卷册号.
        QCOMPARE(
            grid->model()->headerData(grid->model()->columnOf(QStringLiteral("当前本数")), Qt::Horizontal).toString(),
            QStringLiteral("卷册号"));

        // addRecord immediately opens an editor on the ISBN column of the new row.
        screen.addRecord();
        QLineEdit *editor = screen.cellEditor();
        QVERIFY(editor);
        QCOMPARE(grid->view()->currentIndex().column(), grid->model()->columnOf(QStringLiteral("标准ISBN")));
        QTest::keyClicks(editor, QStringLiteral("9787020008735"));
        // Return commits the cell and moves editing to the title column. The editor is fetched
        // again after each Return rather than reusing the old pointer.
        QTest::keyClick(editor, Qt::Key_Return);
        editor = screen.cellEditor();
        QVERIFY(editor);
        QCOMPARE(grid->view()->currentIndex().column(), grid->model()->columnOf(QStringLiteral("书籍名称")));
        editor->insert(QStringLiteral("红楼梦"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The typed title is already stored after Return, with no separate save.
        QCOMPARE(grid->rowCount(), qint64(2));
        QCOMPARE(lib.db->scalar(QStringLiteral(R"(select "书籍名称" from "书籍预编" where "标准ISBN"='9787020008735')"))
                     .toString(),
            QStringLiteral("红楼梦"));
        QCOMPARE(grid->footerText(grid->model()->columnOf(QStringLiteral("书籍名称"))), QStringLiteral("2"));

        // A price the field cannot take is refused and stays in the editor.
        screen.editCell(grid->model()->columnOf(QStringLiteral("书籍价格")));
        screen.cellEditor()->setText(QStringLiteral("很贵"));
        // A refused commit returns false, keeps the editor open with its text, and shows only the
        // field's error.
        QVERIFY(!screen.commitEdit());
        QCOMPARE(messages.texts(), QStringList {"书籍价格输入错误！"});
        screen.cellEditor()->setText(QStringLiteral("25"));
        QVERIFY(screen.commitEdit());
        // "保存资料" refuses it too, naming the row (红楼梦 sorts first) and the column.
        screen.editCell(grid->model()->columnOf(QStringLiteral("书籍价格")));
        screen.cellEditor()->setText(QStringLiteral("三十"));
        // The refused save leaves the stored price at 2500 fen from the accepted 25, and leaves
        // "三十" in the open editor.
        screen.findChild<QAction *>(QStringLiteral("save"))->trigger();
        QCOMPARE(messages.texts().last(), QStringLiteral("第1行【书籍价格】不能保存：书籍价格输入错误！"));
        QVERIFY(screen.cellEditor());
        QCOMPARE(screen.cellEditor()->text(), QStringLiteral("三十"));
        QCOMPARE(Money::fromVariant(lib.db->scalar(QStringLiteral(
                                        R"(select "书籍价格" from "书籍预编" where "标准ISBN"='9787020008735')")))
                     .fen(),
            2500);
        screen.cellEditor()->setText(QStringLiteral("30"));
        // saveEdit stores 30 and closes the editor, so cellEditor then returns null.
        QVERIFY(screen.saveEdit());
        QVERIFY(!screen.cellEditor());

        // Enter in the last column starts a new record.
        screen.editCell(grid->model()->columnOf(QStringLiteral("内容简介")));
        // Return in the last column, 内容简介, adds a third row and opens an editor on it.
        QTest::keyClick(screen.cellEditor(), Qt::Key_Return);
        QCOMPARE(grid->rowCount(), qint64(3));
        QVERIFY(screen.cellEditor());

        test::keepScreenshot(screen, QStringLiteral("precatalogue_list"));
        // Cancelling "是否确定删除？" keeps the row.
        screen.cancelEdit();
        messages.answer = false;
        // deleteCurrent returns false when the confirmation is declined.
        QVERIFY(!screen.deleteCurrent());
        QCOMPARE(grid->rowCount(), qint64(3));

        // The marked view, then closing drops the untyped record.
        screen.markAll();
        // After markAll the marked view shows all three rows, including the one never typed into.
        screen.showMarked();
        QCOMPARE(grid->rowCount(), qint64(3));
        screen.close();
        // Only the untyped third row is removed, leaving the seeded row and the typed one.
        QCOMPARE(lib.db->scalar(QStringLiteral(R"(select count(*) from "书籍预编")")).toInt(), 2);
    }
};

TUSHU_SCREEN_TEST_MAIN(TestPreCatalogue)
#include "tst_precatalogue.moc"
