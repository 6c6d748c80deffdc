/*
 * Implements the print command. It checks the command line, resolves and loads a label template,
 * narrows the records by a saved query condition when one is named, and draws the labels into a
 * PDF file. Every failure, a wrong command line included, is thrown as Error and caught at the
 * end, so all of them return 1 with the message on err. Warnings from the template and from the
 * drawing go to err without failing the command.
 */
#include "print_command.h"

#include "error.h"
#include "label_rendering.h"
#include "command_options.h"

#include <QDir>
#include <QFileInfo>

namespace tushu::admin {

using namespace tushu::printing;

namespace {

// Matches the five source words exactly and case-sensitively. Any other word gives nullopt, which
// printCommand treats as a usage error.
std::optional<LabelSource> sourceOf(const QString &word)
{
    const QList<QPair<QString, LabelSource>> words = {
        {QStringLiteral("books"), LabelSource::Books},
        {QStringLiteral("periodicals"), LabelSource::Periodicals},
        {QStringLiteral("readers"), LabelSource::Readers},
        {QStringLiteral("items"), LabelSource::Items},
        {QStringLiteral("custom"), LabelSource::Custom},
    };
    for (const auto &w : words) {
        if (w.first == word)
            return w.second;
    }
    return std::nullopt;
}

} // namespace

QString printUsage()
{
    return QStringLiteral(
        "  print books|periodicals|readers|items|custom --template NAME [--condition-name 条件名称] --pdf FILE\n"
        "                                            按 report/NAME.json 模板把条码、书标、借阅证输出为 PDF\n");
}

int printCommand(const Library &library, Database &db, QStringList args, QTextStream &out, QTextStream &err)
{
    try {
        if (args.isEmpty())
            throw Error(printUsage());
        // The source word must come first. The options may follow in any order, and anything left
        // over is a usage error.
        const auto source = sourceOf(args.takeFirst());
        const QString name = takeOption(args, QStringLiteral("--template"));
        const QString conditionName = takeOption(args, QStringLiteral("--condition-name"));
        const QString pdf = takeOption(args, QStringLiteral("--pdf"));
        if (!source || name.isEmpty() || pdf.isEmpty() || !args.isEmpty())
            throw Error(printUsage());
        // An empty canonical name means no such template exists; the message then lists the names
        // that do.
        if (canonicalTemplateName(name).isEmpty())
            throw Error(
                QStringLiteral("没有这个模板：%1（可用：%2）").arg(name, templateNames().join(QLatin1Char(' '))));
        // Each template belongs to one kind of record, so, for example, a book template cannot be
        // used to print readers.
        if (templateSource(name) != *source)
            throw Error(QStringLiteral("模板 %1 不能用于这类资料").arg(name));
        QStringList warnings;
        const LabelTemplate t = loadTemplate(library, name, &warnings);
        for (const QString &w : warnings)
            err << "警告：" << w << "\n";
        query::SqlFragment condition;
        // A saved condition is looked up by name in the table of the source. Custom labels have no
        // such table and refuse a condition.
        if (!conditionName.isEmpty()) {
            if (*source == LabelSource::Custom)
                throw Error(QStringLiteral("自定义条码不能按查询条件选择"));
            condition = query::loadSavedCondition(db, sourceTable(*source), conditionName).sql();
        }
        TableLabelRecords records(db, *source, condition);
        const QString path = QFileInfo(pdf).absoluteFilePath();
        const RenderSummary s = writeLabelsPdf(t, records, path, {library.home()});
        if (!s.withoutPhoto.isEmpty())
            err << "警告：以下读者没有可用的照片：" << s.withoutPhoto.join(QStringLiteral("，")) << "\n";
        for (const QString &bad : s.badCodes)
            err << "警告：" << bad << "\n";
        // Zero labels still produce a file, with one blank page.
        if (s.labels == 0)
            out << "没有要打印的记录，已输出一张空白页：" << QDir::toNativeSeparators(path) << "\n";
        else
            out << "已输出 " << s.labels << " 个标签，共 " << s.pages << " 页：" << QDir::toNativeSeparators(path)
                << "\n";
        return 0;
    } catch (const Error &e) {
        err << e.message() << "\n";
        return 1;
    }
}

} // namespace tushu::admin
