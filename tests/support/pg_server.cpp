/*
 * Runs a private PostgreSQL server for the tests from the newest installed binaries, in a
 * temporary folder and on a free loopback port. The first start creates the cluster, then the
 * database library with the schema. Later starts only restart that cluster, on the same port and
 * with the data kept. Every server command goes through run, which runs it as the postgres user
 * when the tests run as root, and records the failure in m_error. pause and resume freeze and thaw
 * the postmaster and one backend with signals.
 */
#include "pg_server.h"

#include "schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QVersionNumber>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tushu::test {

namespace {

// The newest installed server's binaries, empty for none.
QString serverBinaries()
{
    // Keeps the highest version whose bin/initdb exists: with folders 14 and 16 both installed,
    // 16's bin is chosen. A name that does not parse as a version gives a null version, which
    // never compares greater, so that folder is skipped.
    QString best;
    QVersionNumber bestVersion;
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QVersionNumber v = QVersionNumber::fromString(name);
        if (QFile::exists(root.filePath(name + QStringLiteral("/bin/initdb"))) && v > bestVersion) {
            bestVersion = v;
            best = root.filePath(name + QStringLiteral("/bin"));
        }
    }
    return best;
}

// A TCP port of 127.0.0.1 that nothing listens on now.
int freePort()
{
    // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back. Gives
    // 0 when socket, bind or getsockname fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    // The socket is closed before returning, so the port is free again when the server binds it.
    if (fd >= 0)
        ::close(fd);
    return port;
}

} // namespace

PgServer::PgServer() : m_dir(QDir::tempPath() + QStringLiteral("/tushu-pg-XXXXXX")), m_bin(serverBinaries())
{
    // initdb refuses to run as root: the folder goes to the postgres user.
    if (::geteuid() == 0) {
        // A failed chown is kept in m_error, and start then refuses to run initdb.
        if (const passwd *pw = ::getpwnam("postgres"))
            if (::chown(qPrintable(m_dir.path()), pw->pw_uid, pw->pw_gid) != 0)
                m_error = QStringLiteral("cannot give the server folder to postgres");
    }
}

PgServer::~PgServer()
{
    // Only a cluster that initdb made is stopped. Immediate mode does not wait for clients to
    // finish.
    if (m_made)
        run(m_bin + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                QStringLiteral("immediate"), QStringLiteral("stop")});
}

bool PgServer::run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    // Merging the two output channels puts everything the command printed into the error message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (::geteuid() == 0)
        p.start(QStringLiteral("runuser"),
            QStringList {QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + arguments);
    else
        p.start(program, arguments);
    // A timeout, a crash or a non-zero exit code all count as failure.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

bool PgServer::start()
{
    if (m_bin.isEmpty()) {
        m_error = QStringLiteral("no PostgreSQL server binaries in /usr/lib/postgresql");
        return false;
    }
    const QString data = m_dir.filePath(QStringLiteral("data"));
    const bool first = !m_made;
    if (first) {
        // Trust authentication means params needs no password, and UTF8 with the C.UTF-8 locale
        // keeps text behaviour the same on every host.
        if (!m_dir.isValid() || !m_error.isEmpty()
            || !run(m_bin + QStringLiteral("/initdb"),
                {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-A"),
                    QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                    QStringLiteral("--locale=C.UTF-8")}))
            return false;
        m_made = true;
        // The port is picked only once, so a restart after stop listens where existing parameters
        // already point.
        m_port = freePort();
    }
    // With -w, pg_ctl waits up to 60 seconds for the server to accept connections. -k puts the
    // Unix socket in the temporary folder, and fsync is off because the data is thrown away
    // anyway.
    if (!run(m_bin + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), data, QStringLiteral("-l"), m_dir.filePath(QStringLiteral("server.log")),
                QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(m_port).arg(m_dir.path()),
                QStringLiteral("start")}))
        return false;
    // On a restart the database and schema are already in the data folder.
    if (!first)
        return true;
    try {
        // The library database does not exist yet, so the first connection goes to the postgres
        // database to create it.
        auto admin = Database::openPostgres(params(QStringLiteral("postgres")), &m_error);
        if (!admin)
            return false;
        admin->exec(QStringLiteral("create database library"));
        auto library = Database::openPostgres(params(), &m_error);
        if (!library)
            return false;
        createSchema(*library);
    } catch (const Error &e) {
        m_error = e.message();
        return false;
    }
    return true;
}

bool PgServer::stop()
{
    // Fast mode with -w disconnects clients and waits until the server is down. m_made stays set,
    // so a later start restarts the same cluster.
    return run(m_bin + QStringLiteral("/pg_ctl"),
        {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"), QStringLiteral("fast"),
            QStringLiteral("-w"), QStringLiteral("stop")});
}

qint64 PgServer::postmasterPid() const
{
    QFile f(m_dir.filePath(QStringLiteral("data/postmaster.pid")));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The first line of postmaster.pid holds the postmaster's process ID. Gives 0 when the file
    // cannot be opened.
    return f.readLine().trimmed().toLongLong();
}

// The postmaster is stopped before the backend, and resume continues them in the reverse order.
void PgServer::pause(qint64 backendPid)
{
    ::kill(pid_t(postmasterPid()), SIGSTOP);
    ::kill(pid_t(backendPid), SIGSTOP);
}

void PgServer::resume(qint64 backendPid)
{
    ::kill(pid_t(backendPid), SIGCONT);
    ::kill(pid_t(postmasterPid()), SIGCONT);
}

PgParams PgServer::params(const QString &database) const
{
    PgParams p;
    p.host = QStringLiteral("127.0.0.1");
    p.port = m_port;
    // No password is set: initdb gave the postgres user trust authentication.
    p.user = QStringLiteral("postgres");
    p.database = database;
    return p;
}

} // namespace tushu::test
