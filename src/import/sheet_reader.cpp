/*
 * Reads a spreadsheet file into a Sheet: sparse rows of trimmed cell text, plus the widest column
 * count, ready for preview and import. readSheetFile picks the reader by suffix. For .xlsx it
 * parses the zip archive as streamed XML parts: workbook, relationships, shared strings, styles,
 * then the first worksheet. For .xls it starts a separate reader process and takes its binary
 * records from a pipe, and for .csv it decodes the bytes as UTF-8 or GB18030 and splits them by
 * hand. All three feed one SheetBuilder, which applies the row, column, cell and character limits
 * as cells arrive and throws Error with a Chinese message on the first breach or malformed input.
 */
#include "sheet_reader.h"

#include "error.h"

#include "helper_programs.h"
#include "xls_reader_protocol.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zip.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace tushu {

// Only non-empty cells are stored, so the row stays sparse; indexes come in increasing order,
// which lets set append each one.
SheetRow::SheetRow(const QStringList &cells)
{
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (!cells.at(i).isEmpty())
            set(int(i), cells.at(i));
    }
}

QString SheetRow::cell(int column) const
{
    // Most rows have every column up to their last: then the column is its own index.
    if (column >= 0 && column < m_columns.size() && m_columns.at(column) == column)
        return m_texts.at(column);
    // Otherwise a binary search over the sorted column list; e.g. columns [0, 3] and column 3: the
    // fast check fails (3 is past the list size), lower_bound lands on position 1, whose text is
    // returned; a column not stored gives an empty string.
    const auto at = std::lower_bound(m_columns.cbegin(), m_columns.cend(), column);
    return at != m_columns.cend() && *at == column ? m_texts.at(at - m_columns.cbegin()) : QString();
}

QStringList SheetRow::toList() const
{
    QStringList out;
    if (m_columns.isEmpty())
        return out;
    // Sized by the last stored column, so gaps come out as empty strings: columns [0, 3] holding a
    // and d give a, "", "", d. An empty row gives an empty list.
    out.resize(m_columns.constLast() + 1);
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        out[m_columns.at(i)] = m_texts.at(i);
    return out;
}

void SheetRow::set(int column, const QString &text)
{
    // Cells normally arrive left to right, so a column past the last one is appended without a
    // search; m_columns stays sorted and free of duplicates either way.
    if (m_columns.isEmpty() || m_columns.constLast() < column) {
        m_columns.append(column);
        m_texts.append(text);
        return;
    }
    const qsizetype at = std::lower_bound(m_columns.cbegin(), m_columns.cend(), column) - m_columns.cbegin();
    // Setting a column that is already there replaces its text instead of adding a second entry.
    if (m_columns.at(at) == column) {
        m_texts[at] = text;
    } else {
        m_columns.insert(at, column);
        m_texts.insert(at, text);
    }
}

QString Sheet::cell(int row, int column) const
{
    return row >= 0 && row < rows.size() ? rows.at(row).cell(column) : QString();
}

QStringList Sheet::header() const
{
    QStringList out = rows.isEmpty() ? QStringList() : rows.constFirst().toList();
    // Padded with empty strings up to columnCount, the widest any row reaches, so the header has a
    // slot for every column even when the first row is shorter.
    out.resize(columnCount);
    return out;
}

// Unlike header, each list is only as long as its own row's last non-empty column.
QList<QStringList> Sheet::textRows() const
{
    QList<QStringList> out;
    out.reserve(rows.size());
    for (const SheetRow &row : rows)
        out << row.toList();
    return out;
}

namespace {

// "1.5e+20" or "1.5e-07" written out in positional form.
QString expandExponent(const QString &text)
{
    // Text without an exponent comes back unchanged.
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e < 0)
        return text;
    QString mantissa = text.left(e);
    // The exponent keeps its sign: "e+20" gives 20 and "e-07" gives -7.
    const int exponent = text.mid(e + 1).toInt();
    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    if (negative)
        mantissa.remove(0, 1);
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    QString digits = mantissa;
    qsizetype intDigits = point < 0 ? mantissa.size() : point;
    if (point >= 0)
        digits.remove(point, 1);
    // intDigits becomes the count of digits before the moved point; for "1.5e+20": digits "15", 1
    // + 20 = 21, so 19 zeros are appended; for "1.5e-07": 1 - 7 = -6, giving "0." plus six zeros
    // plus "15", i.e. 0.00000015.
    intDigits += exponent;
    QString out;
    if (intDigits <= 0) {
        out = QStringLiteral("0.") + QString(-intDigits, QLatin1Char('0')) + digits;
    } else if (intDigits >= digits.size()) {
        out = digits + QString(intDigits - digits.size(), QLatin1Char('0'));
    } else {
        out = digits.left(intDigits) + QLatin1Char('.') + digits.mid(intDigits);
    }
    // Trailing zeros are dropped only after a point, so integer results such as 150000 keep
    // theirs.
    if (out.contains(QLatin1Char('.'))) {
        while (out.endsWith(QLatin1Char('0')))
            out.chop(1);
        if (out.endsWith(QLatin1Char('.')))
            out.chop(1);
    }
    return negative ? QLatin1Char('-') + out : out;
}

// Collects the cells of a sheet, keeping to the limits on what a file may hold: each
// limit is checked before the memory it guards is taken.
class SheetBuilder {
public:
    // The error function wraps each message in the format's own prefix (xlsxError, xlsError or
    // csvError).
    explicit SheetBuilder(QString (*error)(const QString &)) : m_error(error) { }

    [[noreturn]] void fail(const QString &what) const { throw Error(m_error(what)); }

    static QString rowColumn(int row, int column)
    {
        return QStringLiteral("第%1行第%2列").arg(row + 1).arg(column + 1);
    }

