#include "database.h"

#include <QSqlDriver>
#include <libpq-fe.h>
#include <sqlite3.h>

#include "log_file.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace tushu {

namespace {

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("tushu_%1").arg(counter.fetchAndAddOrdered(1));
}

QString errorText(const QSqlError &e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed();
    return text;
}

// An engine's error text as the log keeps it: without the values of the row at fault, which
// may be a reader's personal data. Only the first line is kept (PostgreSQL's DETAIL, for
// one, repeats the whole row); a value quoted after a colon (to the end of the line, as it
// may hold quotes itself), and the statement text after "at or near", become "…".
QString errorTextForLog(const QString &text)
{
    QString out = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    const qsizetype near = out.indexOf(QLatin1String(" at or near "));
    if (near >= 0)
        out = out.left(near + 12) + QStringLiteral("…");
    static const QRegularExpression quotedValue(QStringLiteral(R"re(:\s*["'].*$)re"));
    out.replace(quotedValue, QStringLiteral(": …"));
    return out;
}

// Why a connection to a server could not be made, in the librarian's words.
QString connectFailure(const QString &text, const PgParams &params)
{
    const QString server = params.port > 0 ? QStringLiteral("%1:%2").arg(params.host).arg(params.port) : params.host;
    if (text.contains(QLatin1String("password authentication failed"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("no password supplied"), Qt::CaseInsensitive))
        return QStringLiteral("数据库服务器 %1 不接受用户 %2 的密码！").arg(server, params.user);
    if (text.contains(QLatin1String("role \""), Qt::CaseInsensitive) && text.contains(QLatin1String("does not exist")))
        return QStringLiteral("数据库服务器 %1 上没有用户 %2！").arg(server, params.user);
    if (text.contains(QLatin1String("database \""), Qt::CaseInsensitive)
        && text.contains(QLatin1String("does not exist")))
        return QStringLiteral("数据库服务器 %1 上没有数据库 %2！").arg(server, params.database);
    if (text.contains(QLatin1String("too many")) || text.contains(QLatin1String("remaining connection slots")))
        return QStringLiteral("数据库服务器 %1 的连接数已满，请稍后再试！").arg(server);
    if (text.contains(QLatin1String("pg_hba.conf")))
        return QStringLiteral("数据库服务器 %1 不允许这台电脑以用户 %2 连接！").arg(server, params.user);
    return QStringLiteral("无法连接数据库服务器 %1，请检查服务器地址和网络！").arg(server);
}

void setFailure(QString *errorText, QString *databaseText, const QString &message, const QString &engineText)
{
    if (errorText)
        *errorText = message;
    if (databaseText)
        *databaseText = engineText;
}

// libpq's options of every server connection: a peer that stops answering is found by TCP
// within seconds (keepalive probes after 10 s idle, every 3 s, 3 of them; unacknowledged data
// for 10 s), and a connection attempt gives up after 5 s.
const char *const kServerOptions = "connect_timeout=5;keepalives=1;keepalives_idle=10;keepalives_interval=3;"
                                   "keepalives_count=3;tcp_user_timeout=10000";

using SteadyClock = std::chrono::steady_clock;

// Waits until the socket is ready for reading or writing or the deadline passes.
bool waitForSocket(int fd, bool forWriting, SteadyClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (fd < 0 || left <= 0)
        return false;
    pollfd p {fd, short(forWriting ? POLLOUT : POLLIN), 0};
    return ::poll(&p, 1, int(left)) > 0;
}

// Whether the server answers a new connection and a `select 1` before the deadline. A server
// that refuses the connection with a message of its own answers; one that is silent until
// the deadline, or cannot be reached, does not.
bool serverAnswers(const PgParams &params, SteadyClock::time_point deadline)
{
    const QByteArray host = params.host.toUtf8(), port = QByteArray::number(params.port), user = params.user.toUtf8(),
                     password = params.password.toUtf8(), database = params.database.toUtf8();
    const char *keys[] = {"host", "port", "user", "password", "dbname", "application_name", nullptr};
    const char *values[]
        = {host.isEmpty() ? nullptr : host.constData(), params.port > 0 ? port.constData() : nullptr, user.constData(),
            password.isEmpty() ? nullptr : password.constData(), database.constData(), "tushu watchdog", nullptr};
    PGconn *conn = PQconnectStartParams(keys, values, 0);
    if (!conn)
        return true; // no memory for a probe: leave the statement alone
    const auto answered = [conn] {
        const QByteArray text = PQerrorMessage(conn);
        return text.contains("FATAL") || text.contains("ERROR");
    };
    bool alive = false;
    PostgresPollingStatusType state = PQstatus(conn) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        if (!waitForSocket(PQsocket(conn), state == PGRES_POLLING_WRITING, deadline))
            break;
        state = PQconnectPoll(conn);
    }
    if (state == PGRES_POLLING_FAILED) {
        alive = answered();
    } else if (state == PGRES_POLLING_OK && PQsendQuery(conn, "select 1")) {
        while (!alive) {
            if (!PQconsumeInput(conn))
                break;
            if (!PQisBusy(conn)) {
                alive = true;
                break;
            }
            if (!waitForSocket(PQsocket(conn), false, deadline))
                break;
        }
    }
    PQfinish(conn);
    return alive;
}

// Watches the statements that run on servers. A statement running longer than kWatchAfter
// has its server asked, on a connection of its own, whether it still answers; while it does,
// the statement is left alone (a long statistics query) and asked about again every
// kProbeEvery. A server that gives no answer within kProbeDeadline (a stopped process whose
// kernel still keeps the TCP connection, a cut network before TCP notices) gets the stuck
// connection's socket shut down, so the blocked call returns and fails as a lost connection:
// a desk waits seconds, not minutes. One thread serves every connection of the process.
class Watchdog {
public:
    static constexpr auto kWatchAfter = std::chrono::seconds(3);
    static constexpr auto kProbeDeadline = std::chrono::seconds(3);
    static constexpr auto kProbeEvery = std::chrono::seconds(5);

    static Watchdog &instance()
    {
        static Watchdog watchdog;
        return watchdog;
    }

    quint64 add(int fd, const PgParams &params)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { loop(); });
        const quint64 id = ++m_lastId;
        m_entries.emplace(id, Entry {fd, params, SteadyClock::now() + kWatchAfter, false});
        m_wake.notify_all();
        return id;
    }

    // Ends the watch of a statement; true when the watchdog cut its connection.
    bool remove(quint64 id)
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(id);
        if (it == m_entries.end())
            return false;
        const bool cut = it->second.cut;
        m_entries.erase(it);
        return cut;
    }

    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_wake.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    struct Entry {
        int fd;
        PgParams params;
        SteadyClock::time_point nextProbe;
        bool cut;
    };

    Watchdog() = default;

    void loop()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            const auto now = SteadyClock::now();
            auto due = m_entries.end();
            std::optional<SteadyClock::time_point> soonest;
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (it->second.cut)
                    continue;
                if (it->second.nextProbe <= now) {
                    due = it;
                    break;
                }
                if (!soonest || it->second.nextProbe < *soonest)
                    soonest = it->second.nextProbe;
            }
            if (due == m_entries.end()) {
                if (soonest)
                    m_wake.wait_until(lock, *soonest);
                else
                    m_wake.wait(lock);
                continue;
            }
            const quint64 id = due->first;
            const PgParams params = due->second.params;
            lock.unlock();
            const bool alive = serverAnswers(params, SteadyClock::now() + kProbeDeadline);
            lock.lock();
            // The statement may have ended while the server was asked: its socket is no longer ours.
            const auto it = m_entries.find(id);
            if (it == m_entries.end())
                continue;
            if (alive) {
                it->second.nextProbe = SteadyClock::now() + kProbeEvery;
            } else {
                ::shutdown(it->second.fd, SHUT_RDWR);
                it->second.cut = true;
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<quint64, Entry> m_entries;
    quint64 m_lastId = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

std::atomic<int> g_statementTimeout {120};

// A statement's first words, for the log.
QString statementStart(const QString &sql)
{
    const QString text = sql.simplified();
    return text.size() > 80 ? text.left(80) + QStringLiteral("…") : text;
}

// A statement that only reads and may run again on a new connection.
// (Plain string tests: it also runs from static destructors at exit, when a static pattern may
// be gone already.)
bool isRead(const QString &sql)
{
    const QString text = sql.trimmed();
    for (const QLatin1String word : {QLatin1String("select"), QLatin1String("begin")}) {
        if (text.startsWith(word, Qt::CaseInsensitive)
            && (text.size() == word.size()
                || !(text.at(word.size()).isLetterOrNumber() || text.at(word.size()) == u'_')))
            return true;
    }
    return false;
}

} // namespace

