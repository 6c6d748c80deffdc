// Times the spreadsheet import of a generated .xlsx of book rows (written with
// libxlsxwriter): reading the workbook, then checking and importing every row into a new
// library database (SQLite, or PostgreSQL with --pg). The rows have no numbers, so every
// one takes the next number and its pinyin; ISBNs and prices are number cells, the entry
// date a date cell, the class one of the shipped tree.
//
//   bench_sheet_import [ROWS] [--pg "host=H port=P user=U dbname=D"]
//
// Then the write phase (from the last row checked to the end) against its floor: the same
// rows loaded into a new database as `sqlite3 .import` + `insert … select` would, or by
// COPY on PostgreSQL (see bench_floor.h).
//
// Prints figures, wall-clock time and this program's processor time; asserts nothing.

#include "bench_floor.h"
#include "bench_support.h"
#include "operators.h"
#include "schema.h"
#include "sheet_import.h"
#include "sheet_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

#include <xlsxwriter.h>

using namespace tushu;

namespace {

bool writeWorkbook(const QString &path, int rows)
{
    lxw_workbook *workbook = workbook_new(path.toUtf8().constData());
    if (!workbook)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *date = workbook_add_format(workbook);
    format_set_num_format(date, "yyyy-mm-dd");
    const char *header[] = {"书籍名称", "标准ISBN", "作者信息", "书籍价格", "中图分类", "出版社名", "入库时间"};
    for (int c = 0; c < 7; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), header[c], nullptr);
    const char *words[] = {"中国", "历史", "文学", "图书馆", "管理", "科学", "世界", "经济"};
    const char *classes[] = {"I", "K", "TP", "G", "F"};
    lxw_datetime when = {2024, 3, 5, 0, 0, 0};
    for (int r = 1; r <= rows; ++r) {
        const QByteArray title = QStringLiteral("%1%2第%3册")
                                     .arg(QString::fromUtf8(words[r % 8]), QString::fromUtf8(words[(r / 8) % 8]))
                                     .arg(r)
                                     .toUtf8();
        worksheet_write_string(sheet, lxw_row_t(r), 0, title.constData(), nullptr);
        worksheet_write_number(sheet, lxw_row_t(r), 1, 9787000000000.0 + r, nullptr);
        worksheet_write_string(sheet, lxw_row_t(r), 2, words[(r / 3) % 8], nullptr);
        worksheet_write_number(sheet, lxw_row_t(r), 3, 10 + (r % 90) + 0.5, nullptr);
        worksheet_write_string(sheet, lxw_row_t(r), 4, classes[r % 5], nullptr);
        worksheet_write_string(sheet, lxw_row_t(r), 5, "人民出版社", nullptr);
        worksheet_write_datetime(sheet, lxw_row_t(r), 6, &when, date);
    }
    return workbook_close(workbook) == LXW_NO_ERROR;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::BenchArgs args = bench::benchArgs(app.arguments());
    const int rows = args.size(0, 100000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("books.xlsx"));
    const double written = bench::time([&] { writeWorkbook(path, rows); });
    std::printf("workbook of %d rows written in %.0f ms (%lld bytes)\n", rows, written,
        static_cast<long long>(QFileInfo(path).size()));

    bench::BenchDatabase base(args.pg, QStringLiteral("bench_sheet_import"));
    if (!base.get()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(base.error()));
        return 1;
    }
    Database &db = *base.get();
    createSchema(db);
    const Operator admin {QStringLiteral("admin"), allRights()};

    const std::clock_t cpuStart = std::clock();
    Sheet sheet;
    const double read = bench::time([&] { sheet = readSheetFile(path); });
    std::printf("read: %.0f ms (%d rows, %d columns)\n", read, sheet.rowCount(), sheet.columnCount);
    SheetImportResult result;
    // The write phase begins when the last row has been checked.
    QElapsedTimer clock;
    qint64 checked = 0;
    std::clock_t checkedCpu = 0;
    clock.start();
    const double imported = bench::time([&] {
        result = importSheet(db, admin, sheet, SheetTarget::Books, SheetImportMode::AllOrNothing,
            [&](SheetStage stage, int done, int total) {
                if (stage == SheetStage::Checking && done == total) {
                    checked = clock.nsecsElapsed();
                    checkedCpu = std::clock();
                }
                return true;
            });
    });
    const double writeMs = imported - checked / 1e6;
    const double writeCpuMs = double(std::clock() - checkedCpu) * 1000 / CLOCKS_PER_SEC;
    std::printf("%s: checked and imported %d rows in %.0f ms (%s)\n", base.engine(), result.imported, imported,
        qPrintable(result.message()));
    std::printf("%s: read + import %.1f s (processor time of this program %.1f s)\n", base.engine(),
        (read + imported) / 1000.0, double(std::clock() - cpuStart) / CLOCKS_PER_SEC);

    // The floor: the same rows loaded into a new database the plainest way the engine has.
    bench::BenchDatabase other(args.pg, QStringLiteral("bench_sheet_floor"));
    if (!other.get()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(other.error()));
        return 1;
    }
    createSchema(*other.get());
    QStringList columns = result.mapping.fields;
    for (qsizetype i = columns.size() - 1; i >= 0; --i) {
        if (db.scalar(QStringLiteral(R"(select count(*) from "书籍资料" where %1 is not null)")
                          .arg(quoteIdentifier(columns.at(i))))
                .toInt()
            == 0)
            columns.removeAt(i);
    }
    QString error;
    const std::clock_t floorCpu = std::clock();
    const double floor = bench::bulkFloor(db, *other.get(), QStringLiteral("书籍资料"), columns, args.pg, &error);
    const double floorCpuMs = double(std::clock() - floorCpu) * 1000 / CLOCKS_PER_SEC;
    if (floor < 0) {
        std::fprintf(stderr, "floor: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s: write phase %.0f ms; floor (%s) %.0f ms; ratio %.2f\n", base.engine(), writeMs,
        db.isSqlite() ? "staging table + insert ... select" : "COPY", floor, writeMs / floor);
    // On SQLite both run in this process: their processor times compare without the noise of
    // a shared machine's disk and neighbours.
    if (db.isSqlite())
        std::printf("%s: processor time: write phase %.0f ms; floor %.0f ms; ratio %.2f\n", base.engine(), writeCpuMs,
            floorCpuMs, writeCpuMs / floorCpuMs);
    return 0;
}
