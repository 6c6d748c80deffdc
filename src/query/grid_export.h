#pragma once

#include "grid_column.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace tushu::query {

class PagedQueryModel;

// 导出数据: the files a list can be written to.
enum class ExportFormat { Xlsx, Text, Html, Rtf };

// The save dialog's filters, in the order offered: "Excel文件(*.xlsx)", "文本文件(*.txt)",
// "网页文件(*.htm)", "RTF文件(*.rtf)".
QStringList exportFilters();
QString exportFilter(ExportFormat format);
// The format of a filter of the dialog (Excel for one it does not know).
ExportFormat exportFormatForFilter(const QString &filter);
// ".xlsx", ".txt", ".htm", ".rtf"
QString exportSuffix(ExportFormat format);
// The file name with the format's extension added when the name does not end in it.
QString withExportSuffix(const QString &fileName, ExportFormat format);

// Told the rows written so far and the rows in all; returns false to stop the export.
using ExportProgress = std::function<bool(qint64 done, qint64 total)>;

// Writes the visible columns of `columns` (titles first) and every row of the model's
// whole result to path, reading the rows page by page. The file is written under a
// temporary name and renamed at the end, replacing what was there. Returns false when
// progress stopped it (nothing is left behind); throws tushu::Error when it fails.
bool exportGrid(const PagedQueryModel &model, const GridColumns &columns, const QString &path, ExportFormat format,
    const QString &title = QString(), const ExportProgress &progress = ExportProgress());

// Where the operator wants the file: the name typed and the filter chosen.
struct ExportTarget {
    QString fileName;
    QString filter;
};
// Asks for the target; nullopt when the operator cancels.
using ExportChooser = std::function<std::optional<ExportTarget>(QWidget *parent, const QString &suggestedName)>;
// Replaces the save dialog (tests, batch runs); an empty chooser brings it back.
ExportChooser setExportChooser(ExportChooser chooser);

// The whole 导出数据 of a list: the save dialog, the question before replacing a file,
// the export with a progress window for a long list, and the offer to open the file.
// Returns the file written, or an empty string.
QString runExport(const PagedQueryModel &model, const GridColumns &columns, const QString &title, QWidget *parent);

} // namespace tushu::query
