/*
 * Writes the visible columns of a paged query result to an Excel, tab-separated text, HTML or RTF
 * file, and runs the whole export for a list screen. exportGrid gets a Writer from makeWriter and
 * calls header once, then row for each result row, then finish only when the export was not
 * stopped. All of this goes into a ".part" file that is renamed over the target at the end.
 * runExport wraps it: the chooser hook or the save dialog supplies the name and filter, the filter
 * selects the format through kFormats, and a progress window appears for results of more than 2000
 * rows. Each failure is raised as a tushu::Error whose message comes from writeError.
 */
#include "grid_export.h"

#include "export_progress.h"
#include "dates.h"
#include "error.h"
#include "messages.h"
#include "money.h"
#include "paged_model.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include <xlsxwriter.h>

#include <cstdio>
#include <memory>

using namespace tushu::ui;

namespace tushu::query {

namespace {

// One entry of kFormats: the format, its save-dialog filter text and the extension that
// withExportSuffix adds.
struct FormatInfo {
    ExportFormat format;
    const char *filter;
    const char *suffix;
};

// The dialog offers the filters in this order, and exportFormatForFilter compares the selected
// filter with these texts exactly.
const FormatInfo kFormats[] = {
    {ExportFormat::Xlsx, "Excel文件(*.xlsx)", ".xlsx"},
    {ExportFormat::Text, "文本文件(*.txt)", ".txt"},
    {ExportFormat::Html, "网页文件(*.htm)", ".htm"},
    {ExportFormat::Rtf, "RTF文件(*.rtf)", ".rtf"},
};

// Looks a format up in kFormats; a value not in the table falls back to the first entry, Excel.
const FormatInfo &infoOf(ExportFormat format)
{
    for (const FormatInfo &f : kFormats)
        if (f.format == format)
            return f;
    return kFormats[0];
}

// Builds the message for a failed write, with the path in the platform's separators; a non-empty
// detail is appended in full-width brackets.
QString writeError(const QString &path, const QString &detail = QString())
{
    QString text = QStringLiteral("文件导出失败：%1").arg(QDir::toNativeSeparators(path));
    if (!detail.isEmpty())
        text += QStringLiteral("（%1）").arg(detail);
    return text;
}

// One file format: the title row, then the rows one by one, then the end.
class Writer {
public:
    virtual ~Writer() = default;
    virtual void header(const GridColumns &columns, const QString &title) = 0;
    virtual void row(const GridColumns &columns, const GridRow &row) = 0;
    virtual void finish() = 0;
};

// The text formats go through a buffer into a plain file.
class TextFileWriter : public Writer {
public:
    // Opening truncates any earlier file at this path, and a failed open throws at once, so a
    // writer that exists always has an open file.
    explicit TextFileWriter(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Error(writeError(path, m_file.errorString()));
    }
    // Flushes what is still buffered before closing, then checks the file's error so that a failed
    // last write or close is reported rather than lost.
    void finish() override
    {
        flush();
        m_file.close();
        if (m_file.error() != QFileDevice::NoError)
            throw Error(writeError(m_file.fileName(), m_file.errorString()));
    }

protected:
    // Output collects in memory and goes to the file once 65536 bytes have gathered, so a large
    // export writes in big blocks.
    void put(const QByteArray &bytes)
    {
        m_buffer += bytes;
        if (m_buffer.size() >= 1 << 16)
            flush();
    }
    void put(const QString &text) { put(text.toUtf8()); }

private:
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        // Writing fewer bytes than were buffered counts as a failure and is thrown with the
        // device's error text.
        if (m_file.write(m_buffer) != m_buffer.size())
            throw Error(writeError(m_file.fileName(), m_file.errorString()));
        m_buffer.clear();
    }
    QFile m_file;
    QByteArray m_buffer;
};

// Tab-separated UTF-8 with a byte-order mark, one line per row.
class TsvWriter : public TextFileWriter {
public:
    using TextFileWriter::TextFileWriter;
    // The UTF-8 byte-order mark goes first so a reader can tell the file's encoding. The title
    // argument is ignored because a plain table has no place for it.
    void header(const GridColumns &columns, const QString &) override
    {
        put(QByteArray("\xEF\xBB\xBF"));
        QStringList cells;
        for (const GridColumn &c : columns)
            cells << clean(c.title);
        line(cells);
    }
    void row(const GridColumns &columns, const GridRow &row) override
    {
        QStringList cells;
        for (const GridColumn &c : columns)
            cells << clean(cellText(c, row));
        line(cells);
    }

private:
    // A tab or a line break inside a value would break the table.
    static QString clean(QString text)
    {
        // Tabs and line breaks are turned into spaces in place, on the copy passed in.
        for (QChar &ch : text)
            if (ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r'))
                ch = QLatin1Char(' ');
        return text;
    }
    // Joins the cells with tabs and ends each line with CR LF.
    void line(const QStringList &cells) { put(cells.join(QLatin1Char('\t')) + QStringLiteral("\r\n")); }
};

// Right alignment is checked before centring. Anything else, including left, adds no attribute, so
// the cell stays left-aligned.
QString htmlAlign(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return QStringLiteral(" align=\"right\"");
    if (a & Qt::AlignHCenter)
        return QStringLiteral(" align=\"center\"");
    return QString();
}

// A web page holding one table.
class HtmlWriter : public TextFileWriter {
public:
    using TextFileWriter::TextFileWriter;
    // The title is escaped once and used for <title> and, when not empty, for the table's caption.
    // The title row uses th cells, which the embedded style shades.
    void header(const GridColumns &columns, const QString &title) override
    {
        const QString t = title.toHtmlEscaped();
        put(QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                           "<style>table{border-collapse:collapse}th,td{border:1px solid #808080;padding:2px 4px;"
                           "white-space:nowrap}th{background:#C3E5FD}</style>\n</head>\n<body>\n<table>\n")
                .arg(t));
        if (!title.isEmpty())
            put(QStringLiteral("<caption>%1</caption>\n").arg(t));
        QString line = QStringLiteral("<tr>");
        for (const GridColumn &c : columns)
            line += QStringLiteral("<th>%1</th>").arg(escape(c.title));
        put(line + QStringLiteral("</tr>\n"));
    }
    void row(const GridColumns &columns, const GridRow &row) override
    {
        QString line = QStringLiteral("<tr>");
        for (const GridColumn &c : columns)
            line += QStringLiteral("<td%1>%2</td>").arg(htmlAlign(c.alignment), escape(cellText(c, row)));
        put(line + QStringLiteral("</tr>\n"));
    }
    void finish() override
    {
        put(QStringLiteral("</table>\n</body>\n</html>\n"));
        TextFileWriter::finish();
    }

private:
    // An empty cell gets a non-breaking space instead of nothing. Qt's toHtmlEscaped leaves the
    // apostrophe alone, so it is replaced separately, and line breaks inside a value become <br>.
    static QString escape(const QString &text)
    {
        if (text.isEmpty())
            return QStringLiteral("&nbsp;");
        QString out = text.toHtmlEscaped();
        out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
        out.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        return out;
    }
};

// A rich-text document holding one table. Everything beyond ASCII is written as \uN?
// escapes, so the file is plain ASCII whatever the reader's code page.
class RtfWriter : public TextFileWriter {
public:
    using TextFileWriter::TextFileWriter;
    void header(const GridColumns &columns, const QString &title) override
    {
        put(QByteArray("{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1"
                       "{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}"
                       "\\paperw16838\\paperh11906\\margl720\\margr720\\margt720\\margb720\\f0\\fs20\n"));
        if (!title.isEmpty())
            put(QByteArray("\\pard\\qc\\b\\fs28 ") + escape(title) + QByteArray("\\b0\\fs20\\par\n"));
        // The row definition is built once from the column widths and kept in m_rowStart. Every
        // later row starts with it, so header must run before any row.
        m_rowStart = QByteArray("\\trowd\\trgaph60");
        int right = 0;
        for (const GridColumn &c : columns) {
            // Each \cellx is the running right edge of a cell: widths of 40 and 80 pixels give
            // \cellx600 and \cellx1800. A width under 10 pixels counts as 10.
            right += qMax(10, c.width) * 15; // twips at 96 dots per inch
            m_rowStart += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx"
                + QByteArray::number(right);
        }
        m_rowStart += "\n";
        QStringList titles;
        for (const GridColumn &c : columns)
            titles << c.title;
        writeRow(columns, titles, true);
    }
    void row(const GridColumns &columns, const GridRow &row) override
    {
        QStringList cells;
        for (const GridColumn &c : columns)
            cells << cellText(c, row);
        writeRow(columns, cells, false);
    }
    void finish() override
    {
        put(QByteArray("\\pard\\par\n}\n"));
        TextFileWriter::finish();
    }