DbError::Cause classifyDbError(Database::Kind kind, const QString &code, const QString &text)
{
    using Cause = DbError::Cause;
    const auto has = [&](const char *part) { return text.contains(QLatin1String(part), Qt::CaseInsensitive); };
    if (kind == Database::Kind::SQLite) {
        bool numeric = false;
        const int primary = code.toInt(&numeric) & 0xff;
        if (numeric) {
            switch (primary) {
            case 5: // SQLITE_BUSY
            case 6: // SQLITE_LOCKED
                return Cause::Conflict;
            case 8: // SQLITE_READONLY
                return Cause::ReadOnly;
            case 10: // SQLITE_IOERR
            case 14: // SQLITE_CANTOPEN
                return Cause::IoError;
            case 11: // SQLITE_CORRUPT
            case 26: // SQLITE_NOTADB
                return Cause::Damaged;
            case 13: // SQLITE_FULL
                return Cause::DiskFull;
            case 23: // SQLITE_AUTH
                return Cause::NoPermission;
            default:
                break;
            }
        }
        if (has("UNIQUE constraint failed"))
            return Cause::Unique;
        if (has("no such table") || has("no such column") || has("has no column named"))
            return Cause::MissingSchema;
        if (has("database is locked") || has("database table is locked"))
            return Cause::Conflict;
        if (has("readonly database"))
            return Cause::ReadOnly;
        if (has("database or disk is full"))
            return Cause::DiskFull;
        if (has("disk I/O error"))
            return Cause::IoError;
        if (has("malformed") || has("file is not a database"))
            return Cause::Damaged;
        return Cause::Other;
    }
    if (code == QLatin1String("23505"))
        return Cause::Unique;
    if (code == QLatin1String("40P01") || code == QLatin1String("40001") || code == QLatin1String("55P03"))
        return Cause::Conflict;
    if (code == QLatin1String("25006"))
        return Cause::ReadOnly;
    if (code == QLatin1String("53100"))
        return Cause::DiskFull;
    if (code == QLatin1String("42P01") || code == QLatin1String("42703"))
        return Cause::MissingSchema;
    if (code == QLatin1String("42501"))
        return Cause::NoPermission;
    if (code == QLatin1String("58030"))
        return Cause::IoError;
    if (code.startsWith(QLatin1String("XX00")))
        return Cause::Damaged;
    if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P"))
        || has("server closed the connection") || has("no connection to the server") || has("connection to server")
        || has("terminating connection"))
        return Cause::Connection;
    return Cause::Other;
}

