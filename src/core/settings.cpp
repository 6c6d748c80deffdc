/*
 * Loads and saves the library's settings: the one-row 参数设置 and 系统信息 tables, the value lists of the
 * data dictionary, and how books, periodicals and readers are numbered. The loaders accept a
 * missing row or column and fall back to defaults through field(). Each saver first requires the
 * SystemSettings right, then checks every input text and throws a FieldError naming the bad field
 * before it writes. The title columns are stored as a bracketed comma list; parseTitleColumns
 * reads it, and titleColumnsSql turns it into quoted column names.
 */
#include "settings.h"

#include "money.h"
#include "schema.h"

#include <QRegularExpression>
#include <QSqlRecord>
#include <algorithm>

namespace tushu {

namespace {

// The title columns in their stored form, used when the setting is missing, blank or unreadable.
const QString kDefaultTitleColumns = QStringLiteral("[书籍名称],[标准ISBN],[作者信息],[出版社名]");

// The value of a column of the current row, or fallback when the table lacks it.
QVariant field(const QSqlQuery &q, const QString &column, const QVariant &fallback = {})
{
    const int i = q.record().indexOf(column);
    return i < 0 ? fallback : q.value(i);
}

// One to nine ASCII digits, so the value always fits an int. With minimum 1, "0" fails, "007"
// passes, and a ten-digit text fails.
bool isWholeNumber(const QString &text, qint64 minimum)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    return digits.match(text).hasMatch() && text.toLongLong() >= minimum;
}

// A fine: a decimal of at least 0 with at most two places.
bool isFine(const QString &text)
{
    // For example, "3" and "12.5" pass, while "1.234", "-1" and ".5" fail.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,2})?$"));
    return pattern.match(text).hasMatch();
}

void requireList(const QString &list)
{
    // Only the known list tables get through, which matters because the list name is put into the
    // SQL as an identifier.
    if (!valueListTables().contains(list))
        throw Error(QStringLiteral("没有这个数据字典：%1").arg(list));
}

QString cleanValue(const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        throw FieldError(QStringLiteral("项目名称不能为空！"), QStringLiteral("value"));
    return v;
}

bool listHolds(Database &db, const QString &list, const QString &value)
{
    // Each value-list table has one column named like the table, so %1 stands for both. The match
    // is exact.
    return db.scalar(QStringLiteral("select count(*) from %1 where %1=?").arg(quoteIdentifier(list)), {value}).toInt()
        > 0;
}

} // namespace

LoginSettings loadLoginSettings(Database &db)
{
    LoginSettings s;
    // Only the first row of each table is read; without one, the struct keeps its own defaults.
    QSqlQuery info = db.exec(QStringLiteral(R"(select * from "系统信息")"));
    if (info.next())
        s.libraryName = field(info, QStringLiteral("图书馆名称")).toString();
    QSqlQuery p = db.exec(QStringLiteral(R"(select * from "参数设置")"));
    if (p.next()) {
        // A missing column leaves showOverdue at the struct's value; 一对一 falls back to 1, 有效期 to
        // 3, and a missing or NULL 还书 to 1.
        s.showOverdue = field(p, QStringLiteral("显示超期"), s.showOverdue).toString().trimmed();
        s.oneToOne = field(p, QStringLiteral("一对一"), 1).toInt();
        const QString cols = field(p, QStringLiteral("种类条件"), kDefaultTitleColumns).toString().trimmed();
        s.titleColumns = cols.isEmpty() ? kDefaultTitleColumns : cols;
        s.cardYears = field(p, QStringLiteral("有效期"), 3).toInt();
        const QVariant ret = field(p, QStringLiteral("还书"), 1);
        s.returnMode = ret.isNull() ? 1 : ret.toInt();
    }
    return s;
}

const QStringList &titleColumnChoices()
{
    // titleColumnsFromChecks maps its four arguments to these names by position, so this order is
    // fixed.
    static const QStringList cols = {
        QStringLiteral("书籍名称"), QStringLiteral("出版社名"), QStringLiteral("作者信息"), QStringLiteral("标准ISBN")};
    return cols;
}

// Joins the ticked names without brackets. Ticking name and ISBN gives "书籍名称,标准ISBN"; ticking
// nothing gives an empty string, which the save rejects.
QString titleColumnsFromChecks(bool name, bool publisher, bool author, bool isbn)
{
    const bool ticked[] = {name, publisher, author, isbn};
    QStringList out;
    for (int i = 0; i < 4; ++i) {
        if (ticked[i])
            out << titleColumnChoices().at(i);
    }
    return out.join(QLatin1Char(','));
}

