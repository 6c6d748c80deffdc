#pragma once

// Spreadsheet files read as data: the first worksheet of an .xlsx (libzip and
// QXmlStreamReader) or .xls (libfreexl) workbook, or a .csv file in UTF-8 or GBK, as
// rows of cell texts. A formula is never evaluated: its value as last saved is used.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tushu {

// The cells of a worksheet as text, each trimmed: a number as it shows (see
// cellNumberText), a date-formatted number as yyyy-MM-dd (with " hh:mm:ss" when it has a
// time of day), text as it is. Row 0 is the first row of the sheet.
struct Sheet {
    QList<QStringList> rows; // up to the last used row; a row may be shorter than columnCount
    int columnCount = 0; // up to the last used column

    int rowCount() const { return int(rows.size()); }
    QString cell(int row, int column) const;
    // The first row: the column names.
    QStringList header() const;
};

// A number cell as the text a person reads in it: at most 15 significant digits, no
// exponent and no trailing zeros or ".0" (9787302123456, 12, 0.1, 123456789012346000).
QString cellNumberText(double value);

// The number of days since the workbook's epoch as a date text (yyyy-MM-dd, with
// " hh:mm:ss" when the value has a time of day); empty for a value out of range.
QString cellDateText(double serial, bool epoch1904 = false);

// Whether a number format code shows a date (d, m with y or d, y, outside quotes,
// brackets and escapes); built-in formats by their id.
bool isDateFormatCode(const QString &code);
bool isDateFormatId(int id);

// Reads the file by its extension (.xlsx, .xls, .csv, without regard to case). Throws
// Error with a message naming the file when it cannot be read.
Sheet readSheetFile(const QString &path);
// The three formats from their bytes (an .xls is read from a file: libfreexl opens paths).
Sheet readXlsx(const QByteArray &data);
Sheet readXls(const QString &path);
Sheet readCsv(const QByteArray &data);

// The largest part of an .xlsx file that is read (each zip entry, uncompressed).
constexpr qint64 kMaxSheetEntryBytes = qint64(512) * 1024 * 1024;

} // namespace tushu
