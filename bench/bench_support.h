#pragma once

// What a benchmark needs around its measurements: a fresh database of either engine,
// dropped again at the end, and a stopwatch.

#include "database.h"
#include "pinyin.h"
#include "record_query.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>

namespace tushu::bench {

// Milliseconds a call takes.
inline double time(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// What a list does to show the first page of a query: the grid counts the rows and reads
// the first 200 of them. Gives the milliseconds and sets `rows` to the count.
inline double showFirstPage(Database &db, const query::RecordQuery &q, qint64 *rows = nullptr)
{
    return time([&] {
        const query::SqlFragment count = q.countSql();
        const qint64 n = db.scalar(count.sql, count.params).toLongLong();
        if (rows)
            *rows = n;
        const query::SqlFragment page = q.pageSql(0, 200);
        QSqlQuery r = db.exec(page.sql, page.params);
        while (r.next()) { }
    });
}

// A benchmark's command line: sizes as plain numbers in order, and "--pg CONNECTION" for a
// PostgreSQL server (SQLite without it).
struct BenchArgs {
    QList<int> sizes;
    QString pg;
    int size(int index, int fallback) const { return sizes.value(index, fallback); }
};

inline BenchArgs benchArgs(const QStringList &args)
{
    BenchArgs out;
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--pg") && i + 1 < args.size())
            out.pg = args.at(++i);
        else
            out.sizes << args.at(i).toInt();
    }
    return out;
}

// An SQLite file in a temporary folder, or a new database on the server of a libpq
// connection string (dropped when this goes away).
class BenchDatabase {
public:
    BenchDatabase(const QString &pgConnection, const QString &name)
    {
        if (pgConnection.isEmpty()) {
            m_db = Database::openSqlite(m_dir.filePath(QStringLiteral("excel.cab")), true, &m_error);
            return;
        }
        m_admin = Database::openPostgres(PgParams::fromConnectionString(pgConnection), &m_error);
        if (!m_admin)
            return;
        m_name = QStringLiteral("%1_%2").arg(name).arg(QCoreApplication::applicationPid());
        m_admin->exec(
            QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(quoteIdentifier(m_name)));
        PgParams p = PgParams::fromConnectionString(pgConnection);
        p.database = m_name;
        m_db = Database::openPostgres(p, &m_error);
    }
    ~BenchDatabase()
    {
        m_db.reset();
        if (m_admin && !m_name.isEmpty())
            m_admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdentifier(m_name)));
    }
    BenchDatabase(const BenchDatabase &) = delete;
    BenchDatabase &operator=(const BenchDatabase &) = delete;

    Database *get() const { return m_db.get(); }
    const QString &error() const { return m_error; }
    const char *engine() const { return m_db && m_db->isSqlite() ? "SQLite" : "PostgreSQL"; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_admin;
    std::unique_ptr<Database> m_db;
    QString m_name;
    QString m_error;
};

// Books with titles and pinyin initials from a small stock of words, so searches hit real
// rows; every seventh is out (借出).
inline void generateBooks(Database &db, int rows)
{
    const QStringList words
        = {QStringLiteral("数据"), QStringLiteral("图书"), QStringLiteral("历史"), QStringLiteral("文学"),
            QStringLiteral("管理"), QStringLiteral("科学"), QStringLiteral("中国"), QStringLiteral("世界"),
            QStringLiteral("经济"), QStringLiteral("艺术"), QStringLiteral("教育"), QStringLiteral("技术")};
    Transaction tx(db);
    PreparedStatement ins = db.prepare(
        QStringLiteral(R"(insert into "书籍资料" ("书籍编号","书籍名称","拼音","标准ISBN","作者信息","书籍价格",
        "中图分类","出版社名","藏书总量","馆内剩余","借出次数","在馆状态","入库时间") values (?,?,?,?,?,?,?,?,?,?,?,?,?))"));
    const QString classes = QStringLiteral("ABCDEFGHIKNOPQRSTUVXZ");
    for (int i = 1; i <= rows; ++i) {
        const QString title
            = words.at(i % 12) + words.at((i / 12) % 12) + words.at((i / 144) % 12) + QString::number(i % 997);
        ins.bind(0, QStringLiteral("B%1").arg(i, 8, 10, QLatin1Char('0')));
        ins.bind(1, title);
        ins.bind(2, pinyinInitials(title));
        ins.bind(3, QStringLiteral("978%1").arg(7000000000LL + i));
        ins.bind(4, QStringLiteral("作者%1").arg(i % 5000));
        ins.bind(5, QStringLiteral("%1.%2").arg(10 + i % 90).arg(i % 100, 2, 10, QLatin1Char('0')));
        ins.bind(6, QString(classes.at(i % classes.size())) + QString::number(i % 900));
        ins.bind(7, QStringLiteral("出版社%1").arg(i % 300));
        ins.bind(8, 1);
        ins.bind(9, i % 7 == 0 ? 0 : 1);
        ins.bind(10, i % 50);
        ins.bind(11, i % 7 == 0 ? QStringLiteral("借出") : QStringLiteral("在馆"));
        ins.bind(12, QDate(2020, 1, 1).addDays(i % 2000));
        ins.exec();
        if (i % 100000 == 0)
            std::fprintf(stderr, "  %d rows\n", i);
    }
    tx.commit();
    db.exec(QStringLiteral("analyze"));
}

} // namespace tushu::bench
