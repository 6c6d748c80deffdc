// Feeds the real files of the test data and, for a bounded number of rounds, files of
// mutated records through the whole MARC import into a temporary SQLite database: the
// file read as a stream of records, the preview through the shipped mapping, the import
// into the catalogue, the pre-cataloguing table or the periodicals. Built with the
// sanitizers, any read outside a buffer or undefined behaviour ends the run with an error.
// Besides not crashing:
//   - no text stored holds a separator (0x1D, 0x1E, 0x1F);
//   - the counts add up: every record of the file is a preview row, skipped or refused for
//     its field lengths; every preview row is imported or refused; the table holds what
//     was imported.
//
// fuzz_marc_import DIR [ROUNDS] [SECONDS]: the fixtures in DIR; stops after ROUNDS files
// (default 1500) or SECONDS seconds (default 15), whichever comes first.

#include "database.h"
#include "error.h"
#include "marc_import.h"
#include "marc_fuzz.h"
#include "operators.h"
#include "schema.h"
#include "settings.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>

using namespace tushu;

namespace {

test::Failures g_failures("fuzz_marc_import");

struct Target {
    MarcImportKind kind;
    MarcImportTarget target;
    const char *table;
};

const Target kTargets[] = {
    {MarcImportKind::Books, MarcImportTarget::Catalogue, "书籍资料"},
    {MarcImportKind::Books, MarcImportTarget::PreCatalogue, "书籍预编"},
    {MarcImportKind::Periodicals, MarcImportTarget::Catalogue, "期刊资料"},
};

class Run {
public:
    explicit Run(Database &db) : m_db(db)
    {
        for (const Target &t : kTargets)
            m_mappings.append(loadMarcMapping(db, t.kind));
        m_options.titleColumns = loadLoginSettings(db).titleColumns;
    }

    void import(const QByteArray &input, int which)
    {
        const Target &t = kTargets[which];
        QBuffer buffer;
        buffer.setData(input);
        buffer.open(QIODevice::ReadOnly);
        const MarcFile file = MarcFile::read(buffer);
        g_failures.check(
            file.recordCount() == marc::splitRecords(input).size(), "the stream and the split differ", input);
        const MarcPreview preview(file, m_mappings.at(which));
        g_failures.check(preview.rowCount() + preview.skipped() + preview.malformed() == file.recordCount(),
            "records lost in the preview", input);
        for (int row = 0; row < preview.rowCount(); ++row) {
            for (const QString &cell : preview.cells(row))
                g_failures.check(!holdsSeparator(cell), "a separator in a preview cell", input);
        }
        if (preview.rowCount() == 0)
            return;
        MarcImportResult r;
        try {
            r = importMarc(m_db, m_admin, preview, t.target, m_options);
        } catch (const Error &e) {
            g_failures.check(false, qPrintable(QStringLiteral("the import failed: ") + e.message()), input);
            return;
        }
        g_failures.check(r.imported + r.refused == preview.rowCount(), "rows lost in the import", input);
        g_failures.check(
            r.skipped == preview.skipped() && r.repaired == preview.repaired() && r.malformed == preview.malformed(),
            "the counts of the preview and the import differ", input);
        const QString table = QString::fromUtf8(t.table);
        g_failures.check(m_db.scalar(QStringLiteral("select count(*) from \"%1\"").arg(table)).toInt() == r.imported,
            "the table does not hold what was imported", input);
        QSqlQuery rows = m_db.exec(QStringLiteral("select * from \"%1\"").arg(table));
        while (rows.next()) {
            for (int i = 0; i < rows.record().count(); ++i)
                g_failures.check(!holdsSeparator(rows.value(i).toString()), "a separator stored", input);
        }
        rows.finish();
        m_db.exec(QStringLiteral("delete from \"%1\"").arg(table));
    }

private:
    static bool holdsSeparator(const QString &text)
    {
        for (const QChar c : text) {
            if (c == QLatin1Char(0x1D) || c == QLatin1Char(0x1E) || c == QLatin1Char(0x1F))
                return true;
        }
        return false;
    }

    Database &m_db;
    const Operator m_admin {QStringLiteral("fuzz"), allRights()};
    QList<MarcMapping> m_mappings;
    MarcImportOptions m_options;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const std::optional<test::FuzzRun> arguments = test::fuzzRun(argc, argv, "fuzz_marc_import", 1500, 15);
    if (!arguments)
        return 2;
    const QList<QByteArray> &files = arguments->files;
    const int rounds = arguments->rounds;
    const int seconds = arguments->seconds;
    QString error;
    // A database file of the run's own: only init-style opening creates one.
    QTemporaryDir dir;
    auto db = Database::openSqlite(dir.filePath(QStringLiteral("fuzz.cab")), true, &error);
    if (!db) {
        std::fprintf(stderr, "fuzz_marc_import: %s\n", qPrintable(error));
        return 2;
    }
    createSchema(*db);
    Run run(*db);
    for (const QByteArray &file : files) {
        for (int which = 0; which < 3; ++which)
            run.import(file, which);
    }
    const QList<QByteArray> pool = test::recordPool(files);

    // Each round a file of one to six records, mutated or whole, ended by record
    // terminators or by line breaks.
    test::Mutator mutator(20240611u);
    QElapsedTimer clock;
    clock.start();
    int done = 0;
    for (; done < rounds && clock.elapsed() < seconds * 1000; ++done) {
        QByteArray input;
        const int records = 1 + mutator.below(6);
        for (int i = 0; i < records; ++i) {
            QByteArray record = pool.at(mutator.below(int(pool.size())));
            if (mutator.below(4) > 0)
                record = mutator.mutate(record, pool);
            if (mutator.below(4) == 0 && record.endsWith('\x1d'))
                record.back() = '\n';
            input += record;
        }
        run.import(input, mutator.below(3));
    }
    std::printf("fuzz_marc_import: %d files, %lld records, %d mutated files, %d failures\n", int(files.size()),
        static_cast<long long>(pool.size()), done, g_failures.count());
    return g_failures.count() == 0 ? 0 : 1;
}
