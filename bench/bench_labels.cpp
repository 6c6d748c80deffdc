// Times spine labels and book barcodes rendered to PDF over a generated catalogue (10,000
// books unless told), and reports the peak memory of the run: the records are read one
// sheet at a time, so memory stays flat however many labels there are.
//
//   bench_labels [--pg "host=H port=P user=U dbname=D"] [BOOKS]

#include "bench_support.h"
#include "label_rendering.h"
#include "schema.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

using namespace tushu;
using namespace tushu::bench;
using namespace tushu::printing;

namespace {

void generate(Database &db, int books)
{
    Transaction tx(db);
    PreparedStatement insert = db.prepare(QStringLiteral(
        R"(insert into "书籍资料" ("书籍编号","书籍名称","中图分类","种次号","索书号") values (?,?,?,?,?))"));
    for (int i = 1; i <= books; ++i) {
        const QString code = QStringLiteral("I247.%1").arg(i % 97);
        insert.bind(0, QStringLiteral("B%1").arg(i, 7, 10, QLatin1Char('0')));
        insert.bind(1, QStringLiteral("书名第%1册").arg(i));
        insert.bind(2, code);
        insert.bind(3, QString::number(i));
        insert.bind(4, code + QLatin1Char('/') + QString::number(i));
        insert.exec();
    }
    tx.commit();
}

// The most memory the process has held so far, in MiB (VmHWM of /proc/self/status).
double peakMemory()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const BenchArgs args = benchArgs(app.arguments());
    const int books = args.size(0, 10000);
    BenchDatabase bench(args.pg, QStringLiteral("bench_labels"));
    if (!bench.get()) {
        std::fprintf(stderr, "%s\n", qPrintable(bench.error()));
        return 1;
    }
    Database &db = *bench.get();
    createSchema(db);
    std::printf("%s, %d books: generated in %.0f ms, peak %.0f MiB\n", bench.engine(), books,
        time([&] { generate(db, books); }), peakMemory());
    QTemporaryDir out;
    for (const char *name : {"suoshuhao", "fenlei_name", "bookCode"}) {
        const LabelTemplate t = shippedTemplate(QString::fromLatin1(name));
        TableLabelRecords records(db, LabelSource::Books);
        const QString pdf = out.filePath(QStringLiteral("%1.pdf").arg(QString::fromLatin1(name)));
        RenderSummary s;
        const double ms = time([&] { s = writeLabelsPdf(t, records, pdf); });
        std::printf("%-15s %6d labels, %4d pages: %7.0f ms, %6.1f MiB PDF, peak %.0f MiB\n", name, s.labels, s.pages,
            ms, QFileInfo(pdf).size() / 1048576.0, peakMemory());
    }
    return 0;
}
