// Feeds the MARC reader the real files of the test data and, for a bounded number of
// rounds, mutations of their records: bytes changed, structural characters and digits
// put into the leader and directory, pieces cut, doubled and spliced. Built with the
// sanitizers, any read outside a buffer or undefined behaviour ends the run with an error.
// Besides not crashing, every record the reader accepts and the writer can write must
// read back with the same tags.
//
// fuzz_marc DIR [ROUNDS] [SECONDS]: the fixtures in DIR; stops after ROUNDS mutations
// (default 40000) or SECONDS seconds (default 4), whichever comes first.

#include "error.h"
#include "iso2709.h"
#include "marc.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <random>

using namespace tushu;

namespace {

int g_failures = 0;

void check(bool ok, const char *what, const QByteArray &input)
{
    if (ok)
        return;
    ++g_failures;
    std::fprintf(stderr, "fuzz_marc: %s (input of %lld bytes: %s)\n", what, static_cast<long long>(input.size()),
                 input.left(64).toHex().constData());
}

void exercise(const QByteArray &input)
{
    static const MarcCharsetHint hints[] = {MarcCharsetHint::Auto, MarcCharsetHint::Gbk, MarcCharsetHint::Utf8};
    static const marc::TagSet tags{QStringLiteral("001"), QStringLiteral("200"), QStringLiteral("245"), QStringLiteral("hdr")};
    for (const marc::RecordSpan &s : marc::splitRecords(input)) {
        check(s.offset >= 0 && s.size > 0 && s.offset + s.size <= input.size(), "span outside the input", input);
        const QByteArrayView record = QByteArrayView(input).sliced(s.offset, s.size);
        for (const MarcCharsetHint hint : hints) {
            marc::RawRecord raw;
            const bool ok = marc::decodeRecord(record, raw, hint);
            marc::RawRecord filtered;
            marc::decodeRecord(record, filtered, hint, &tags);
            if (!ok)
                continue;
            // What is read and can be written reads back with the same tags and texts.
            QByteArray written;
            try {
                written = marc::encodeRecord(raw.leader, raw.fields, raw.charset);
            } catch (const Error &) {
                continue;
            }
            marc::RawRecord again;
            const bool back = marc::decodeRecord(written, again,
                                                 raw.charset == MarcCharset::Utf8 ? MarcCharsetHint::Utf8
                                                                                  : MarcCharsetHint::Gbk);
            check(back, "a written record does not read back", input);
            if (!back)
                continue;
            check(again.fields.size() == raw.fields.size(), "field count changed", input);
            for (qsizetype i = 0; i < qMin(again.fields.size(), raw.fields.size()); ++i) {
                check(again.fields.at(i).tag == raw.fields.at(i).tag, "tag changed", input);
                check(again.fields.at(i).text == raw.fields.at(i).text, "text changed", input);
            }
        }
        TMarc m;
        if (m.setRecordBytes(record)) {
            m.GetFieldData(QStringLiteral("001"));
            m.GetSubFieldData(QStringLiteral("200"), QLatin1Char('a'));
            try {
                m.toIso2709(MarcCharset::Gbk);
                m.Rebuild(true);
                m.setMarcType(mcUSMarc);
            } catch (const Error &) {
            }
        }
        TMarc text;
        text.setMarc(marc::decodeBytes(record, MarcCharset::Gbk));
        text.GetSubFieldData(QStringLiteral("245"), QLatin1Char('a'));
    }
}

class Mutator {
public:
    explicit Mutator(quint32 seed) : m_rng(seed) {}

    int below(int n) { return n <= 0 ? 0 : int(m_rng() % quint32(n)); }

    QByteArray mutate(QByteArray r, const QList<QByteArray> &pool)
    {
        static const char structural[] = {0x1D, 0x1E, 0x1F, '\n', '\r', '0', '9', ' ', 'a', char(0xB0), char(0xE4)};
        const int steps = 1 + below(4);
        for (int s = 0; s < steps; ++s) {
            if (r.isEmpty())
                r = QByteArray(1, '0');
            switch (below(9)) {
            case 0: // a random byte anywhere
                r[below(int(r.size()))] = char(below(256));
                break;
            case 1: // a structural character anywhere
                r[below(int(r.size()))] = structural[below(int(sizeof structural))];
                break;
            case 2: { // a digit in the leader or the directory
                const int at = below(qMin<int>(int(r.size()), 24 + 12 * 8));
                r[at] = char('0' + below(10));
                break;
            }
            case 3: // cut
                r.truncate(below(int(r.size()) + 1));
                break;
            case 4: { // remove a stretch
                const int at = below(int(r.size()));
                r.remove(at, below(32));
                break;
            }
            case 5: { // double a stretch
                const int at = below(int(r.size()));
                r.insert(at, r.mid(at, below(64)));
                break;
            }
            case 6: { // splice with another record
                const QByteArray &other = pool.at(below(int(pool.size())));
                r = r.left(below(int(r.size()))) + other.mid(below(int(other.size())));
                break;
            }
            case 7: { // a big length or base address
                const int at = below(2) ? 0 : 12;
                if (r.size() >= at + 5)
                    r.replace(at, 5, QByteArray::number(below(100000)).rightJustified(5, '0'));
                break;
            }
            default: // several records at once
                r += pool.at(below(int(pool.size())));
                break;
            }
        }
        return r;
    }

private:
    std::mt19937 m_rng;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_marc DIR [ROUNDS] [SECONDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 40000;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 4;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QList<QByteArray> files;
    for (const QString &name : dir.entryList(QDir::Files)) {
        if (name.endsWith(QLatin1String(".md")))
            continue;
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            files << f.readAll();
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "fuzz_marc: no files in %s\n", argv[1]);
        return 2;
    }
    QList<QByteArray> pool;
    for (const QByteArray &file : std::as_const(files)) {
        exercise(file);
        for (const marc::RecordSpan &s : marc::splitRecords(file)) {
            if (s.size < 8192)
                pool << file.mid(s.offset, s.size);
        }
    }
    // A few hand-made edge cases.
    for (const char *special : {"", "0", "00000", "00024nam0 2200000   450 ", "99999nam0 2299999   450 \x1e\x1d",
                                "00037nam0 2200037   450 2009999999990\x1e\x1d", "\x1d\x1d\x1d", "\x1f\x1e\x1d"})
        exercise(QByteArray(special));

    Mutator mutator(20240301u);
    QElapsedTimer clock;
    clock.start();
    int done = 0;
    for (; done < rounds && clock.elapsed() < seconds * 1000; ++done)
        exercise(mutator.mutate(pool.at(mutator.below(int(pool.size()))), pool));
    std::printf("fuzz_marc: %d files, %lld records, %d mutations, %d failures\n", int(files.size()),
                static_cast<long long>(pool.size()), done, g_failures);
    return g_failures == 0 ? 0 : 1;
}