    // A raw cell text longer than one cell may hold is refused before it is trimmed.
    void checkLength(int row, int column, qsizetype length) const
    {
        if (length > kMaxSheetCellChars)
            fail(QStringLiteral("%1的内容太长（一个单元格最多%2个字符）")
                     .arg(rowColumn(row, column))
                     .arg(kMaxSheetCellChars));
    }

    void set(int row, int column, const QString &rawText)
    {
        // The raw length is checked, so a huge cell of spaces is refused even though it would trim
        // to nothing.
        checkLength(row, column, rawText.size());
        const QString text = rawText.trimmed();
        // Empty cells are neither stored nor counted, so they may lie beyond the row and column
        // limits without failing.
        if (text.isEmpty())
            return;
        if (row >= kMaxSheetRows)
            fail(QStringLiteral("行数太多（最多%1行）").arg(kMaxSheetRows));
        if (column >= kMaxSheetColumns)
            fail(QStringLiteral("%1有内容，列数太多（最多%2列）").arg(rowColumn(row, column)).arg(kMaxSheetColumns));
        // Every call with text counts, and the running totals are checked before the row list
        // grows.
        if (++m_cells > kMaxSheetCells)
            fail(QStringLiteral("单元格太多（最多%1个有内容的单元格）").arg(kMaxSheetCells));
        m_chars += text.size();
        if (m_chars > kMaxSheetTextChars)
            fail(QStringLiteral("文字太多（所有单元格合计最多%1个字符）").arg(kMaxSheetTextChars));
        // Rows in between are left as empty SheetRows, so the sheet's row index is the file's row
        // number from 0.
        if (m_sheet.rows.size() <= row)
            m_sheet.rows.resize(row + 1);
        m_sheet.rows[row].set(column, text);
        m_sheet.columnCount = qMax(m_sheet.columnCount, column + 1);
    }

    Sheet take() { return std::move(m_sheet); }

private:
    QString (*m_error)(const QString &);
    Sheet m_sheet;
    qint64 m_cells = 0;
    qint64 m_chars = 0;
};

// ---- .xlsx ----

constexpr int kMaxColumns = 16384; // the columns a cell reference can name (A to XFD)

QString xlsxError(const QString &what)
{
    return QStringLiteral("Excel文件无法读取：%1！").arg(what);
}

// Owns a read-only libzip archive and closes it with zip_discard, so nothing is written back; a
// failure to open is reported as the file not being xlsx.
class ZipArchive {
public:
    // From the file itself (read as needed) or from its bytes.
    explicit ZipArchive(const QString &path)
    {
        int code = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
        if (!m_zip)
            throw Error(xlsxError(QStringLiteral("不是xlsx文件")));
    }
    explicit ZipArchive(const QByteArray &data) : m_data(data)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source = zip_source_buffer_create(m_data.constData(), zip_uint64_t(m_data.size()), 0, &error);
        if (source)
            m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        // On success the archive owns the source; only when opening fails must it be freed here.
        if (source && !m_zip)
            zip_source_free(source);
        zip_error_fini(&error);
        if (!m_zip)
            throw Error(xlsxError(QStringLiteral("不是xlsx文件")));
    }
    ~ZipArchive()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // Names are matched exactly, as UTF-8; -1 (so has() is false) when the entry is absent.
    zip_int64_t locate(const QString &name) const { return zip_name_locate(m_zip, name.toUtf8().constData(), 0); }
    bool has(const QString &name) const { return locate(name) >= 0; }
    zip_t *handle() const { return m_zip; }

private:
    QByteArray m_data;
    zip_t *m_zip = nullptr;
};

QString tooLargeEntry(const QString &name)
{
    return xlsxError(QStringLiteral("%1太大（解压后超过%2MB）").arg(name).arg(kMaxSheetEntryBytes / (1024 * 1024)));
}

// One entry of the archive, decompressed piece by piece; never more than the entry limit.
class ZipEntry {
public:
    ZipEntry(const ZipArchive &zip, zip_int64_t index, const QString &name) : m_name(name)
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // The declared size refuses a plainly oversized entry up front; read() still counts the
        // bytes actually produced, since that size may be missing or differ.
        if (zip_stat_index(zip.handle(), zip_uint64_t(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)
            && stat.size > zip_uint64_t(kMaxSheetEntryBytes))
            throw Error(tooLargeEntry(name));
        m_file = zip_fopen_index(zip.handle(), zip_uint64_t(index), 0);
        if (!m_file)
            throw Error(xlsxError(QStringLiteral("%1无法解压").arg(name)));
    }
    ~ZipEntry() { zip_fclose(m_file); }
    ZipEntry(const ZipEntry &) = delete;
    ZipEntry &operator=(const ZipEntry &) = delete;

    // The next piece; empty at the end.
    QByteArray read()
    {
        QByteArray out(64 * 1024, Qt::Uninitialized);
        // Pieces are at most 64 KiB, so the total is checked after each piece and can pass the
        // limit by less than one piece before it fails.
        const zip_int64_t n = zip_fread(m_file, out.data(), zip_uint64_t(out.size()));
        if (n < 0)
            throw Error(xlsxError(QStringLiteral("%1无法解压").arg(m_name)));
        m_total += n;
        if (m_total > kMaxSheetEntryBytes)
            throw Error(tooLargeEntry(m_name));
        out.truncate(qsizetype(n));
        return out;
    }

private:
    QString m_name;
    zip_file_t *m_file = nullptr;
    qint64 m_total = 0;
};

// The longest stretch of an XML part without a complete piece of markup or text: past it
// the part is refused rather than buffered (a cell holds at most 32767 characters).
constexpr qint64 kMaxXmlTokenBytes = qint64(4) * 1024 * 1024;