    static QByteArray escape(const QString &text)
    {
        QByteArray out;
        out.reserve(text.size() * 2);
        for (const QChar ch : text) {
            const ushort u = ch.unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += char(u);
            } else if (u == '\n') {
                out += "\\line ";
            } else if (u < 0x20) {
                out += ' ';
            } else if (u < 0x80) {
                out += char(u);
            } else {
                // \u takes a signed 16-bit number; characters beyond the BMP go as their two halves.
                out += "\\u" + QByteArray::number(qint16(u)) + '?';
            }
        }
        return out;
    }

private:
    // Writes one table row in which each cell's paragraph takes its column's alignment, and the
    // whole row is bold for the titles. cells.value(i) gives an empty string when there are fewer
    // cells than columns.
    void writeRow(const GridColumns &columns, const QStringList &cells, bool bold)
    {
        QByteArray line = m_rowStart;
        for (int i = 0; i < columns.size(); ++i) {
            const Qt::Alignment a = columns.at(i).alignment;
            const char *align = (a & Qt::AlignRight) ? "\\qr" : (a & Qt::AlignHCenter) ? "\\qc" : "\\ql";
            line += QByteArray("\\pard\\intbl") + align + (bold ? " \\b " : " ") + escape(cells.value(i))
                + (bold ? "\\b0\\cell\n" : "\\cell\n");
        }
        put(line + "\\row\n");
    }
    QByteArray m_rowStart;
};