QString dbErrorMessage(DbError::Cause cause)
{
    using Cause = DbError::Cause;
    switch (cause) {
    case Cause::Unique:
        return QStringLiteral("这条记录已经存在，不能重复保存！");
    case Cause::Conflict:
        return QStringLiteral("数据库正忙：别的借还台正在改动同样的读者或书籍，请稍后再试！");
    case Cause::ReadOnly:
        return QStringLiteral("数据库是只读的，不能保存修改！");
    case Cause::DiskFull:
        return QStringLiteral("磁盘空间已满，数据库不能保存修改！");
    case Cause::IoError:
        return QStringLiteral("读写数据库文件出错，请检查磁盘和文件夹权限！");
    case Cause::MissingSchema:
        return QStringLiteral("数据库缺少本程序需要的表或字段，请先运行“升级程序”（tushu-admin upgrade）！");
    case Cause::Connection:
        return QStringLiteral("与数据库服务器的连接已经断开……\n操作没有完成，服务器恢复后请再做一次！");
    case Cause::Damaged:
        return QStringLiteral("数据库文件已经损坏，请用备份恢复！");
    case Cause::NoPermission:
        return QStringLiteral("数据库用户没有操作这张表的权限！");
    case Cause::Other:
        break;
    }
    return QStringLiteral("数据库操作失败，详细信息已写入 log 文件夹！");
}

