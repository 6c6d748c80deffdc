/*
 * Fills a test database with the readers, books and periodicals the circulation tests lend from,
 * and gives small lookups over it. fillPeriodicals builds on fillCirculation, so one database can
 * hold both fixtures. reserve looks up the book's ID through bookId, so the book must already be
 * in the database when it is called.
 */
#include "circulation_fixture.h"

#include "dates.h"
#include "states.h"

namespace tushu::test {

void fillCirculation(Database &db)
{
    // One reader type serves every reader of this fixture: two books for thirty days, 0.10 a day
    // rent and 0.50 a day fine, with 无限制 set to state::kNo so the limits apply.
    db.exec(R"(insert into "读者类型" ("类型名称","书籍借出册数","书籍借出天数","无限制","书籍每日租金","书籍超期罚款")
               values ('二本','2','30',?,'0.10','0.50'))",
        {state::kNo});
    // One statement shared by all six readers; only number, name, sex, state, 无限制 and expiry date
    // vary, and the type is fixed to 二本.
    const QString reader
        = R"(insert into "读者资料" ("读者编号","读者姓名","读者性别","读者类型","读者状态","无限制","截止日期")
                              values (?,?,?,'二本',?,?,?))";
    // Valid cards end a year after the lending day; RX's card ends the day before it, so it has
    // already expired on kLendingDay.
    const QDate valid = kLendingDay.addYears(1);
    db.exec(reader, {"R1", "张三", "男", state::kReaderNormal, state::kNo, dateToDb(valid)});
    db.exec(reader, {"R2", "李四", "女", state::kReaderNormal, state::kNo, dateToDb(valid)});
    db.exec(reader, {"0007", "王五", "男", state::kReaderNormal, state::kNo, dateToDb(valid)});
    db.exec(reader, {"RL", "挂失者", "男", state::kReaderLost, state::kNo, dateToDb(valid)});
    db.exec(reader, {"RX", "过期者", "女", state::kReaderNormal, state::kNo, dateToDb(kLendingDay.addDays(-1))});
    db.exec(reader, {"RF", "满额者", "女", state::kReaderNormal, state::kNo, dateToDb(valid)});
    const QString book
        = R"(insert into "书籍资料" ("书籍编号","书籍名称","当前本数","分类名称","书籍价格","出版社名","密级",
                            "标准ISBN","在馆状态","藏书总量","馆内剩余") values (?,?,?,?,?,?,?,?,?,?,?))";
    const QString classics = QStringLiteral("古典小说");
    const QString modern = QStringLiteral("现代小说");
    const QString publisher = QStringLiteral("人民文学出版社");
    // The last two values of each book are 藏书总量 and 馆内剩余: B3 has 1 copy and 0 left, B4 has 3 and 2
    // left, B6 has 3 and 3 left.
    const QString &shelf = state::kOnShelf;
    db.exec(book, {"B1", "红楼梦", "上", classics, "25.00", publisher, "公开", "9787020002207", shelf, 1, 1});
    db.exec(book, {"B2", "水浒传", "", classics, "30.50", publisher, "", "9787020008735", shelf, 1, 1});
    db.exec(book, {"B3", "西游记", "", classics, "28.00", publisher, "", "9787020008728", state::kLent, 1, 0});
    db.exec(book, {"B4", "三国演义", "", classics, "32.00", publisher, "", "9787020008742", state::kReserved, 3, 2});
    db.exec(book, {"B5", "儒林外史", "", classics, "20.00", publisher, "", "9787020011186", shelf, 1, 1});
    db.exec(book, {"B6", "聊斋志异", "", classics, "22.00", publisher, "", "9787020024575", shelf, 3, 3});
    db.exec(book, {"B7", "儿女英雄传", "", classics, "18.00", publisher, "", "9787020011193", shelf, 1, 1});
    db.exec(book, {"F1", "围城", "", modern, "19.00", publisher, "", "9787020024759", shelf, 1, 1});
    db.exec(book, {"F2", "边城", "", modern, "15.00", publisher, "", "9787020031191", shelf, 1, 1});
}

void fillPeriodicals(Database &db)
{
    // The book fixture comes first, so the periodical tests also find the readers and books above.
    fillCirculation(db);
    // Book and periodical rates differ (9 against 0.10 and 0.50), so a charge computed with the
    // wrong kind's rate stands out in the amount.
    db.exec(R"(insert into "读者类型" ("类型名称","书籍借出册数","书籍借出天数","杂志借出册数","杂志借出天数","无限制",
               "书籍每日租金","书籍超期罚款","期刊每日租金","期刊超期罚款") values ('期二书九',9,60,2,15,?,9,9,'0.10','0.50'))",
        {state::kNo});
    db.exec(R"(insert into "读者资料" ("读者编号","读者姓名","读者性别","读者类型","读者状态","无限制","截止日期")
               values ('P1','钱七','女','期二书九',?,?,?))",
        {state::kReaderNormal, state::kNo, dateToDb(kLendingDay.addYears(1))});
    // Every periodical has class 综合, price 8.00 and one copy in total; only the number of copies
    // left varies, 0 for the lent Q4.
    const QString periodical = R"(insert into "期刊资料" ("期刊编号","期刊名称","标准ISSN","分类名称","期刊价格",
        "出版社名","在馆状态","馆藏总量","馆内剩余") values (?,?,?,'综合','8.00','读者出版社',?,1,?))";
    db.exec(periodical, {"Q1", "读者", "1005-1805", state::kOnShelf, 1});
    db.exec(periodical, {"Q2", "故事会", "0257-0262", state::kOnShelf, 1});
    db.exec(periodical, {"Q3", "故事会", "0257-0263", state::kOnShelf, 1});
    db.exec(periodical, {"Q4", "读者", "1005-1806", state::kLent, 0});
}

qint64 periodicalId(Database &db, const QString &number)
{
    return db.scalar(R"(select "ID" from "期刊资料" where "期刊编号"=?)", {number}).toLongLong();
}

qint64 bookId(Database &db, const QString &number)
{
    return db.scalar(R"(select "ID" from "书籍资料" where "书籍编号"=?)", {number}).toLongLong();
}

void reserve(Database &db, const QString &reader, const QString &number, const QDate &on, const QDate &ends)
{
    // The reader and book names are made from the numbers, not read from 读者资料 or 书籍资料, so they
    // need not match the fixture's names.
    db.exec(R"(insert into "读者预定" ("读者编号","读者姓名","书籍索引","当前本数","书籍名称","预定日期","终止日期")
               values (?,?,?,?,?,?,?))",
        {reader, reader + "姓名", bookId(db, number), number, number + "书名", dateToDb(on), dateToDb(ends)});
}

int openLoanCount(Database &db, const QString &reader)
{
    // Loans are matched by the reader number passed in, compared with 读者索引.
    return db.scalar(R"(select count(*) from "书籍借阅清单" where "读者索引"=?)", {reader}).toInt();
}

} // namespace tushu::test