// The most characters an Excel cell holds.
constexpr int kMaxCellChars = 32767;

// An Excel workbook: numbers and money as numbers, dates as dates, the rest as text.
class XlsxWriter : public Writer {
public:
    // Creates the workbook with one worksheet and the three cell formats the rows use: bold for
    // titles, #,##0.00 for money and yyyy-mm-dd for dates. If the workbook cannot be created, this
    // throws.
    explicit XlsxWriter(const QString &path) : m_path(path)
    {
        lxw_workbook_options options {};
        options.constant_memory = LXW_TRUE; // rows go out as they come: memory stays flat
        const QByteArray name = QFile::encodeName(path);
        m_book = workbook_new_opt(name.constData(), &options);
        if (!m_book)
            throw Error(writeError(path));
        m_sheet = workbook_add_worksheet(m_book, nullptr);
        m_bold = workbook_add_format(m_book);
        format_set_bold(m_bold);
        m_money = workbook_add_format(m_book);
        format_set_num_format(m_money, "#,##0.00");
        m_date = workbook_add_format(m_book);
        format_set_num_format(m_date, "yyyy-mm-dd");
    }
    // A workbook that finish did not close, after a stopped or failed export, is closed here,
    // which writes its file; exportGrid removes that temporary file afterwards.
    ~XlsxWriter() override
    {
        if (m_book)
            workbook_close(m_book);
    }
    // Pixel widths become Excel character widths at 7 pixels per character, with a floor of 4, so
    // 80 pixels gives about 11.4. The titles go bold into row 0, which is frozen so it stays in
    // view, and the data starts at row 1.
    void header(const GridColumns &columns, const QString &) override
    {
        for (int c = 0; c < columns.size(); ++c) {
            worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), qMax(4.0, columns.at(c).width / 7.0), nullptr);
            check(worksheet_write_string(m_sheet, 0, lxw_col_t(c), text(columns.at(c).title).constData(), m_bold));
        }
        worksheet_freeze_panes(m_sheet, 1, 0);
        m_row = 1;
    }
    // In constant-memory mode rows must be written in increasing order, and m_row keeps that by
    // rising by one per call. Because row 0 holds the titles, at most LXW_ROW_MAX − 1 data rows
    // fit.
    void row(const GridColumns &columns, const GridRow &row) override
    {
        if (m_row >= LXW_ROW_MAX)
            throw Error(QStringLiteral("Excel文件最多只能保存%1行数据，请导出为文本文件！").arg(LXW_ROW_MAX - 1));
        const lxw_row_t r = lxw_row_t(m_row);
        for (int i = 0; i < columns.size(); ++i) {
            const GridColumn &c = columns.at(i);
            const lxw_col_t col = lxw_col_t(i);
            // The row-number column gets the 1-based number taken from the row's own index.
            if (c.isRowNumber()) {
                check(worksheet_write_number(m_sheet, r, col, double(row.row() + 1), nullptr));
                continue;
            }
            const QVariant v = row.value(c.field);
            // A null or invalid value leaves the cell empty.
            if (v.isNull() || !v.isValid())
                continue;
            switch (c.format) {
            case ColumnFormat::Money:
                // Money is written in yuan as a number: 123450 fen is written as 1234.5 and shown
                // as 1,234.50.
                check(worksheet_write_number(m_sheet, r, col, Money::fromVariant(v).fen() / 100.0, m_money));
                break;
            case ColumnFormat::Integer:
            // Integer and percent values are written as plain numbers with no number format. A
            // value that does not convert to a number is written as its text.
            case ColumnFormat::Percent: {
                bool ok = false;
                const double n = v.toDouble(&ok);
                if (ok)
                    check(worksheet_write_number(m_sheet, r, col, n, nullptr));
                else
                    writeText(r, col, v.toString());
                break;
            }
            case ColumnFormat::Date: {
                // A value that gives a valid date is written as a date-time at midnight with the
                // date format; anything else is written as text.
                const QDate d = dateFromDb(v);
                if (d.isValid()) {
                    lxw_datetime dt {d.year(), d.month(), d.day(), 0, 0, 0.0};
                    check(worksheet_write_datetime(m_sheet, r, col, &dt, m_date));
                } else {
                    writeText(r, col, v.toString());
                }
                break;
            }
            case ColumnFormat::Text:
                writeText(r, col, formatValue(v, c.format));
                break;
            }
        }
        ++m_row;
    }
    // Closing writes the workbook. m_book is cleared whatever the result, so the destructor does
    // not close it a second time.
    void finish() override
    {
        const lxw_error e = workbook_close(m_book);
        m_book = nullptr;
        if (e != LXW_NO_ERROR)
            throw Error(writeError(m_path, QString::fromUtf8(lxw_strerror(e))));
    }

