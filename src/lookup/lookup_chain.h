#pragma once

#include "lookup_source.h"

#include <memory>
#include <vector>

namespace tushu::lookup {

// What a chain of sources found: the records of the first source that found any, or none.
struct ChainOutcome {
    QList<LookupRecord> records;
    QString source; // the source the records came from, else the last one asked
    QStringList notFound; // of the last source asked
    QString failure; // of the last source asked
    bool stopped = false;
};

// Asks sources one after another until one finds records: the main service and then the
// remote catalogue, or the backup services in turn. Each source keeps its own time limit,
// so the chain always ends with finished().
class LookupChain : public QObject {
    Q_OBJECT
public:
    explicit LookupChain(QObject *parent = nullptr);
    ~LookupChain() override;

    void add(std::unique_ptr<LookupSource> source);
    bool isEmpty() const { return m_sources.empty(); }
    void start(LookupKey key, const QStringList &identifiers);
    void stop();
    bool isRunning() const { return m_running; }

signals:
    // A source begins (the screen shows which).
    void sourceStarted(const QString &name);
    void progress(int percent);
    void finished(const tushu::lookup::ChainOutcome &outcome);

private:
    void startAt(size_t index);

    std::vector<std::unique_ptr<LookupSource>> m_sources;
    LookupKey m_key = LookupKey::Isbn;
    QStringList m_identifiers;
    size_t m_index = 0;
    bool m_running = false;
    bool m_stopping = false;
    QList<LookupRecord> m_records;
};

} // namespace tushu::lookup
