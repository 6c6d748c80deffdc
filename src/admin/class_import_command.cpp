/*
 * Runs import-classes: reads one spreadsheet, imports its text rows as the class table, then
 * rewrites the class tree file from the database and prints the row, added and renamed counts. A
 * failed tree write is only reported on err, and the exit code stays 0 because the table is
 * already imported.
 */
#include "class_import_command.h"

#include "book_classes.h"
#include "class_tree.h"
#include "sheet_reader.h"

namespace tushu::admin {

QString importClassesUsage()
{
    return QStringLiteral(
        "  import-classes FILE --operator NAME   从xlsx、xls或csv文件导入分类表（分类号、分类名称）\n");
}

int importClassesCommand(
    const Library &library, Database &db, const Operator &actor, QStringList args, QTextStream &out, QTextStream &err)
{
    // Exactly one positional argument is accepted, and an argument starting with "--" is refused
    // rather than read as a file name.
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--"))) {
        err << "用法:\n" << importClassesUsage();
        return 2;
    }
    try {
        const Sheet sheet = readSheetFile(args.first());
        const catalogue::ClassImport done = catalogue::importClassTable(db, actor, sheet.textRows());
        // The screens read the tree from its file: it follows the table.
        if (!writeClassTreeFile(
                library.path(catalogue::classTreeFileName()), loadClassTree(db, QStringLiteral("图书类型"))))
            err << "分类树文件没有写入：" << catalogue::classTreeFileName() << "\n";
        out << "分类表导入成功！共" << done.rows << "个分类，新增" << done.added << "个，修改名称" << done.renamed
            << "个。\n";
        out.flush();
        return 0;
    } catch (const Error &e) {
        err << e.message() << "\n";
        return 1;
    }
}

} // namespace tushu::admin
