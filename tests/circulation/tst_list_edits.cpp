/*
 * Tests single-cell edits on three lists: loss fines, book write-offs and book distributions. Each
 * test opens a fresh temporary library database, and fill adds one row to each list on top of the
 * circulation fixture and keeps their IDs. edit sends a list name to that list's edit function,
 * and idOf maps the same name to the row's ID so the result can be read back by SQL. cells
 * compares the refusal text and then the stored column values. rightsAndGoneRows checks the
 * operator-rights refusal and the message for a row that has been deleted.
 */
#include "list_edits.h"
#include "dates.h"
#include "distribution.h"
#include "loss_fines.h"
#include "write_offs.h"
#include "circulation_fixture.h"
#include "test_database.h"

#include <QTest>

using namespace tushu;
using namespace tushu::circulation;
using namespace tushu::test;

namespace {

// Every row fill writes uses this date, so the stored dates in the table rows are known in
// advance.
const QDate kToday(2026, 5, 1);

// One row of each list: a loss fine of R1, the write-off of B2, the distribution of B6 to R1.
struct Rows {
    // Row IDs in each list's table; they stay 0 until fill sets them.
    qint64 fine = 0;
    qint64 writeOff = 0;
    qint64 distribution = 0;
};

// fillCirculation must run first, because the reader R1 and the books B2 and B6 used below come
// from the fixture.
Rows fill(Database &db)
{
    fillCirculation(db);
    Rows r;
    r.fine = saveLossFine(db, kDeskOperator, {"R1", "25", "红楼梦", kToday, "丢了"});
    r.writeOff = writeOffItem(db, kDeskOperator, bookKind(), {bookId(db, "B2"), kToday, "破损", "", true});
    distribute(db, kDeskOperator, {"R1", "张三", "二本"}, {{*bookById(db, bookId(db, "B6")), 1}}, false, kToday);
    // The distribution ID is read with an unfiltered select, which depends on this being the only
    // row in that table at this point.
    r.distribution = db.scalar(R"(select "ID" from "书籍发放")").toLongLong();
    return r;
}

// Any list name other than the first two edits the distribution row, so a misspelled list name
// quietly goes there. Without an actor argument the desk operator is used.
void edit(Database &db, const Rows &r, const QString &list, const QString &column, const QString &text,
    const Operator &actor = kDeskOperator)
{
    if (list == "丢失罚款")
        editLossFine(db, actor, r.fine, column, text);
    else if (list == "书籍注销")
        editWriteOff(db, actor, bookKind(), r.writeOff, column, text);
    else
        editDistribution(db, actor, r.distribution, column, text);
}

// Uses the same order of name checks as edit, so cells reads back exactly the row that was edited.
qint64 idOf(const Rows &r, const QString &list)
{
    return list == "丢失罚款" ? r.fine : list == "书籍注销" ? r.writeOff : r.distribution;
}

} // namespace

class TestListEdits : public QObject {
    Q_OBJECT

private slots:
    void cells_data();
    void cells();
    void rightsAndGoneRows();
};