void retryOnConflict(Database &db, const std::function<void()> &action)
{
    const bool outermost = db.transactionDepth() == 0;
    for (int attempt = 1;; ++attempt) {
        try {
            action();
            return;
        } catch (const DbError &e) {
            if (!outermost || !e.isConflict() || attempt >= kConflictAttempts)
                throw;
        }
        // Desks that met head-on wait different times, so they do not meet again.
        const int wait = QRandomGenerator::global()->bounded(5, 25) * attempt;
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
}

void PgParams::setHostPort(const QString &hostPort)
{
    const QString t = hostPort.trimmed();
    const int colon = t.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int p = colon > 0 ? t.mid(colon + 1).toInt(&ok) : 0;
    if (colon > 0 && ok && p > 0 && p < 65536) {
        host = t.left(colon);
        port = p;
    } else {
        host = t;
    }
}

PgParams PgParams::fromConnectionString(const QString &text)
{
    PgParams p;
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = part.left(eq).trimmed();
        const QString value = part.mid(eq + 1).trimmed();
        if (key == QLatin1String("host"))
            p.host = value;
        else if (key == QLatin1String("port"))
            p.port = value.toInt();
        else if (key == QLatin1String("user"))
            p.user = value;
        else if (key == QLatin1String("password"))
            p.password = value;
        else if (key == QLatin1String("dbname"))
            p.database = value;
    }
    return p;
}

Database::Database(Kind kind, QString name) : m_kind(kind), m_name(std::move(name))
{
}

Database::~Database()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(m_name, false);
}

PGconn *Database::serverConnection() const
{
    const QSqlDatabase db = handle();
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The driver hands its connection over as a PGconn* (its type named "pg_conn*" by some
    // builds of Qt).
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.data());
}

QString bigramTokens(const QString &text)
{
    const QList<uint> points = text.toLower().toUcs4();
    QStringList tokens;
    for (qsizetype i = 0; i + 1 < points.size(); ++i)
        tokens << QStringLiteral("%1%2")
                      .arg(points.at(i), 6, 16, QLatin1Char('0'))
                      .arg(points.at(i + 1), 6, 16, QLatin1Char('0'));
    return tokens.join(QLatin1Char(' '));
}

namespace {

void bigramsFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const QByteArray tokens = bigramTokens(QString::fromUtf8(text, sqlite3_value_bytes(argv[0]))).toUtf8();
    sqlite3_result_text(context, tokens.constData(), int(tokens.size()), SQLITE_TRANSIENT);
}

// The program's own SQL functions on an SQLite connection (the triggers of the pair
// search call them).
bool registerFunctions(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.data());
    return connection
        && sqlite3_create_function_v2(connection, "tushu_bigrams", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
               bigramsFunction, nullptr, nullptr, nullptr)
        == SQLITE_OK;
}

} // namespace

