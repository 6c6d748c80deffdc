/*
 * Runs import-sheet: takes --table, --check and --good-rows out of the arguments, reads the one
 * file left and imports it into the named target in a mode chosen from the flags. It then prints
 * how each sheet column was mapped or why it was ignored, each problem and the result message.
 */
#include "import_sheet_command.h"

#include "command_options.h"
#include "sheet_import.h"
#include "sheet_reader.h"

namespace tushu::admin {

QString importSheetUsage()
{
    return QStringLiteral(
        "  import-sheet FILE --table books|periodicals|readers|precatalogue|contents --operator NAME [--check] "
        "[--good-rows]\n"
        "                           导入xlsx、xls或csv文件（--check 只检查不写入）\n");
}

int importSheetCommand(Database &db, const Operator &actor, QStringList args, QTextStream &out, QTextStream &err)
{
    const QString tableName = takeOption(args, QStringLiteral("--table"));
    const bool check = takeFlag(args, QStringLiteral("--check"));
    const bool goodRows = takeFlag(args, QStringLiteral("--good-rows"));
    // A missing or unknown table name gives no target and so the usage text, exit code 2.
    const std::optional<SheetTarget> target = sheetTargetByName(tableName);
    if (!target || args.size() != 1 || args.first().startsWith(QLatin1String("--"))) {
        err << "用法:\n" << importSheetUsage();
        return 2;
    }
    try {
        const Sheet sheet = readSheetFile(args.first());
        // --check wins when both flags are given; with neither, the import is all or nothing.
        const SheetImportMode mode = check ? SheetImportMode::CheckOnly
            : goodRows                     ? SheetImportMode::GoodRowsOnly
                                           : SheetImportMode::AllOrNothing;
        const SheetImportResult r = importSheet(db, actor, sheet, *target, mode);
        out << "数据表：" << sheetTargetTable(*target) << "  数据行数：" << r.rows << "\n";
        const SheetMapping &m = r.mapping;
        // For each column, fieldOfColumn holds an index into fields, or a negative value when the
        // column is ignored, and its reason then sits at the same index in ignoredReasons. Columns
        // are shown counting from 1.
        for (int c = 0; c < m.columns.size(); ++c) {
            const int f = m.fieldOfColumn.at(c);
            if (f >= 0)
                out << "列 " << (c + 1) << "【" << m.columns.at(c) << "】→ " << m.fields.at(f) << "\n";
            else
                out << "列 " << (c + 1) << "【" << m.columns.at(c) << "】忽略：" << m.ignoredReasons.at(c) << "\n";
        }
        for (const SheetProblem &p : r.problems)
            out << p.text() << "\n";
        out << r.message() << "\n";
        out.flush();
        // Any reported problem gives 3, also when good rows were written.
        return r.problems.isEmpty() ? 0 : 3;
    } catch (const Error &e) {
        err << e.message() << "\n";
        return 1;
    }
}

} // namespace tushu::admin
