// Times the MARC codec and the MARC import on one generated file of CNMARC records
// (GBK, Chinese titles, ten classes):
//   - decode + encode of every record by TMarc, and the same file through
//     `yaz-marcdump -i marc -o marc` (when it is installed), in the same run;
//   - the file read as a stream of records, and the same records ended by line breaks
//     instead of record terminators;
//   - preview and import of every record into a new SQLite database, and into a new
//     PostgreSQL database with --pg, each against its floor: the same rows loaded into
//     another new database by a staging table and insert … select (SQLite) or by COPY
//     (PostgreSQL), see bench_floor.h.
//
//   bench_import [RECORDS] [--pg "host=H port=P user=U dbname=D"] [--keep FILE]
//
// BENCH_CODEC_ONLY=1 stops after the codec; BENCH_BATCH=N sets the records per
// transaction of the import. Prints figures, wall-clock and processor time; asserts nothing.

#include "bench_floor.h"
#include "bench_support.h"
#include "iso2709.h"
#include "marc.h"
#include "marc_import.h"
#include "schema.h"
#include "settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

using namespace tushu;

namespace {

QByteArray generate(int count)
{
    const QStringList words
        = {QStringLiteral("中国"), QStringLiteral("历史"), QStringLiteral("文学"), QStringLiteral("图书馆"),
            QStringLiteral("管理"), QStringLiteral("科学"), QStringLiteral("世界"), QStringLiteral("经济"),
            QStringLiteral("艺术"), QStringLiteral("教育"), QStringLiteral("技术"), QStringLiteral("研究")};
    const QStringList classes = {"I247.5", "K825", "TP311", "G250", "F27", "O13", "H31", "J212", "D61", "B84"};
    auto sf = [](char code, const QString &v) { return QString(QLatin1Char('\x1f')) + QLatin1Char(code) + v; };
    QByteArray out;
    out.reserve(qsizetype(count) * 700);
    for (int i = 0; i < count; ++i) {
        const QString title
            = words.at(i % 12) + words.at((i / 12) % 12) + words.at((i / 144) % 12) + QString::number(i % 991);
        const QList<marc::RawField> fields = {
            {QStringLiteral("001"), QStringLiteral("CAL%1").arg(i, 9, 10, QLatin1Char('0'))},
            {QStringLiteral("005"), QStringLiteral("20240301093015.0")},
            {QStringLiteral("010"),
                QStringLiteral("  ") + sf('a', QStringLiteral("978%1").arg(7000000000LL + i))
                    + sf('d', QStringLiteral("CNY%1.00").arg(10 + i % 90))},
            {QStringLiteral("100"),
                QStringLiteral("  ") + sf('a', QStringLiteral("20240301d2023    em y0chiy50      ea"))},
            {QStringLiteral("101"), QStringLiteral("0 ") + sf('a', QStringLiteral("chi"))},
            {QStringLiteral("102"),
                QStringLiteral("  ") + sf('a', QStringLiteral("CN")) + sf('b', QStringLiteral("110000"))},
            {QStringLiteral("105"), QStringLiteral("  ") + sf('a', QStringLiteral("y   z   000yy"))},
            {QStringLiteral("106"), QStringLiteral("  ") + sf('a', QStringLiteral("r"))},
            {QStringLiteral("200"),
                QStringLiteral("1 ") + sf('a', title) + sf('9', QStringLiteral("zhong guo"))
                    + sf('f', QStringLiteral("作者%1著").arg(i % 5000))},
            {QStringLiteral("205"), QStringLiteral("  ") + sf('a', QStringLiteral("第%1版").arg(1 + i % 3))},
            {QStringLiteral("210"),
                QStringLiteral("  ") + sf('a', QStringLiteral("北京"))
                    + sf('c', QStringLiteral("出版社%1").arg(i % 300)) + sf('d', QStringLiteral("2023"))},
            {QStringLiteral("215"),
                QStringLiteral("  ") + sf('a', QStringLiteral("%1页").arg(100 + i % 500))
                    + sf('d', QStringLiteral("26cm"))},
            {QStringLiteral("330"),
                QStringLiteral("  ")
                    + sf('a',
                        QStringLiteral("本书介绍了") + title + QStringLiteral("的基本内容，适合广大读者阅读参考。"))},
            {QStringLiteral("606"), QStringLiteral("0 ") + sf('a', words.at(i % 12)) + sf('x', QStringLiteral("研究"))},
            {QStringLiteral("690"), QStringLiteral("  ") + sf('a', classes.at(i % 10)) + sf('v', QStringLiteral("5"))},
            {QStringLiteral("701"),
                QStringLiteral(" 0") + sf('a', QStringLiteral("作者%1").arg(i % 5000)) + sf('4', QStringLiteral("著"))},
            {QStringLiteral("801"),
                QStringLiteral(" 0") + sf('a', QStringLiteral("CN")) + sf('b', QStringLiteral("NLC"))
                    + sf('c', QStringLiteral("20240301"))},
        };
        out += marc::encodeRecord(QStringLiteral("00000nam0 2200000   450 "), fields, MarcCharset::Gbk);
    }
    return out;
}

double rate(int n, qint64 ms)
{
    return ms > 0 ? n * 1000.0 / ms : 0;
}

// The processor time this process has used, in milliseconds: the machine is shared, so
// beside the wall-clock figures this shows what the work itself took.
qint64 cpuMs()
{
    return qint64(std::clock()) * 1000 / CLOCKS_PER_SEC;
}

// The same for the child processes that have ended (yaz-marcdump).
qint64 childCpuMs()
{
    rusage u {};
    getrusage(RUSAGE_CHILDREN, &u);
    return qint64(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

void importInto(const char *label, Database &db, const MarcFile &file, Database &floorDb, const QString &pgServer)
{
    createSchema(db);
    QElapsedTimer t;
    t.start();
    const qint64 cpu0 = cpuMs();
    const MarcPreview preview(file, loadMarcMapping(db, MarcImportKind::Books));
    const qint64 previewMs = t.elapsed();
    MarcImportOptions options;
    options.titleColumns = loadLoginSettings(db).titleColumns;
    if (qEnvironmentVariableIsSet("BENCH_BATCH"))
        options.batchSize = qEnvironmentVariableIntValue("BENCH_BATCH");
    const Operator admin {QStringLiteral("bench"), allRights()};
    const qint64 cpu1 = cpuMs();
    const MarcImportResult r = importMarc(db, admin, preview, MarcImportTarget::Catalogue, options);
    const qint64 totalMs = t.elapsed();
    const qint64 cpu2 = cpuMs();
    std::printf(
        "%-10s preview %6lld ms; preview + import of %d records: %6lld ms = %8.0f records/s (imported %d, refused %d)\n"
        "%-10s import alone: %6lld ms = %8.0f records/s; processor time of this process: preview %lld ms, import %lld "
        "ms\n",
        label, static_cast<long long>(previewMs), preview.rowCount(), static_cast<long long>(totalMs),
        rate(preview.rowCount(), totalMs), r.imported, r.refused, "", static_cast<long long>(totalMs - previewMs),
        rate(preview.rowCount(), totalMs - previewMs), static_cast<long long>(cpu1 - cpu0),
        static_cast<long long>(cpu2 - cpu1));

    // The floor: the rows the import wrote, loaded into a new database the plainest way.
    createSchema(floorDb);
    QStringList columns;
    for (const QString &c : db.columns(QStringLiteral("书籍资料"))) {
        if (c != QLatin1String("ID")
            && db.scalar(
                     QStringLiteral(R"(select count(*) from "书籍资料" where %1 is not null)").arg(quoteIdentifier(c)))
                    .toInt()
                > 0)
            columns << c;
    }
    QString error;
    const double floor = bench::bulkFloor(db, floorDb, QStringLiteral("书籍资料"), columns, pgServer, &error);
    if (floor < 0)
        std::printf("%-10s floor: %s\n", label, qPrintable(error));
    else
        std::printf("%-10s floor (%s) of the same rows: %6.0f ms; import alone / floor: %.2f\n", label,
            db.isSqlite() ? "staging table + insert ... select" : "COPY", floor, (totalMs - previewMs) / floor);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int count = 100000;
    QString pg, keep;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--pg") && i + 1 < args.size())
            pg = args.at(++i);
        else if (args.at(i) == QLatin1String("--keep") && i + 1 < args.size())
            keep = args.at(++i);
        else
            count = args.at(i).toInt();
    }
    QTemporaryDir dir;
    QElapsedTimer t;
    t.start();
    const QByteArray data = generate(count);
    const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("bench.iso")) : keep;
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    std::printf("file: %d records, %.1f MB, generated in %lld ms (%s)\n", count, data.size() / 1e6,
        static_cast<long long>(t.elapsed()), qPrintable(path));

    // Codec: the file read, every record decoded into fields and written back.
    t.restart();
    const qint64 codecCpu0 = cpuMs();
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    const QList<marc::RecordSpan> spans = marc::splitRecords(bytes);
    TMarc m;
    qint64 written = 0;
    QByteArray out;
    for (const marc::RecordSpan &s : spans) {
        if (!m.setRecordBytes(QByteArrayView(bytes).sliced(s.offset, s.size)))
            continue;
        out = m.toIso2709(m.charset());
        written += out.size();
    }
    const qint64 codecMs = t.elapsed();
    std::printf("TMarc      decode + encode: %6lld ms = %8.0f records/s (%lld bytes written; processor time %lld ms)\n",
        static_cast<long long>(codecMs), rate(int(spans.size()), codecMs), static_cast<long long>(written),
        static_cast<long long>(cpuMs() - codecCpu0));

    const QString yaz = QStandardPaths::findExecutable(QStringLiteral("yaz-marcdump"));
    if (!yaz.isEmpty()) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        const qint64 yazCpu0 = childCpuMs();
        t.restart();
        p.start(
            yaz, {QStringLiteral("-i"), QStringLiteral("marc"), QStringLiteral("-o"), QStringLiteral("marc"), path});
        p.waitForFinished(-1);
        const qint64 yazMs = t.elapsed();
        std::printf("yaz-marcdump -i marc -o marc: %6lld ms = %8.0f records/s (exit %d)\n",
            static_cast<long long>(yazMs), rate(count, yazMs), p.exitCode());
        std::printf("yaz-marcdump processor time: %lld ms\n", static_cast<long long>(childCpuMs() - yazCpu0));
    } else {
        std::printf("yaz-marcdump not installed: no comparison\n");
    }