std::unique_ptr<Database> Database::openSqlite(const QString &path, bool create, QString *error, QString *databaseText)
{
    const QFileInfo fi(path);
    const bool isNew = !fi.exists() || (fi.isFile() && fi.size() == 0);
    if (!create && isNew) {
        setFailure(error, databaseText, QStringLiteral("数据库文件不存在或为空：%1").arg(path), QString());
        return nullptr;
    }
    if (create && isNew) {
        // The database holds readers' personal data and the operators' hashes: only its
        // owner reads it (SQLite gives its journal files the same rights).
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            setFailure(error, databaseText, QStringLiteral("无法创建数据库文件：%1").arg(path), file.errorString());
            return nullptr;
        }
    }
    std::unique_ptr<Database> d(new Database(Kind::SQLite, nextConnectionName()));
    d->m_filePath = fi.absoluteFilePath();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->m_name);
    // mode=rw: an existing file is opened, never a new one made in its place.
    QUrl uri = QUrl::fromLocalFile(fi.absoluteFilePath());
    uri.setQuery(QStringLiteral("mode=rw"));
    db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000;QSQLITE_OPEN_URI"));
    if (!db.open()) {
        const QString text = errorText(db.lastError());
        setFailure(error, databaseText, QStringLiteral("无法打开数据库文件：%1").arg(path), text);
        return nullptr;
    }
    if (!registerFunctions(db))
        qWarning("the program's SQL functions could not be added to %s", qUtf8Printable(path));
    try {
        // Reading the catalogue is what tells an SQLite file from any other file.
        d->scalar(QStringLiteral("select count(*) from sqlite_master"));
        d->exec(QStringLiteral("pragma journal_mode=wal"));
        d->exec(QStringLiteral("pragma synchronous=normal"));
        d->exec(QStringLiteral("pragma foreign_keys=off"));
        // Lists join their rows with the catalogue and the readers: 32 MB of pages keeps those at hand.
        d->exec(QStringLiteral("pragma cache_size=-32768"));
    } catch (const DbError &e) {
        setFailure(error, databaseText, e.message(), e.databaseText());
        return nullptr;
    }
    return d;
}

std::unique_ptr<Database> Database::openGeneric(
    const QString &driver, const PgParams &params, QString *error, QString *databaseText)
{
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        setFailure(error, databaseText, QStringLiteral("没有数据库驱动：%1").arg(driver), QString());
        return nullptr;
    }
    const Kind kind = driver == QLatin1String("QSQLITE") ? Kind::SQLite : Kind::PostgreSQL;
    std::unique_ptr<Database> d(new Database(kind, nextConnectionName()));
    d->m_pg = params;
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, d->m_name);
    db.setHostName(params.host);
    if (params.port > 0)
        db.setPort(params.port);
    db.setUserName(params.user);
    db.setPassword(params.password);
    db.setDatabaseName(params.database);
    if (driver == QLatin1String("QPSQL"))
        db.setConnectOptions(QLatin1String(kServerOptions));
    else if (kind == Kind::SQLite)
        // A file another program writes: wait for its lock rather than fail at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open()) {
        const QString text = errorText(db.lastError());
        setFailure(error, databaseText,
            kind == Kind::SQLite ? QStringLiteral("无法打开数据库：%1").arg(params.database)
                                 : connectFailure(text, params),
            text);
        return nullptr;
    }
    try {
        d->setUpSession();
    } catch (const DbError &e) {
        setFailure(error, databaseText, e.message(), e.databaseText());
        return nullptr;
    }
    return d;
}

std::unique_ptr<Database> Database::openPostgres(const PgParams &params, QString *error, QString *databaseText)
{
    return openGeneric(QStringLiteral("QPSQL"), params, error, databaseText);
}

void Database::setStatementTimeoutSeconds(int seconds)
{
    g_statementTimeout = qMax(0, seconds);
}

int Database::statementTimeoutSeconds()
{
    return g_statementTimeout;
}

