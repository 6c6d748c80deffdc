#include "z3950_source.h"

#include "marc_xml.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <yaz/zoom.h>

namespace tushu::lookup {

namespace {

// A term as a quoted PQF or CQL term: control characters dropped, quotes and backslashes escaped.
QByteArray quotedTerm(const QString &term)
{
    QString clean = cleanValue(term, 200);
    clean.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    clean.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return '"' + clean.toUtf8() + '"';
}

QByteArray pqfQuery(LookupKey key, const QString &term)
{
    const char *use = key == LookupKey::Isbn ? "7" : key == LookupKey::Issn ? "8" : "4";
    return QByteArray("@attr 1=") + use + ' ' + quotedTerm(term);
}

QByteArray cqlQuery(LookupKey key, const QString &term)
{
    const char *index = key == LookupKey::Isbn ? "isbn" : key == LookupKey::Issn ? "issn" : "title";
    return QByteArray(index) + '=' + quotedTerm(term);
}

// The largest record taken from a target.
constexpr int kMaxRecordBytes = 200000;

} // namespace

TargetAnswer searchTarget(const Z3950Target &target, LookupKey key, const QString &term, int timeoutSeconds)
{
    TargetAnswer answer;
    const bool sru = target.protocol == Z3950Target::Protocol::Sru;
    ZOOM_options options = ZOOM_options_create();
    const QByteArray timeout = QByteArray::number(qMax(1, timeoutSeconds));
    ZOOM_options_set(options, "timeout", timeout.constData());
    const QByteArray database = target.database.toUtf8();
    ZOOM_options_set(options, "databaseName", database.constData());
    ZOOM_options_set(options, "count", QByteArray::number(target.maxRecords).constData());
    if (sru) {
        ZOOM_options_set(options, "sru", "get");
        ZOOM_options_set(options, "sru_version", "1.1");
        ZOOM_options_set(options, "schema", "marcxml");
        ZOOM_options_set(options, "preferredRecordSyntax", "xml");
    } else {
        ZOOM_options_set(options, "preferredRecordSyntax", target.isMarc21() ? "usmarc" : "unimarc");
    }
    ZOOM_connection c = ZOOM_connection_create(options);
    const QByteArray host = sru
        ? QStringLiteral("http://%1:%2/%3").arg(target.host).arg(target.port).arg(target.database).toUtf8()
        : target.host.toUtf8();
    ZOOM_connection_connect(c, host.constData(), sru ? 0 : target.port);
    const char *message = nullptr;
    const char *info = nullptr;
    ZOOM_resultset results = nullptr;
    if (ZOOM_connection_error(c, &message, &info) == 0) {
        ZOOM_query q = ZOOM_query_create();
        const int bad = sru ? ZOOM_query_cql(q, cqlQuery(key, term).constData())
                            : ZOOM_query_prefix(q, pqfQuery(key, term).constData());
        if (bad == 0)
            results = ZOOM_connection_search(c, q);
        ZOOM_query_destroy(q);
    }
    if (ZOOM_connection_error(c, &message, &info) != 0) {
        answer.error = QString::fromUtf8(message ? message : "")
            + (info && *info ? QStringLiteral("：") + QString::fromUtf8(info) : QString());
    } else if (results) {
        const size_t size = ZOOM_resultset_size(results);
        const size_t wanted = qMin<size_t>(size, size_t(target.maxRecords));
        for (size_t i = 0; i < wanted; ++i) {
            ZOOM_record rec = ZOOM_resultset_record(results, i);
            if (!rec)
                break;
            int length = 0;
            const char *raw = ZOOM_record_get(rec, "raw", &length);
            if (raw && length > 0 && length <= kMaxRecordBytes)
                answer.records << QByteArray(raw, length);
        }
        if (ZOOM_connection_error(c, &message, &info) != 0 && answer.records.isEmpty())
            answer.error = QString::fromUtf8(message ? message : "");
    }
    if (results)
        ZOOM_resultset_destroy(results);
    ZOOM_connection_destroy(c);
    ZOOM_options_destroy(options);
    return answer;
}

QList<TMarc> answerRecords(const Z3950Target &target, const TargetAnswer &answer)
{
    QList<TMarc> out;
    for (const QByteArray &bytes : answer.records) {
        if (bytes.trimmed().startsWith('<')) {
            out << recordsFromMarcXml(bytes, 1);
            continue;
        }
        TMarc m;
        const MarcCharsetHint hint = target.charset.startsWith(QLatin1String("UTF"), Qt::CaseInsensitive)
            ? MarcCharsetHint::Utf8
            : MarcCharsetHint::Gbk;
        if (m.setRecordBytes(bytes, hint))
            out << m;
    }
    return out;
}

Z3950Source::Z3950Source(Z3950Target target, QObject *parent)
    : LookupSource(target.name, parent), m_target(std::move(target))
{
}

Z3950Source::~Z3950Source()
{
    if (m_cancelled)
        m_cancelled->store(true);
}

bool Z3950Source::canSearch(LookupKey) const
{
    return true;
}

void Z3950Source::run()
{
    m_position = 0;
    searchNext();
}

void Z3950Source::abort()
{
    if (m_cancelled)
        m_cancelled->store(true);
    m_cancelled.reset();
}

void Z3950Source::searchNext()
{
    const QStringList ids = identifiers();
    if (!isRunning())
        return;
    if (m_position >= ids.size()) {
        finish();
        return;
    }
    const QString id = ids.at(m_position);
    const QString term = key() == LookupKey::Title ? id : normalizedIdentifier(id);
    if (term.isEmpty()) {
        reportNotFound(id);
        ++m_position;
        searchNext();
        return;
    }
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_cancelled = cancelled;
    const Z3950Target target = m_target;
    const LookupKey k = key();
    const int seconds = qMax(1, timeLimit() / 1000);
    // The answer comes back through the application object, which outlives every source; the
    // flag, set on this thread when the run ends or the source goes, says whether anyone waits.
    QThreadPool::globalInstance()->start([this, cancelled, target, k, term, seconds, id] {
        const TargetAnswer answer = searchTarget(target, k, term, seconds);
        if (cancelled->load())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, cancelled, answer, id] {
                if (cancelled->load())
                    return;
                for (const TMarc &m : answerRecords(m_target, answer))
                    report(recordFromMarc(m, key(), id, name()));
                reportNotFound(id);
                emit progress(100 * (m_position + 1) / int(identifiers().size()));
                ++m_position;
                searchNext();
            },
            Qt::QueuedConnection);
    });
}

} // namespace tushu::lookup