// An XML part of the archive read as a stream of tokens, fed to the reader piece by piece.
// Elements nested deeper than kMaxXmlDepth are refused; the reader's own (English) errors
// become messages in Chinese.
class XmlPart {
public:
    XmlPart(const ZipArchive &zip, const QString &name, bool optional = false) : m_name(name)
    {
        const zip_int64_t index = zip.locate(name);
        if (index < 0) {
            if (!optional)
                throw Error(xlsxError(QStringLiteral("缺少%1").arg(name)));
            return;
        }
        m_entry = std::make_unique<ZipEntry>(zip, index, name);
    }

    // The next token; false at the end of the part (or when an optional part is missing).
    bool next()
    {
        if (!m_entry)
            return false;
        for (;;) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            // QXmlStreamReader reports PrematureEndOfDocumentError when it has run out of data,
            // which is the cue to feed the next piece and try again; any other error is a real
            // fault in the XML.
            if (xml.hasError()) {
                if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                    fail();
                const QByteArray piece = m_entry->read();
                // The entry has ended but the reader still wants more: the part is cut short.
                if (piece.isEmpty())
                    fail();
                // m_pending counts the bytes fed since the last complete token, so one endless
                // text or tag cannot make the reader buffer the whole entry.
                m_pending += piece.size();
                if (m_pending > kMaxXmlTokenBytes)
                    throw Error(xlsxError(QStringLiteral("%1中有一段内容太长（超过%2MB；一个单元格最多%3个字符）")
                                              .arg(m_name)
                                              .arg(kMaxXmlTokenBytes / (1024 * 1024))
                                              .arg(kMaxSheetCellChars)));
                xml.addData(piece);
                continue;
            }
            // A token came out whole, so the buffered stretch counts from zero again.
            m_pending = 0;
            if (token == QXmlStreamReader::StartElement) {
                if (++m_depth > kMaxXmlDepth)
                    throw Error(
                        xlsxError(QStringLiteral("%1的元素嵌套太深（最多%2层）").arg(m_name).arg(kMaxXmlDepth)));
            } else if (token == QXmlStreamReader::EndElement) {
                --m_depth;
            } else if (token == QXmlStreamReader::EndDocument) {
                // Dropping the entry makes every later next() return false at once.
                m_entry.reset();
                return false;
            }
            return true;
        }
    }

    // How many elements are open (the current start element included).
    int depth() const { return m_depth; }
    // Reads on to the end of the current start element, leaving out what it holds.
    void skipElement()
    {
        // The depth of the start element just read; after its matching end element the depth falls
        // below this and the loop stops, e.g. for an rPh opened at depth 5, reading stops when the
        // depth is back to 4.
        const int depth = m_depth;
        while (m_depth >= depth && next()) { }
    }

    QXmlStreamReader xml;

private:
    [[noreturn]] void fail() const
    {
        QString what;
        switch (xml.error()) {
        case QXmlStreamReader::PrematureEndOfDocumentError:
            what = QStringLiteral("%1的内容不完整").arg(m_name);
            break;
        case QXmlStreamReader::UnexpectedElementError:
            what = QStringLiteral("%1的第%2行第%3列有不应出现的元素");
            break;
        default:
            what = QStringLiteral("%1的第%2行第%3列格式错误（标记不配对或有不允许的字符）");
            break;
        }
        // Only the two positional messages contain %2; the incomplete-part message already had its
        // name filled in.
        if (what.contains(QLatin1String("%2")))
            what = what.arg(m_name).arg(xml.lineNumber()).arg(xml.columnNumber());
        throw Error(xlsxError(what));
    }

    QString m_name;
    std::unique_ptr<ZipEntry> m_entry;
    qint64 m_pending = 0;
    int m_depth = 0;
};

// The text of the element just started, children's text included (as in the runs of a
// rich text), read without recursion and capped at one cell's length.
QString elementText(XmlPart &part, const std::function<void()> &tooLong)
{
    QString out;
    // Same stopping rule as skipElement: the loop ends once the element's own end tag has been
    // read, so the caller never sees that end element.
    const int depth = part.depth();
    while (part.next() && part.depth() >= depth) {
        if (part.xml.isCharacters()) {
            out += part.xml.text();
            if (out.size() > kMaxSheetCellChars)
                tooLong();
        } else if (part.xml.isStartElement()
            && (part.xml.name() == QLatin1String("rPh") || part.xml.name() == QLatin1String("phoneticPr"))) {
            part.skipElement(); // phonetic guides are not part of the text
        }
    }
    return out;
}

QStringList readSharedStrings(const ZipArchive &zip)
{
    QStringList out;
    // Optional: a workbook without shared strings gives an empty list, and any cell pointing into
    // it then fails as a missing shared string.
    XmlPart part(zip, QStringLiteral("xl/sharedStrings.xml"), true);
    QString current;
    bool inItem = false;
    qint64 chars = 0;
    const auto tooLong = [&] {
        throw Error(xlsxError(
            QStringLiteral("共享字符串第%1项太长（最多%2个字符）").arg(out.size() + 1).arg(kMaxSheetCellChars)));
    };
    while (part.next()) {
        QXmlStreamReader &xml = part.xml;
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("si")) {
                // Items are indexed by position, so a cell value n means out[n]; the count is
                // capped before another item is started.
                if (out.size() >= kMaxSharedStrings)
                    throw Error(xlsxError(QStringLiteral("共享字符串太多（最多%1项）").arg(kMaxSharedStrings)));
                inItem = true;
                current.clear();
            } else if (name == QLatin1String("rPh") || name == QLatin1String("phoneticPr")) {
                part.skipElement();
            } else if (inItem && name == QLatin1String("t")) {
                // Rich text splits an item into runs, each with its own t element; their texts are
                // joined, and the joined length is checked again because each run alone may be
                // under the limit.
                current += elementText(part, tooLong);
                if (current.size() > kMaxSheetCellChars)
                    tooLong();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("si")) {
            // The total over all items is held to the same limit as the sheet's whole text.
            chars += current.size();
            if (chars > kMaxSheetTextChars)
                throw Error(xlsxError(QStringLiteral("共享字符串太长（合计最多%1个字符）").arg(kMaxSheetTextChars)));
            out << current;
            inItem = false;
        }
    }
    return out;
}

