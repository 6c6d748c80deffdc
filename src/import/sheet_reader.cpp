#include "sheet_reader.h"

#include "error.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <cmath>
#include <memory>

namespace tushu {

QString Sheet::cell(int row, int column) const
{
    if (row < 0 || row >= rows.size())
        return QString();
    const QStringList &r = rows.at(row);
    return column >= 0 && column < r.size() ? r.at(column) : QString();
}

QStringList Sheet::header() const
{
    QStringList out;
    for (int c = 0; c < columnCount; ++c)
        out << cell(0, c);
    return out;
}

namespace {

// "1.5e+20" or "1.5e-07" written out in positional form.
QString expandExponent(const QString &text)
{
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e < 0)
        return text;
    QString mantissa = text.left(e);
    const int exponent = text.mid(e + 1).toInt();
    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    if (negative)
        mantissa.remove(0, 1);
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    QString digits = mantissa;
    qsizetype intDigits = point < 0 ? mantissa.size() : point;
    if (point >= 0)
        digits.remove(point, 1);
    intDigits += exponent;
    QString out;
    if (intDigits <= 0) {
        out = QStringLiteral("0.") + QString(-intDigits, QLatin1Char('0')) + digits;
    } else if (intDigits >= digits.size()) {
        out = digits + QString(intDigits - digits.size(), QLatin1Char('0'));
    } else {
        out = digits.left(intDigits) + QLatin1Char('.') + digits.mid(intDigits);
    }
    if (out.contains(QLatin1Char('.'))) {
        while (out.endsWith(QLatin1Char('0')))
            out.chop(1);
        if (out.endsWith(QLatin1Char('.')))
            out.chop(1);
    }
    return negative ? QLatin1Char('-') + out : out;
}

void setCell(Sheet &sheet, int row, int column, const QString &rawText)
{
    const QString text = rawText.trimmed();
    if (text.isEmpty())
        return;
    while (sheet.rows.size() <= row)
        sheet.rows.append(QStringList());
    QStringList &r = sheet.rows[row];
    while (r.size() <= column)
        r.append(QString());
    r[column] = text;
    sheet.columnCount = qMax(sheet.columnCount, column + 1);
}

// ---- .xlsx ----

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

QString xlsxError(const QString &what)
{
    return QStringLiteral("Excel文件无法读取：%1！").arg(what);
}

class ZipArchive {
public:
    explicit ZipArchive(const QByteArray &data) : m_data(data)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source = zip_source_buffer_create(m_data.constData(), zip_uint64_t(m_data.size()), 0, &error);
        if (source)
            m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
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

    bool has(const QString &name) const { return zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0; }

    // The entry's bytes, read in memory and capped; throws when it is missing (unless
    // optional) or too large.
    QByteArray read(const QString &name, bool optional = false) const
    {
        const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), 0);
        if (index < 0) {
            if (optional)
                return QByteArray();
            throw Error(xlsxError(QStringLiteral("缺少%1").arg(name)));
        }
        zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file)
            throw Error(xlsxError(QStringLiteral("%1无法解压").arg(name)));
        QByteArray out;
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
            if (n < 0) {
                zip_fclose(file);
                throw Error(xlsxError(QStringLiteral("%1无法解压").arg(name)));
            }
            if (n == 0)
                break;
            if (out.size() + n > kMaxSheetEntryBytes) {
                zip_fclose(file);
                throw Error(xlsxError(QStringLiteral("%1太大").arg(name)));
            }
            out.append(buffer, qsizetype(n));
        }
        zip_fclose(file);
        return out;
    }

private:
    QByteArray m_data;
    zip_t *m_zip = nullptr;
};

void checkXml(const QXmlStreamReader &xml, const QString &name)
{
    if (xml.hasError())
        throw Error(xlsxError(QStringLiteral("%1格式错误（%2）").arg(name, xml.errorString())));
}

QStringList readSharedStrings(const QByteArray &data)
{
    QStringList out;
    if (data.isEmpty())
        return out;
    QXmlStreamReader xml(data);
    QString current;
    bool inItem = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("si")) {
                inItem = true;
                current.clear();
            } else if (name == QLatin1String("rPh") || name == QLatin1String("phoneticPr")) {
                xml.skipCurrentElement(); // phonetic guides are not part of the text
            } else if (inItem && name == QLatin1String("t")) {
                current += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("si")) {
            out << current;
            inItem = false;
        }
    }
    checkXml(xml, QStringLiteral("sharedStrings.xml"));
    return out;
}

