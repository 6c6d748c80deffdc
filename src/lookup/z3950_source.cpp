/*
 * Runs Z39.50 and SRU look-ups by starting one helper process per identifier, so that the protocol
 * work happens outside this program. run resets m_position and calls searchNext, which picks the
 * next identifier's term and calls startHelper. startHelper builds the helper's command line with
 * helperArguments and collects its standard output up to a size cap. When the helper finishes,
 * readHelperAnswer splits that output into framed parts, answerRecords turns the parts into MARC
 * records, each record is reported, and searchNext moves to the next identifier. m_helper holds
 * the one running helper; dropHelper is the only place it is killed and released.
 */
#include "z3950_source.h"

#include "helper_programs.h"
#include "marc_xml.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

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

// Z39.50 query in PQF. An ISBN term 123 gives @attr 1=7 "123"; ISSN uses 8; every other key
// searches by title with 4.
QByteArray pqfQuery(LookupKey key, const QString &term)
{
    const char *use = key == LookupKey::Isbn ? "7" : key == LookupKey::Issn ? "8" : "4";
    return QByteArray("@attr 1=") + use + ' ' + quotedTerm(term);
}

// SRU query in CQL, with the same key choice as pqfQuery: an ISSN term 123 gives issn="123".
QByteArray cqlQuery(LookupKey key, const QString &term)
{
    const char *index = key == LookupKey::Isbn ? "isbn" : key == LookupKey::Issn ? "issn" : "title";
    return QByteArray(index) + '=' + quotedTerm(term);
}

// The program that runs one search through libyaz (z3950_helper.cpp).
const QString kHelperName = QStringLiteral("tushu-z3950");

// The records asked for in one search.
int recordsPerSearch(const Z3950Target &target)
{
    // Clamped to 1..50, so a target configured with 0 asks for 1 record and one configured with
    // 100 asks for 50.
    return qBound(1, target.maxRecords, 50);
}

// What the helper may write for one search: every record at its largest, and a message.
qsizetype maxAnswerBytes(const Z3950Target &target)
{
    // Each record may carry up to 32 bytes of framing besides its body, plus 64 KiB of slack. With
    // 10 records this is 10 × 200032 + 65536 = 2065856 bytes.
    return qsizetype(recordsPerSearch(target)) * (kMaxTargetRecordBytes + 32) + 64 * 1024;
}

} // namespace

QString z3950HelperPath()
{
    return helperProgram(kHelperName);
}

QStringList helperArguments(const Z3950Target &target, LookupKey key, const QString &term, int timeoutSeconds)
{
    // For SRU the address is a full URL built from host, port and database; the port and database
    // are still passed separately after it.
    const bool sru = target.protocol == Z3950Target::Protocol::Sru;
    const QString host
        = sru ? QStringLiteral("http://%1:%2/%3").arg(target.host).arg(target.port).arg(target.database) : target.host;
    // The order of the arguments is fixed: protocol, address, port, database, record syntax,
    // record count, timeout in seconds (clamped to 1..600), query.
    return {sru ? QStringLiteral("sru") : QStringLiteral("z3950"), host, QString::number(target.port), target.database,
        target.isMarc21() ? QStringLiteral("usmarc") : QStringLiteral("unimarc"),
        QString::number(recordsPerSearch(target)), QString::number(qBound(1, timeoutSeconds, 600)),
        QString::fromUtf8(sru ? cqlQuery(key, term) : pqfQuery(key, term))};
}

bool readHelperAnswer(const QByteArray &bytes, int maxRecords, TargetAnswer &answer)
{
    // The answer is cleared first, so after a false return it may hold only the parts read before
    // the bad one.
    answer = {};
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype eol = bytes.indexOf('\n', at);
        // Each header must be a kind byte, a space and a length, ended by a newline, 3 to 12 bytes
        // long. A missing newline or a longer header makes the whole answer unreadable.
        if (eol < 0 || eol - at < 3 || eol - at > 12 || bytes.at(at + 1) != ' ')
            return false;
        const char kind = bytes.at(at);
        bool ok = false;
        const qsizetype length = bytes.mid(at + 2, eol - at - 2).toLongLong(&ok);
        // The length may not exceed the record limit or the bytes left after the newline, so a
        // truncated body is refused rather than read short.
        if (!ok || length < 0 || length > kMaxTargetRecordBytes || length > bytes.size() - eol - 1)
            return false;
        // Example: "R 5\nabcde" gives eol 3, length 5, body "abcde", and the next header starts at
        // offset 9.
        const QByteArray body = bytes.mid(eol + 1, length);
        // Records beyond maxRecords are still parsed for framing but are dropped. A later E part
        // replaces an earlier one, and only its first 500 bytes are kept.
        if (kind == 'R' && answer.records.size() < maxRecords)
            answer.records << body;
        else if (kind == 'E')
            answer.error = QString::fromUtf8(body.left(500));
        else if (kind != 'R')
            return false;
        at = eol + 1 + length;
    }
    return true;
}

