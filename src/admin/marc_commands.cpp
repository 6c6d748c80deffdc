/*
 * Implements the three MARC commands of the admin tool. marc-dump reads a file record by record
 * and prints each one in line form; import-marc and export-marc move records between a file and
 * the database through the import and export modules. Each command parses its own options with
 * takeOption and takeFlag, which leave only the file name in the argument list, and the shared
 * charset parser turns --charset into a hint. Argument errors print the MARC usage and return 2,
 * read or database errors return 1, and records that were refused, skipped or unreadable give 3.
 */
#include "marc_commands.h"

#include "command_options.h"
#include "marc_export.h"
#include "iso2709.h"
#include "marc_import.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tushu::admin {

namespace {

// Empty (no --charset given) and auto both mean Auto. gbk, utf8 and utf-8 match in any case, so
// UTF-8 gives Utf8. Any other word returns false and leaves hint unset.
bool parseCharset(const QString &text, MarcCharsetHint &hint)
{
    if (text.isEmpty() || text == QLatin1String("auto"))
        hint = MarcCharsetHint::Auto;
    else if (text.compare(QLatin1String("gbk"), Qt::CaseInsensitive) == 0)
        hint = MarcCharsetHint::Gbk;
    else if (text.compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0)
        hint = MarcCharsetHint::Utf8;
    else
        return false;
    return true;
}

// Returns 2, the same code the program's other usage errors return.
int badArguments(QTextStream &err)
{
    err << marcUsage();
    err.flush();
    return 2;
}

} // namespace

QString marcUsage()
{
    return QStringLiteral("  import-marc FILE --operator NAME [--periodicals | --precatalogue] [--no-price]\n"
                          "              [--no-accession] [--manual-numbers] [--charset auto|gbk|utf8]\n"
                          "                           导入MARC文件（图书、期刊或预编库，操作员密码从标准输入读取）\n"
                          "  export-marc FILE --operator NAME [--periodicals | --precatalogue] [--charset gbk|utf8]\n"
                          "                           把书目导出为ISO 2709 CNMARC文件\n"
                          "  marc-dump FILE [--charset auto|gbk|utf8]\n"
                          "                           逐条显示MARC文件的记录\n");
}

int marcDump(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    MarcCharsetHint hint;
    // The charset option is taken out first, so exactly one argument, the file, must remain.
    if (!parseCharset(takeOption(args, QStringLiteral("--charset")), hint) || args.size() != 1)
        return badArguments(err);
    // The records are read and shown one at a time: a file of any size takes the memory of
    // one record and a read ahead.
    const QString path = args.first();
    const QFileInfo info(path);
    QFile file(path);
    // The command refuses, with exit code 1, an existing path that is not a regular file, a file
    // that cannot be opened, or a sequential device. The message says "not a regular file" when
    // the path exists and is a folder or sequential. Otherwise it says the file cannot be read,
    // which also covers a missing path.
    if ((info.exists() && !info.isFile()) || !file.open(QIODevice::ReadOnly) || file.isSequential()) {
        err << (info.exists() && (!info.isFile() || file.isSequential())
                ? QStringLiteral("%1不是普通文件（设备、管道或文件夹），无法读取MARC数据！").arg(path)
                : QStringLiteral("无法读取文件：%1").arg(path))
            << "\n";
        return 1;
    }
    marc::RecordReader reader(file);
    QByteArrayView bytes;
    TMarc record;
    int bad = 0;
    // i counts records from 0 and is shown as i + 1 in messages. A record that fails is counted
    // and skipped, so the rest of the file is still shown.
    for (int i = 0; reader.next(bytes); ++i) {
        if (!record.setRecordBytes(bytes, hint)) {
            ++bad;
            // A failed record with a Broken layout had field lengths that disagree with its
            // directory and could not be repaired. Any other failure is reported as unreadable.
            if (record.layout() == marc::FieldLayout::Broken)
                err << QStringLiteral("第%1条记录的字段长度与目录不符，无法修复！").arg(i + 1) << "\n";
            else
                err << QStringLiteral("第%1条记录无法读取！").arg(i + 1) << "\n";
            continue;
        }
        // A record that loaded only after repair is still shown, with a note on err.
        if (record.layout() == marc::FieldLayout::Repaired)
            err << QStringLiteral("第%1条记录的字段长度与目录不符，已按分隔符修复。").arg(i + 1) << "\n";
        out << marcLines(record) << "\n";
    }
    // next() returns false both at end of file and on a read error; failed() tells the two apart.
    // out is flushed first so the records already shown come before the error.
    if (reader.failed()) {
        out.flush();
        err << QStringLiteral("无法读取文件：%1").arg(path) << "\n";
        err.flush();
        return 1;
    }
    out.flush();
    err.flush();
    // Returns 0 when every record was read and 3 when some were skipped.
    return bad == 0 ? 0 : 3;
}

