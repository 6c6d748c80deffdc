/*
 * Runs sources one at a time and moves to the next only when the current one finishes with no
 * records and no stop was asked. The first source with records, a stop, or the last source ends
 * the chain with a single finished outcome.
 */
#include "lookup_chain.h"

namespace tushu::lookup {

LookupChain::LookupChain(QObject *parent) : QObject(parent)
{
}

LookupChain::~LookupChain()
{
    // Disconnecting every source from this chain keeps signals from sources destroyed along with
    // it from reaching the half-destroyed object.
    m_running = false;
    for (auto &s : m_sources)
        s->disconnect(this);
}

void LookupChain::add(std::unique_ptr<LookupSource> source)
{
    LookupSource *s = source.get();
    connect(s, &LookupSource::recordFound, this, [this](const LookupRecord &r) { m_records << r; });
    connect(s, &LookupSource::progress, this, &LookupChain::progress);
    connect(s, &LookupSource::finished, this, [this, s] {
        // A finish from a source other than the current one is ignored.
        if (!m_running || m_index >= m_sources.size() || m_sources[m_index].get() != s)
            return;
        if (m_records.isEmpty() && !m_stopping && m_index + 1 < m_sources.size()) {
            startAt(m_index + 1);
            return;
        }
        ChainOutcome out;
        out.records = m_records;
        out.source = s->name();
        out.notFound = s->notFoundIdentifiers();
        out.failure = s->failure();
        out.stopped = m_stopping;
        m_running = false;
        m_stopping = false;
        emit finished(out);
    });
    m_sources.push_back(std::move(source));
}

void LookupChain::start(LookupKey key, const QStringList &identifiers)
{
    stop();
    m_key = key;
    m_identifiers = identifiers;
    m_records.clear();
    m_running = true;
    m_stopping = false;
    // With no sources the chain ends at once, with every identifier not found.
    if (m_sources.empty()) {
        m_running = false;
        ChainOutcome out;
        out.notFound = identifiers;
        emit finished(out);
        return;
    }
    startAt(0);
}

void LookupChain::startAt(size_t index)
{
    m_index = index;
    emit sourceStarted(m_sources[index]->name());
    m_sources[index]->start(m_key, m_identifiers);
}

void LookupChain::stop()
{
    if (!m_running)
        return;
    m_stopping = true;
    m_sources[m_index]->stop();
}

} // namespace tushu::lookup
