/*
 * Provides the run bookkeeping shared by every lookup source. start() resets the state and defers
 * run() to the event loop. Subclasses then call report, reportNotFound, fail or finish. finish()
 * is the one exit: it stops the timer, calls abort(), marks the unanswered identifiers not found
 * and emits finished(). A generation counter is raised by each start and each finish, so a
 * deferred start overtaken by stop() or by a newer start does nothing.
 */
#include "lookup_source.h"

namespace tushu::lookup {

LookupSource::LookupSource(QString name, QObject *parent) : QObject(parent), m_name(std::move(name))
{
    m_limit.setSingleShot(true);
    // The timer acts only while a run is under way; it fails the run so the timeout message
    // becomes its failure.
    connect(&m_limit, &QTimer::timeout, this, [this] {
        if (m_running)
            fail(QStringLiteral("搜索超时，请重新搜索！"));
    });
}

LookupSource::~LookupSource() = default;

void LookupSource::start(LookupKey key, const QStringList &identifiers)
{
    // Stopping first emits finished() for the earlier run before the new run begins.
    if (m_running)
        stop();
    m_key = key;
    m_identifiers.clear();
    for (const QString &id : identifiers) {
        const QString trimmed = id.trimmed();
        // Duplicates are dropped after trimming, so " 123" and "123" are searched once.
        if (!trimmed.isEmpty() && !m_identifiers.contains(trimmed))
            m_identifiers << trimmed;
    }
    m_notFound.clear();
    m_answered.clear();
    m_failure.clear();
    m_running = true;
    // A limit of 0 leaves the timer stopped, so the run has no time limit.
    if (m_timeLimit > 0)
        m_limit.start(m_timeLimit);
    const int generation = ++m_generation;
    // The work starts from the event loop, so a caller connects to the signals before
    // anything is reported, whatever the source.
    QTimer::singleShot(0, this, [this, generation] {
        if (!m_running || generation != m_generation)
            return;
        // With nothing to search, or a key the source cannot search, the run ends at once with
        // every identifier not found.
        if (m_identifiers.isEmpty() || !canSearch(m_key)) {
            finish();
            return;
        }
        run();
    });
}

void LookupSource::stop()
{
    if (m_running)
        finish();
}

void LookupSource::report(const LookupRecord &record)
{
    if (!m_running)
        return;
    // Several records for one identifier each emit recordFound, but the identifier is marked
    // answered once.
    if (!m_answered.contains(record.identifier))
        m_answered << record.identifier;
    emit recordFound(record);
}

void LookupSource::reportNotFound(const QString &identifier)
{
    // Not-found is reported at most once per identifier, and never after a record was found for
    // it.
    if (!m_running || m_answered.contains(identifier))
        return;
    m_answered << identifier;
    m_notFound << identifier;
    emit notFound(identifier);
}

QStringList LookupSource::unanswered() const
{
    QStringList out;
    for (const QString &id : m_identifiers) {
        if (!m_answered.contains(id))
            out << id;
    }
    return out;
}

void LookupSource::fail(const QString &why)
{
    // Only the first reason is kept.
    if (m_failure.isEmpty())
        m_failure = why;
    finish();
}

void LookupSource::finish()
{
    if (!m_running)
        return;
    m_limit.stop();
    abort();
    for (const QString &id : unanswered())
        reportNotFound(id);
    // m_running is cleared only after the sweep, because reportNotFound ignores calls made when no
    // run is under way.
    m_running = false;
    ++m_generation;
    emit progress(100);
    emit finished();
}

} // namespace tushu::lookup
