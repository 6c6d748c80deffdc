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
#include "marc_fuzz.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace tushu;

namespace {

test::Failures g_failures("fuzz_marc");

void exercise(const QByteArray &input)
{
    static const MarcCharsetHint hints[] = {MarcCharsetHint::Auto, MarcCharsetHint::Gbk, MarcCharsetHint::Utf8};
    static const marc::TagSet tags {
        QStringLiteral("001"), QStringLiteral("200"), QStringLiteral("245"), QStringLiteral("hdr")};
    for (const marc::RecordSpan &s : marc::splitRecords(input)) {
        g_failures.check(
            s.offset >= 0 && s.size > 0 && s.offset + s.size <= input.size(), "span outside the input", input);
        const QByteArrayView record = QByteArrayView(input).sliced(s.offset, s.size);
        for (const MarcCharsetHint hint : hints) {
            marc::RawRecord raw;
            const bool ok = marc::decodeRecord(record, raw, hint);
            marc::RawRecord filtered;
            marc::decodeRecord(record, filtered, hint, &tags);
            if (!ok)
                continue;
            for (const marc::RawField &f : raw.fields)
                g_failures.check(!f.text.contains(QLatin1Char(0x1D)) && !f.text.contains(QLatin1Char(0x1E)),
                    "a terminator in a field's text", input);
            // What is read and can be written reads back with the same tags and texts.
            QByteArray written;
            try {
                written = marc::encodeRecord(raw.leader, raw.fields, raw.charset);
            } catch (const Error &) {
                continue;
            }
            marc::RawRecord again;
            const bool back = marc::decodeRecord(
                written, again, raw.charset == MarcCharset::Utf8 ? MarcCharsetHint::Utf8 : MarcCharsetHint::Gbk);
            g_failures.check(back, "a written record does not read back", input);
            if (!back)
                continue;
            g_failures.check(again.fields.size() == raw.fields.size(), "field count changed", input);
            for (qsizetype i = 0; i < qMin(again.fields.size(), raw.fields.size()); ++i) {
                g_failures.check(again.fields.at(i).tag == raw.fields.at(i).tag, "tag changed", input);
                g_failures.check(again.fields.at(i).text == raw.fields.at(i).text, "text changed", input);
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const std::optional<test::FuzzRun> arguments = test::fuzzRun(argc, argv, "fuzz_marc", 40000, 4);
    if (!arguments)
        return 2;
    const QList<QByteArray> &files = arguments->files;
    const int rounds = arguments->rounds;
    const int seconds = arguments->seconds;
    for (const QByteArray &file : files)
        exercise(file);
    const QList<QByteArray> pool = test::recordPool(files);
    // A few hand-made edge cases.
    for (const char *special : {"", "0", "00000", "00024nam0 2200000   450 ", "99999nam0 2299999   450 \x1e\x1d",
             "00037nam0 2200037   450 2009999999990\x1e\x1d", "\x1d\x1d\x1d", "\x1f\x1e\x1d"})
        exercise(QByteArray(special));

    test::Mutator mutator(20240301u);
    QElapsedTimer clock;
    clock.start();
    int done = 0;
    for (; done < rounds && clock.elapsed() < seconds * 1000; ++done)
        exercise(mutator.mutate(pool.at(mutator.below(int(pool.size()))), pool));
    std::printf("fuzz_marc: %d files, %lld records, %d mutations, %d failures\n", int(files.size()),
        static_cast<long long>(pool.size()), done, g_failures.count());
    return g_failures.count() == 0 ? 0 : 1;
}
