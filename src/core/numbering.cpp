#include "numbering.h"

#include <QSqlRecord>
#include <QStringEncoder>

namespace tushu {

namespace {

struct KindColumns {
    const char *width;
    const char *prefix;
    const char *suffix;
    const char *counter;
    const char *table; // where records of this kind live
    const char *number; // their number column
};

KindColumns columnsOf(NumberKind kind)
{
    switch (kind) {
    case NumberKind::Book:
        return {"编号宽度", "前置字符", "后置字符", "编号值", "书籍资料", "书籍编号"};
    case NumberKind::Periodical:
        return {"期刊编号宽度", "期刊前置字符", "期刊后置字符", "期刊编号值", "期刊资料", "期刊编号"};
    case NumberKind::Reader:
        break;
    }
    return {"读者编号宽度", "读者前置字符", "读者后置字符", "读者编号值", "读者资料", "读者编号"};
}

// The length of a text in bytes of its GBK form: two for a Chinese character, one for
// an ASCII one.
qsizetype gbkLength(const QString &text)
{
    QStringEncoder gbk("GB18030");
    return QByteArray(gbk.encode(text)).size();
}

// The number a settings row gives, or the first one after it that no record of the kind
// holds yet (a number typed by hand earlier may hold the counter's value); `s` is moved
// on to it.
QString firstFreeNumber(Database &db, const KindColumns &c, NumberSettings &s)
{
    const QString exists
        = QStringLiteral("select count(*) from %1 where %2")
              .arg(quoteIdentifier(c.table), sameNumberCondition(db.kind(), quoteIdentifier(c.number)));
    QString number = formatNumber(s);
    while (db.scalar(exists, {number}).toInt() > 0) {
        ++s.counter;
        number = formatNumber(s);
    }
    return number;
}

} // namespace

QString sameNumberCondition(Database::Kind kind, const QString &quotedColumn)
{
    if (kind == Database::Kind::SQLite)
        return quotedColumn + QStringLiteral("=? collate nocase");
    return QStringLiteral("upper(%1)=upper(?)").arg(quotedColumn);
}

QString formatNumber(const NumberSettings &s)
{
    QString digits = QString::number(s.counter < 0 ? -s.counter : s.counter);
    // The width is counted in bytes of the GBK text, not in characters: the number
    // columns (书籍编号, 期刊编号, 读者编号) of the libraries' older data are GBK text of a
    // fixed byte width, and the numbers already in them were padded by bytes. Counting
    // alike keeps a new number as wide as the old ones, and within such a column. The
    // settings screen admits only ASCII letters, where bytes and characters agree, but a
    // prefix written into 系统信息 some other way may hold Chinese characters, two bytes each.
    const qsizetype fixed = gbkLength(s.prefix) + gbkLength(s.suffix);
    while (digits.size() + fixed < s.width)
        digits.prepend(QLatin1Char('0'));
    return s.prefix + digits + s.suffix;
}

NumberSettings readNumberSettings(Database &db, NumberKind kind)
{
    const KindColumns c = columnsOf(kind);
    QSqlQuery query = db.exec(QStringLiteral(R"(select * from "系统信息")"));
    NumberSettings s;
    if (!query.next())
        throw Error(QStringLiteral("系统信息表中没有记录！"));
    const QSqlRecord r = query.record();
    auto text = [&](const char *col) {
        const int i = r.indexOf(QString::fromUtf8(col));
        return i < 0 ? QString() : query.value(i).toString().trimmed();
    };
    s.width = text(c.width).toInt();
    s.prefix = text(c.prefix);
    s.suffix = text(c.suffix);
    s.counter = text(c.counter).toLongLong();
    return s;
}

void writeNumberSettings(Database &db, NumberKind kind, const NumberSettings &s)
{
    const KindColumns c = columnsOf(kind);
    db.exec(QStringLiteral("update \"系统信息\" set %1=?, %2=?, %3=?, %4=?")
                .arg(quoteIdentifier(c.width), quoteIdentifier(c.prefix), quoteIdentifier(c.suffix),
                    quoteIdentifier(c.counter)),
        {s.width, s.prefix, s.suffix, s.counter});
}

int getNumLength(Database &db, NumberKind kind)
{
    return readNumberSettings(db, kind).width;
}

QString getNum(Database &db, NumberKind kind)
{
    return formatNumber(readNumberSettings(db, kind));
}

QString nextFreeNumber(Database &db, NumberKind kind)
{
    NumberSettings s = readNumberSettings(db, kind);
    return firstFreeNumber(db, columnsOf(kind), s);
}

void incNum(Database &db, NumberKind kind)
{
    const KindColumns c = columnsOf(kind);
    db.exec(QStringLiteral("update \"系统信息\" set %1=%1+1").arg(quoteIdentifier(c.counter)));
}

QString takeNextNumber(Database &db, NumberKind kind, const std::function<void(const QString &)> &store)
{
    const KindColumns c = columnsOf(kind);
    Transaction tx(db);
    // Lock the settings row first, so two desks on a server database queue here.
    db.exec(QStringLiteral("update \"系统信息\" set %1=%1").arg(quoteIdentifier(c.counter)));
    NumberSettings s = readNumberSettings(db, kind);
    const QString number = firstFreeNumber(db, c, s);
    store(number);
    db.exec(QStringLiteral("update \"系统信息\" set %1=?").arg(quoteIdentifier(c.counter)), {s.counter + 1});
    tx.commit();
    return number;
}

} // namespace tushu
