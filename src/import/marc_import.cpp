/*
 * Reads ISO 2709 records and turns them into catalogue rows, going through the 'marc' or 'marcqk'
 * mapping table. A MarcFile keeps only each record's offset and size, over bytes held in memory or
 * a file that stays open. MarcPreview decodes every record once and keeps the indices of those
 * that decode and have a directory. It counts the repaired, malformed and skipped ones, and
 * decodes a record again each time its cells are asked for. importMarc hands the preview to an
 * Importer. prepare() builds one insert from system defaults and mapped columns, then run() stores
 * the rows in batches, each inside a transaction. A batch is first written many rows to a
 * statement; if that fails it is rolled back and replayed a row at a time, with AccessionNumbers
 * undoing the titles it had counted.
 */
#include "marc_import.h"

#include "book_rules.h"
#include "bulk_insert.h"
#include "clock.h"
#include "dates.h"
#include "money.h"
#include "number_pool.h"
#include "numbering.h"
#include "pinyin.h"
#include "schema.h"
#include "settings.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <optional>

namespace tushu {

namespace {

// The subfield delimiter as a QChar, for scanning the decoded field text in cellOf.
const QChar kDelimiter = QLatin1Char(marc::kSubfieldDelimiter);

// Books read their mapping from "marc" and periodicals from "marcqk"; storeMarcMappingPositions
// writes to the same table.
const char *mappingTable(MarcImportKind kind)
{
    return kind == MarcImportKind::Books ? "marc" : "marcqk";
}

QString numberColumn(MarcImportKind kind)
{
    return kind == MarcImportKind::Books ? QStringLiteral("书籍编号") : QStringLiteral("期刊编号");
}

QString priceColumn(MarcImportKind kind)
{
    return kind == MarcImportKind::Books ? QStringLiteral("书籍价格") : QStringLiteral("期刊价格");
}

QString counterColumn(MarcImportKind kind)
{
    return kind == MarcImportKind::Books ? QStringLiteral("编号值") : QStringLiteral("期刊编号值");
}

// Matches case-insensitively, so callers get the schema's own spelling back; null when the table
// has no such column.
const ColumnDef *schemaColumn(const TableDef &table, const QString &name)
{
    for (const ColumnDef &c : table.columns) {
        if (QString::fromUtf8(c.name).compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

// A mapped cell as the value of a column of the given kind.
QVariant typedValue(const QString &text, ColKind kind)
{
    // Each column kind parses the text its own way. A bad integer gives null, but a bad Counter
    // gives 0. A Bool is true only for "1", "true" in any case or "是", and false for anything
    // else, never null.
    switch (kind) {
    case ColKind::Counter:
    case ColKind::Integer: {
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        if (ok)
            return n;
        return kind == ColKind::Counter ? QVariant(0) : QVariant();
    }
    case ColKind::Money:
        // Money text goes through the same priceInText parser that Importer::price caches.
        return priceInText(text).toDb();
    case ColKind::Number: {
        bool ok = false;
        const double d = text.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case ColKind::Date:
    case ColKind::DateTime: {
        // The formats are tried in this order and the first valid parse wins. A text holding only
        // a year matches "yyyy" and becomes the first of January of that year. Text matching none
        // of them becomes null.
        for (const char *format : {"yyyy-MM-dd", "yyyyMMdd", "yyyy.MM.dd", "yyyy/M/d", "yyyy.M", "yyyy"}) {
            const QDate d = QDate::fromString(text, QString::fromLatin1(format));
            if (d.isValid())
                return dateToDb(d);
        }
        return QVariant();
    }
    case ColKind::Bool:
        return text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || text == QStringLiteral("是");
    default:
        // Text and any other kind are stored as the cell's text unchanged.
        return text;
    }
}

// The value of one mapping row in a record. The record's elements, as the mapping sees
// them: for every field, tag + "@" with the text before its first subfield (a control
// field's value, a data field's indicators), then tag + code with each subfield's value.
// The elements with the row's key are joined by "," in record order, an element left out
// when it equals all that has been collected so far.
QString cellOf(const marc::RawRecord &raw, const MarcMappingRow &row)
{
    // With the delimiter written as "$", field 200 "1 $aX$eY" gives "X" for code a and "1 " for
    // code "@". A repeat is dropped only when it equals the whole value so far: elements "A","A"
    // give "A", but "A","B","A" give "A,B,A".
    QString value;
    bool any = false;
    auto add = [&](QStringView element) {
        if (!any) {
            value = element.toString();
            any = true;
        } else if (element != value) {
            value += QLatin1Char(',');
            value += element;
        }
    };
    // "@" selects the text before the first subfield. Any other code must be exactly one
    // character, or the cell stays empty.
    const bool whole = row.code == QLatin1String("@");
    if (!whole && row.code.size() != 1)
        return value;
    const QChar code = whole ? QChar() : row.code.at(0);
    for (const marc::RawField &f : raw.fields) {
        if (f.tag != row.tag)
            continue;
        const QStringView text(f.text);
        // at always points at a delimiter. The subfield runs up to the next delimiter or the end
        // of the text, its code is the character after the delimiter, and its value starts two
        // characters in.
        qsizetype at = text.indexOf(kDelimiter);
        if (whole) {
            add(at < 0 ? text : text.left(at));
            continue;
        }
        while (at >= 0) {
            const qsizetype next = text.indexOf(kDelimiter, at + 1);
            const qsizetype end = next < 0 ? text.size() : next;
            // A bare delimiter (end == at + 1) has no code and is passed over. A code with nothing
            // after it adds an empty element.
            if (end > at + 1 && text.at(at + 1) == code)
                add(text.mid(at + 2, end - at - 2));
            at = next;
        }
    }
    return value;
}

void cellsOf(const marc::RawRecord &raw, const MarcMapping &mapping, QStringList &cells)
{
    cells.clear();
    cells.reserve(mapping.rows.size());
    for (const MarcMappingRow &r : mapping.rows) {
        QString cell = cellOf(raw, r);
        // A NUL character is damage in a record, and no text column of PostgreSQL takes it.
        if (cell.contains(QChar(u'\0')))
            cell.remove(QChar(u'\0'));
        // Cells are trimmed after the NUL removal, so values and their emptiness checks ignore
        // surrounding spaces.
        cells << cell.trimmed();
    }
}

// Leader positions 12–16 give the base address of the data. 24 leader bytes, one 12-byte directory
// entry and a terminator make 37, the smallest base with at least one field. A base of 25, or a
// non-numeric one, rejects the record.
bool hasDirectory(const marc::RawRecord &raw)
{
    bool ok = false;
    const int base = raw.leader.mid(12, 5).toInt(&ok);
    return ok && base >= 24 + 12 + 1;
}

// The next accession numbers (种次号) of the classes an import touches, as nextAccessionNumber counts
// them: the titles of the class (distinct values of the title-count columns) plus one.
// A class is read once; the titles the import adds are counted as they go in, and
// forgotten again when their batch is rolled back.
class AccessionNumbers {
public:
    // The title columns' SQL is taken as a comma-separated list of quoted identifiers. Stripping
    // the quotes gives the plain names that Importer looks up among its insert columns.
    AccessionNumbers(Database &db, const QString &titleColumns) : m_db(db), m_columnsSql(titleColumnsSql(titleColumns))
    {
        for (QString c : m_columnsSql.split(QLatin1Char(','))) {
            c.remove(QLatin1Char('"'));
            m_columns << c;
        }
    }

    const QStringList &columns() const { return m_columns; }

    // The first call for a class reads its distinct title tuples and caches them; each later call
    // only counts. A class with 3 distinct titles gives "4", and after added() records a new title
    // it gives "5". A class whose query failed always gives "1".
    QString next(const QString &classCode)
    {
        auto it = m_titles.find(classCode);
        if (it == m_titles.end()) {
            QSet<QString> titles;
            try {
                QSqlQuery rows = m_db.exec(
                    QStringLiteral(R"(select distinct %1 from "书籍资料" where "中图分类"=?)").arg(m_columnsSql),
                    {classCode});
                QVariantList values;
                while (rows.next()) {
                    values.clear();
                    for (int i = 0; i < m_columns.size(); ++i)
                        values << rows.value(i);
                    titles.insert(key(values));
                }
            } catch (const DbError &) {
                m_failed.insert(classCode);
            }
            it = m_titles.insert(classCode, titles);
        }
        if (m_failed.contains(classCode))
            return QStringLiteral("1");
        return QString::number(it->size() + 1);
    }

    // A title stored in a class: its values of the title-count columns.
    void added(const QString &classCode, const QString &title)
    {
        auto it = m_titles.find(classCode);
        if (it == m_titles.end() || it->contains(title))
            return;
        it->insert(title);
        m_undo.append({classCode, title});
    }

    // The titles of a class's rows as the database groups them (a null differs from '').
    static QString key(const QVariantList &values)
    {
        QString out;
        for (const QVariant &v : values) {
            if (v.isNull()) {
                out += QLatin1Char('\x01');
            } else {
                out += QLatin1Char('\x02');
                out += v.toString();
            }
        }
        return out;
    }

    // Called after the batch's transaction commits: the titles it added stay counted.
    void commit() { m_undo.clear(); }
    // Removes every title added since the last commit, matching a rolled-back batch.
    void rollback()
    {
        for (const auto &u : std::as_const(m_undo)) {
            auto it = m_titles.find(u.first);
            if (it != m_titles.end())
                it->remove(u.second);
        }
        m_undo.clear();
    }

private:
    Database &m_db;
    QString m_columnsSql;
    QStringList m_columns;
    QHash<QString, QSet<QString>> m_titles;
    QSet<QString> m_failed;
    QList<QPair<QString, QString>> m_undo;
};

// Thrown when a row fails while a batch runs without a savepoint per row: the batch is
// rolled back and run again row by row.
struct CarefulRetry { };

} // namespace

// ---------------------------------------------------------------------------
// Mapping

int MarcMapping::positionOf(const QString &column) const
{
    // Returns the first row mapping the column, case-insensitively, or -1 when none does.
    // Importer's m_mapped keeps the last row for a column instead.
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).column.compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The set of tags the mapping reads, passed to decodeRecord with each record.
marc::TagSet MarcMapping::tags() const
{
    marc::TagSet out;
    for (const MarcMappingRow &r : rows)
        out.insert(r.tag);
    return out;
}

// The caption column depends on the kind. Rows come ordered by 序号, tag and code, and that order is
// the cells' order everywhere. Tag, code and column are trimmed; the caption is not.
MarcMapping loadMarcMapping(Database &db, MarcImportKind kind)
{
    MarcMapping m;
    m.kind = kind;
    const QString caption = kind == MarcImportKind::Books ? QStringLiteral("图书字段") : QStringLiteral("期刊字段");
    QSqlQuery rows
        = db.exec(QStringLiteral(
            R"(select "序号","marc字段","标识",%1,"导入数据库字段","列宽" from %2 order by "序号","marc字段","标识")")
                      .arg(quoteIdentifier(caption), quoteIdentifier(QString::fromLatin1(mappingTable(kind)))));
    while (rows.next()) {
        MarcMappingRow r;
        r.order = rows.value(0).toInt();
        r.tag = rows.value(1).toString().trimmed();
        r.code = rows.value(2).toString().trimmed();
        r.caption = rows.value(3).toString();
        r.column = rows.value(4).toString().trimmed();
        r.width = rows.value(5).toInt();
        m.rows.append(r);
    }
    return m;
}

// Writes each row's position in the loaded mapping into 导入标识 of the rows with its 序号, all in one
// transaction. The "<>" condition leaves rows that already hold their position unwritten.
void storeMarcMappingPositions(Database &db, const Operator &actor, const MarcMapping &mapping)
{
    requireRight(actor, Right::SystemAdministration);
    Transaction tx(db);
    const QString sql = QStringLiteral(R"(update %1 set "导入标识"=? where "序号"=? and "导入标识"<>?)")
                            .arg(quoteIdentifier(QString::fromLatin1(mappingTable(mapping.kind))));
    for (int i = 0; i < mapping.rows.size(); ++i)
        db.exec(sql, {i, mapping.rows.at(i).order, i});
    tx.commit();
}

// Returns one entry per mapping row, in order: the schema's spelling of the target column, or an
// empty string for a row with no target. An unknown table, a missing column, an auto-id column or
// an image column throws.
QStringList checkMarcMapping(const MarcMapping &mapping, const QString &table)
{
    const TableDef *def = findTable(table);
    if (!def)
        throw Error(QStringLiteral("数据库中没有【%1】表！").arg(table));
    QStringList out;
    for (const MarcMappingRow &r : mapping.rows) {
        if (r.column.isEmpty()) {
            out << QString();
            continue;
        }
        const ColumnDef *c = schemaColumn(*def, r.column);
        if (!c || c->kind == ColKind::AutoId || c->kind == ColKind::Image)
            throw Error(QStringLiteral("Marc对照表中序号为%1的导入数据库字段【%2】在【%3】中不存在，请修改对照表！")
                            .arg(r.order)
                            .arg(r.column, table));
        out << QString::fromUtf8(c->name);
    }
    return out;
}

// Periodicals always go to 期刊资料, whatever the target.
QString marcTargetTable(MarcImportKind kind, MarcImportTarget target)
{
    if (kind == MarcImportKind::Periodicals)
        return QStringLiteral("期刊资料");
    return target == MarcImportTarget::PreCatalogue ? QStringLiteral("书籍预编") : QStringLiteral("书籍资料");
}

// ---------------------------------------------------------------------------
// File and preview

MarcFile MarcFile::load(const QString &path)
{
    // A path that exists but is not a file is refused before opening, and a sequential device
    // after it. Records are later read back by seeking, so both must be refused. Only the spans
    // are kept, and the open file is shared by copies of the MarcFile.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw Error(QStringLiteral("%1不是普通文件（设备、管道或文件夹），无法读取MARC数据！").arg(path));
    auto f = std::make_shared<QFile>(path);
    if (!f->open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取文件：%1").arg(path));
    if (f->isSequential())
        throw Error(QStringLiteral("%1不是普通文件（设备、管道或文件夹），无法读取MARC数据！").arg(path));
    MarcFile file;
    marc::RecordReader reader(*f);
    QByteArrayView record;
    while (reader.next(record))
        file.m_spans.append({reader.offset(), record.size()});
    if (reader.failed())
        throw Error(QStringLiteral("无法读取文件：%1").arg(path));
    file.m_file = std::move(f);
    return file;
}

MarcFile MarcFile::read(QIODevice &device, qint64 sizeHint)
{
    MarcFile f;
    // Memory is reserved only for a positive hint below 2^31; otherwise the buffer grows as
    // records are appended.
    if (sizeHint > 0 && sizeHint < (qint64(1) << 31))
        f.m_data.reserve(qsizetype(sizeHint));
    marc::RecordReader reader(device);
    QByteArrayView record;
    while (reader.next(record)) {
        // Each span's offset is the buffer size before its record is appended, so spans index
        // straight into m_data.
        f.m_spans.append({f.m_data.size(), record.size()});
        f.m_data.append(record);
    }
    if (reader.failed())
        throw Error(QStringLiteral("无法读取MARC数据：%1").arg(device.errorString()));
    return f;
}

MarcFile MarcFile::fromBytes(QByteArray data)
{
    MarcFile f;
    f.m_data = std::move(data);
    // Here the spans come from splitting bytes already in memory rather than from a reader.
    f.m_spans = marc::splitRecords(f.m_data);
    return f;
}

// In memory the record is wrapped with fromRawData, without a copy, so it is valid only while this
// MarcFile's data lives unchanged. From a file, every call seeks and reads again.
QByteArray MarcFile::record(int i) const
{
    const marc::RecordSpan &s = m_spans.at(i);
    if (!m_file)
        return QByteArray::fromRawData(m_data.constData() + s.offset, s.size);
    // A record that can no longer be read (the file was cut short meanwhile) comes back
    // short, and its decoding fails.
    if (!m_file->seek(s.offset))
        return QByteArray();
    return m_file->read(s.size);
}

// Decodes a single record without a preview. False means it did not decode or has no directory,
// the same test the preview applies.
bool MarcPreview::recordCells(
    QByteArrayView record, const MarcMapping &mapping, MarcCharsetHint charset, QStringList &cells)
{
    const marc::TagSet tags = mapping.tags();
    marc::RawRecord raw;
    if (!marc::decodeRecord(record, raw, charset, &tags) || !hasDirectory(raw))
        return false;
    cellsOf(raw, mapping, cells);
    return true;
}

MarcPreview::MarcPreview(
    const MarcFile &file, const MarcMapping &mapping, MarcCharsetHint charset, const MarcProgress &progress)
    : m_file(file), m_mapping(mapping), m_tags(mapping.tags()), m_charset(charset)
{
    const int total = file.recordCount();
    m_records.reserve(total);
    marc::RawRecord raw;
    for (int i = 0; i < total; ++i) {
        // The callback is asked every 1000 records. A false answer stops the scan, and records
        // past that point are counted nowhere. The final (total, total) report is still made.
        if (progress && i % 1000 == 0 && !progress(i, total))
            break;
        // m_records maps preview rows to record indices in the file. Only records that decode and
        // have a directory become rows. A repaired record is kept but counted; a Broken layout
        // counts as malformed, and any other failure as skipped.
        if (marc::decodeRecord(file.record(i), raw, charset, &m_tags) && hasDirectory(raw)) {
            m_records.push_back(i);
            if (raw.layout == marc::FieldLayout::Repaired)
                ++m_repaired;
        } else if (raw.layout == marc::FieldLayout::Broken) {
            ++m_malformed;
        } else {
            ++m_skipped;
        }
    }
    if (progress)
        progress(total, total);
}

// Decodes again on each call instead of keeping decoded records. A bad row, or a record that no
// longer decodes, gives one empty string per mapping row, so callers' cells.at(position) stays in
// range.
QStringList MarcPreview::cells(int row) const
{
    QStringList out;
    marc::RawRecord raw;
    if (row < 0 || row >= rowCount()
        || !marc::decodeRecord(m_file.record(m_records.at(row)), raw, m_charset, &m_tags)) {
        for (qsizetype i = 0; i < m_mapping.rows.size(); ++i)
            out << QString();
        return out;
    }
    cellsOf(raw, m_mapping, out);
    return out;
}

// ---------------------------------------------------------------------------
// Import

QString MarcImportResult::message(MarcImportKind kind) const
{
    Q_UNUSED(kind);
    // Plain success only when nothing was cancelled, skipped, refused, repaired or malformed.
    if (!cancelled && skipped == 0 && refused == 0 && repaired == 0 && malformed == 0)
        return QStringLiteral("导入数据成功！");
    QString out = cancelled
        ? QStringLiteral("导入已取消：导入%1条，跳过%2条（无法读取），拒绝%3条（编号已经存在等），未导入%4条！")
              .arg(imported)
              .arg(skipped)
              .arg(refused)
              .arg(notReached)
        : QStringLiteral("导入数据完成：导入%1条，跳过%2条（无法读取），拒绝%3条（编号已经存在等）！")
              .arg(imported)
              .arg(skipped)
              .arg(refused);
    if (repaired > 0 || malformed > 0)
        out += QStringLiteral("\n字段长度与目录不符的记录：按分隔符修复%1条，无法修复而拒绝%2条。")
                   .arg(repaired)
                   .arg(malformed);
    return out;
}

namespace {

// prepare() fixes the columns, defaults and statements once. run() walks the preview rows in
// batches, calling importRecord, which builds the values and stores them through store().
// m_careful switches store() between bulk and row-at-a-time writing.
class Importer {
public:
    Importer(Database &db, const MarcPreview &preview, MarcImportTarget target, const MarcImportOptions &options)
        : m_db(db),
          m_preview(preview),
          m_mapping(preview.mapping()),
          m_kind(m_mapping.kind),
          m_target(target),
          m_options(options),
          m_table(marcTargetTable(m_kind, target)),
          m_catalogue(m_kind == MarcImportKind::Periodicals || target == MarcImportTarget::Catalogue),
          m_accession(db, options.titleColumns)
    {
    }

    MarcImportResult run(const MarcProgress &progress);

private:
    void prepare();
    int addColumn(const QString &name);
    void importRecord(int row, NumberPool *pool);
    // Stores one row; false when the database refused it (the reason is kept).
    bool store(const QVariantList &values, int row, bool *uniqueViolation);
    Money price(const QString &text);
    void refuse(int row, const QString &reason);

    Database &m_db;
    const MarcPreview &m_preview;
    const MarcMapping &m_mapping;
    MarcImportKind m_kind;
    MarcImportTarget m_target;
    MarcImportOptions m_options;
    QString m_table;
    bool m_catalogue; // rows get numbers, dates and counts
    AccessionNumbers m_accession;
    const TableDef *m_def = nullptr;

    QStringList m_columns; // the insert's columns
    QList<ColKind> m_kinds;
    QList<QPair<int, int>> m_mapped; // column index, mapping position (the last row mapping a column)
    int m_numberCol = -1, m_priceCol = -1, m_accessionCol = -1, m_callCol = -1, m_pinyinCol = -1;
    int m_titlePos = -1;
    int m_pricePos = -1, m_numberPos = -1, m_classPos = -1, m_accessionPos = -1;
    bool m_autoAccession = false, m_manualCall = false;
    QList<int> m_titleKeyCols; // the title-count columns among the insert's columns, -1 when absent
    PreparedStatement m_insert;
    PreparedStatement m_exists;
    QVariantList m_defaults;
    QList<int> m_bound; // the columns whose values are bound, in statement order
    QStringList m_names; // their placeholders
    // Rows stored many to a statement while nothing fails.
    std::optional<BulkInsert> m_bulk;
    void flush();
    void discardPending()
    {
        if (m_bulk)
            m_bulk->discard();
    }
    QHash<QString, Money> m_prices; // priceInText of the price texts seen, most files repeat a few
    bool m_careful = true; // a savepoint per row (PostgreSQL after a failure)
    MarcImportResult m_result;
};

// A name already present returns its index, so a mapped column equal to a system column shares its
// slot. A column missing from the schema is treated as Text.
int Importer::addColumn(const QString &name)
{
    const int at = int(m_columns.indexOf(name));
    if (at >= 0)
        return at;
    const ColumnDef *c = schemaColumn(*m_def, name);
    m_columns << name;
    m_kinds << (c ? c->kind : ColKind::Text);
    return int(m_columns.size() - 1);
}

// The order matters: system columns, then price, then mapped columns, then 种次号/索书号 and 拼音. Because
// addColumn deduplicates, a mapped value lands in a system column's slot and replaces its default.
// The number and price are never mapped, and computed accession and call numbers are written after
// the mapped values.
void Importer::prepare()
{
    if (m_preview.rowCount() == 0)
        throw Error(QStringLiteral("请先预览Marc数据！"));
    m_def = findTable(m_table);
    const QStringList targets = checkMarcMapping(m_mapping, m_table);
    const QString numberName = numberColumn(m_kind);
    const QString priceName = priceColumn(m_kind);
    m_pricePos = m_mapping.positionOf(priceName);
    m_numberPos = m_mapping.positionOf(numberName);
    if (m_catalogue && !m_options.autoNumber && m_numberPos < 0) {
        throw Error(m_kind == MarcImportKind::Books
                ? QStringLiteral("系统没有检测到【书籍编号】字段，请选择 书籍自动编号！")
                : QStringLiteral("系统没有检测到【期刊编号】字段，请选择 期刊自动编号！"));
    }
    const bool books = m_kind == MarcImportKind::Books;
    m_classPos = m_mapping.positionOf(QStringLiteral("中图分类"));
    m_accessionPos = m_mapping.positionOf(QStringLiteral("种次号"));
    m_autoAccession = books && m_catalogue && m_options.autoAccession && m_classPos >= 0;
    // Manual mode only computes 索书号 from the mapped class and 种次号; the 种次号 itself goes in as an
    // ordinary mapped column.
    m_manualCall = books && m_catalogue && !m_options.autoAccession && m_classPos >= 0 && m_accessionPos >= 0;

    // The system's own values first; mapped values may replace them, the number, the
    // price and the call number may not.
    if (m_catalogue) {
        m_numberCol = addColumn(numberName);
        addColumn(QStringLiteral("入库时间"));
        addColumn(QStringLiteral("在馆状态"));
        addColumn(books ? QStringLiteral("藏书总量") : QStringLiteral("馆藏总量"));
        addColumn(QStringLiteral("馆内剩余"));
    }
    m_priceCol = addColumn(priceName);
    for (int i = 0; i < m_mapping.rows.size(); ++i) {
        const QString &col = targets.at(i);
        if (col.isEmpty() || col == priceName || col == numberName)
            continue;
        const int at = addColumn(col);
        auto same
            = std::find_if(m_mapped.begin(), m_mapped.end(), [&](const QPair<int, int> &p) { return p.first == at; });
        if (same != m_mapped.end())
            same->second = i;
        else
            m_mapped.append({at, i});
    }
    if (m_autoAccession || m_manualCall) {
        m_accessionCol = m_autoAccession ? addColumn(QStringLiteral("种次号")) : -1;
        m_callCol = addColumn(QStringLiteral("索书号"));
    }
    // Pinyin initials are added only when the mapping does not write 拼音 and a title column is
    // mapped.
    if (m_catalogue && !targets.contains(QStringLiteral("拼音"))) {
        m_titlePos = m_mapping.positionOf(books ? QStringLiteral("书籍名称") : QStringLiteral("期刊名称"));
        if (m_titlePos >= 0)
            m_pinyinCol = addColumn(QStringLiteral("拼音"));
    }
    // A title-count column absent from the insert gets index -1 and is counted as null in each
    // stored title's key.
    if (m_autoAccession) {
        for (const QString &c : m_accession.columns())
            m_titleKeyCols << int(m_columns.indexOf(c));
    }

    // Columns without a default stay null. 在馆状态, the total and 馆内剩余 go into the SQL as literals,
    // while 入库时间 is bound to today.
    m_defaults = QVariantList(m_columns.size());
    QStringList literals(m_columns.size());
    if (m_catalogue) {
        m_defaults[m_columns.indexOf(QStringLiteral("入库时间"))] = dateToDb(Clock::today());
        // A new copy is on the shelf, one of one. These stay in the statement unless the
        // mapping writes them.
        const int state = int(m_columns.indexOf(QStringLiteral("在馆状态")));
        const int total = int(m_columns.indexOf(books ? QStringLiteral("藏书总量") : QStringLiteral("馆藏总量")));
        const int shelf = int(m_columns.indexOf(QStringLiteral("馆内剩余")));
        m_defaults[state] = QStringLiteral("在馆");
        m_defaults[total] = 1;
        m_defaults[shelf] = 1;
        literals[state] = QStringLiteral("'在馆'");
        literals[total] = QStringLiteral("1");
        literals[shelf] = QStringLiteral("1");
    }
    // A mapped column loses its literal and becomes a bound value, so the record's value wins.
    for (const QPair<int, int> &m : std::as_const(m_mapped))
        literals[m.first].clear();

    // For example, columns [编号, 入库时间, 在馆状态, 藏书总量, 馆内剩余, 价格, 名称] with no status or counts mapped
    // give values (:v0,:v1,'在馆',1,1,:v2,:v3), with m_bound = [0,1,5,6].
    QStringList quoted, marks;
    for (int i = 0; i < m_columns.size(); ++i) {
        quoted << quoteIdentifier(m_columns.at(i));
        if (literals.at(i).isEmpty()) {
            // Named placeholders: Qt binds them by a lookup, positional ones cost a
            // formatted name per value.
            m_names << QStringLiteral(":v%1").arg(m_bound.size());
            marks << m_names.last();
            m_bound << i;
        } else {
            marks << literals.at(i);
        }
    }
    m_insert
        = m_db.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                           .arg(quoteIdentifier(m_table), quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    // The bulk writer gets the same columns and literals, so both paths store identical rows.
    m_bulk.emplace(m_db, m_table, m_columns, literals);
    // Bound below with one number. Used only for numbers typed into records, to refuse a number
    // already stored before trying the insert.
    if (m_catalogue) {
        m_exists = m_db.prepare(
            QStringLiteral("select count(*) from %1 where %2")
                .arg(quoteIdentifier(m_table), sameNumberCondition(m_db.kind(), quoteIdentifier(numberName))));
    }
}

// Every refusal is counted, but only the first 20 reasons are kept, numbered from 1.
void Importer::refuse(int row, const QString &reason)
{
    ++m_result.refused;
    if (m_result.reasons.size() < 20)
        m_result.reasons << QStringLiteral("第%1条：%2").arg(row + 1).arg(reason);
}

// Parsed prices are cached by text. Once more than 100000 are held, the whole cache is dropped,
// which bounds its memory.
Money Importer::price(const QString &text)
{
    auto it = m_prices.constFind(text);
    if (it != m_prices.constEnd())
        return *it;
    if (m_prices.size() > 100000)
        m_prices.clear();
    const Money value = priceInText(text);
    m_prices.insert(text, value);
    return value;
}

// Any database error from writing the pending rows turns into a retry of the whole batch, a row at
// a time.
void Importer::flush()
{
    if (!m_bulk)
        return;
    try {
        m_bulk->flush();
    } catch (const DbError &) {
        throw CarefulRetry();
    }
}

bool Importer::store(const QVariantList &values, int row, bool *uniqueViolation)
{
    *uniqueViolation = false;
    // A batch first stores its rows many to a statement. When a statement fails, the batch
    // is rolled back and stored again a row at a time, on PostgreSQL with a savepoint per
    // row (a failed statement spoils its transaction there), so that only the row at fault
    // is refused.
    if (!m_careful) {
        // In bulk mode a row is only queued, so true means accepted, not stored, and
        // uniqueViolation is never set here.
        try {
            m_bulk->add(values);
        } catch (const DbError &) {
            throw CarefulRetry();
        }
        return true;
    }
    // Each row gets its own nested begin/commit except on SQLite.
    const bool savepoint = !m_db.isSqlite();
    if (savepoint)
        m_db.begin();
    for (int i = 0; i < m_bound.size(); ++i)
        m_insert.bind(m_names.at(i), values.at(m_bound.at(i)));
    try {
        m_insert.exec();
    } catch (const DbError &e) {
        if (savepoint)
            m_db.rollback();
        *uniqueViolation = e.isUniqueViolation();
        if (!*uniqueViolation)
            refuse(row, e.message());
        return false;
    }
    if (savepoint)
        m_db.commit();
    return true;
}

void Importer::importRecord(int row, NumberPool *pool)
{
    // Values start from the defaults, and each mapped column takes its typed cell.
    const QStringList cells = m_preview.cells(row);
    QVariantList values = m_defaults;
    for (const QPair<int, int> &m : std::as_const(m_mapped))
        values[m.first] = typedValue(cells.at(m.second), m_kinds.at(m.first));

    Money price;
    if (m_options.importPrice && m_pricePos >= 0 && !cells.at(m_pricePos).isEmpty())
        price = this->price(cells.at(m_pricePos));
    // The price column is always written. A missing cell, or price import turned off, gives a
    // default Money.
    values[m_priceCol] = price.toDb();

    QString classCode;
    // A call number needs a non-empty class. Manual mode also needs a non-empty 种次号 cell; without
    // it 索书号 stays null.
    if (m_autoAccession || m_manualCall) {
        classCode = cells.at(m_classPos);
        if (!classCode.isEmpty()) {
            if (m_autoAccession) {
                const QString accession = m_accession.next(classCode);
                values[m_accessionCol] = accession;
                values[m_callCol] = callNumber(classCode, accession);
            } else if (!cells.at(m_accessionPos).isEmpty()) {
                values[m_callCol] = callNumber(classCode, cells.at(m_accessionPos));
            }
        }
    }
    if (m_pinyinCol >= 0)
        values[m_pinyinCol] = pinyinInitials(cells.at(m_titlePos));

    bool stored = false;
    // Pre-catalogue rows carry no number, so a duplicate can only surface as a unique violation,
    // refused as existing.
    if (!m_catalogue) {
        bool unique = false;
        stored = store(values, row, &unique);
        if (stored)
            ++m_result.imported;
        else if (unique)
            refuse(row, QStringLiteral("记录已经存在"));
    } else if (pool) {
        // Automatic numbering: the next free number; one that turns out to be taken
        // (another desk stored it meanwhile) is passed over.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            // A number is consumed only after a successful store or a unique violation; any other
            // failure ends the attempts, and store has already refused the row. After 1000 numbers
            // in use, the row is dropped silently.
            values[m_numberCol] = pool->peek();
            bool unique = false;
            stored = store(values, row, &unique);
            if (stored) {
                pool->consume();
                ++m_result.imported;
                break;
            }
            if (!unique)
                break;
            pool->consume();
        }
    } else {
        // Numbers typed into the record: one row per number, from the last to the first.
        QStringList numbers;
        for (const QString &n : cells.at(m_numberPos).split(QLatin1Char(','))) {
            if (!n.trimmed().isEmpty())
                numbers.prepend(n.trimmed());
        }
        if (numbers.isEmpty())
            refuse(
                row, m_kind == MarcImportKind::Books ? QStringLiteral("没有书籍编号") : QStringLiteral("没有期刊编号"));
        for (const QString &number : std::as_const(numbers)) {
            m_exists.bind(0, number);
            m_exists.exec();
            // A number counts as taken when any row already matches it. It is refused without
            // trying the insert, and the other numbers still go in.
            const bool taken = m_exists.next() && m_exists.value(0).toLongLong() > 0;
            m_exists.finish();
            if (taken) {
                refuse(row, QStringLiteral("编号%1已经存在").arg(number));
                continue;
            }
            values[m_numberCol] = number;
            bool unique = false;
            if (store(values, row, &unique)) {
                stored = true;
                ++m_result.imported;
            } else if (unique) {
                refuse(row, QStringLiteral("编号%1已经存在").arg(number));
            }
        }
    }
    // The title is counted once if any row for it was stored, with its key built from the values
    // the insert used.
    if (stored && m_autoAccession && !classCode.isEmpty()) {
        QVariantList key;
        for (const int c : std::as_const(m_titleKeyCols))
            key << (c < 0 ? QVariant() : values.at(c));
        m_accession.added(classCode, AccessionNumbers::key(key));
    }
}

// A batch is 20000 rows on SQLite and 5000 elsewhere unless the options say otherwise. Each batch
// runs first in bulk. On CarefulRetry the result and the accession counts go back to their
// snapshot, and the same batch runs again row by row. Any other error ends the import, reporting
// only the rows of batches already committed.
MarcImportResult Importer::run(const MarcProgress &progress)
{
    prepare();
    m_result.skipped = m_preview.skipped();
    m_result.repaired = m_preview.repaired();
    m_result.malformed = m_preview.malformed();
    const int total = m_preview.rowCount();
    const int batch = m_options.batchSize > 0 ? m_options.batchSize : (m_db.isSqlite() ? 20000 : 5000);
    // The catalogue's indexes outgrow SQLite's page cache during a large import, and its
    // statements' journals stay in memory.
    const BulkWriteSettings settings(m_db);
    const NumberKind numberKind = m_kind == MarcImportKind::Books ? NumberKind::Book : NumberKind::Periodical;
    const bool autoNumber = m_catalogue && m_options.autoNumber;
    const QString counter = quoteIdentifier(counterColumn(m_kind));
    int row = 0;
    // A cancel asked for inside a batch lets that batch finish and commit. The next loop pass then
    // records the cancellation, and notReached counts the rows from there on.
    bool stop = false; // asked for during a batch, done after it
    while (row < total) {
        if (stop || (progress && !progress(row, total))) {
            m_result.cancelled = true;
            m_result.notReached = total - row;
            break;
        }
        const int end = qMin(total, row + batch);
        const MarcImportResult before = m_result;
        m_careful = false;
        for (;;) {
            try {
                Transaction tx(m_db);
                std::optional<NumberPool> pool;
                if (autoNumber) {
                    // Holds the counter's row until the batch is committed, so other desks
                    // taking numbers queue behind the import.
                    m_db.exec(QStringLiteral(R"(update "系统信息" set %1=%1)").arg(counter));
                    // The pool is created only after the counter row is locked, so the number it
                    // starts from cannot move under the batch.
                    pool.emplace(m_db, numberKind, m_table, numberColumn(m_kind));
                }
                for (int r = row; r < end; ++r) {
                    importRecord(r, pool ? &*pool : nullptr);
                    // The progress window is kept painted during a long batch.
                    if (progress && r > row && (r - row) % 1000 == 0 && !progress(r, total))
                        stop = true;
                }
                flush();
                // The counter is written back only when numbers were used, inside the same
                // transaction as the rows.
                if (pool && pool->moved())
                    m_db.exec(QStringLiteral(R"(update "系统信息" set %1=?)").arg(counter), {pool->counter()});
                tx.commit();
                // The titles counted in this batch stay counted only after its rows are committed.
                m_accession.commit();
                break;
            } catch (const CarefulRetry &) {
                // Rolled back: the batch again, a row at a time.
                discardPending();
                m_result = before;
                m_accession.rollback();
                m_careful = true;
            } catch (const Error &e) {
                // The batch was rolled back: what it had stored is not in the database.
                discardPending();
                m_accession.rollback();
                throw Error(QStringLiteral("%1\n导入中断：已经导入%2条，其余记录没有导入！")
                                .arg(e.message())
                                .arg(before.imported));
            }
        }
        row = end;
    }
    // The final (total, total) report is skipped after a cancellation.
    if (progress && !m_result.cancelled)
        progress(total, total);
    return m_result;
}

} // namespace

MarcImportResult importMarc(Database &db, const Operator &actor, const MarcPreview &preview, MarcImportTarget target,
    const MarcImportOptions &options, const MarcProgress &progress)
{
    // The caller needs system administration rights; a fresh Importer is built for each call.
    requireRight(actor, Right::SystemAdministration);
    Importer importer(db, preview, target, options);
    return importer.run(progress);
}

} // namespace tushu
