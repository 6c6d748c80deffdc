/*
 * Implements reader-password through a general frame, passwordCommand, which checks the command
 * line, reads the password, opens the library and then calls a setter. readerPasswordCommand
 * supplies the setter that stores a reader's web password, acting as the admin program's own
 * operator.
 */
#include "reader_password_command.h"

#include "library_start.h"
#include "web_password.h"

namespace tushu::admin {

QString readerPasswordUsage()
{
    return QStringLiteral("  reader-password 读者编号  设置读者的网上密码（密码取自 TUSHU_PASSWORD 或标准输入）\n");
}

int passwordCommand(const Library &library, const QStringList &args, const std::function<QString()> &password,
    const QString &usage, const std::function<void(Database &, const QString &, const QString &)> &set,
    QTextStream &out, QTextStream &err)
{
    // Exactly one argument is allowed, and it must not look like an option. Anything else prints
    // the usage and returns 2 before the password is read.
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--"))) {
        err << "用法:\n" << usage;
        return 2;
    }
    // The password is read before the library is opened.
    const QString secret = password();
    const auto dm = startLibrary(library, err);
    if (!dm)
        return 1;
    try {
        set(*dm->db(), args.first(), secret);
    } catch (const Error &e) {
        err << e.message() << "\n";
        return 1;
    }
    out << "设置成功！\n";
    return 0;
}

int readerPasswordCommand(const Library &library, const QStringList &args, const std::function<QString()> &password,
    QTextStream &out, QTextStream &err)
{
    // The lambda captures this operator by reference. That is valid because passwordCommand calls
    // the setter before it returns.
    const Operator actor {QStringLiteral("tushu-admin"), {Right::BasicOperations}};
    return passwordCommand(
        library, args, password, readerPasswordUsage(),
        [&](Database &db, const QString &reader, const QString &secret) {
            readers::setWebPassword(db, actor, reader, secret);
        },
        out, err);
}

} // namespace tushu::admin