void Database::setUpSession()
{
    if (m_kind != Kind::PostgreSQL || handle().driverName() != QLatin1String("QPSQL"))
        return;
    exec(QStringLiteral("set client_min_messages to warning"));
    // The longest legitimate statement (the statistics over a million rows) ends well within it.
    exec(QStringLiteral("select set_config('statement_timeout', ?, false)"),
        {QStringLiteral("%1s").arg(statementTimeoutSeconds())});
    for (const QString &statement : std::as_const(m_sessionSettings))
        exec(statement);
}

void Database::keepSessionSetting(const QString &statement)
{
    m_sessionSettings << statement;
    try {
        exec(statement);
    } catch (const DbError &) {
        // Logged by exec; the session works without it.
    }
}

bool Database::reopen(QString *text)
{
    QSqlDatabase db = handle();
    db.close();
    if (!db.open()) {
        *text = errorText(db.lastError());
        return false;
    }
    m_lost = false;
    try {
        setUpSession();
    } catch (const DbError &e) {
        *text = e.databaseText();
        m_lost = true;
        return false;
    }
    return true;
}

void Database::raiseLost(const QString &sql, const QString &text, const QString &outcome)
{
    appendLog(m_logFile,
        QStringLiteral("PostgreSQL connection lost: %1 -- %2: %3")
            .arg(text.isEmpty() ? QStringLiteral("(no text from the driver)") : errorTextForLog(text),
                statementStart(sql), outcome),
        m_pg.password);
    throw DbError(DbError::Cause::Connection, dbErrorMessage(DbError::Cause::Connection), text, QString());
}

void Database::reopenIfLost(const QString &sql)
{
    if (!m_lost)
        return;
    // Inside a transaction the server has rolled back what the lost session did: the
    // transaction can only end, and the action be run again from its start.
    if (m_depth > 0)
        raiseLost(sql, QStringLiteral("the transaction's session is gone"), QStringLiteral("not run"));
    QString text;
    if (!reopen(&text))
        raiseLost(sql, text, QStringLiteral("reconnect failed"));
    appendLog(m_logFile, QStringLiteral("PostgreSQL reconnected -- before %1").arg(statementStart(sql)), m_pg.password);
}

DbError Database::failure(const QSqlQuery &query, const QString &sql, bool cut, const QString &outcome)
{
    const QSqlError e = query.lastError();
    QString text = errorText(e);
    DbError::Cause cause = classifyDbError(m_kind, e.nativeErrorCode(), text);
    if (const PGconn *conn = serverConnection(); conn && PQstatus(conn) == CONNECTION_BAD)
        cause = DbError::Cause::Connection;
    m_cut = cut;
    if (cut) {
        cause = DbError::Cause::Connection;
        text = QStringLiteral("the server gave no answer for seconds; the watchdog cut the connection (%1)").arg(text);
    }
    if (text.isEmpty())
        text = QStringLiteral("(no text from the driver)");
    if (cause == DbError::Cause::Connection)
        m_lost = true;
    // A duplicate number is the operator's to correct, not a fault to look into. The
    // statement is logged as it was prepared, with its placeholders: never the values bound.
    if (cause == DbError::Cause::Connection)
        appendLog(m_logFile,
            QStringLiteral("PostgreSQL connection lost: %1 -- %2: %3")
                .arg(errorTextForLog(text), statementStart(sql),
                    cut || outcome.isEmpty() ? QStringLiteral("not run again") : outcome),
            m_pg.password);
    else if (cause != DbError::Cause::Unique)
        appendLog(m_logFile,
            QStringLiteral("%1 [%2] %3 -- %4")
                .arg(isSqlite() ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"), e.nativeErrorCode(),
                    errorTextForLog(text), sql.left(400)),
            m_pg.password);
    return DbError(cause, dbErrorMessage(cause), text, e.nativeErrorCode());
}