// For each cell format (cellXfs, by position): whether it shows a date.
QList<bool> readDateStyles(const ZipArchive &zip)
{
    QList<bool> out;
    QHash<int, QString> custom;
    XmlPart part(zip, QStringLiteral("xl/styles.xml"), true);
    bool inCellXfs = false;
    constexpr int kMaxFormats = 65536; // number formats and cell formats together
    int formats = 0;
    while (part.next()) {
        const QXmlStreamReader &xml = part.xml;
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            // Every numFmt and every xf counts toward the limit, inside cellXfs or not; only xf
            // elements inside cellXfs are recorded, since a cell's style index points at those.
            if ((name == QLatin1String("numFmt") || name == QLatin1String("xf")) && ++formats > kMaxFormats) {
                throw Error(xlsxError(QStringLiteral("styles.xml中的格式太多（最多%1个）").arg(kMaxFormats)));
            } else if (name == QLatin1String("numFmt")) {
                // Custom format codes keyed by id; an xf naming that id is judged by its code
                // instead of the built-in list.
                custom.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                    xml.attributes().value(QLatin1String("formatCode")).toString());
            } else if (name == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && name == QLatin1String("xf")) {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                // A missing numFmtId reads as 0, which isDateFormatId does not count as a date
                // unless a custom numFmt has id 0.
                out << (custom.contains(id) ? isDateFormatCode(custom.value(id)) : isDateFormatId(id));
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return out;
}

// Column and row (both from 0) of a reference such as "AB12"; false when it is not one.
bool parseCellReference(QStringView ref, int *row, int *column)
{
    int c = 0;
    qsizetype i = 0;
    // Only ASCII letters form the column part, with case folded, so "ab12" reads like "AB12".
    while (i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128) {
        // Base 26 without a zero digit: A is 1, so AB is 1*26 + 2 = 28, column 27 from 0. Stopping
        // past kMaxColumns also keeps a long run of letters from overflowing.
        c = c * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        if (c > kMaxColumns)
            return false;
        ++i;
    }
    // Letters are required, and so is something after them: "A" and "12" are both refused.
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    // "AB12" gives row 11; row 0 or a row past the sheet limit is not a reference.
    if (!ok || r < 1 || r > kMaxSheetRows)
        return false;
    *row = r - 1;
    *column = c - 1;
    return true;
}

// The first worksheet's part name and whether the workbook counts dates from 1904.
QString firstSheetPart(const ZipArchive &zip, bool *epoch1904)
{
    *epoch1904 = false;
    QString relId;
    XmlPart workbook(zip, QStringLiteral("xl/workbook.xml"), true);
    while (workbook.next()) {
        const QXmlStreamReader &xml = workbook.xml;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("workbookPr")) {
            const QStringView v = xml.attributes().value(QLatin1String("date1904"));
            *epoch1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (xml.name() == QLatin1String("sheet") && relId.isEmpty()) {
            // Matched by local name, so the relationship id is found whatever its namespace
            // prefix; only the first sheet's is kept.
            for (const QXmlStreamAttribute &a : xml.attributes()) {
                if (a.name() == QLatin1String("id"))
                    relId = a.value().toString();
            }
        }
    }
    if (!relId.isEmpty()) {
        XmlPart rels(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), true);
        while (rels.next()) {
            const QXmlStreamReader &xml = rels.xml;
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")
                && xml.attributes().value(QLatin1String("Id")) == relId) {
                QString target = xml.attributes().value(QLatin1String("Target")).toString();
                // An absolute target is taken from the archive root without its leading slash; any
                // other is relative to xl, e.g. worksheets/sheet1.xml becomes
                // xl/worksheets/sheet1.xml.
                target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
                if (zip.has(target))
                    return target;
            }
        }
    }
    // When the workbook, its relationships or the target part is missing, the usual first-sheet
    // name is tried; the worksheet part is opened as required, so its absence fails there.
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