QList<TMarc> answerRecords(const Z3950Target &target, const TargetAnswer &answer)
{
    QList<TMarc> out;
    for (const QByteArray &bytes : answer.records) {
        // A record is recognised per record: if its first non-blank byte is '<' it is read as
        // MARCXML, otherwise as ISO 2709.
        if (bytes.trimmed().startsWith('<')) {
            out << recordsFromMarcXml(bytes, 1);
            continue;
        }
        TMarc m;
        // Any charset name starting with UTF, in any case, reads as UTF-8. Every other name, empty
        // included, reads as GBK.
        const MarcCharsetHint hint = target.charset.startsWith(QLatin1String("UTF"), Qt::CaseInsensitive)
            ? MarcCharsetHint::Utf8
            : MarcCharsetHint::Gbk;
        // A record whose bytes setRecordBytes rejects is skipped; the rest of the answer is still
        // used.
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
    dropHelper();
}

bool Z3950Source::canSearch(LookupKey) const
{
    return true;
}

void Z3950Source::run()
{
    // Each run starts again from the first identifier.
    m_position = 0;
    searchNext();
}

void Z3950Source::abort()
{
    dropHelper();
}

void Z3950Source::dropHelper()
{
    // m_helper is cleared before anything else, so a nested call finds nothing to drop.
    QProcess *p = m_helper;
    m_helper = nullptr;
    if (!p)
        return;
    // Disconnecting first keeps the finished handler from running for a helper that is being
    // killed.
    p->disconnect(this);
    if (p->state() != QProcess::NotRunning) {
        // SIGKILL: the helper may be stuck inside libyaz; it is gone at once and reaped here.
        p->kill();
        p->waitForFinished(2000);
    }
    // The process is deleted later, not at once, because the finished handler calls this from
    // inside the process's own signal.
    p->deleteLater();
}

void Z3950Source::startHelper(const QString &id, const QString &term)
{
    const QString program = z3950HelperPath();
    // An empty path means no helper program was found; the run fails before any process is
    // created.
    if (program.isEmpty()) {
        fail(QStringLiteral("找不到联机查询程序 %1，请重新安装本软件！").arg(kHelperName));
        return;
    }
    // Any previous helper is released first, so at most one helper runs for this source.
    dropHelper();
    auto *p = new QProcess;
    m_helper = p;
    p->setProgram(program);
    // timeLimit is in milliseconds and is converted to whole seconds, with a minimum of 1: 500 ms
    // gives 0, which becomes 1.
    p->setArguments(helperArguments(m_target, key(), term, qMax(1, timeLimit() / 1000)));
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    // The buffer is shared by both handlers and lives as long as the lambdas that capture it, not
    // as long as this call.
    auto received = std::make_shared<QByteArray>();
    const qsizetype cap = maxAnswerBytes(m_target);
    connect(p, &QProcess::readyReadStandardOutput, this, [this, p, received, cap] {
        // Reading at most cap + 1 − size bytes lets the buffer grow one byte past the cap, which
        // is how an oversized answer is detected.
        received->append(p->read(cap + 1 - received->size()));
        // More than a search can give: the helper goes, and its end fails the run.
        if (received->size() > cap)
            p->kill();
    });
    connect(p, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(QStringLiteral("无法启动联机查询程序 %1！").arg(kHelperName));
    });
    connect(p, &QProcess::finished, this, [this, p, received, cap, id](int code, QProcess::ExitStatus status) {
        // Output still unread when the process ends is collected here before the answer is
        // checked.
        received->append(p->read(cap + 1 - received->size()));
        TargetAnswer answer;
        // A crash, a non-zero exit code, an answer over the cap or a malformed answer fails the
        // whole run. An error message from the target (an E part) does not.
        if (status != QProcess::NormalExit || code != 0 || received->size() > cap
            || !readHelperAnswer(*received, recordsPerSearch(m_target), answer)) {
            fail(QStringLiteral("Z39.50/SRU 服务器的回答无法读取，本次查询失败！"));
            return;
        }
        // The finished helper is released before the next search starts a new one.
        dropHelper();
        for (const TMarc &m : answerRecords(m_target, answer))
            report(recordFromMarc(m, key(), id, name()));
        reportNotFound(id);
        // Progress is reported before the increment. With 3 identifiers, the first search reports
        // 33 and the last reports 100.
        emit progress(100 * (m_position + 1) / int(identifiers().size()));
        ++m_position;
        searchNext();
    });
    p->start();
}

void Z3950Source::searchNext()
{
    const QStringList ids = identifiers();
    // Stops the chain once the run has ended, for example after abort or fail.
    if (!isRunning())
        return;
    if (m_position >= ids.size()) {
        finish();
        return;
    }
    const QString id = ids.at(m_position);
    // Titles are searched as typed; ISBN and ISSN terms are normalized first.
    const QString term = key() == LookupKey::Title ? id : normalizedIdentifier(id);
    // A term that normalizes to empty is reported as not found without starting a helper, and the
    // chain moves straight to the next identifier.
    if (term.isEmpty()) {
        reportNotFound(id);
        ++m_position;
        searchNext();
        return;
    }
    startHelper(id, term);
}

} // namespace tushu::lookup