bool Database::watched(const std::function<bool()> &call, bool *cut)
{
    // Only a server statement can hang; its socket is watched while it runs.
    if (m_kind != Kind::PostgreSQL) {
        *cut = false;
        return call();
    }
    const PGconn *conn = serverConnection();
    const int fd = conn ? PQsocket(conn) : -1;
    Watchdog *watchdog = fd >= 0 ? &Watchdog::instance() : nullptr;
    const quint64 watch = watchdog ? watchdog->add(fd, m_pg) : 0;
    const bool ok = call();
    *cut = watchdog && watchdog->remove(watch);
    return ok && !*cut;
}

QSqlQuery Database::runOnce(const QString &sql, const QVariantList &params, const QString &outcome)
{
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    bool cut = false;
    const bool ok = watched(
        [&] {
            if (params.isEmpty())
                return q.exec(sql);
            if (!q.prepare(sql))
                return false;
            for (const QVariant &v : params)
                q.addBindValue(v);
            return q.exec();
        },
        &cut);
    if (!ok)
        throw failure(q, sql, cut, outcome);
    return q;
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &params)
{
    reopenIfLost(sql);
    // A read outside a transaction changed nothing: when it met a lost connection it runs
    // once more on a new one (made by reopenIfLost). Writes and statements of a transaction
    // go to the caller, who knows whether the action can start again.
    if (m_depth > 0 || isSqlite() || !isRead(sql))
        return runOnce(sql, params, QString());
    try {
        return runOnce(sql, params, QStringLiteral("run again after reconnecting"));
    } catch (const DbError &e) {
        // A server that did not answer the watchdog would keep the reconnect waiting too.
        if (e.cause() != DbError::Cause::Connection || m_cut)
            throw;
    }
    reopenIfLost(sql);
    return runOnce(sql, params, QString());
}

PreparedStatement Database::prepare(const QString &sql)
{
    reopenIfLost(sql);
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    bool cut = false;
    if (!watched([&] { return q.prepare(sql); }, &cut))
        throw failure(q, sql, cut);
    return PreparedStatement(this, std::move(q));
}

void PreparedStatement::exec()
{
    if (!m_db)
        throw Error(QStringLiteral("没有准备好的数据库语句。"));
    // A statement prepared on a session that was lost is gone with it.
    if (!m_db->isConnected())
        m_db->raiseLost(m_query.lastQuery(), QStringLiteral("the statement was prepared on the lost session"),
            QStringLiteral("not run"));
    bool cut = false;
    if (!m_db->watched([this] { return m_query.exec(); }, &cut))
        throw m_db->failure(m_query, m_query.lastQuery(), cut);
}

int Database::execAffected(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = exec(sql, params);
    return q.numRowsAffected();
}

QVariant Database::scalar(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = exec(sql, params);
    if (q.next())
        return q.value(0);
    return {};
}

qint64 Database::insertReturningId(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = exec(sql, params);
    if (!q.next())
        throw Error(QStringLiteral("新记录没有返回编号。"));
    return q.value(0).toLongLong();
}

bool Database::hasTable(const QString &table) const
{
    auto *self = const_cast<Database *>(this);
    if (isSqlite())
        return self->scalar(QStringLiteral("select count(*) from sqlite_master where type='table' and name=?"), {table})
                   .toInt()
            > 0;
    return self->scalar(QStringLiteral("select count(*) from information_schema.tables "
                                       "where table_schema=current_schema() and table_name=?"),
                   {table})
               .toInt()
        > 0;
}

bool Database::hasIndex(const QString &index) const
{
    auto *self = const_cast<Database *>(this);
    const QString sql = isSqlite()
        ? QStringLiteral("select count(*) from sqlite_master where type='index' and name=?")
        : QStringLiteral("select count(*) from pg_indexes where schemaname=current_schema() and indexname=?");
    return self->scalar(sql, {index}).toInt() > 0;
}