Sheet readXlsxArchive(const ZipArchive &zip)
{
    bool epoch1904 = false;
    const QString part = firstSheetPart(zip, &epoch1904);
    // Shared strings and styles are read in full before the sheet, since cells refer to them by
    // index.
    const QStringList shared = readSharedStrings(zip);
    const QList<bool> dateStyles = readDateStyles(zip);

    SheetBuilder sheet(xlsxError);
    XmlPart sheetPart(zip, part);
    int row = -1;
    int column = -1;
    int cellRow = -1;
    QString type;
    int style = 0;
    QString value;
    QString inlineText;
    bool inCell = false;
    // Reuses checkLength with one character over the limit, so a value or inline text that grows
    // too long fails naming the cell's own position.
    const auto tooLong = [&] { sheet.checkLength(cellRow, column, kMaxSheetCellChars + 1); };
    while (sheetPart.next()) {
        const QXmlStreamReader &xml = sheetPart.xml;
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("row")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                const QStringView r = attributes.value(QLatin1String("r"));
                bool ok = false;
                const int n = r.toInt(&ok);
                // The r attribute is optional; when present it must be a row number within the
                // limit.
                if (!r.isEmpty() && (!ok || n < 1 || n > kMaxSheetRows))
                    throw Error(xlsxError(QStringLiteral("行号%1不正确").arg(r.left(20).toString())));
                // Without r the row follows the previous one, so a first row element without r is
                // row 0; column resets so cells without a reference count from column 0.
                row = r.isEmpty() ? row + 1 : n - 1;
                if (row >= kMaxSheetRows)
                    sheet.fail(QStringLiteral("行数太多（最多%1行）").arg(kMaxSheetRows));
                column = -1;
            } else if (name == QLatin1String("c")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                const QStringView ref = attributes.value(QLatin1String("r"));
                // A reference may name a row other than the enclosing row element's, and cellRow
                // takes it; without a reference the cell is in the current row at the next column.
                int refRow = row;
                if (ref.isEmpty()) {
                    ++column;
                } else if (!parseCellReference(ref, &refRow, &column)) {
                    throw Error(xlsxError(QStringLiteral("单元格位置%1不正确").arg(ref.left(20).toString())));
                }
                cellRow = refRow;
                if (column >= kMaxColumns)
                    sheet.fail(QStringLiteral("列数太多"));
                type = attributes.value(QLatin1String("t")).toString();
                // The style index defaults to 0 when s is absent.
                style = attributes.value(QLatin1String("s")).toInt();
                value.clear();
                inlineText.clear();
                inCell = true;
            } else if (inCell && name == QLatin1String("v")) {
                value = elementText(sheetPart, tooLong);
            } else if (inCell && (name == QLatin1String("f") || name == QLatin1String("rPh"))) {
                sheetPart.skipElement(); // formulas are never evaluated
            } else if (inCell && name == QLatin1String("t")) {
                inlineText += elementText(sheetPart, tooLong);
                if (inlineText.size() > kMaxSheetCellChars)
                    tooLong();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("c") && inCell) {
            inCell = false;
            // A cell with neither a reference nor an earlier row element has no row and is
            // dropped.
            if (cellRow < 0)
                continue;
            QString text;
            // A shared-string cell holds the item's index in v: "3" yields the fourth item; an
            // index the list lacks fails the whole read.
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = value.trimmed().toInt(&ok);
                if (!ok || index < 0 || index >= shared.size())
                    throw Error(xlsxError(QStringLiteral("共享字符串%1不存在").arg(value.left(20))));
                text = shared.at(index);
            } else if (type == QLatin1String("inlineStr")) {
                text = inlineText;
            } else if (type == QLatin1String("b")) {
                // Boolean cells hold 1 or 0; anything but 1 reads as FALSE.
                text = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                text = value;
            } else if (type == QLatin1String("d")) {
                // The T between date and time becomes a space, and a time of exactly midnight is
                // dropped, leaving only the date.
                text = value.trimmed().replace(QLatin1Char('T'), QLatin1Char(' '));
                if (text.endsWith(QLatin1String(" 00:00:00")))
                    text.chop(9);
            } else if (!value.trimmed().isEmpty()) {
                bool ok = false;
                const double number = value.trimmed().toDouble(&ok);
                if (!ok) {
                    // Text that does not parse as a number is kept as written.
                    text = value;
                } else {
                    // The style index picks the cellXfs entry; an index outside the list, or a
                    // serial cellDateText cannot place, falls back to the plain number text.
                    const bool isDate = style >= 0 && style < dateStyles.size() && dateStyles.at(style);
                    text = isDate ? cellDateText(number, epoch1904) : QString();
                    if (text.isEmpty())
                        text = cellNumberText(number);
                }
            }
            sheet.set(cellRow, column, text);
        }
    }
    return sheet.take();
}

} // namespace

QString cellNumberText(double value)
{
    // NaN and infinities give an empty cell.
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0");
    // Whole numbers below 1e15 print exactly as integers, e.g. 12345.0 gives 12345; the bound
    // keeps the qint64 conversion well inside its range.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return QString::number(qint64(value));
    // Other values are cut to 15 significant digits, which hides binary noise (0.1 + 0.2 prints as
    // 0.3), and any exponent form is written out: 1e20 gives 1 followed by twenty zeros.
    return expandExponent(QString::number(value, 'g', 15));
}

QString cellDateText(double serial, bool epoch1904)
{
    // Negative serials and those at or past the upper bound are not dates here; the caller then
    // shows the number instead.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return QString();
    // The whole part counts days and the fraction is the time of day, rounded to the second: a
    // fraction of 0.5 is 43200 seconds, 12:00:00.
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = qint64(std::llround((serial - double(days)) * 86400.0));
    // Rounding a fraction just under 1 can reach a full day, which becomes midnight of the next
    // day.
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    QDate date;
    if (epoch1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days < 60) // the 1900 system counts a 29 February 1900 that never was
        date = QDate(1899, 12, 31).addDays(days);
    else
        date = QDate(1899, 12, 30).addDays(days);
    if (!date.isValid())
        return QString();
    // A time of exactly midnight shows as the date alone.
    if (seconds == 0)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds))).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Built-in number format ids counted as showing dates or times; used only when styles.xml gives no
// custom code for the id.
bool isDateFormatId(int id)
{
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54)
        || id == 57 || id == 58;
}

bool isDateFormatCode(const QString &code)
{
    // Only the first section (positive numbers) counts.
    QString plain;
    bool quoted = false;
    int bracket = 0;
    // Walks the code dropping quoted literals, bracketed parts and escaped characters, keeping the
    // rest lower-cased.
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"'))
                quoted = false;
            continue;
        }
        if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char('[')) {
            ++bracket;
        } else if (ch == QLatin1Char(']')) {
            // An unmatched ] is ignored rather than making the count negative.
            bracket = qMax(0, bracket - 1);
        } else if (bracket > 0) {
            continue;
        } else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            ++i; // the next character is shown as it is
        } else if (ch == QLatin1Char(';')) {
            break;
        } else {
            plain += ch.toLower();
        }
    }
    // y or d always means a date; a lone m counts only when no h or s makes it minutes and no 0 or
    // # makes it a number, e.g. "mmm" is a date while "mm:ss" and "0.0m" are not.
    return plain.contains(QLatin1Char('y')) || plain.contains(QLatin1Char('d'))
        || (plain.contains(QLatin1Char('m')) && !plain.contains(QLatin1Char('h')) && !plain.contains(QLatin1Char('s'))
            && !plain.contains(QLatin1Char('0')) && !plain.contains(QLatin1Char('#')));
}

