/*
 * Imports the rows of a spreadsheet into one of five tables. importSheet checks the operator's
 * right. SheetImporter::run then matches the header to the table's importable fields and counts
 * the rows that have any text. Inside one transaction it builds the insert's columns, converts and
 * checks every row (types, duplicate and existing record numbers, reader types, class codes) and
 * records each problem with its sheet row. Depending on the mode it either stops there, or writes
 * the good rows through BulkInsert, fills numbers from a NumberPool and other defaults, moves the
 * numbering counter and commits.
 */
#include "sheet_import.h"

#include "bulk_insert.h"
#include "clock.h"
#include "dates.h"
#include "money.h"
#include "number_pool.h"
#include "numbering.h"
#include "pinyin.h"
#include "schema.h"
#include "settings.h"
#include "states.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <optional>

namespace tushu {

namespace {

struct TargetInfo {
    SheetTarget target;
    const char *table;
    const char *word;
};

// Each target's table and an English word; sheetTargetByName accepts either one.
const TargetInfo kTargets[] = {
    {SheetTarget::Books, "书籍资料", "books"},
    {SheetTarget::Periodicals, "期刊资料", "periodicals"},
    {SheetTarget::Readers, "读者资料", "readers"},
    {SheetTarget::PreCatalogue, "书籍预编", "precatalogue"},
    {SheetTarget::Contents, "期刊目录", "contents"},
};

// The record number of a target's rows; empty for the tables without one.
QString numberField(SheetTarget target)
{
    switch (target) {
    case SheetTarget::Books:
        return QStringLiteral("书籍编号");
    case SheetTarget::Periodicals:
        return QStringLiteral("期刊编号");
    case SheetTarget::Readers:
        return QStringLiteral("读者编号");
    default:
        return QString();
    }
}

// Used only when the target has a number field, so the default branch serves readers.
QString counterField(SheetTarget target)
{
    switch (target) {
    case SheetTarget::Books:
        return QStringLiteral("编号值");
    case SheetTarget::Periodicals:
        return QStringLiteral("期刊编号值");
    default:
        return QStringLiteral("读者编号值");
    }
}

NumberKind numberKind(SheetTarget target)
{
    switch (target) {
    case SheetTarget::Books:
        return NumberKind::Book;
    case SheetTarget::Periodicals:
        return NumberKind::Periodical;
    default:
        return NumberKind::Reader;
    }
}

// A column's kind and length, as typedValue needs them.
struct Field {
    QString name;
    ColKind kind = ColKind::Text;
    int length = 0;
};

// A name the schema does not list is taken as text with length 0, which typedValue reads as no
// length limit.
Field fieldOf(const TableDef *def, const QString &name)
{
    if (def) {
        for (const ColumnDef &c : def->columns) {
            if (QString::fromUtf8(c.name) == name)
                return {name, c.kind, c.length};
        }
    }
    return {name, ColKind::Text, 0};
}

// A null of string type, so the bound parameter still carries a type when it has no value.
QVariant nullText()
{
    return QVariant(QMetaType(QMetaType::QString));
}

// Only the part before the first space is parsed, unless the text starts with a space. The formats
// are tried in turn and the first valid result wins; text that no format fits gives an invalid
// date.
QDate parseDate(const QString &text)
{
    QString t = text;
    const qsizetype space = t.indexOf(QLatin1Char(' '));
    if (space > 0)
        t = t.left(space); // a time of day is dropped
    for (const char *format : {"yyyy-MM-dd", "yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyyMMdd", "yyyy年M月d日"}) {
        const QDate d = QDate::fromString(t, QString::fromUtf8(format));
        if (d.isValid())
            return d;
    }
    return QDate();
}

// A cell as the value of a field; nullopt with the reason when the field cannot take it.
std::optional<QVariant> typedValue(const QString &text, const Field &field, QString *reason)
{
    // Values must fit 32 bits: text such as 3000000000 parses as a whole number but is still
    // refused as 不是整数. An empty cell is a typed null, or 0 for a counter.
    switch (field.kind) {
    case ColKind::Integer:
    case ColKind::Counter: {
        if (text.isEmpty())
            return field.kind == ColKind::Counter ? QVariant(0) : QVariant(QMetaType(QMetaType::LongLong));
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        if (ok && n >= INT_MIN && n <= INT_MAX)
            return QVariant(n);
        *reason = QStringLiteral("不是整数");
        return std::nullopt;
    }
    case ColKind::Money: {
        // An empty cell stores a default Money.
        if (text.isEmpty())
            return Money().toDb();
        const std::optional<Money> m = Money::parse(text);
        if (m)
            return m->toDb();
        *reason = QStringLiteral("不是正确的金额");
        return std::nullopt;
    }
    case ColKind::Number: {
        if (text.isEmpty())
            return QVariant(QMetaType(QMetaType::Double));
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (ok)
            return d;
        *reason = QStringLiteral("不是数字");
        return std::nullopt;
    }
    case ColKind::Date:
    case ColKind::DateTime: {
        // A date-time column gets the date alone, because parseDate drops the time of day.
        if (text.isEmpty())
            return dateToDb(QDate());
        const QDate d = parseDate(text);
        if (d.isValid())
            return dateToDb(d);
        *reason = QStringLiteral("不是日期（应为yyyy-mm-dd）");
        return std::nullopt;
    }
    case ColKind::Bool: {
        // Compared after lowercasing, so TRUE and False are both read; an empty cell is false.
        const QString t = text.toLower();
        if (t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("false") || t == state::kNo)
            return false;
        if (t == QLatin1String("1") || t == QLatin1String("true") || t == state::kYes)
            return true;
        *reason = QStringLiteral("应为是或否");
        return std::nullopt;
    }
    default:
        // Length is counted in QString units and checked only when the schema gives one. An empty
        // cell stores a typed null, not an empty string.
        if (field.length > 0 && text.size() > field.length) {
            *reason = QStringLiteral("超过%1个字符的长度限制").arg(field.length);
            return std::nullopt;
        }
        return text.isEmpty() ? nullText() : QVariant(text);
    }
}

// Holds one import's state from run to its end. The progress function is held by reference, so the
// caller's copy must outlive run.
class SheetImporter {
public:
    SheetImporter(
        Database &db, const Sheet &sheet, SheetTarget target, SheetImportMode mode, const SheetProgress &progress)
        : m_db(db), m_sheet(sheet), m_target(target), m_mode(mode), m_progress(progress)
    {
    }
    SheetImportResult run();

private:
    void prepareColumns();
    void checkRows();
    void checkNumbersAgainstTable();
    void write();
    bool tick(SheetStage stage, int done, int total);
    void problem(int row, const QString &column, const QString &value, const QString &reason);
    int addColumn(const QString &name);
    int column(const QString &name) const { return int(m_columns.indexOf(name)); }
    QString cell(int row, const QString &field) const;
    void fillDefaults(QVariantList &values, int sheetRow, NumberPool *pool);

