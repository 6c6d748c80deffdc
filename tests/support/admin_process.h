#pragma once

// Runs the admin command (TUSHU_ADMIN, defined by the test target) as a separate program.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tushu::test {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

// tushu-admin --home HOME ARGS with input on standard input, without $TUSHU_PASSWORD, and with
// the variables of extra set on top of the environment.
inline Run runAdmin(
    const QString &home, const QStringList &args, const QByteArray &input = {}, const QProcessEnvironment &extra = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("TUSHU_PASSWORD");
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    p.setProcessEnvironment(env);
    p.start(TUSHU_ADMIN, QStringList {"--home", home} + args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError())};
}

} // namespace tushu::test
