#pragma once

// What the MARC fuzz tests share: their arguments and fixtures, the count of what they
// find wrong, and the mutations they make of real records (bytes changed, structural
// characters and digits put into the leader and directory, pieces cut, doubled and
// spliced, records run together).

#include "iso2709.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>

namespace tushu::test {

// The MARC files in a folder (what is not a note).
inline QList<QByteArray> readMarcFiles(const QString &path)
{
    const QDir dir(path);
    QList<QByteArray> files;
    for (const QString &name : dir.entryList(QDir::Files)) {
        if (name.endsWith(QLatin1String(".md")))
            continue;
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            files << f.readAll();
    }
    return files;
}

// What a fuzz test is told: NAME DIR [ROUNDS] [SECONDS], the fixtures in DIR; it stops
// after ROUNDS mutations or SECONDS seconds, whichever comes first.
struct FuzzRun {
    QList<QByteArray> files;
    int rounds = 0;
    int seconds = 0;
};

// The run's arguments and files; nothing (after a word on stderr) when they are missing.
inline std::optional<FuzzRun> fuzzRun(int argc, char *argv[], const char *name, int rounds, int seconds)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [ROUNDS] [SECONDS]\n", name);
        return std::nullopt;
    }
    FuzzRun run;
    run.rounds = argc > 2 ? std::atoi(argv[2]) : rounds;
    run.seconds = argc > 3 ? std::atoi(argv[3]) : seconds;
    run.files = readMarcFiles(QString::fromLocal8Bit(argv[1]));
    if (run.files.isEmpty()) {
        std::fprintf(stderr, "%s: no files in %s\n", name, argv[1]);
        return std::nullopt;
    }
    return run;
}

// Counts what a fuzz run finds wrong, saying each time what and the input's first bytes.
class Failures {
public:
    explicit Failures(const char *name) : m_name(name) { }
    void check(bool ok, const char *what, const QByteArray &input)
    {
        if (ok)
            return;
        ++m_count;
        std::fprintf(stderr, "%s: %s (input of %lld bytes: %s)\n", m_name, what, static_cast<long long>(input.size()),
            input.left(64).toHex().constData());
    }
    int count() const { return m_count; }

private:
    const char *m_name;
    int m_count = 0;
};

// The records of the files, those of a reasonable size, to mutate.
inline QList<QByteArray> recordPool(const QList<QByteArray> &files)
{
    QList<QByteArray> pool;
    for (const QByteArray &file : files) {
        for (const marc::RecordSpan &s : marc::splitRecords(file)) {
            if (s.size < 8192)
                pool << file.mid(s.offset, s.size);
        }
    }
    return pool;
}

class Mutator {
public:
    explicit Mutator(quint32 seed) : m_rng(seed) { }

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

} // namespace tushu::test