bool Database::hasTables() const
{
    auto *self = const_cast<Database *>(this);
    if (isSqlite())
        return self->scalar(QStringLiteral("select count(*) from sqlite_master where type='table'")).toInt() > 0;
    return self->scalar(
                   QStringLiteral("select count(*) from information_schema.tables where table_schema=current_schema()"))
               .toInt()
        > 0;
}

QStringList Database::columns(const QString &table) const
{
    auto *self = const_cast<Database *>(this);
    QStringList out;
    QSqlQuery q = isSqlite()
        ? self->exec(QStringLiteral("select name from pragma_table_info(?)"), {table})
        : self->exec(QStringLiteral("select column_name from information_schema.columns "
                                    "where table_schema=current_schema() and table_name=? order by ordinal_position"),
            {table});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

bool Database::hasColumn(const QString &table, const QString &column) const
{
    return columns(table).contains(column, Qt::CaseInsensitive);
}

void Database::lockRows(const QString &table, const QString &keyColumn, const QVariantList &keys)
{
    if (isSqlite() || keys.isEmpty())
        return;
    const QString marks = QStringList(keys.size(), QStringLiteral("?")).join(QLatin1Char(','));
    // The server locks the rows as the sort hands them over: in key order.
    exec(QStringLiteral("select 1 from %1 where %2 in (%3) order by %2 for update").arg(table, keyColumn, marks), keys);
}

void Database::begin()
{
    if (m_depth == 0)
        exec(isSqlite() ? QStringLiteral("begin immediate") : QStringLiteral("begin"));
    else
        exec(QStringLiteral("savepoint sp%1").arg(m_depth));
    ++m_depth;
}

void Database::commit()
{
    if (m_depth <= 0)
        throw Error(QStringLiteral("没有进行中的事务。"));
    if (m_depth == 1)
        exec(QStringLiteral("commit"));
    else
        exec(QStringLiteral("release savepoint sp%1").arg(m_depth - 1));
    --m_depth;
}

void Database::rollback()
{
    if (m_depth <= 0)
        return;
    --m_depth;
    // A lost session's transaction was rolled back by the server when the session ended.
    if (m_lost)
        return;
    if (m_depth == 0) {
        exec(QStringLiteral("rollback"));
    } else {
        exec(QStringLiteral("rollback to savepoint sp%1").arg(m_depth));
        exec(QStringLiteral("release savepoint sp%1").arg(m_depth));
    }
}

BulkWriteSettings::BulkWriteSettings(Database &db) : m_db(db)
{
    if (!m_db.isSqlite())
        return;
    const QVariant tempStore = m_db.scalar(QStringLiteral("pragma temp_store"));
    if (tempStore.toInt() != 2) { // 2: memory
        try {
            m_db.exec(QStringLiteral("pragma temp_store=memory"));
            m_tempStore = tempStore;
        } catch (const DbError &) {
            // Inside a transaction that has used temporary storage already: left as it is.
        }
    }
    const QVariant cacheSize = m_db.scalar(QStringLiteral("pragma cache_size"));
    if (cacheSize.toLongLong() > -65536 && cacheSize.toLongLong() < 16384) {
        m_db.exec(QStringLiteral("pragma cache_size=-65536"));
        m_cacheSize = cacheSize;
    }
}

BulkWriteSettings::~BulkWriteSettings()
{
    try {
        if (m_cacheSize.isValid())
            m_db.exec(QStringLiteral("pragma cache_size=%1").arg(m_cacheSize.toLongLong()));
        if (m_tempStore.isValid() && m_db.transactionDepth() == 0)
            m_db.exec(QStringLiteral("pragma temp_store=%1").arg(m_tempStore.toInt()));
    } catch (const Error &) {
    }
}

QString likeEscape(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString quoteIdentifier(const QString &name)
{
    QString out = name;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString quoteIdentifier(const QString &table, const QString &column)
{
    return quoteIdentifier(table) + QLatin1Char('.') + quoteIdentifier(column);
}

} // namespace tushu