// For each cell format (cellXfs, by position): whether it shows a date.
QList<bool> readDateStyles(const QByteArray &data)
{
    QList<bool> out;
    if (data.isEmpty())
        return out;
    QHash<int, QString> custom;
    QXmlStreamReader xml(data);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("numFmt")) {
                custom.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                    xml.attributes().value(QLatin1String("formatCode")).toString());
            } else if (name == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && name == QLatin1String("xf")) {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                out << (custom.contains(id) ? isDateFormatCode(custom.value(id)) : isDateFormatId(id));
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    checkXml(xml, QStringLiteral("styles.xml"));
    return out;
}

// Column and row (both from 0) of a reference such as "AB12"; false when it is not one.
bool parseCellReference(QStringView ref, int *row, int *column)
{
    int c = 0;
    qsizetype i = 0;
    while (i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128) {
        c = c * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        if (c > kMaxColumns)
            return false;
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > kMaxRows)
        return false;
    *row = r - 1;
    *column = c - 1;
    return true;
}

// The first worksheet's part name and whether the workbook counts dates from 1904.
QString firstSheetPart(const ZipArchive &zip, bool *epoch1904)
{
    *epoch1904 = false;
    const QByteArray workbook = zip.read(QStringLiteral("xl/workbook.xml"), true);
    QString relId;
    if (!workbook.isEmpty()) {
        QXmlStreamReader xml(workbook);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                const QStringView v = xml.attributes().value(QLatin1String("date1904"));
                *epoch1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet") && relId.isEmpty()) {
                for (const QXmlStreamAttribute &a : xml.attributes()) {
                    if (a.name() == QLatin1String("id"))
                        relId = a.value().toString();
                }
            }
        }
        checkXml(xml, QStringLiteral("workbook.xml"));
    }
    if (!relId.isEmpty()) {
        QXmlStreamReader xml(zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"), true));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")
                && xml.attributes().value(QLatin1String("Id")) == relId) {
                QString target = xml.attributes().value(QLatin1String("Target")).toString();
                target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
                if (zip.has(target))
                    return target;
            }
        }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

} // namespace

QString cellNumberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0");
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return QString::number(qint64(value));
    return expandExponent(QString::number(value, 'g', 15));
}

QString cellDateText(double serial, bool epoch1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return QString();
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = qint64(std::llround((serial - double(days)) * 86400.0));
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
    if (seconds == 0)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds))).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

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
    return plain.contains(QLatin1Char('y')) || plain.contains(QLatin1Char('d'))
        || (plain.contains(QLatin1Char('m')) && !plain.contains(QLatin1Char('h')) && !plain.contains(QLatin1Char('s'))
            && !plain.contains(QLatin1Char('0')) && !plain.contains(QLatin1Char('#')));
}

Sheet readXlsx(const QByteArray &data)
{
    ZipArchive zip(data);
    bool epoch1904 = false;
    const QString part = firstSheetPart(zip, &epoch1904);
    const QStringList shared = readSharedStrings(zip.read(QStringLiteral("xl/sharedStrings.xml"), true));
    const QList<bool> dateStyles = readDateStyles(zip.read(QStringLiteral("xl/styles.xml"), true));

    Sheet sheet;
    QXmlStreamReader xml(zip.read(part));
    int row = -1;
    int column = -1;
    int cellRow = -1;
    QString type;
    int style = 0;
    QString value;
    QString inlineText;
    bool inCell = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("row")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                const QStringView r = attributes.value(QLatin1String("r"));
                bool ok = false;
                const int n = r.toInt(&ok);
                if (!r.isEmpty() && (!ok || n < 1 || n > kMaxRows))
                    throw Error(xlsxError(QStringLiteral("行号%1不正确").arg(r.toString())));
                row = r.isEmpty() ? row + 1 : n - 1;
                if (row >= kMaxRows)
                    throw Error(xlsxError(QStringLiteral("行数太多")));
                column = -1;
            } else if (name == QLatin1String("c")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                const QStringView ref = attributes.value(QLatin1String("r"));
                int refRow = row;
                if (ref.isEmpty()) {
                    ++column;
                } else if (!parseCellReference(ref, &refRow, &column)) {
                    throw Error(xlsxError(QStringLiteral("单元格位置%1不正确").arg(ref.toString())));
                }
                cellRow = refRow;
                if (column >= kMaxColumns)
                    throw Error(xlsxError(QStringLiteral("列数太多")));
                type = attributes.value(QLatin1String("t")).toString();
                style = attributes.value(QLatin1String("s")).toInt();
                value.clear();
                inlineText.clear();
                inCell = true;
            } else if (inCell && name == QLatin1String("v")) {
                value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (inCell && name == QLatin1String("f")) {
                xml.skipCurrentElement(); // formulas are never evaluated
            } else if (inCell && name == QLatin1String("rPh")) {
                xml.skipCurrentElement();
            } else if (inCell && name == QLatin1String("t")) {
                inlineText += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("c") && inCell) {
            inCell = false;
            if (cellRow < 0)
                continue;
            QString text;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = value.trimmed().toInt(&ok);
                if (!ok || index < 0 || index >= shared.size())
                    throw Error(xlsxError(QStringLiteral("共享字符串%1不存在").arg(value)));
                text = shared.at(index);
            } else if (type == QLatin1String("inlineStr")) {
                text = inlineText;
            } else if (type == QLatin1String("b")) {
                text = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                text = value;
            } else if (type == QLatin1String("d")) {
                text = value.trimmed().replace(QLatin1Char('T'), QLatin1Char(' '));
                if (text.endsWith(QLatin1String(" 00:00:00")))
                    text.chop(9);
            } else if (!value.trimmed().isEmpty()) {
                bool ok = false;
                const double number = value.trimmed().toDouble(&ok);
                if (!ok) {
                    text = value;
                } else {
                    const bool isDate = style >= 0 && style < dateStyles.size() && dateStyles.at(style);
                    text = isDate ? cellDateText(number, epoch1904) : QString();
                    if (text.isEmpty())
                        text = cellNumberText(number);
                }
            }
            setCell(sheet, cellRow, column, text);
        }
    }
    checkXml(xml, part);
    return sheet;
}

