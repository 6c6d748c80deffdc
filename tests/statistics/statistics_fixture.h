/*
 * Writes test rows with chosen values straight into the book, reader and return tables, without
 * the application's own add paths, so statistics tests control every column they count. Books and
 * readers carry kDay as their entry date; each return is dated by the caller.
 */
#pragma once

// Rows for the statistics tests: books, readers and returns written straight into the
// tables the figures are read from.

#include "dates.h"
#include "states.h"
#include "database.h"

#include <QDate>

namespace tushu::test::statistics_fixture {

inline const QDate kDay(2026, 3, 9);

inline void addBook(Database &db, const QString &number, const QString &title, const QString &price, int copies,
    int onShelf, const QString &state = state::kOnShelf, const QString &code = QString(), int lent = 0,
    const QString &place = QString())
{
    // An empty class code or place is written as NULL rather than as an empty string, which is
    // what gives the grouped statistics their unnamed group.
    db.exec(QStringLiteral(R"(insert into "书籍资料" ("书籍编号","书籍名称","书籍价格","藏书总量","馆内剩余","在馆状态",
        "中图分类","借出次数","存放位置","入库时间") values (?,?,?,?,?,?,?,?,?,?))"),
        {number, title, price, copies, onShelf, state, code.isEmpty() ? QVariant() : QVariant(code), lent,
            place.isEmpty() ? QVariant() : QVariant(place), dateToDb(kDay)});
}

inline qint64 bookId(Database &db, const QString &number)
{
    return db.scalar(QStringLiteral(R"(select "ID" from "书籍资料" where "书籍编号"=?)"), {number}).toLongLong();
}

inline void addReader(Database &db, const QString &number, const QString &name, const QString &type,
    const QString &department, int borrowed = 0)
{
    db.exec(QStringLiteral(R"(insert into "读者资料" ("读者编号","读者姓名","读者类型","单位部门","借阅次数","办证日期")
        values (?,?,?,?,?,?))"),
        {number, name, type, department, borrowed, dateToDb(kDay)});
}

inline void addReturn(Database &db, const char *table, const QString &reader, qint64 record, const QDate &returned,
    const QString &rent = QStringLiteral("0"), const QString &fine = QStringLiteral("0"))
{
    // Any table other than the book return list is treated as a periodical return list and gets
    // the periodical index column instead.
    const bool books = QString::fromUtf8(table) == QStringLiteral("书籍归还清单");
    db.exec(QStringLiteral(
                R"(insert into %1 ("读者索引",%2,"借阅日期","归还日期","租金金额","罚款金额") values (?,?,?,?,?,?))")
                .arg(quoteIdentifier(QString::fromUtf8(table)),
                    quoteIdentifier(books ? QStringLiteral("书籍索引") : QStringLiteral("期刊索引"))),
        {reader, record, dateToDb(returned.addDays(-10)), dateToDb(returned), rent, fine});
}

} // namespace tushu::test::statistics_fixture
