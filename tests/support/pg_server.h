#pragma once

// A PostgreSQL server of a test's own, in a temporary folder, that the test stops, starts and
// pauses: the server binaries are found as scripts/test.sh finds them, and as root the server
// runs as the postgres user.

#include "database.h"

#include <QString>
#include <QTemporaryDir>

namespace tushu::test {

class PgServer {
public:
    PgServer();
    // Stops the server (at once) and removes its folder.
    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    // Makes the cluster the first time, with a database "library" holding the program's
    // schema, then starts the server and waits until it accepts connections. False with
    // error() saying why.
    bool start();
    // Stops the server the way an administrator's restart does (fast shutdown).
    bool stop();
    // Stops (SIGSTOP) and continues (SIGCONT) the postmaster and one backend: a server that
    // keeps its TCP connections but answers nothing.
    void pause(qint64 backendPid);
    void resume(qint64 backendPid);

    // The connection to a database of the server.
    PgParams params(const QString &database = QStringLiteral("library")) const;
    const QString &error() const { return m_error; }

private:
    bool run(const QString &program, const QStringList &arguments);
    qint64 postmasterPid() const;

    QTemporaryDir m_dir;
    QString m_bin;
    int m_port = 0;
    bool m_made = false;
    QString m_error;
};

} // namespace tushu::test