Sheet readXlsx(const QByteArray &data)
{
    return readXlsxArchive(ZipArchive(data));
}

QString xlsReaderProgram()
{
    // Empty when the helper cannot be found, which readXls reports before trying to start it.
    return helperProgram(QStringLiteral("tushu-xls-reader"));
}

namespace {

// The reader process: started with its output on a pipe, killed and waited for when it is
// no longer wanted, whatever state it is in.
class ReaderProcess {
public:
    ReaderProcess(const QString &program, const QString &file)
    {
        int fds[2];
        // O_CLOEXEC keeps both pipe ends out of the child except where the file actions place the
        // write end; if the pipe cannot be made, m_pid stays -1 and started() is false.
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        m_fd = fds[0];
        const QByteArray programName = QFile::encodeName(program);
        const QByteArray fileName = QFile::encodeName(file);
        char *argv[] = {const_cast<char *>(programName.constData()), const_cast<char *>(fileName.constData()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's input and error output go to /dev/null and its standard output to the pipe,
        // so only its records reach the parent.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent's copy of the write end is closed so that read() sees the end of output once
        // the child exits.
        close(fds[1]);
    }
    ~ReaderProcess()
    {
        if (m_fd >= 0)
            close(m_fd);
        if (m_pid > 0) {
            // SIGKILL stops a child still running; the wait reaps it either way, retrying when a
            // signal interrupts.
            kill(m_pid, SIGKILL);
            while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) { }
        }
    }
    ReaderProcess(const ReaderProcess &) = delete;
    ReaderProcess &operator=(const ReaderProcess &) = delete;

    bool started() const { return m_pid > 0; }

    // Appends what the process wrote to out; false at the end of its output, at the
    // deadline or on an error.
    bool read(QByteArray &out, const QDeadlineTimer &deadline)
    {
        for (;;) {
            pollfd p {m_fd, POLLIN, 0};
            // Polls in slices of at most one second so the deadline is looked at regularly; no
            // time left with the deadline past ends the read.
            const int ms = int(qMin<qint64>(deadline.remainingTime(), 1000));
            if (ms <= 0 && deadline.hasExpired())
                return false;
            const int ready = poll(&p, 1, ms);
            if (ready < 0 && errno != EINTR)
                return false;
            // A timeout or an interrupted poll loops back to check the deadline.
            if (ready <= 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            // n == 0 is the end of output: the child has closed its stdout.
            if (n <= 0)
                return false;
            out.append(buffer, qsizetype(n));
            return true;
        }
    }

    // Waits for the process to end (it has closed its output); true when it exited with 0.
    bool exitedCleanly()
    {
        int status = 0;
        pid_t done = -1;
        while ((done = waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) { }
        // Once reaped, the pid is forgotten, so the destructor neither kills nor waits for it
        // again.
        if (done == m_pid)
            m_pid = -1;
        return done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
};

// The longest a reader process may take, start to end.
constexpr int kXlsReaderDeadlineMs = 30000;

// The .xls messages carry the same prefix as the .xlsx ones.
QString xlsError(const QString &what)
{
    return xlsxError(what);
}

// The bytes the reader process wrote, taken from the front record by record.
class RecordReader {
public:
    // Bytes stay until done(), so a record cut off between two pieces can be taken again whole.
    void append(const QByteArray &bytes) { m_bytes.insert(m_bytes.end(), bytes.cbegin(), bytes.cend()); }
    bool isEmpty() const { return m_bytes.empty(); }
    // Whether n more bytes have arrived.
    bool has(size_t n) const { return m_bytes.size() - m_at >= n; }
    template<typename T> T take()
    {
        T value;
        // Copies the value's bytes as they lie, in the machine's byte order, so no alignment is
        // needed; callers check has() first.
        std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
        m_at += sizeof value;
        return value;
    }
    QByteArray takeBytes(size_t n)
    {
        const QByteArray out(m_bytes.data() + m_at, qsizetype(n));
        m_at += n;
        return out;
    }
    // The record taken is done with; or it is incomplete and is taken again later.
    void done()
    {
        // Drops the bytes of the records taken so far.
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + qsizetype(m_at));
        m_at = 0;
    }
    // Rewinds to the start of the unfinished record without dropping anything.
    void again() { m_at = 0; }

private:
    std::vector<char> m_bytes;
    size_t m_at = 0;
};

} // namespace

Sheet readXls(const QString &path)
{
    using namespace xlsreader;
    const QString program = xlsReaderProgram();
    if (program.isEmpty())
        throw Error(xlsError(QStringLiteral("找不到读取xls文件的程序tushu-xls-reader")));
    // One error value, made up front, is thrown for every sign of a damaged stream.
    const Error damaged(xlsError(QStringLiteral("文件已损坏")));
    ReaderProcess process(program, path);
    if (!process.started())
        throw Error(xlsError(QStringLiteral("读取xls文件的程序无法启动")));
    // One deadline covers the whole read, not each piece.
    const QDeadlineTimer deadline(kXlsReaderDeadlineMs);
    SheetBuilder sheet(xlsError);
    RecordReader in;
    bool ended = false;
    // Takes one record into the sheet; false when it has not all arrived yet.
    const auto takeRecord = [&]() -> bool {
        // An early false leaves the record untaken; again() rewinds and the record is retried once
        // more bytes arrive.
        if (!in.has(1))
            return false;
        const char record = in.take<char>();
        if (record == kEndRecord) {
            ended = true;
            return true;
        }
        if ((record != kFailureRecord && record != kCellRecord))
            throw damaged;
        // Both record kinds carry seven more bytes after the type: a failure has reason (1), row
        // (4) and column (2); a cell has row (4), column (2) and kind (1).
        if (!in.has(7))
            return false;
        if (record == kFailureRecord) {
            const quint8 reason = in.take<quint8>();
            const quint32 row = in.take<quint32>();
            const quint16 column = in.take<quint16>();
            switch (reason) {
            case NotXls:
                throw Error(xlsError(QStringLiteral("不是xls文件或文件已经损坏")));
            case Password:
                throw Error(xlsError(QStringLiteral("文件有密码保护")));
            case NoSheet:
                throw Error(xlsError(QStringLiteral("没有工作表")));
            case SheetUnreadable:
                throw Error(xlsError(QStringLiteral("工作表无法读取")));
            case CellUnreadable:
                throw Error(xlsError(QStringLiteral("第%1行第%2列无法读取").arg(qint64(row) + 1).arg(column + 1)));
            default:
                throw damaged;
            }
        }
        // Rows past the limit are clamped to it, so the int cannot go negative and
        // SheetBuilder::set refuses the row if the cell has text.
        const int row = int(qMin(in.take<quint32>(), quint32(kMaxSheetRows)));
        const quint16 column = in.take<quint16>();
        const quint8 kind = in.take<quint8>();
        QString text;
        if (kind == Integer || kind == Number) {
            if (!in.has(8))
                return false;
            text = kind == Integer ? QString::number(in.take<qint64>()) : cellNumberText(in.take<double>());
        } else if (kind == Text || kind == DateTime) {
            if (!in.has(4))
                return false;
            const quint32 length = in.take<quint32>();
            // UTF-8 takes at most three bytes for each character of a cell.
            if (length > quint32(3 * kMaxSheetCellChars))
                sheet.checkLength(row, column, kMaxSheetCellChars + 1);
            if (!in.has(length))
                return false;
            // Text and date-time cells both arrive as UTF-8; a date-time at midnight is shortened
            // to its date as in xlsx.
            text = QString::fromUtf8(in.takeBytes(length));
            if (kind == DateTime && text.endsWith(QLatin1String(" 00:00:00")))
                text.chop(9);
        } else {
            throw damaged;
        }
        sheet.set(row, column, text);
        return true;
    };
    QByteArray piece;
    // Each piece read is appended and as many whole records as it completes are taken; the end
    // record stops both loops.
    while (!ended && process.read(piece, deadline)) {
        in.append(piece);
        piece.clear();
        // done() runs after the end record too, so any bytes still buffered afterwards are extra
        // output.
        while (!ended && takeRecord())
            in.done();
        // A partial record at the end of the piece is rewound, to be completed by the next piece.
        in.again();
    }
    // Killed, crashed, out of time or memory, or wrote something else.
    if (!ended || !in.isEmpty() || !process.exitedCleanly())
        throw damaged;
    return sheet.take();
}

namespace {

QString csvError(const QString &what)
{
    return QStringLiteral("CSV文件无法读取：%1！").arg(what);
}

// What the bytes of one line are as UTF-8.
enum class LineCoding { Ascii, Utf8, Utf8Wide, NotUtf8 };

// Utf8Wide: valid UTF-8 with at least two characters of three bytes or more (Chinese
// characters are), which a line in GBK forms by chance next to never (one such character
// it does: a rare character and the next one's first byte can).
LineCoding lineCoding(const char *p, const char *end)
{
    int wide = 0;
    bool nonAscii = false;
    while (p < end) {
        const uchar c = uchar(*p);
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        uint code = 0;
        // Standard UTF-8 lead bytes: two-byte forms start at C2 because C0 and C1 could only
        // encode ASCII again, and leads above F4 would pass U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            code = c & 0x07;
        } else {
            return LineCoding::NotUtf8;
        }
        // The sequence must end within the line; a lead byte with too few bytes after it is not
        // UTF-8.
        if (end - p <= more)
            return LineCoding::NotUtf8;
        for (int i = 1; i <= more; ++i) {
            const uchar next = uchar(p[i]);
            if ((next & 0xC0) != 0x80)
                return LineCoding::NotUtf8;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong three- and four-byte forms, UTF-16 surrogates and code points past U+10FFFF are
        // refused, as UTF-8 requires.
        if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)))
            || (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return LineCoding::NotUtf8;
        // Only characters of three or four bytes count as wide; two-byte characters leave the line
        // merely Utf8.
        wide += more >= 2 ? 1 : 0;
        nonAscii = true;
        p += more + 1;
    }
    return wide >= 2 ? LineCoding::Utf8Wide : nonAscii ? LineCoding::Utf8 : LineCoding::Ascii;
}

// The encoding of a CSV file: UTF-8 when all of it is, GBK (read as GB18030) otherwise.
// A file whose lines are partly one and partly the other is refused, naming a line of
// each: reading it either way would garble some of its rows.
QByteArray csvEncoding(const QByteArray &data)
{
    qint64 utf8Line = 0;
    qint64 gbkLine = 0;
    qint64 line = 1;
    const char *p = data.constData();
    const char *end = p + data.size();
    while (p < end) {
        // Lines split at \n; a \r before it stays in the line, which as ASCII changes nothing.
        const char *eol = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!eol)
            eol = end;
        const LineCoding coding = lineCoding(p, eol);
        // Only the first line of each kind is remembered, for the message. Ascii and plain Utf8
        // lines count for neither side, so a file of such lines and GBK lines is read as GB18030.
        if (coding == LineCoding::Utf8Wide && utf8Line == 0)
            utf8Line = line;
        else if (coding == LineCoding::NotUtf8 && gbkLine == 0)
            gbkLine = line;
        if (utf8Line > 0 && gbkLine > 0)
            throw Error(csvError(
                QStringLiteral("文件中混有UTF-8和GBK两种编码（第%1行是UTF-8，第%2行是GBK），请另存为同一种编码后再导入")
                    .arg(utf8Line)
                    .arg(gbkLine)));
        p = eol + 1;
        ++line;
    }
    // A file with no line failing as UTF-8 is read as UTF-8, plain ASCII included.
    return gbkLine > 0 ? QByteArray("GB18030") : QByteArray("UTF-8");
}

} // namespace