Sheet readXls(const QString &path)
{
    const void *handle = nullptr;
    const QByteArray name = QFile::encodeName(path);
    const auto fail = [&](const QString &what) {
        if (handle)
            freexl_close(handle);
        return Error(QStringLiteral("Excel文件无法读取：%1！").arg(what));
    };
    if (freexl_open(name.constData(), &handle) != FREEXL_OK)
        throw fail(QStringLiteral("不是xls文件或文件已经损坏"));
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw fail(QStringLiteral("文件有密码保护"));
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0)
        throw fail(QStringLiteral("没有工作表"));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        throw fail(QStringLiteral("工作表无法读取"));
    Sheet sheet;
    for (unsigned int r = 0; r < rows && r < unsigned(kMaxRows); ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
                throw fail(QStringLiteral("第%1行第%2列无法读取").arg(r + 1).arg(c + 1));
            QString text;
            switch (cell.type) {
            case FREEXL_CELL_INT:
                text = QString::number(cell.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = cellNumberText(cell.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
                if (cell.type == FREEXL_CELL_DATETIME && text.endsWith(QLatin1String(" 00:00:00")))
                    text.chop(9);
                break;
            default:
                break;
            }
            setCell(sheet, int(r), int(c), text);
        }
    }
    freexl_close(handle);
    return sheet;
}

Sheet readCsv(const QByteArray &raw)
{
    QByteArray data = raw;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(data);
    if (utf8.hasError()) {
        QStringDecoder gbk("GB18030");
        if (!gbk.isValid())
            throw Error(QStringLiteral("CSV文件无法读取：系统不支持GBK编码！"));
        text = gbk(data);
    }
    Sheet sheet;
    int row = 0;
    int column = 0;
    QString field;
    bool quoted = false;
    bool any = false; // the line has something
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
            continue;
        }
        if (ch == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (ch == QLatin1Char(',')) {
            setCell(sheet, row, column, field);
            field.clear();
            ++column;
            any = true;
        } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            if (ch == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            setCell(sheet, row, column, field);
            field.clear();
            column = 0;
            ++row;
            any = false;
            if (row >= kMaxRows)
                throw Error(QStringLiteral("CSV文件无法读取：行数太多！"));
        } else {
            field += ch;
            any = true;
        }
    }
    if (any)
        setCell(sheet, row, column, field);
    return sheet;
}

Sheet readSheetFile(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    if (!info.isFile())
        throw Error(QStringLiteral("文件不存在或不是普通文件：%1").arg(path));
    if (suffix == QLatin1String("xls"))
        return readXls(path);
    if (suffix != QLatin1String("xlsx") && suffix != QLatin1String("csv"))
        throw Error(QStringLiteral("只能导入xlsx、xls或csv文件：%1").arg(path));
    if (info.size() > kMaxSheetEntryBytes)
        throw Error(QStringLiteral("文件太大：%1").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("文件无法打开：%1").arg(path));
    const QByteArray data = file.readAll();
    return suffix == QLatin1String("csv") ? readCsv(data) : readXlsx(data);
}

} // namespace tushu