void TestListEdits::cells_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");
    // What the row's columns read afterwards ("column=value;..."), checked when accepted.
    QTest::addColumn<QString>("stored");
    // Surrounding spaces are trimmed and the amount is stored to two decimals, so " 30.5 " reads
    // back as 30.50.
    QTest::newRow("fine amount") << "丢失罚款"
                                 << "罚款金额"
                                 << " 30.5 "
                                 << ""
                                 << "罚款金额=30.50";
    // A zero amount is refused like a missing one, and the 25 that fill wrote stays as 25.00.
    QTest::newRow("fine amount 0") << "丢失罚款"
                                   << "罚款金额"
                                   << "0"
                                   << "请输入罚款金额！"
                                   << "罚款金额=25.00";
    // An empty stored column means only the refusal text is checked.
    QTest::newRow("fine amount abc") << "丢失罚款"
                                     << "罚款金额"
                                     << "abc"
                                     << "罚款金额输入错误！"
                                     << "";
    // A new reader number also copies that reader's name and gender into the fine row.
    QTest::newRow("fine reader") << "丢失罚款"
                                 << "读者编号"
                                 << " R2 "
                                 << ""
                                 << "读者编号=R2;读者姓名=李四;读者性别=女";
    QTest::newRow("fine unknown reader") << "丢失罚款"
                                         << "读者编号"
                                         << "X9"
                                         << "没有找到该读者编号！"
                                         << "读者编号=R1;读者姓名=张三";
    // A blank fine reader is refused, unlike the distribution row below, which accepts a blank
    // reader number.
    QTest::newRow("fine no reader") << "丢失罚款"
                                    << "读者编号"
                                    << " "
                                    << "请输入读者编号！"
                                    << "";
    // Month and day without zero padding are accepted and stored padded.
    QTest::newRow("fine date") << "丢失罚款"
                               << "罚款日期"
                               << "2026-4-3"
                               << ""
                               << "罚款日期=2026-04-03";
    QTest::newRow("fine bad date") << "丢失罚款"
                                   << "罚款日期"
                                   << "2026-02-30"
                                   << "罚款日期输入错误！"
                                   << "";
    QTest::newRow("fine title") << "丢失罚款"
                                << "书籍名称"
                                << " 水浒传 "
                                << ""
                                << "书籍名称=水浒传";
    // Columns derived from the reader cannot be typed into directly.
    QTest::newRow("fine name") << "丢失罚款"
                               << "读者姓名"
                               << "某人"
                               << "该列不能修改！"
                               << "读者姓名=张三";
    // Slashes are accepted as date separators too.
    QTest::newRow("write-off date") << "书籍注销"
                                    << "注销日期"
                                    << "2026/3/9"
                                    << ""
                                    << "注销日期=2026-03-09";
    QTest::newRow("write-off bad date") << "书籍注销"
                                        << "注销日期"
                                        << "昨天"
                                        << "注销日期输入错误！"
                                        << "";
    QTest::newRow("write-off reason") << "书籍注销"
                                      << "注销原因"
                                      << "遗失"
                                      << ""
                                      << "注销原因=遗失";
    // The note keeps its line break. cells splits only on ';' and the first '=', so the newline
    // survives the comparison.
    QTest::newRow("write-off note") << "书籍注销"
                                    << "备注"
                                    << "第一行\n第二行"
                                    << ""
                                    << "备注=第一行\n第二行";
    QTest::newRow("write-off title") << "书籍注销"
                                     << "书籍名称"
                                     << "别的"
                                     << "该列不能修改！"
                                     << "书籍名称=水浒传";
    QTest::newRow("write-off counts") << "书籍注销"
                                      << "馆内剩余"
                                      << "9"
                                      << "该列不能修改！"
                                      << "";
    QTest::newRow("distribution reader") << "书籍发放"
                                         << "读者编号"
                                         << "R2"
                                         << ""
                                         << "读者编号=R2;读者姓名=李四;读者类型=二本";
    // An empty reader number is accepted on a distribution and leaves the name that fill wrote.
    QTest::newRow("distribution no reader") << "书籍发放"
                                            << "读者编号"
                                            << ""
                                            << ""
                                            << "读者编号=;读者姓名=张三";
    QTest::newRow("distribution unknown") << "书籍发放"
                                          << "读者编号"
                                          << "X9"
                                          << "没有找到该读者编号！"
                                          << "读者编号=R1";
    // The distribution's reader name is free text, only trimmed.
    QTest::newRow("distribution name") << "书籍发放"
                                       << "读者姓名"
                                       << " 初一(2)班 "
                                       << ""
                                       << "读者姓名=初一(2)班";
    QTest::newRow("distribution date") << "书籍发放"
                                       << "发放日期"
                                       << "x"
                                       << "发放日期输入错误！"
                                       << "";
    QTest::newRow("distribution quantity") << "书籍发放"
                                           << "发放数量"
                                           << "5"
                                           << "该列不能修改！"
                                           << "发放数量=1";
}

void TestListEdits::cells()
{
    QFETCH(QString, list);
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QFETCH(QString, stored);
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    const Rows r = fill(*db);
    // errorOf yields the thrown error's text, or an empty string when the edit goes through, so an
    // empty refusal means "accepted".
    QCOMPARE(test::errorOf([&] { edit(*db, r, list, column, typed); }), refusal);
    if (stored.isEmpty())
        return;
    // Each "name=value" pair is one column. section('=', 1) keeps everything after the first '=',
    // so values may contain '='.
    for (const QString &pair : stored.split(';')) {
        const QString name = pair.section('=', 0, 0);
        const QString want = pair.section('=', 1);
        // The list name is also the table name, and both names are quoted as identifiers because
        // they are Chinese text.
        const QVariant v
            = db->scalar(QString(R"(select %1 from %2 where "ID"=?)").arg(quoteIdentifier(name), quoteIdentifier(list)),
                {idOf(r, list)});
        QString got = v.toString();
        // Dates and amounts are put back into display form before comparing, so the stored format
        // does not matter. For example, 30.5 reads back as "30.50".
        if (name.endsWith("日期"))
            got = formatDate(dateFromDb(v));
        else if (name.endsWith("金额"))
            got = Money::fromVariant(v).toString();
        QCOMPARE(got, want);
    }
}

void TestListEdits::rightsAndGoneRows()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    const Rows r = fill(*db);
    // Holds only basic rights, which is not enough for any of these edits.
    const Operator clerk {"前台", {Right::BasicOperations}};
    for (const QString list : {"丢失罚款", "书籍注销", "书籍发放"}) {
        // Picks a column that each list accepts, so the refusal in the next check comes from the
        // rights test and not from the column.
        const QString column = list == "丢失罚款" ? "书籍名称" : list == "书籍注销" ? "注销原因" : "读者姓名";
        QVERIFY(!test::errorOf([&] { edit(*db, r, list, column, "某", clerk); }).isEmpty());
        // Empties the whole table, so the row that fill wrote is gone before the operator with
        // full rights tries again.
        db->exec(QString(R"(delete from %1)").arg(quoteIdentifier(list)));
        QCOMPARE(test::errorOf([&] { edit(*db, r, list, column, "某"); }), QString("该记录已经被删除！"));
    }
}

QTEST_GUILESS_MAIN(TestListEdits)
#include "tst_list_edits.moc"