Sheet readCsv(const QByteArray &raw)
{
    // A UTF-8 byte order mark is skipped without copying; the view points into raw, which outlives
    // it.
    const QByteArray data
        = raw.startsWith("\xEF\xBB\xBF") ? QByteArray::fromRawData(raw.constData() + 3, raw.size() - 3) : raw;
    // The encoding is chosen from the whole file before decoding starts; an invalid decoder means
    // the platform has no GB18030 codec.
    QStringDecoder decoder(csvEncoding(data).constData());
    if (!decoder.isValid())
        throw Error(csvError(QStringLiteral("系统不支持GBK编码")));
    SheetBuilder sheet(csvError);
    int row = 0;
    int column = 0;
    QString field;
    bool quoted = false;
    bool afterQuote = false; // a quote inside quotes: the end of them, or half of ""
    bool afterCr = false; // a \r ended a line: a \n after it belongs to it
    bool any = false; // the line has something
    const auto endField = [&] {
        sheet.set(row, column, field);
        field.clear();
    };
    // Decoded a piece at a time, so that the file is never held as text all at once.
    constexpr qsizetype kPiece = 1 << 20;
    for (qsizetype from = 0; from < data.size(); from += kPiece) {
        // The decoder keeps its state between calls, so a multi-byte character split across two
        // pieces still comes out whole.
        const QString text = decoder(QByteArrayView(data).sliced(from, qMin(kPiece, data.size() - from)));
        for (const QChar ch : text) {
            // Within quotes a doubled quote is a literal quote; any other character after a quote
            // closes the quoted part and is then handled as usual. E.g. "a""b",x gives the fields
            // a"b and x.
            if (afterQuote) {
                afterQuote = false;
                if (ch == QLatin1Char('"')) {
                    field += ch;
                    continue;
                }
                quoted = false;
            }
            // \r\n counts as one line end: the \n after a \r is swallowed.
            if (afterCr) {
                afterCr = false;
                if (ch == QLatin1Char('\n'))
                    continue;
            }
            // Inside quotes commas and line breaks are ordinary text, so a quoted field can span
            // lines.
            if (quoted) {
                if (ch == QLatin1Char('"'))
                    afterQuote = true;
                else
                    field += ch;
            } else if (ch == QLatin1Char('"')) {
                quoted = true;
                any = true;
            } else if (ch == QLatin1Char(',')) {
                endField();
                ++column;
                any = true;
            } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
                afterCr = ch == QLatin1Char('\r');
                endField();
                column = 0;
                ++row;
                any = false;
                // The row limit is checked as each line ends, so a file of endless empty lines is
                // refused too, though empty cells are never stored.
                if (row >= kMaxSheetRows)
                    sheet.fail(QStringLiteral("行数太多（最多%1行）").arg(kMaxSheetRows));
            } else {
                field += ch;
                any = true;
            }
            // Refused as soon as the field grows past the limit, before more text piles up.
            if (field.size() > kMaxSheetCellChars)
                sheet.checkLength(row, column, field.size());
        }
    }
    // A last line without a line break still has its field ended; after a final line break any is
    // false and no empty row is added.
    if (any)
        endField();
    return sheet.take();
}