    // Reading: the records cut from the file as a stream, with their terminators and with
    // line breaks in their place (their ends found from the leaders' lengths).
    QByteArray lines = bytes;
    lines.replace(marc::kRecordTerminator, '\n');
    const QString linesPath = dir.filePath(QStringLiteral("lines.iso"));
    {
        QFile f(linesPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(lines) != lines.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(linesPath));
            return 1;
        }
    }
    for (const QString &p : {path, linesPath}) {
        t.restart();
        const MarcFile read = MarcFile::load(p);
        const qint64 readMs = t.elapsed();
        std::printf("read %-20s %6lld ms = %8.0f records/s (%d records)\n",
            p == path ? "with terminators:" : "ended by line breaks:", static_cast<long long>(readMs),
            rate(read.recordCount(), readMs), read.recordCount());
    }

    if (qEnvironmentVariableIsSet("BENCH_CODEC_ONLY"))
        return 0;
    // Read from the file as the import command reads it: the records' places only.
    const MarcFile file = MarcFile::load(path);
    for (const QString &server : pg.isEmpty() ? QStringList {QString()} : QStringList {QString(), pg}) {
        bench::BenchDatabase target(server, QStringLiteral("tushu_bench_import"));
        bench::BenchDatabase floor(server, QStringLiteral("tushu_bench_import_floor"));
        if (!target.get() || !floor.get()) {
            std::fprintf(stderr, "no database: %s%s\n", qPrintable(target.error()), qPrintable(floor.error()));
            return 1;
        }
        importInto(target.engine(), *target.get(), file, *floor.get(), server);
    }
    return 0;
}