private:
    static QByteArray text(const QString &s)
    {
        // A cell holds at most 32767 characters.
        return (s.size() > kMaxCellChars ? s.left(kMaxCellChars) : s).toUtf8();
    }
    // An empty string writes nothing and leaves the cell blank.
    void writeText(lxw_row_t r, lxw_col_t c, const QString &s)
    {
        if (!s.isEmpty())
            check(worksheet_write_string(m_sheet, r, c, text(s).constData(), nullptr));
    }
    // Any library error ends the export with the library's own error text.
    void check(lxw_error e) const
    {
        if (e != LXW_NO_ERROR)
            throw Error(writeError(m_path, QString::fromUtf8(lxw_strerror(e))));
    }

    QString m_path;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_bold = nullptr;
    lxw_format *m_money = nullptr;
    lxw_format *m_date = nullptr;
    qint64 m_row = 0;
};

// Maps a format to its writer; a value outside the enum gets the Excel writer, as it does in
// infoOf.
std::unique_ptr<Writer> makeWriter(ExportFormat format, const QString &path)
{
    switch (format) {
    case ExportFormat::Xlsx:
        return std::make_unique<XlsxWriter>(path);
    case ExportFormat::Text:
        return std::make_unique<TsvWriter>(path);
    case ExportFormat::Html:
        return std::make_unique<HtmlWriter>(path);
    case ExportFormat::Rtf:
        return std::make_unique<RtfWriter>(path);
    }
    return std::make_unique<XlsxWriter>(path);
}

