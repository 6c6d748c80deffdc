#pragma once

// Spreadsheet files read as data: the first worksheet of an .xlsx (libzip and
// QXmlStreamReader) or .xls (libfreexl) workbook, or a .csv file in UTF-8 or GBK, as
// rows of cell texts. A formula is never evaluated: its value as last saved is used.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tushu {

// One row of a worksheet: its non-empty cells in column order. Only the cells that hold
// something are kept, so a row with one cell far to the right costs one cell.
class SheetRow {
public:
    SheetRow() = default;
    // A row from the texts of its columns, in order (the empty ones are left out).
    SheetRow(const QStringList &cells); // NOLINT(google-explicit-constructor): a row is its cells
    bool isEmpty() const { return m_texts.isEmpty(); }
    // The number of non-empty cells, and the i-th of them.
    qsizetype size() const { return m_texts.size(); }
    int columnAt(qsizetype i) const { return m_columns.at(i); }
    const QString &textAt(qsizetype i) const { return m_texts.at(i); }
    // The text of a column (empty when the cell is).
    QString cell(int column) const;
    // The row written out: one text per column up to its last non-empty cell.
    QStringList toList() const;
    void set(int column, const QString &text);
    // The non-empty texts in column order.
    QStringList::const_iterator begin() const { return m_texts.cbegin(); }
    QStringList::const_iterator end() const { return m_texts.cend(); }

private:
    QList<int> m_columns;
    QStringList m_texts;
};

// The cells of a worksheet as text, each trimmed: a number as it shows (see
// cellNumberText), a date-formatted number as yyyy-MM-dd (with " hh:mm:ss" when it has a
// time of day), text as it is. Row 0 is the first row of the sheet.
struct Sheet {
    QList<SheetRow> rows; // up to the last used row
    int columnCount = 0; // up to the last used column

    int rowCount() const { return int(rows.size()); }
    QString cell(int row, int column) const;
    // The first row: the column names.
    QStringList header() const;
    // Every row written out (see SheetRow::toList), for small sheets such as a class table.
    QList<QStringList> textRows() const;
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

// What a file may hold; past these a file is refused with a message naming what is too
// large, before the memory it claims is taken.
constexpr int kMaxSheetRows = 1048576;
constexpr int kMaxSheetColumns = 1024; // the last column with something in it
constexpr qint64 kMaxSheetCells = 4000000; // non-empty cells
constexpr int kMaxSheetCellChars = 32767; // one cell's text, as in the spreadsheet programs
constexpr qint64 kMaxSheetTextChars = qint64(64) * 1024 * 1024; // all cells' texts together
constexpr qint64 kMaxSharedStrings = 2000000; // entries of an .xlsx's shared strings
// The largest part of an .xlsx file that is read (each zip entry, uncompressed), and the
// largest .csv file.
constexpr qint64 kMaxSheetEntryBytes = qint64(512) * 1024 * 1024;
constexpr qint64 kMaxCsvBytes = qint64(256) * 1024 * 1024;
// How deep the elements of an .xlsx part may nest (a worksheet needs seven).
constexpr int kMaxXmlDepth = 32;

// The program that reads an .xls file on the library's behalf (libfreexl is not trusted
// with a damaged file: it runs in that child process, with limits on memory and time).
// It lies beside the running program; a build folder's own is used when it does not.
QString xlsReaderProgram();

} // namespace tushu
