/*
 * Runs lookup: splits the arguments into source names and ISBNs, builds the sources, runs each one
 * to the end over all ISBNs, and prints one tab-separated line per record found or identifier not
 * found. The exit code is 1 when some ISBN was found by no source.
 */
#include "lookup_command.h"

#include "catalogue_sources.h"
#include "lookup_store.h"
#include "source_registry.h"

#include <QSet>

namespace tushu::admin {

using namespace tushu::lookup;

QString lookupUsage()
{
    return QStringLiteral(
        "  lookup ISBN... [--source NAME]   在各查询来源中按ISBN查找书目（local、precatalogue、allmarc、\n"
        "                           masternew 或 Z39.50/SRU 目标的名称），以制表符分隔输出\n");
}

int lookupCommand(Tdm &dm, QStringList args, QTextStream &out, QTextStream &err)
{
    QStringList names;
    QStringList isbns;
    // --source may be repeated, as "--source NAME" or "--source=NAME"; every other argument is
    // taken as an ISBN.
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--source")) {
            if (i + 1 >= args.size()) {
                err << lookupUsage();
                return 2;
            }
            names << args.at(++i);
        } else if (args.at(i).startsWith(QLatin1String("--source="))) {
            names << args.at(i).mid(9);
        } else {
            isbns << args.at(i).trimmed();
        }
    }
    // Arguments that trim to empty are dropped; with no ISBN left the usage is printed.
    isbns.removeAll(QString());
    if (isbns.isEmpty()) {
        err << lookupUsage();
        return 2;
    }
    std::vector<std::unique_ptr<LookupSource>> sources;
    try {
        // A source name that cannot be built is treated as a command-line error, exit code 2.
        sources = makeSources(dm, names);
    } catch (const Error &e) {
        err << e.message() << "\n";
        return 2;
    }
    QSet<QString> found;
    for (auto &source : sources) {
        // Checking a configuration leaves the remote catalogue's NotFind alone.
        if (auto *c = qobject_cast<CatalogueSource *>(source.get()))
            c->setReportNotFound(false);
        const LookupOutcome outcome = runToEnd(*source, LookupKey::Isbn, isbns);
        if (!outcome.failure.isEmpty())
            err << source->name() << ": " << outcome.failure << "\n";
        for (const LookupRecord &r : outcome.records) {
            found.insert(r.identifier);
            QStringList cells {source->name(), r.identifier};
            for (const char *column : {"书籍名称", "作者信息", "出版社名", "书籍价格", "中图分类"})
                cells << r.value(QString::fromUtf8(column)).replace(QLatin1Char('\t'), QLatin1Char(' '));
            out << cells.join(QLatin1Char('\t')) << "\n";
        }
        for (const QString &id : outcome.notFound)
            out << source->name() << '\t' << id << '\t' << "未找到\n";
    }
    out.flush();
    err.flush();
    // An ISBN counts as found only when it equals, text for text, the identifier of a record from
    // some source.
    for (const QString &isbn : isbns) {
        if (!found.contains(isbn))
            return 1;
    }
    return 0;
}

} // namespace tushu::admin
