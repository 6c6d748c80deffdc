// The spreadsheet readers under the sanitizers: the fixture workbooks, then a bounded run
// of mutations of them. An .xlsx is taken apart, one of its XML parts changed (bytes
// changed, markup characters and digits put in, pieces cut and doubled) and zipped again,
// or the zip's own bytes are changed; an .xls is truncated, has bytes overwritten in place
// or is mutated as the XML parts are. Every input must be read or refused with an Error:
// no crash, no leak, no read out of bounds. (libfreexl reads past its buffers and corrupts
// its heap on some of the damaged .xls files; it runs in the reader process, whose end is
// then a refusal here.)
//
// fuzz_sheet DIR [ROUNDS]

#include "error.h"
#include "sheet_reader.h"
#include "zip_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <random>

using namespace tushu;

namespace {

using Entry = ziptest::Entry;

QList<Entry> unzip(const QByteArray &bytes)
{
    QList<Entry> out;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        if (source)
            zip_source_free(source);
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!file)
            continue;
        QByteArray data;
        char buffer[4096];
        zip_int64_t n = 0;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
            data.append(buffer, qsizetype(n));
        zip_fclose(file);
        out.append({QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0)), data});
    }
    zip_discard(archive);
    return out;
}

// The entries as a zip whose entries are stored (not compressed), with correct checksums.
QByteArray zipStored(const QList<Entry> &entries)
{
    return ziptest::zipArchive(entries);
}

class Mutator {
public:
    explicit Mutator(unsigned seed) : m_random(seed) { }
    int below(int n) { return n <= 0 ? 0 : int(m_random() % unsigned(n)); }

    QByteArray mutate(QByteArray data)
    {
        static const char kPieces[] = "<>\"&;/=0123456789-.E#xrcvts ";
        const int changes = 1 + below(4);
        for (int i = 0; i < changes && !data.isEmpty(); ++i) {
            const int at = below(int(data.size()));
            switch (below(5)) {
            case 0:
                data[at] = char(m_random());
                break;
            case 1:
                data[at] = kPieces[below(int(sizeof kPieces) - 1)];
                break;
            case 2:
                data.remove(at, below(64));
                break;
            case 3:
                data.insert(at, data.mid(below(int(data.size())), below(128)));
                break;
            default:
                data.insert(at, QByteArray(1 + below(8), kPieces[below(int(sizeof kPieces) - 1)]));
                break;
            }
        }
        return data;
    }

private:
    std::mt19937 m_random;
};

int g_read = 0;
int g_refused = 0;

template<typename F> void attempt(F read)
{
    try {
        const Sheet sheet = read();
        // What was read must be usable.
        for (int r = 0; r < sheet.rowCount(); ++r)
            (void)sheet.cell(r, sheet.columnCount - 1);
        (void)sheet.header();
        ++g_read;
    } catch (const Error &) {
        ++g_refused;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_sheet DIR [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3000;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QList<QByteArray> workbooks;
    QList<QByteArray> oldWorkbooks;
    for (const QString &name : dir.entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        if (name.endsWith(QLatin1String(".xlsx")))
            workbooks << f.readAll();
        else if (name.endsWith(QLatin1String(".xls")))
            oldWorkbooks << f.readAll();
    }
    if (workbooks.isEmpty() || oldWorkbooks.isEmpty()) {
        std::fprintf(stderr, "fuzz_sheet: no .xlsx and .xls files in %s\n", argv[1]);
        return 2;
    }
    QTemporaryDir temp;
    int failures = 0;
    for (const QByteArray &w : workbooks) {
        const QList<Entry> entries = unzip(w);
        try {
            // The fixtures, and the same parts zipped again by this program, read.
            readXlsx(w);
            readXlsx(zipStored(entries));
        } catch (const Error &e) {
            std::fprintf(stderr, "fuzz_sheet: a fixture is refused: %s\n", e.what());
            ++failures;
        }
    }

    Mutator mutator(20261213u);
    for (int round = 0; round < rounds; ++round) {
        const QByteArray &w = workbooks.at(mutator.below(int(workbooks.size())));
        if (round % 4 == 0) {
            attempt([&] { return readXlsx(mutator.mutate(w)); });
            continue;
        }
        QList<Entry> entries = unzip(w);
        const int part = mutator.below(int(entries.size()));
        entries[part].data = mutator.mutate(entries.at(part).data);
        attempt([&] { return readXlsx(zipStored(entries)); });
    }

    const QString path = temp.filePath(QStringLiteral("spoiled.xls"));
    for (int round = 0; round < rounds / 3; ++round) {
        const QByteArray &w = oldWorkbooks.at(mutator.below(int(oldWorkbooks.size())));
        QByteArray data = w;
        if (round % 3 == 0) {
            data.truncate(mutator.below(int(w.size())));
        } else if (round % 3 == 1) {
            data = mutator.mutate(data); // bytes changed, put in, cut out and doubled
        } else {
            // Bytes overwritten in place: the sizes in the file stay, their contents do not.
            for (int i = 0, n = 1 + mutator.below(8); i < n; ++i)
                data[mutator.below(int(data.size()))] = char(mutator.below(256));
        }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 2;
        f.write(data);
        f.close();
        attempt([&] { return readXls(path); });
    }
    std::printf(
        "fuzz_sheet: %d rounds, %d read, %d refused, %d failures\n", rounds + rounds / 3, g_read, g_refused, failures);
    return failures == 0 ? 0 : 1;
}