Sheet readSheetFile(const QString &path)
{
    const QFileInfo info(path);
    // The suffix, case folded, alone decides the reader; the contents are not examined to choose
    // one.
    const QString suffix = info.suffix().toLower();
    // Checked first, so a missing file gets this message whatever its suffix.
    if (!info.isFile())
        throw Error(QStringLiteral("文件不存在或不是普通文件：%1").arg(path));
    if (suffix == QLatin1String("xls"))
        return readXls(path);
    if (suffix == QLatin1String("xlsx")) {
        // The whole archive is held to the one-entry limit.
        if (info.size() > kMaxSheetEntryBytes)
            throw Error(QStringLiteral("文件太大：%1").arg(path));
        if (!info.isReadable())
            throw Error(QStringLiteral("文件无法打开：%1").arg(path));
        // Read from the file through libzip, not loaded into memory first.
        return readXlsxArchive(ZipArchive(path));
    }
    if (suffix != QLatin1String("csv"))
        throw Error(QStringLiteral("只能导入xlsx、xls或csv文件：%1").arg(path));
    if (info.size() > kMaxCsvBytes)
        throw Error(QStringLiteral("文件太大：%1（CSV文件最大%2MB）").arg(path).arg(kMaxCsvBytes / (1024 * 1024)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("文件无法打开：%1").arg(path));
    // Mapped rather than copied: the file's pages are read as the parser reaches them.
    const qint64 size = file.size();
    // An empty file cannot be mapped and goes through readAll, giving an empty sheet; a failed
    // mapping also falls back to reading the whole file.
    uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    // The mapping belongs to file, which lives until readCsv has returned; decoding copies the
    // text into new QStrings, so the result does not point into it.
    if (mapped)
        return readCsv(QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(size)));
    return readCsv(file.readAll());
}

} // namespace tushu
