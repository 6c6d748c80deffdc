#pragma once

#include "lookup_settings.h"
#include "lookup_source.h"

#include <QByteArray>
#include <atomic>
#include <memory>

namespace tushu::lookup {

// The records a target gives for one search, as they came: ISO 2709 bytes for Z39.50,
// MARCXML for SRU. error holds the target's own message when the search failed.
struct TargetAnswer {
    QList<QByteArray> records;
    QString error;
};

// One search on a target, blocking, with the target's time limit (for a worker thread).
TargetAnswer searchTarget(const Z3950Target &target, LookupKey key, const QString &term, int timeoutSeconds);

// The records of an answer as MARC records (the target's syntax and charset decide how the
// bytes are read).
QList<TMarc> answerRecords(const Z3950Target &target, const TargetAnswer &answer);

// A Z39.50 or SRU target as a look-up source: searched by ISBN (Bib-1 use 7 / CQL isbn), ISSN
// (8 / issn) and title (4 / title), each search in a worker thread so that the window that
// started it goes on. A search that fails counts as not found.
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

    Z3950Target m_target;
    int m_position = 0;
    // Tells a worker whose run was stopped to keep its answer to itself.
    std::shared_ptr<std::atomic_bool> m_cancelled;
};

} // namespace tushu::lookup