// Holds the chooser installed by setExportChooser. It starts empty, and runExport uses the save
// dialog for as long as it stays empty.
ExportChooser &chooserHook()
{
    static ExportChooser hook;
    return hook;
}

// Opens the save dialog in the folder of the last file chosen during this run, or in the home
// folder the first time. Returns the chosen file and the selected filter; cancelling or choosing
// nothing gives nullopt.
std::optional<ExportTarget> chooseWithDialog(QWidget *parent, const QString &suggestedName)
{
    static QString lastFolder;
    if (lastFolder.isEmpty())
        lastFolder = QDir::homePath();
    QFileDialog dialog(parent, QStringLiteral("导出数据"), QDir(lastFolder).filePath(suggestedName));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(exportFilters());
    // The export asks its own question before replacing a file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString name = dialog.selectedFiles().constFirst();
    lastFolder = QFileInfo(name).absolutePath();
    return ExportTarget {name, dialog.selectedNameFilter()};
}

} // namespace

// The filter texts, in kFormats order.
QStringList exportFilters()
{
    QStringList out;
    for (const FormatInfo &f : kFormats)
        out << QString::fromUtf8(f.filter);
    return out;
}

QString exportFilter(ExportFormat format)
{
    return QString::fromUtf8(infoOf(format).filter);
}

// Needs an exact match on the filter text; an unknown or empty filter gives Excel.
ExportFormat exportFormatForFilter(const QString &filter)
{
    for (const FormatInfo &f : kFormats)
        if (filter == QString::fromUtf8(f.filter))
            return f.format;
    return ExportFormat::Xlsx;
}

QString exportSuffix(ExportFormat format)
{
    return QString::fromLatin1(infoOf(format).suffix);
}

// The extension check ignores case: "报表.XLSX" stays as it is, while "报表.txt" exported to Excel
// becomes "报表.txt.xlsx".
QString withExportSuffix(const QString &fileName, ExportFormat format)
{
    const QString suffix = exportSuffix(format);
    if (fileName.endsWith(suffix, Qt::CaseInsensitive))
        return fileName;
    return fileName + suffix;
}

bool exportGrid(const PagedQueryModel &model, const GridColumns &columns, const QString &path, ExportFormat format,
    const QString &title, const ExportProgress &progress)
{
    const GridColumns shown = visibleColumns(columns);
    const QString temp = path + QStringLiteral(".part");
    // Removes any leftover temporary file from an earlier attempt before writing starts.
    QFile::remove(temp);
    const qint64 total = model.totalRows();
    // The size check runs before any file is made, so a result too large for Excel fails without
    // touching the disk. Because row 0 holds the titles, a result of LXW_ROW_MAX rows or more
    // cannot fit.
    if (format == ExportFormat::Xlsx && total >= qint64(LXW_ROW_MAX))
        throw Error(QStringLiteral("Excel文件最多只能保存%1行数据，请导出为文本文件！").arg(LXW_ROW_MAX - 1));
    bool stopped = false;
    try {
        // The writer lives only inside the try block, so it is destroyed, and its file closed,
        // before the temporary file is removed below.
        std::unique_ptr<Writer> writer = makeWriter(format, temp);
        writer->header(shown, title);
        qint64 done = 0;
        model.forEachRow([&](const GridRow &row) {
            writer->row(shown, row);
            ++done;
            // Progress is reported every 200 rows. A false answer marks the export as stopped, and
            // the callback returns false so that forEachRow ends.
            if (progress && done % 200 == 0 && !progress(done, total)) {
                stopped = true;
                return false;
            }
            return true;
        });
        // finish runs only when the export was not stopped. The last progress call reports the
        // exact count, for example 2437 rows after the periodic call at 2400, and its answer is
        // ignored.
        if (!stopped) {
            writer->finish();
            if (progress)
                progress(done, total);
        }
    } catch (...) {
        // On any exception the partial file is removed and the exception is passed on unchanged.
        QFile::remove(temp);
        throw;
    }
    if (stopped) {
        QFile::remove(temp);
        return false;
    }
    // rename(2) replaces the old file in one step.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        throw Error(writeError(path));
    }
    return true;
}

