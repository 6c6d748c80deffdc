#pragma once

// Runs tushu-admin as a script would: the password in TUSHU_PASSWORD, standard input
// closed; the exit code (-1 for a crash, -2 when it did not end in time) and the output.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tushu::test {

struct AdminRun {
    int code;
    QString out;
    QString err;
};

inline AdminRun runAdmin(const QString &home, const QStringList &args,
    const QString &password = QStringLiteral("secret"), int timeoutMs = 120000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TUSHU_PASSWORD"), password);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TUSHU_ADMIN), QStringList {"--home", home} + args);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {-2, {}, {}};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError())};
}

} // namespace tushu::test