int importMarcCommand(Database &db, const Operator &actor, const QString &titleColumns, const QStringList &arguments,
    QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    MarcCharsetHint hint;
    if (!parseCharset(takeOption(args, QStringLiteral("--charset")), hint))
        return badArguments(err);
    // Every option is taken out before the count check, so FILE may stand anywhere among them.
    const bool periodicals = takeFlag(args, QStringLiteral("--periodicals"));
    const bool precatalogue = takeFlag(args, QStringLiteral("--precatalogue"));
    MarcImportOptions options;
    options.importPrice = !takeFlag(args, QStringLiteral("--no-price"));
    options.autoAccession = !takeFlag(args, QStringLiteral("--no-accession"));
    options.autoNumber = !takeFlag(args, QStringLiteral("--manual-numbers"));
    options.titleColumns = titleColumns;
    // --periodicals and --precatalogue exclude each other. With neither, books go to the
    // catalogue.
    if (args.size() != 1 || (periodicals && precatalogue))
        return badArguments(err);
    const MarcImportKind kind = periodicals ? MarcImportKind::Periodicals : MarcImportKind::Books;
    const MarcImportTarget target = precatalogue ? MarcImportTarget::PreCatalogue : MarcImportTarget::Catalogue;
    try {
        // The whole file is loaded and previewed under the mapping of its kind before anything is
        // written. The record and preview-row counts are printed first.
        const MarcFile file = MarcFile::load(args.first());
        const MarcMapping mapping = loadMarcMapping(db, kind);
        const MarcPreview preview(file, mapping, hint);
        out << QStringLiteral("总记录数：%1  预览记录数：%2").arg(file.recordCount()).arg(preview.rowCount()) << "\n";
        const MarcImportResult result = importMarc(db, actor, preview, target, options);
        for (const QString &reason : result.reasons)
            err << reason << "\n";
        out << result.message(kind) << "\n";
        // Any refused, skipped or malformed record gives 3 even though the rest were imported; the
        // reasons were written to err above.
        return result.refused == 0 && result.skipped == 0 && result.malformed == 0 ? 0 : 3;
    } catch (const Error &e) {
        err << e.message() << "\n";
        return 1;
    }
}

int exportMarcCommand(
    Database &db, const Operator &actor, const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    const QString charsetText = takeOption(args, QStringLiteral("--charset"));
    MarcCharsetHint hint;
    if (!parseCharset(charsetText, hint))
        return badArguments(err);
    const bool periodicals = takeFlag(args, QStringLiteral("--periodicals"));
    const bool precatalogue = takeFlag(args, QStringLiteral("--precatalogue"));
    if (args.size() != 1 || (periodicals && precatalogue))
        return badArguments(err);
    // Export has no automatic charset. Auto, which is also what an absent --charset gives, maps to
    // GBK, and only utf8 selects UTF-8.
    const MarcCharset charset = hint == MarcCharsetHint::Utf8 ? MarcCharset::Utf8 : MarcCharset::Gbk;
    const MarcImportKind kind = periodicals ? MarcImportKind::Periodicals : MarcImportKind::Books;
    const MarcImportTarget target = precatalogue ? MarcImportTarget::PreCatalogue : MarcImportTarget::Catalogue;
    // The file appears whole or not at all.
    QSaveFile file(QFileInfo(args.first()).absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly)) {
        err << QStringLiteral("无法写入文件：%1").arg(args.first()) << "\n";
        return 1;
    }
    try {
        const MarcMapping mapping = loadMarcMapping(db, kind);
        const MarcExportResult result = exportMarc(db, actor, mapping, target, charset, file);
        for (const QString &reason : result.reasons)
            err << reason << "\n";
        // Commit happens after the reasons are printed. If it fails, the target keeps its old
        // content and the command returns 1.
        if (!file.commit()) {
            err << QStringLiteral("无法写入文件：%1").arg(args.first()) << "\n";
            return 1;
        }
        out << QStringLiteral("导出%1条记录").arg(result.written);
        if (result.refused > 0)
            out << QStringLiteral("，%1条记录过长没有导出").arg(result.refused);
        out << "：" << file.fileName() << "\n";
        // Records refused for length give 3 even though the file was written.
        return result.refused == 0 ? 0 : 3;
    } catch (const Error &e) {
        // Drops the temporary file so the target is not replaced.
        file.cancelWriting();
        err << e.message() << "\n";
        return 1;
    }
}

} // namespace tushu::admin