    Database &m_db;
    const Sheet &m_sheet;
    SheetTarget m_target;
    SheetImportMode m_mode;
    const SheetProgress &m_progress;
    SheetImportResult m_result;
    QString m_table;
    const TableDef *m_def = nullptr;

    // m_columns and m_fields stay parallel: index i of each describes the same insert column.
    QStringList m_columns; // the insert's columns
    QList<Field> m_fields; // and what they take
    QList<QPair<int, int>> m_mapped; // insert column, sheet column
    QString m_numberField;

    // A row of the insert. values follows m_columns, and good is false once any check reports a
    // problem for it.
    struct Row {
        int sheetRow; // index into the sheet's rows
        QVariantList values;
        bool good = true;
    };
    QList<Row> m_rows;
    QHash<QString, int> m_numbers; // number key -> the m_rows index of its first row
    int m_cardYears = 3;
    QDate m_today; // read once: every row of one import gets the same date
};

// A name already present keeps its first position, so a default column that the sheet also maps is
// inserted once.
int SheetImporter::addColumn(const QString &name)
{
    const int at = column(name);
    if (at >= 0)
        return at;
    m_columns << name;
    m_fields << fieldOf(m_def, name);
    return int(m_columns.size() - 1);
}

// A field the sheet does not map reads as empty.
QString SheetImporter::cell(int row, const QString &field) const
{
    const int c = m_result.mapping.columnOfField(field);
    return c < 0 ? QString() : m_sheet.cell(row, c);
}

void SheetImporter::problem(int row, const QString &columnName, const QString &value, const QString &reason)
{
    // Rows are stored from 0 with the header at 0, so the reported number is one higher: the first
    // data row, index 1, is reported as 第2行.
    m_result.problems.append({row + 1, columnName, value, reason});
}

bool SheetImporter::tick(SheetStage stage, int done, int total)
{
    // The callback runs only at every 200th row and at the last, e.g. at 200, 400 and total. A
    // false answer marks the import cancelled and tells the caller to stop.
    if (!m_progress || (done % 200 != 0 && done != total))
        return true;
    if (m_progress(stage, done, total))
        return true;
    m_result.cancelled = true;
    return false;
}

// Mapped columns come first, in sheet order. After them come the target's default columns that the
// table has and the sheet does not already map. Pre-cataloguing and contents rows get no defaults.
void SheetImporter::prepareColumns()
{
    const SheetMapping &mapping = m_result.mapping;
    for (int c = 0; c < mapping.fieldOfColumn.size(); ++c) {
        const int f = mapping.fieldOfColumn.at(c);
        if (f >= 0)
            m_mapped.append({addColumn(mapping.fields.at(f)), c});
    }
    // The columns whose defaults the import fills, when the table has them.
    QStringList defaults;
    switch (m_target) {
    case SheetTarget::Books:
        defaults = {QStringLiteral("书籍编号"), QStringLiteral("在馆状态"), QStringLiteral("藏书总量"),
            QStringLiteral("馆内剩余"), QStringLiteral("入库时间"), QStringLiteral("拼音")};
        break;
    case SheetTarget::Periodicals:
        defaults = {QStringLiteral("期刊编号"), QStringLiteral("在馆状态"), QStringLiteral("馆藏总量"),
            QStringLiteral("馆内剩余"), QStringLiteral("入库时间"), QStringLiteral("拼音")};
        break;
    case SheetTarget::Readers:
        defaults = {QStringLiteral("读者编号"), QStringLiteral("读者状态"), QStringLiteral("办证日期"),
            QStringLiteral("无限制"), QStringLiteral("截止日期"), QStringLiteral("拼音")};
        break;
    default:
        break;
    }
    for (const QString &name : std::as_const(defaults)) {
        if (mapping.fields.contains(name))
            addColumn(name);
    }
}

void SheetImporter::checkRows()
{
    // The lookups are loaded once, before the loop: reader type names for readers, and class codes
    // only when the sheet maps 中图分类 for a target that has one.
    const SheetMapping &mapping = m_result.mapping;
    QSet<QString> readerTypes;
    if (m_target == SheetTarget::Readers) {
        QSqlQuery q = m_db.exec(QStringLiteral(R"(select "类型名称" from "读者类型")"));
        while (q.next())
            readerTypes.insert(q.value(0).toString().trimmed());
    }
    QStringList classCodes;
    const bool checkClass = m_target == SheetTarget::Books || m_target == SheetTarget::Periodicals
        || m_target == SheetTarget::PreCatalogue;
    if (checkClass && mapping.columnOfField(QStringLiteral("中图分类")) >= 0) {
        QSqlQuery q = m_db.exec(QStringLiteral(R"(select distinct "分类号" from "图书类型")"));
        while (q.next()) {
            const QString code = q.value(0).toString().trimmed();
            if (!code.isEmpty())
                classCodes << code;
        }
    }
    // Remembers each distinct class code's answer, so the prefix scan runs once per code.
    QHash<QString, bool> classSeen;
    const bool caseless = m_target != SheetTarget::Readers;

    // Row 0 is the header. A row with every cell empty is skipped and not counted, just as run
    // does not count it.
    for (int r = 1; r < m_sheet.rowCount(); ++r) {
        const SheetRow &cells = m_sheet.rows.at(r);
        bool empty = true;
        for (const QString &c : cells)
            empty = empty && c.isEmpty();
        if (empty)
            continue;
        // Values start as invalid QVariants, so an unmapped column or a refused cell stays null.
        Row row {r, QVariantList(m_columns.size()), true};
        const qsizetype problemsBefore = m_result.problems.size();
        for (const QPair<int, int> &m : std::as_const(m_mapped)) {
            const QString text = m_sheet.cell(r, m.second);
            if (text.contains(QChar(u'\0'))) {
                // PostgreSQL refuses text with a NUL character, SQLite would keep it: no engine gets it.
                QString shown = text;
                problem(r, mapping.columns.at(m.second), shown.replace(QChar(u'\0'), QChar(0x2400)),
                    QStringLiteral("含有空字符（NUL），数据库不能保存"));
                // The cell stays null, and the problem alone marks the row bad.
                continue;
            }
            QString reason;
            const std::optional<QVariant> v = typedValue(text, m_fields.at(m.first), &reason);
            if (v)
                row.values[m.first] = *v;
            else
                problem(r, mapping.columns.at(m.second), text, reason);
        }
        if (!m_numberField.isEmpty()) {
            const QString number = cell(r, m_numberField);
            // A number with a NUL has its problem already and is never looked up in the table.
            if (!number.isEmpty() && !number.contains(QChar(u'\0'))) {
                // Numbers compare ignoring case, except for readers. The first row with a number
                // keeps it in m_numbers, even if it is bad for another reason, and later rows are
                // reported against that row.
                const QString key = caseless ? number.toUpper() : number;
                const auto first = m_numbers.constFind(key);
                if (first != m_numbers.constEnd()) {
                    problem(r, m_numberField, number,
                        QStringLiteral("与第%1行的编号重复").arg(m_rows.at(*first).sheetRow + 1));
                } else {
                    // m_rows.size() is the index this row takes when it is appended below.
                    m_numbers.insert(key, int(m_rows.size()));
                }
            }
        }
        if (m_target == SheetTarget::Readers) {
            const QString type = cell(r, QStringLiteral("读者类型"));
            // An unmapped 读者类型 reads as empty and is reported unless an empty type name exists.
            if (!readerTypes.contains(type))
                problem(r, QStringLiteral("读者类型"), type, QStringLiteral("读者类型不存在"));
        }
        if (!classCodes.isEmpty()) {
            const QString code = cell(r, QStringLiteral("中图分类"));
            if (!code.isEmpty()) {
                auto known = classSeen.constFind(code);
                if (known == classSeen.constEnd()) {
                    bool found = false;
                    // A code is known when it starts with any 分类号, ignoring case: with TP in 图书类型,
                    // TP311 passes.
                    for (const QString &c : std::as_const(classCodes))
                        found = found || code.startsWith(c, Qt::CaseInsensitive);
                    known = classSeen.insert(code, found);
                }
                if (!*known)
                    problem(r, QStringLiteral("中图分类"), code, QStringLiteral("分类号不存在"));
            }
        }
        // The row is good only when none of its checks added a problem.
        row.good = m_result.problems.size() == problemsBefore;
        m_rows.append(row);
        // A cancel returns before the table check; run sees cancelled and writes nothing.
        if (!tick(SheetStage::Checking, int(m_rows.size()), m_result.rows))
            return;
    }
    checkNumbersAgainstTable();
}

void SheetImporter::checkNumbersAgainstTable()
{
    // Every distinct sheet number is looked up in the table, 200 to a statement, in sorted order.
    if (m_numbers.isEmpty())
        return;
    const bool caseless = m_target != SheetTarget::Readers;
    const QString quoted = quoteIdentifier(m_numberField);
    // One statement per chunk of numbers, as "in (...)": SQLite 3.40 answers a chain of
    // "x=? collate nocase or ..." wrongly (the or is split over the binary index).
    QString column = quoted;
    QString mark = QStringLiteral("?");
    // The engine does the case folding. SQLite compares the column with nocase; other engines
    // compare upper() of both sides.
    if (caseless && m_db.isSqlite()) {
        column = quoted + QStringLiteral(" collate nocase");
    } else if (caseless) {
        column = QStringLiteral("upper(%1)").arg(quoted);
        mark = QStringLiteral("upper(?)");
    }
    QList<QString> keys = m_numbers.keys();
    std::sort(keys.begin(), keys.end());
    constexpr int kChunk = 200;
    QSet<QString> taken;
    const int numberColumn = m_result.mapping.columnOfField(m_numberField);
    for (qsizetype at = 0; at < keys.size(); at += kChunk) {
        const qsizetype end = qMin(keys.size(), at + kChunk);
        QStringList marks;
        QVariantList values;
        for (qsizetype i = at; i < end; ++i) {
            marks << mark;
            // The number is bound as the sheet cell of its first row, not as the uppercased key,
            // since SQL does the folding.
            values << m_sheet.cell(m_rows.at(m_numbers.value(keys.at(i))).sheetRow, numberColumn);
        }
        QSqlQuery q = m_db.exec(QStringLiteral("select %1 from %2 where %3 in (%4)")
                                    .arg(quoted, quoteIdentifier(m_table), column, marks.join(QLatin1Char(','))),
            values);
        while (q.next())
            taken.insert(caseless ? q.value(0).toString().toUpper() : q.value(0).toString());
    }
    if (taken.isEmpty())
        return;
    for (const QString &key : std::as_const(keys)) {
        if (!taken.contains(key))
            continue;
        // Only the first row with a number is marked; later duplicates already carry their own
        // problem.
        Row &row = m_rows[m_numbers.value(key)];
        problem(
            row.sheetRow, m_numberField, cell(row.sheetRow, m_numberField), QStringLiteral("数据库中已经存在此编号"));
        row.good = false;
    }
    // These problems were appended after every row's checks. A stable sort by row puts each one
    // among its row's others and keeps the order within a row.
    std::stable_sort(m_result.problems.begin(), m_result.problems.end(),
        [](const SheetProblem &a, const SheetProblem &b) { return a.row < b.row; });
}

void SheetImporter::fillDefaults(QVariantList &values, int sheetRow, NumberPool *pool)
{
    // Only cells that exist in the insert and are null or empty text get a default. The copy
    // counts are the exception: they depend on whether the sheet gave them.
    const auto empty = [&](int c) { return c >= 0 && (values.at(c).isNull() || values.at(c).toString().isEmpty()); };
    const auto set = [&](const QString &name, const QVariant &v) {
        const int c = column(name);
        if (empty(c))
            values[c] = v;
    };
    const int number = column(m_numberField);
    // A row without a number takes the pool's next free number; consume moves the pool past it for
    // the next row.
    if (pool && empty(number)) {
        values[number] = pool->peek();
        pool->consume();
    }
    // m_today is the same for every row, so one import gives every reader the same 办证日期 and 截止日期.
    // A card year is 365 days: 3 years is 1095 days from today.
    const QDate &today = m_today;
    if (m_target == SheetTarget::Books || m_target == SheetTarget::Periodicals) {
        const bool books = m_target == SheetTarget::Books;
        set(QStringLiteral("在馆状态"), state::kOnShelf);
        set(QStringLiteral("入库时间"), dateToDb(today));
        // One copy on the shelf, unless the sheet says how many.
        const QString totalName = books ? QStringLiteral("藏书总量") : QStringLiteral("馆藏总量");
        const int total = column(totalName);
        const int shelf = column(QStringLiteral("馆内剩余"));
        // A count is given when the sheet maps its column and this row's cell has text; the
        // converted value is not consulted.
        const bool totalGiven = m_result.mapping.columnOfField(totalName) >= 0 && !cell(sheetRow, totalName).isEmpty();
        const bool shelfGiven = m_result.mapping.columnOfField(QStringLiteral("馆内剩余")) >= 0
            && !cell(sheetRow, QStringLiteral("馆内剩余")).isEmpty();
        // With 藏书总量 given as 5 and no 馆内剩余, both become 5. With neither given, both are 1. Without
        // a total column, 馆内剩余 is 1.
        if (total >= 0 && !totalGiven)
            values[total] = 1;
        if (shelf >= 0 && !shelfGiven)
            values[shelf] = total >= 0 ? values.at(total) : QVariant(1);
        const QString title = cell(sheetRow, books ? QStringLiteral("书籍名称") : QStringLiteral("期刊名称"));
        set(QStringLiteral("拼音"), title.isEmpty() ? nullText() : QVariant(pinyinInitials(title)));
    } else if (m_target == SheetTarget::Readers) {
        set(QStringLiteral("读者状态"), state::kReaderNormal);
        set(QStringLiteral("办证日期"), dateToDb(today));
        // A card that runs for the validity of the settings, as registration gives it.
        set(QStringLiteral("截止日期"), dateToDb(today.addDays(qint64(365) * m_cardYears)));
        set(QStringLiteral("无限制"), state::kNo);
        const QString name = cell(sheetRow, QStringLiteral("读者姓名"));
        set(QStringLiteral("拼音"), name.isEmpty() ? nullText() : QVariant(pinyinInitials(name)));
    }
}

// Runs inside run's transaction. The counter row is locked before the pool reads the numbering
// settings, so the pool starts from a counter no other desk can move until commit.
void SheetImporter::write()
{
    std::optional<NumberPool> pool;
    const bool numbered = !m_numberField.isEmpty() && column(m_numberField) >= 0;
    const QString counter = quoteIdentifier(counterField(m_target));
    if (numbered) {
        // Holds the counter's row until the import is committed, so other desks taking
        // numbers queue behind it.
        m_db.exec(QStringLiteral(R"(update "系统信息" set %1=%1)").arg(counter));
        pool.emplace(m_db, numberKind(m_target), m_table, m_numberField, m_target != SheetTarget::Readers);
        // Every number in the sheet, from good and bad rows alike, is reserved, so a generated
        // number never repeats one the sheet gives.
        for (auto it = m_numbers.constBegin(); it != m_numbers.constEnd(); ++it)
            pool->reserve(it.key());
    }
    BulkInsert insert(m_db, m_table, m_columns);
    // Progress is reported against the good rows, the only ones written.
    const int toWrite = m_result.goodRows;
    for (Row &row : m_rows) {
        if (!row.good)
            continue;
        fillDefaults(row.values, row.sheetRow, pool ? &*pool : nullptr);
        insert.add(row.values);
        ++m_result.imported;
        // A cancel returns before flush; run then reports nothing imported and does not commit.
        if (!tick(SheetStage::Writing, m_result.imported, toWrite))
            return;
    }
    insert.flush();
    // The counter is stored one past the last number handed out, and only when the pool moved it.
    if (pool && pool->moved())
        m_db.exec(QStringLiteral(R"(update "系统信息" set %1=?)").arg(counter), {pool->counter()});
}

SheetImportResult SheetImporter::run()
{
    m_table = sheetTargetTable(m_target);
    m_def = findTable(m_table);
    m_result.mode = m_mode;
    m_result.mapping = mapSheetColumns(m_db, m_target, m_sheet.header());
    m_numberField = numberField(m_target);
    // When the table does not offer the target's number field, the import runs without numbering
    // and without number checks.
    if (!m_result.mapping.fields.contains(m_numberField))
        m_numberField.clear();
    int dataRows = 0;
    for (int r = 1; r < m_sheet.rowCount(); ++r) {
        for (const QString &c : m_sheet.rows.at(r)) {
            if (!c.isEmpty()) {
                ++dataRows;
                break;
            }
        }
    }
    m_result.rows = dataRows;
    // No data rows is not an error: the result has 0 rows, and its message reports success.
    if (dataRows == 0)
        return m_result;
    // Only a sheet with data but not one matching column is refused as a whole.
    if (m_result.mapping.mappedCount() == 0)
        throw Error(QStringLiteral("Excel文件的列名与数据表的字段名没有相同的！"));
    if (m_target == SheetTarget::Readers)
        m_cardYears = loadLoginSettings(m_db).cardYears;
    m_today = Clock::today();
    const BulkWriteSettings settings(m_db);

    // The checks run inside the transaction of the writes, so that what they see of the
    // table is what the rows are written into.
    Transaction tx(m_db);
    prepareColumns();
    checkRows();
    // A cancel during the checks returns before commit, so nothing is written.
    if (m_result.cancelled)
        return m_result;
    for (const Row &row : std::as_const(m_rows))
        m_result.goodRows += row.good ? 1 : 0;
    const bool anyProblem = m_result.goodRows < m_result.rows;
    // Check-only, or all-or-nothing with any bad row, counts every row as skipped and returns
    // without committing.
    if (m_mode == SheetImportMode::CheckOnly || (m_mode == SheetImportMode::AllOrNothing && anyProblem)) {
        m_result.skipped = m_result.rows;
        return m_result;
    }
    // A failed write leaves the transaction uncommitted, and the error is passed on with a note
    // that nothing was imported.
    try {
        write();
    } catch (const Error &e) {
        // Rolled back with the transaction: the table is as it was.
        throw Error(QStringLiteral("%1\n导入中断，没有导入任何数据！").arg(e.message()));
    }
    // A cancel during writing also skips the commit, so no row counts as imported.
    if (m_result.cancelled) {
        m_result.imported = 0;
        return m_result;
    }
    tx.commit();
    m_result.skipped = m_result.rows - m_result.imported;
    return m_result;
}

} // namespace

const QList<SheetTarget> &sheetTargets()
{
    static const QList<SheetTarget> all = {SheetTarget::Books, SheetTarget::Periodicals, SheetTarget::Readers,
        SheetTarget::PreCatalogue, SheetTarget::Contents};
    return all;
}

QString sheetTargetTable(SheetTarget target)
{
    for (const TargetInfo &t : kTargets) {
        if (t.target == target)
            return QString::fromUtf8(t.table);
    }
    return QString();
}

std::optional<SheetTarget> sheetTargetByName(const QString &name)
{
    // The trimmed name must equal a table name exactly, or the English word in any case; nullopt
    // when neither matches.
    const QString n = name.trimmed();
    for (const TargetInfo &t : kTargets) {
        if (n == QString::fromUtf8(t.table) || n.compare(QLatin1String(t.word), Qt::CaseInsensitive) == 0)
            return t.target;
    }
    return std::nullopt;
}

int SheetMapping::mappedCount() const
{
    int n = 0;
    for (const int f : fieldOfColumn)
        n += f >= 0 ? 1 : 0;
    return n;
}

int SheetMapping::columnOfField(const QString &field) const
{
    // Looks up the field's index first, then the sheet column mapped to it. Gives -1 when the
    // table has no such field or no column maps it.
    const int f = int(fields.indexOf(field));
    return f < 0 ? -1 : int(fieldOfColumn.indexOf(f));
}

QStringList sheetTableFields(Database &db, SheetTarget target)
{
    // Lists the table's real columns, trimmed, except ID in any case, auto ids, images and secret
    // columns. A column the schema does not know counts as text and is kept.
    const QString table = sheetTargetTable(target);
    const TableDef *def = findTable(table);
    QStringList out;
    for (const QString &raw : db.columns(table)) {
        const QString name = raw.trimmed();
        if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            continue;
        const Field f = fieldOf(def, name);
        if (f.kind == ColKind::AutoId || f.kind == ColKind::Image || isSecretColumn(table, name))
            continue;
        out << name;
    }
    return out;
}

SheetMapping mapSheetColumns(Database &db, SheetTarget target, const QStringList &header)
{
    // fieldOfColumn and ignoredReasons get one entry per header column; an ignored column has -1
    // and a reason. Names match fields ignoring case and surrounding spaces. When two columns name
    // one field, the first keeps it and the later one is ignored as 与前面的列同名.
    SheetMapping m;
    m.fields = sheetTableFields(db, target);
    m.columns = header;
    for (const QString &raw : header) {
        const QString name = raw.trimmed();
        int field = -1;
        QString reason;
        if (name.isEmpty()) {
            reason = QStringLiteral("没有列名");
        } else if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) {
            reason = QStringLiteral("ID不导入");
        } else {
            for (int f = 0; f < m.fields.size() && field < 0; ++f) {
                if (m.fields.at(f).compare(name, Qt::CaseInsensitive) == 0)
                    field = f;
            }
            if (field < 0)
                reason = QStringLiteral("数据表没有此字段");
            else if (m.fieldOfColumn.contains(field)) {
                reason = QStringLiteral("与前面的列同名");
                field = -1;
            }
        }
        m.fieldOfColumn << field;
        m.ignoredReasons << reason;
    }
    return m;
}

