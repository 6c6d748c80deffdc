#pragma once

#include "lookup_record.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

namespace tushu::lookup {

// One place records can be looked up in: the local catalogue, the pre-cataloguing table, the
// remote and extended catalogues, an online service, a Z39.50 or SRU target.
//
// start() takes a list of identifiers and returns at once; the source then reports each record
// it finds (recordFound), each identifier it finds nothing for (notFound), and at the end
// finished(), exactly once per start, with notFoundIdentifiers() listing what was not found.
// stop() ends a run early: what was not searched yet is not found. A run that takes longer
// than its time limit is stopped the same way, so every run ends.
class LookupSource : public QObject {
    Q_OBJECT
public:
    explicit LookupSource(QString name, QObject *parent = nullptr);
    ~LookupSource() override;

    const QString &name() const { return m_name; }
    // Whether the source can search by the key at all (a book catalogue has no ISSN).
    virtual bool canSearch(LookupKey key) const = 0;

    // Starts a run; a run under way is stopped first. Identifiers are trimmed; empty ones dropped.
    void start(LookupKey key, const QStringList &identifiers);
    // Ends the run under way; finished() follows at once.
    void stop();
    bool isRunning() const { return m_running; }

    LookupKey key() const { return m_key; }
    const QStringList &identifiers() const { return m_identifiers; }
    const QStringList &notFoundIdentifiers() const { return m_notFound; }
    // Why the last run found nothing, when it failed as a whole (no connection, no address).
    const QString &failure() const { return m_failure; }

    // The time limit of a whole run, in milliseconds (0: none).
    void setTimeLimit(int ms) { m_timeLimit = ms; }
    int timeLimit() const { return m_timeLimit; }

signals:
    void recordFound(const tushu::lookup::LookupRecord &record);
    void notFound(const QString &identifier);
    // How far the run is, 0 to 100.
    void progress(int percent);
    void finished();

protected:
    // Begins the work for identifiers(); called from the event loop after start().
    virtual void run() = 0;
    // Lets go of whatever the run holds (requests, threads); called once when it ends.
    virtual void abort() { }

    // For the subclasses: report and end.
    void report(const LookupRecord &record);
    void reportNotFound(const QString &identifier);
    // Marks the identifiers not reported yet as not found, then ends the run.
    void finish();
    void fail(const QString &why);
    // Identifiers that have had neither a record nor a not-found report.
    QStringList unanswered() const;

private:
    QString m_name;
    LookupKey m_key = LookupKey::Isbn;
    QStringList m_identifiers;
    QStringList m_notFound;
    QStringList m_answered;
    QString m_failure;
    bool m_running = false;
    int m_timeLimit = 30000;
    int m_generation = 0;
    QTimer m_limit;
};

} // namespace tushu::lookup
