#pragma once

// Spreadsheet import: the rows of a sheet into 书籍资料, 期刊资料, 读者资料, 书籍预编 or 期刊目录.
// The first row names the columns; a column whose name is a field of the table (compared
// without regard to case) fills that field, every other column is ignored, and ID is
// never written. Every row is checked before anything is written, and the rows go in
// in one transaction.

#include "database.h"
#include "operators.h"
#include "sheet_reader.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tushu {

enum class SheetTarget { Books, Periodicals, Readers, PreCatalogue, Contents };

// The five tables, in the order the screen offers them: 书籍资料, 期刊资料, 读者资料, 书籍预编, 期刊目录.
const QList<SheetTarget> &sheetTargets();
QString sheetTargetTable(SheetTarget target);
// A target by its table name or by the admin command's word (books, periodicals, readers,
// precatalogue, contents).
std::optional<SheetTarget> sheetTargetByName(const QString &name);

// Which sheet column fills which field.
struct SheetMapping {
    QStringList fields; // the table's fields that can be written, in the table's order
    QStringList columns; // the sheet's column names, in sheet order
    QList<int> fieldOfColumn; // for each column, its position in fields; -1 when ignored
    QStringList ignoredReasons; // for each column, why it is ignored (empty when mapped)

    int mappedCount() const;
    // The column that fills a field, -1 when none does.
    int columnOfField(const QString &field) const;
};

// The fields of the target's table as the database has them (ID and pictures left out).
QStringList sheetTableFields(Database &db, SheetTarget target);
SheetMapping mapSheetColumns(Database &db, SheetTarget target, const QStringList &header);

// One problem of one cell (or of a whole row, column then empty).
struct SheetProblem {
    int row = 0; // the sheet's row number, from 1 (the header is row 1)
    QString column;
    QString value;
    QString reason;
    QString text() const; // "第3行【书籍编号】“A001”：…"
};

enum class SheetImportMode {
    CheckOnly, // check every row, write nothing
    AllOrNothing, // write every row, or nothing when any row has a problem
    GoodRowsOnly, // write the rows without problems, skip the others
};

struct SheetImportResult {
    SheetImportMode mode = SheetImportMode::AllOrNothing;
    int rows = 0; // data rows of the sheet (empty rows not counted)
    int goodRows = 0; // rows without a problem
    int imported = 0; // rows written
    int skipped = 0; // rows left out for their problems
    bool cancelled = false; // stopped through the progress callback: nothing written
    QList<SheetProblem> problems;
    SheetMapping mapping;
    // "导入数据成功！共导入N条记录。" when every row went in ("导入数据成功！" for a sheet
    // without data rows); otherwise what was written and what not.
    QString message() const;
};

// What an import is doing: checking the rows of the sheet, then writing the good ones.
enum class SheetStage { Checking, Writing };

// Called with the stage, the rows done in it and the rows it has in all (the data rows of
// the sheet when checking, the rows to write when writing); returning false stops the
// import, which then writes nothing.
using SheetProgress = std::function<bool(SheetStage stage, int done, int total)>;

// The progress window's line for a call of SheetProgress: the caption, then the rows
// checked or written of how many ("系统正在导入到数据库... 已导入1200/20000行").
QString sheetProgressText(const QString &caption, SheetStage stage, int done, int total);

// Checks every data row (sheet rows 2 to the last) and, unless only checking, writes them
// in one transaction with the defaults the entry screens give. Needs 系统管理. Errors
// (Error): the table has no field named by any column ("Excel文件的列名与数据表的字段名没有相同的！"),
// and a database failure, after which nothing is written.
SheetImportResult importSheet(Database &db, const Operator &actor, const Sheet &sheet, SheetTarget target,
    SheetImportMode mode, const SheetProgress &progress = {});

} // namespace tushu