QString SheetProblem::text() const
{
    // A problem with no column name shows only its row and reason.
    if (column.isEmpty())
        return QStringLiteral("第%1行：%2").arg(row).arg(reason);
    return QStringLiteral("第%1行【%2】“%3”：%4").arg(row).arg(column, value, reason);
}

QString SheetImportResult::message() const
{
    // The cases are checked in this order: cancellation, check-only, every counted row imported,
    // none imported. An import that wrote only some rows reports both counts.
    if (cancelled)
        return QStringLiteral("导入已经取消，没有导入任何数据！");
    if (mode == SheetImportMode::CheckOnly)
        return QStringLiteral("共%1条记录，%2条可以导入，发现%3处问题！").arg(rows).arg(goodRows).arg(problems.size());
    if (imported == rows)
        return rows == 0 ? QStringLiteral("导入数据成功！")
                         : QStringLiteral("导入数据成功！共导入%1条记录。").arg(imported);
    if (imported == 0)
        return QStringLiteral("发现%1处问题，没有导入任何数据！").arg(problems.size());
    return QStringLiteral("导入%1条，跳过%2条有问题的记录！").arg(imported).arg(skipped);
}

QString sheetProgressText(const QString &caption, SheetStage stage, int done, int total)
{
    const QString format
        = stage == SheetStage::Checking ? QStringLiteral("%1... 已检查%2/%3行") : QStringLiteral("%1... 已导入%2/%3行");
    return format.arg(caption).arg(done).arg(total);
}

SheetImportResult importSheet(Database &db, const Operator &actor, const Sheet &sheet, SheetTarget target,
    SheetImportMode mode, const SheetProgress &progress)
{
    // The right is checked before anything is read from the sheet or the database.
    requireRight(actor, Right::SystemAdministration);
    SheetImporter importer(db, sheet, target, mode, progress);
    return importer.run();
}

} // namespace tushu
