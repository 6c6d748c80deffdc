#pragma once

#include "lookup_settings.h"
#include "lookup_source.h"

#include <QByteArray>

class QProcess;

namespace tushu::lookup {

// The records a target gives for one search, as they came: ISO 2709 bytes for Z39.50,
// MARCXML for SRU. error holds the target's own message when the search failed.
struct TargetAnswer {
    QList<QByteArray> records;
    QString error;
};

// The largest record taken from a target.
inline constexpr int kMaxTargetRecordBytes = 200000;

// The helper program that runs one search through libyaz in a process of its own, with
// limits on its memory and CPU time (z3950_helper.cpp): beside the running program, or in the
// build folder. Empty when there is none.
QString z3950HelperPath();
// Its command line for one search: the protocol, the address, the record syntax, the number
// of records, the seconds of silence it waits at most, and the query (PQF or CQL).
QStringList helperArguments(const Z3950Target &target, LookupKey key, const QString &term, int timeoutSeconds);
// Reads what the helper wrote: "R <n>" or "E <n>" lines, each followed by n bytes; at most
// maxRecords records. False when the answer is not in that form or a part is too large.
bool readHelperAnswer(const QByteArray &bytes, int maxRecords, TargetAnswer &answer);

// The records of an answer as MARC records (the target's syntax and charset decide how the
// bytes are read).
QList<TMarc> answerRecords(const Z3950Target &target, const TargetAnswer &answer);

// A Z39.50 or SRU target as a look-up source: searched by ISBN (Bib-1 use 7 / CQL isbn), ISSN
// (8 / issn) and title (4 / title). Each search runs in the helper process, so that the window
// that started it goes on and nothing a target sends can end the program; the run's time limit
// kills the helper. A search the target refuses counts as not found; a helper that dies or
// answers out of form fails the run.
class Z3950Source : public LookupSource {
    Q_OBJECT
public:
    explicit Z3950Source(Z3950Target target, QObject *parent = nullptr);
    ~Z3950Source() override;

    bool canSearch(LookupKey key) const override;
    const Z3950Target &target() const { return m_target; }

protected:
    void run() override;
    void abort() override;

private:
    void searchNext();
    void startHelper(const QString &id, const QString &term);
    void dropHelper();

    Z3950Target m_target;
    int m_position = 0;
    QProcess *m_helper = nullptr;
};

} // namespace tushu::lookup