QStringList parseTitleColumns(const QString &text)
{
    QStringList out;
    const QStringList pieces = text.split(QLatin1Char(','));
    // Each piece may be bracketed or bare. Any unknown or repeated name rejects the whole text, so
    // "[书籍名称],[书籍名称]" gives an empty list, and so does an empty text.
    for (QString piece : pieces) {
        piece = piece.trimmed();
        if (piece.startsWith(QLatin1Char('[')) && piece.endsWith(QLatin1Char(']')))
            piece = piece.mid(1, piece.size() - 2).trimmed();
        if (!titleColumnChoices().contains(piece) || out.contains(piece))
            return {};
        out << piece;
    }
    return out;
}

QString titleColumnsSql(const QString &text)
{
    QStringList cols = parseTitleColumns(text);
    // Bad or empty text falls back to the default four columns, so the result is never empty.
    if (cols.isEmpty())
        cols = parseTitleColumns(kDefaultTitleColumns);
    for (QString &c : cols)
        c = quoteIdentifier(c);
    return cols.join(QLatin1Char(','));
}

SystemParameters loadSystemParameters(Database &db)
{
    SystemParameters p;
    QSqlQuery q = db.exec(QStringLiteral(R"(select * from "参数设置")"));
    // Without a settings row, only the card years and title columns are filled; the other fields
    // keep the struct's defaults.
    if (!q.next()) {
        p.cardYears = QStringLiteral("3");
        p.titleColumns = kDefaultTitleColumns;
        return p;
    }
    p.cardYears = field(q, QStringLiteral("有效期")).toString();
    p.bookFine = Money::fromVariant(field(q, QStringLiteral("书籍罚款"))).toString();
    p.periodicalFine = Money::fromVariant(field(q, QStringLiteral("期刊罚款"))).toString();
    p.rowsPerPage = field(q, QStringLiteral("分页记录")).toString();
    p.showOverdue = field(q, QStringLiteral("显示超期")).toString().trimmed();
    // Stored values are normalised: 一对一 reads as 1 only when it is exactly 1. 还书 reads as 0 only
    // when it is exactly 0; NULL or anything else reads as 1. Renewals read as 1 when NULL and are
    // otherwise clamped to 0..99, so 150 reads as 99.
    p.oneToOne = field(q, QStringLiteral("一对一"), 1).toInt() == 1 ? 1 : 0;
    const QString cols = field(q, QStringLiteral("种类条件"), kDefaultTitleColumns).toString().trimmed();
    p.titleColumns = cols.isEmpty() ? kDefaultTitleColumns : cols;
    const QVariant ret = field(q, QStringLiteral("还书"), 1);
    p.returnMode = (!ret.isNull() && ret.toInt() == 0) ? 0 : 1;
    const QVariant renewals = field(q, QStringLiteral("网上续借次数"), 1);
    p.onlineRenewals = renewals.isNull() ? 1 : std::clamp(renewals.toInt(), 0, 99);
    return p;
}