// Swaps in the new chooser and returns the previous one, so a caller can put it back afterwards.
ExportChooser setExportChooser(ExportChooser chooser)
{
    ExportChooser previous = std::move(chooserHook());
    chooserHook() = std::move(chooser);
    return previous;
}

QString runExport(const PagedQueryModel &model, const GridColumns &columns, const QString &title, QWidget *parent)
{
    // With no title, the suggested file name is 导出数据.
    const QString suggested = title.isEmpty() ? QStringLiteral("导出数据") : title;
    const std::optional<ExportTarget> target
        = chooserHook() ? chooserHook()(parent, suggested) : chooseWithDialog(parent, suggested);
    // A cancelled chooser, or a name made only of blanks, ends the export with an empty result.
    if (!target || target->fileName.trimmed().isEmpty())
        return QString();
    const ExportFormat format = exportFormatForFilter(target->filter);
    // The suffix is added before the path is made absolute, so the existence check and the
    // question both test the file that will actually be written.
    const QString path = QFileInfo(withExportSuffix(target->fileName, format)).absoluteFilePath();
    const QString shown = QDir::toNativeSeparators(path);
    // The dialog was told not to confirm overwrites, so this is the only question asked; when ask
    // returns false, nothing is written.
    if (QFileInfo::exists(path)
        && !ui::ask(QStringLiteral("确认"),
            QStringLiteral("已经存在此文件【") + shown + QStringLiteral("】，是否替换？"), parent, false,
            ui::MessageKind::WarningQuestion))
        return QString();

    // A long list shows how far the export is and can be stopped.
    std::unique_ptr<TfrmDaoChu> wait;
    ExportProgress progress;
    if (model.totalRows() > 2000) {
        wait = std::make_unique<TfrmDaoChu>(parent);
        wait->setCancelVisible(true);
        wait->setMaximum(100);
        wait->showCentred();
        wait->setText(QStringLiteral("系统正在导出数据,请稍后......"));
        // Turns the rows written into a position out of 100: 1000 of 4000 rows gives 25, and an
        // empty result shows 100. Cancelling the window makes the callback return false, which
        // stops the export.
        progress = [&wait](qint64 done, qint64 total) {
            wait->setPosition(total > 0 ? int(done * 100 / total) : 100);
            return !wait->cancelRequested();
        };
    }
    bool written = false;
    // Only tushu::Error is caught here, and the progress window is closed before the warning
    // appears. Other exceptions pass through, and wait's destructor closes the window.
    try {
        written = exportGrid(model, columns, path, format, title, progress);
    } catch (const Error &e) {
        wait.reset();
        ui::warn(e.message(), parent);
        return QString();
    }
    wait.reset();
    // A stopped export returns an empty string without showing any message.
    if (!written)
        return QString();
    // The path is returned whether or not the operator chooses to open the file.
    if (ui::ask(QStringLiteral("提示确认"),
            QStringLiteral("文件导出成功！路径为【") + shown + QStringLiteral("】是否现在打开此文件？"), parent, true,
            ui::MessageKind::InformationQuestion))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return path;
}

} // namespace tushu::query