void saveSystemParameters(Database &db, const Operator &actor, const SystemParameters &in)
{
    requireRight(actor, Right::SystemSettings);
    // Every check runs before the transaction opens, so bad input writes nothing. The order of the
    // checks decides which error is reported first.
    const QString bookFine = in.bookFine.trimmed();
    const QString periodicalFine = in.periodicalFine.trimmed();
    const QString rows = in.rowsPerPage.trimmed();
    const QString overdue = in.showOverdue.trimmed();
    const QString cardYears = in.cardYears.trimmed();
    if (bookFine.isEmpty())
        throw FieldError(QStringLiteral("请输入书籍超期罚款金额！"), QStringLiteral("书籍罚款"));
    if (!isFine(bookFine))
        throw FieldError(QStringLiteral("书籍超期罚款金额输入错误！"), QStringLiteral("书籍罚款"));
    if (periodicalFine.isEmpty())
        throw FieldError(QStringLiteral("请输入期刊超期罚款金额！"), QStringLiteral("期刊罚款"));
    if (!isFine(periodicalFine))
        throw FieldError(QStringLiteral("期刊超期罚款金额输入错误！"), QStringLiteral("期刊罚款"));
    if (rows.isEmpty())
        throw FieldError(QStringLiteral("请输入每页显示记录数！"), QStringLiteral("分页记录"));
    if (!isWholeNumber(rows, 1))
        throw FieldError(QStringLiteral("每页显示记录数输入错误！"), QStringLiteral("分页记录"));
    if (overdue.isEmpty())
        throw FieldError(QStringLiteral("请选择软件启动时是否显示到期超期记录！"), QStringLiteral("显示超期"));
    if (overdue != state::kYes && overdue != state::kNo)
        throw FieldError(QStringLiteral("请选择软件启动时是否显示到期超期记录！"), QStringLiteral("显示超期"));
    if (in.titleColumns.trimmed().isEmpty())
        throw FieldError(QStringLiteral("请选择书籍种类条件！"), QStringLiteral("种类条件"));
    // A bad or repeated name makes parseTitleColumns return an empty list, and that is rejected
    // here.
    const QStringList cols = parseTitleColumns(in.titleColumns);
    if (cols.isEmpty())
        throw FieldError(QStringLiteral("书籍种类输入错误！"), QStringLiteral("种类条件"));
    if (!cardYears.isEmpty() && !isWholeNumber(cardYears, 1))
        throw FieldError(QStringLiteral("读者证有效期输入错误！"), QStringLiteral("有效期"));

    // The columns are always stored bracketed, whichever form the input used.
    QStringList bracketed;
    for (const QString &c : cols)
        bracketed << QLatin1Char('[') + c + QLatin1Char(']');

    Transaction tx(db);
    // The update below has no where clause and changes every row, so a missing row is inserted
    // first.
    if (db.scalar(QStringLiteral(R"(select count(*) from "参数设置")")).toInt() == 0)
        db.exec(QStringLiteral(R"(insert into "参数设置" ("有效期") values (3))"));
    QStringList sets {QStringLiteral(R"("书籍罚款"=?)"), QStringLiteral(R"("期刊罚款"=?)"),
        QStringLiteral(R"("分页记录"=?)"), QStringLiteral(R"("显示超期"=?)"), QStringLiteral(R"("种类条件"=?)"),
        QStringLiteral(R"("一对一"=?)"), QStringLiteral(R"("还书"=?)"), QStringLiteral(R"("网上续借次数"=?)")};
    // isFine has already accepted both fine texts, and the dereference of Money::parse relies on
    // that. 一对一 and 还书 are narrowed to 0 or 1, as the loader does.
    QVariantList values {Money::parse(bookFine)->toDb(), Money::parse(periodicalFine)->toDb(), rows.toInt(), overdue,
        bracketed.join(QLatin1Char(',')), in.oneToOne == 1 ? 1 : 0, in.returnMode == 0 ? 0 : 1,
        std::clamp(in.onlineRenewals, 0, 99)};
    // An empty validity box keeps the stored value.
    if (!cardYears.isEmpty()) {
        sets << QStringLiteral(R"("有效期"=?)");
        values << cardYears.toInt();
    }
    db.exec(QStringLiteral(R"(update "参数设置" set %1)").arg(sets.join(QLatin1Char(','))), values);
    tx.commit();
}

QString libraryName(Database &db)
{
    return db.scalar(QStringLiteral(R"(select "图书馆名称" from "系统信息")")).toString();
}

void saveLibraryName(Database &db, const Operator &actor, const QString &name)
{
    requireRight(actor, Right::SystemSettings);
    if (name.trimmed().isEmpty())
        throw FieldError(QStringLiteral("请输入图书馆名称！"), QStringLiteral("name"));
    // The blank check looks at the trimmed name, but the name is stored as it was given.
    db.exec(QStringLiteral(R"(update "系统信息" set "图书馆名称"=?)"), {name});
}

int reservationDays(Database &db)
{
    return db.scalar(QStringLiteral(R"(select "预约天数" from "系统信息")")).toInt();
}

void saveReservationDays(Database &db, const Operator &actor, const QString &days)
{
    requireRight(actor, Right::SystemSettings);
    const QString d = days.trimmed();
    // Accepts 0 and up; an empty or non-digit entry gets the message asking for the days.
    if (!isWholeNumber(d, 0))
        throw FieldError(QStringLiteral("请输入预约天数！"), QStringLiteral("days"));
    db.exec(QStringLiteral(R"(update "系统信息" set "预约天数"=?)"), {d.toInt()});
}

void addListValue(Database &db, const Operator &actor, const QString &list, const QString &value)
{
    requireRight(actor, Right::SystemSettings);
    requireList(list);
    const QString v = cleanValue(value);
    Transaction tx(db);
    // The duplicate check and the insert share one transaction, so no other write can come between
    // them.
    if (listHolds(db, list, v))
        throw FieldError(QStringLiteral("项目名称已经存在！"), QStringLiteral("value"));
    db.exec(QStringLiteral("insert into %1 (%1) values (?)").arg(quoteIdentifier(list)), {v});
    tx.commit();
}

void renameListValue(
    Database &db, const Operator &actor, const QString &list, const QString &oldValue, const QString &newValue)
{
    requireRight(actor, Right::SystemSettings);
    requireList(list);
    const QString v = cleanValue(newValue);
    // Renaming to the same trimmed text does nothing. An old value the list does not hold makes
    // the update change no row.
    if (v == oldValue)
        return;
    Transaction tx(db);
    if (listHolds(db, list, v))
        throw FieldError(QStringLiteral("项目名称已经存在！"), QStringLiteral("value"));
    db.exec(QStringLiteral("update %1 set %1=? where %1=?").arg(quoteIdentifier(list)), {v, oldValue});
    tx.commit();
}

void deleteListValue(Database &db, const Operator &actor, const QString &list, const QString &value)
{
    requireRight(actor, Right::SystemSettings);
    requireList(list);
    // Deleting a value the list does not hold changes nothing and raises no error.
    db.exec(QStringLiteral("delete from %1 where %1=?").arg(quoteIdentifier(list)), {value});
}

std::array<NumberSettingsText, 3> loadNumberSettingsText(Database &db)
{
    std::array<NumberSettingsText, 3> out;
    // The order book, periodical, reader gives the array positions that saveNumberSettings
    // expects.
    const NumberKind kinds[] = {NumberKind::Book, NumberKind::Periodical, NumberKind::Reader};
    for (int i = 0; i < 3; ++i) {
        const NumberSettings s = readNumberSettings(db, kinds[i]);
        out[i] = {QString::number(s.width), s.prefix, s.suffix, QString::number(s.counter)};
    }
    return out;
}

void saveNumberSettings(Database &db, const Operator &actor, const std::array<NumberSettingsText, 3> &settings)
{
    requireRight(actor, Right::SystemSettings);
    static const QRegularExpression letters(QStringLiteral("^[A-Za-z]*$"));
    const NumberKind kinds[] = {NumberKind::Book, NumberKind::Periodical, NumberKind::Reader};
    const QString names[] = {QStringLiteral("书籍"), QStringLiteral("期刊"), QStringLiteral("读者")};
    const QString fields[] = {QStringLiteral("book"), QStringLiteral("periodical"), QStringLiteral("reader")};
    std::array<NumberSettings, 3> parsed;
    // All three kinds are checked before anything is written, so an error in the reader settings
    // also leaves the book settings unchanged.
    for (int i = 0; i < 3; ++i) {
        const NumberSettingsText &t = settings[i];
        const QString width = t.width.trimmed();
        const QString value = t.value.trimmed();
        const QString prefix = t.prefix.trimmed();
        const QString suffix = t.suffix.trimmed();
        if (width.isEmpty() || !isWholeNumber(width, 0))
            throw FieldError(QStringLiteral("输入%1编号宽度！").arg(names[i]), fields[i] + QStringLiteral(".width"));
        if (value.isEmpty() || !isWholeNumber(value, 0))
            throw FieldError(QStringLiteral("输入%1编号数值！").arg(names[i]), fields[i] + QStringLiteral(".value"));
        if (!letters.match(prefix).hasMatch())
            throw FieldError(QStringLiteral("前置字符只能是英文字母！"), fields[i] + QStringLiteral(".prefix"));
        if (!letters.match(suffix).hasMatch())
            throw FieldError(QStringLiteral("后置字符只能是英文字母！"), fields[i] + QStringLiteral(".suffix"));
        // At least one digit must remain between prefix and suffix. With prefix "A" and suffix
        // "Z", width 2 fails and width 3 passes.
        if (width.toInt() < prefix.size() + suffix.size() + 1)
            throw FieldError(QStringLiteral("%1编号宽度太小！").arg(names[i]), fields[i] + QStringLiteral(".width"));
        parsed[i] = {width.toInt(), prefix, suffix, value.toLongLong()};
    }
    Transaction tx(db);
    for (int i = 0; i < 3; ++i)
        writeNumberSettings(db, kinds[i], parsed[i]);
    tx.commit();
}

QString numberExampleText()
{
    return QStringLiteral("如果编号宽度为６位，前置字符为“A”，后置字符为“Z”\n则书籍编号为【A0001Z】");
}

} // namespace tushu
