/*
 * Implements the commands that put a library on a PostgreSQL server. init --server creates the
 * library in an empty server database, connect points this computer at a library already on the
 * server, and move-to-server copies the embedded database across and then switches.
 * runServerCommand parses --server, --database and --user into ServerOptions, reads the server
 * password from standard input only when the driver cannot find one itself, and dispatches. Each
 * path rewrites the configuration last, so a failure before that step leaves the library using its
 * old database. Wrong options return 2; other failures return 1.
 */
#include "server_commands.h"

#include "config.h"
#include "library_move.h"
#include "label_template.h"
#include "library_init.h"
#include "library_start.h"
#include "operators.h"
#include "schema.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <iostream>
#include <memory>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace tushu;

namespace {

struct ServerOptions {
    PgParams server;
    QString operatorName;
    // The password was typed (standard input) and goes into the configuration.
    bool storePassword = false;
};

QString serverName(const PgParams &p)
{
    // Formatted as host:port/database, for example host:5432/library.
    return QStringLiteral("%1:%2/%3").arg(p.host).arg(p.port).arg(p.database);
}

// A line of standard input; on a terminal it is asked for and not echoed.
QString readSecretLine(QTextStream &err)
{
    // On a terminal, a prompt goes to err and echo is turned off while the line is read. The saved
    // settings are then restored and a newline printed, since the typed Enter was not echoed. From
    // a pipe, the line is read without a prompt.
    const bool terminal = isatty(STDIN_FILENO);
    termios saved {};
    if (terminal) {
        err << "服务器密码：";
        err.flush();
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        err << "\n";
        err.flush();
    }
    QString text = QString::fromStdString(line);
    // A trailing carriage return is dropped, as in readPassword.
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

// Whether the driver finds the password by itself.
bool driverFindsPassword()
{
    // These are the places libpq looks on its own: a non-empty PGPASSWORD, or the password file
    // named by PGPASSFILE, else .pgpass in the home folder. The file only has to exist; whether it
    // holds a matching line is not checked.
    if (!qEnvironmentVariableIsEmpty("PGPASSWORD"))
        return true;
    const QString file = qEnvironmentVariableIsEmpty("PGPASSFILE") ? QDir::homePath() + QStringLiteral("/.pgpass")
                                                                   : qEnvironmentVariable("PGPASSFILE");
    return QFileInfo::exists(file);
}

// Reads --server, --database, --user (and --operator for init); false on anything else.
bool parseOptions(const QStringList &args, bool allowOperator, ServerOptions *options, QTextStream &err)
{
    QString server;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Every option is read as a name followed by a value, so a name in last place is reported
        // as missing its value before the name itself is checked.
        if (i + 1 >= args.size()) {
            err << "缺少 " << a << " 的值\n";
            return false;
        }
        // --operator is accepted only for init; for the other commands it counts as an unknown
        // option.
        const QString value = args.at(++i).trimmed();
        if (a == QLatin1String("--server"))
            server = value;
        else if (a == QLatin1String("--database"))
            options->server.database = value;
        else if (a == QLatin1String("--user"))
            options->server.user = value;
        else if (a == QLatin1String("--operator") && allowOperator)
            options->operatorName = value;
        else if (a == QLatin1String("--password")) {
            // A password given as an option is refused outright.
            err << "密码不能写在命令行上：请用 ~/.pgpass、PGPASSWORD 或标准输入！\n";
            return false;
        } else {
            err << "不认识的选项：" << a << "\n";
            return false;
        }
    }
    if (server.isEmpty() || options->server.database.isEmpty() || options->server.user.isEmpty()) {
        err << "需要 --server、--database 和 --user\n";
        return false;
    }
    options->server.setHostPort(server);
    // Standard input is read only when the driver has no password of its own. An empty line leaves
    // storePassword false.
    if (!driverFindsPassword()) {
        options->server.password = readSecretLine(err);
        options->storePassword = !options->server.password.isEmpty();
    }
    return true;
}

std::unique_ptr<Database> openServer(const ServerOptions &options, QTextStream &err)
{
    QString error;
    QString databaseText;
    // databaseText carries the database's own explanation and is printed only when it differs from
    // error.
    auto db = Database::openPostgres(options.server, &error, &databaseText);
    if (!db) {
        err << "数据库连接错误！"
            << "\n  " << serverName(options.server) << "：" << error << "\n";
        if (!databaseText.isEmpty() && databaseText != error)
            err << "  " << databaseText.trimmed() << "\n";
    }
    return db;
}

} // namespace

namespace {

// A library kept in the embedded database is moved, not left behind.
bool refuseEmbeddedLibrary(const Library &library, QTextStream &err)
{
    Config config(library);
    const QFileInfo file(library.databasePath());
    // Refuses only when the configuration says embedded (net 0) and the database file exists and
    // is not empty. With a missing or empty file, or a library already on a server, init and
    // connect go on.
    if (config.net() != 0 || !file.exists() || file.size() == 0)
        return false;
    err << "本图书馆已有内置数据库 " << library.databasePath()
        << "：请用 move-to-server 把它迁到服务器，或先把它移走！\n";
    return true;
}

bool switchConfiguration(const Library &library, const ServerOptions &options, QTextStream &out, QTextStream &err)
{
    Config config(library);
    // Called only after the server side has succeeded, so the configuration never points at a
    // server that failed.
    if (!config.setBusinessServer(options.server, options.storePassword)) {
        err << "无法写入配置文件：" << library.iniPath() << "\n";
        return false;
    }
    out << "配置文件已改为使用服务器数据库 " << serverName(options.server) << "（net=1）\n";
    if (!options.storePassword)
        out << "密码没有写入配置文件：每台电脑用 ~/.pgpass 或 PGPASSWORD 提供。\n";
    return true;
}

int cmdInit(const Library &library, const ServerOptions &options, QTextStream &out, QTextStream &err,
    const std::function<QString()> &operatorPassword)
{
    if (!prepareLibraryFolder(library, out, err) || refuseEmbeddedLibrary(library, err))
        return 1;
    const auto db = openServer(options, err);
    if (!db)
        return 1;
    try {
        // A database holding another program's tables is refused. An existing library is checked
        // and left as it is. An empty database gets the schema, with the web administrator taken
        // from the library's configuration file.
        switch (inspectServer(*db)) {
        case ServerContents::Foreign:
            err << "数据库“" << options.server.database << "”中已有其他程序的表，不能用作图书馆数据库！\n";
            return 1;
        case ServerContents::Library:
            checkServerLibrary(*db);
            out << "数据库已经存在，未改动。\n";
            break;
        case ServerContents::Empty:
            createSchema(*db, webAdministrator(IniFile(library.iniPath())));
            out << "新建数据库：" << serverName(options.server) << "\n";
            break;
        }
        // The operator is created whether the schema is new or already existed.
        if (!options.operatorName.isEmpty()) {
            createOperator(*db, options.operatorName, operatorPassword(), allRights());
            out << "操作员：" << options.operatorName << "\n";
        }
    } catch (const Error &e) {
        err << e.message() << "\n";
        return 1;
    }
    // The configuration changes last, so any failure above leaves this computer on its old
    // database.
    return switchConfiguration(library, options, out, err) ? 0 : 1;
}

int cmdConnect(const Library &library, const ServerOptions &options, QTextStream &out, QTextStream &err)
{
    if (!prepareLibraryFolder(library, out, err) || refuseEmbeddedLibrary(library, err))
        return 1;
    const auto db = openServer(options, err);
    if (!db)
        return 1;
    int version = 0;
    try {
        // A throw from either step ends the command with 1 and the configuration unchanged.
        checkServerLibrary(*db);
        version = storedSchemaVersion(*db);
    } catch (const Error &e) {
        err << e.message() << "\n";
        return 1;
    }
    out << "服务器图书馆：" << serverName(options.server) << "，数据库版本 " << version << "\n";
    // An older schema is not upgraded here; the message says the first start will do it.
    if (version < kSchemaVersion)
        out << "数据库版本比本程序旧，第一次启动时自动升级。\n";
    return switchConfiguration(library, options, out, err) ? 0 : 1;
}

// Progress of a move: each table with rows as it starts, and every tenth of a large one.
MoveProgress printProgress(QTextStream &out)
{
    // The counter is held in a shared pointer so that every copy of the returned function shares
    // it. out is captured by reference and must outlive the move.
    auto lastTenth = std::make_shared<int>(-1);
    return [&out, lastTenth](const QString &table, qint64 done, qint64 total) {
        if (done == 0) {
            *lastTenth = 0;
            if (total > 0) {
                out << "复制 " << table << "（" << total << " 行）\n";
                out.flush();
            }
            return;
        }
        // For a table of 25000 rows, done 5000 gives tenth 2, printed as 20%; done 7000 still
        // gives 2 and prints nothing. Tables under 10000 rows get only their opening line. done ==
        // 0 resets the counter at the start of each table.
        const int tenth = total > 0 ? int(done * 10 / total) : 10;
        if (total >= 10000 && tenth > *lastTenth) {
            *lastTenth = tenth;
            out << "  " << table << " " << done << "/" << total << "（" << tenth * 10 << "%）\n";
            out.flush();
        }
    };
}

// The embedded file's name once the server has taken over.
QString fallbackName(const Library &library)
{
    // The current local time in yyyyMMdd-hhmmss form is appended to the database path, so each
    // move keeps the old file under its own name.
    return library.databasePath() + QStringLiteral(".local-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
}

int cmdMove(const Library &library, const ServerOptions &options, QTextStream &out, QTextStream &err)
{
    auto dm = startLibrary(library, err);
    if (!dm)
        return 1;
    // Only an embedded library can be moved; one already on a server is refused, with its server
    // named.
    if (!dm->isEmbedded()) {
        err << "本图书馆已在使用服务器数据库 " << serverName(dm->config().businessServer()) << "！\n";
        return 1;
    }
    const auto target = openServer(options, err);
    if (!target)
        return 1;
    QElapsedTimer clock;
    clock.start();
    MoveReport report;
    try {
        // A copy failure throws before any configuration change, so the local database stays in
        // use.
        report = copyLibrary(*dm->db(), *target, printProgress(out));
    } catch (const Error &e) {
        err << e.message() << "\n"
            << "本地数据库未改动，仍在使用。\n";
        return 1;
    }
    // The counts from copyLibrary's report are printed together with the elapsed time in seconds
    // to one decimal place.
    out << "核对无误：" << report.tables.size() << " 个表，" << report.rows << " 行，" << report.moneySums.size()
        << " 个金额字段的合计，" << report.readersWithLoans << " 位读者的未还记录（"
        << QString::number(clock.elapsed() / 1000.0, 'f', 1) << " 秒）\n";
    if (!report.otherTables.isEmpty())
        err << "注意：本地数据库中这些表不属于图书馆，没有迁移，仍留在原文件中："
            << report.otherTables.join(QStringLiteral("，")) << "\n";
    // The embedded file is closed before it is put aside.
    dm.reset();
    // If the configuration cannot be written, the library tables are dropped again from the server
    // and the local database remains in use. A failure to drop them is reported but does not
    // change the result.
    if (!switchConfiguration(library, options, out, err)) {
        try {
            dropLibraryTables(*target);
        } catch (const Error &e) {
            err << e.message() << "\n";
        }
        err << "本地数据库未改动，仍在使用。\n";
        return 1;
    }
    const QString kept = fallbackName(library);
    // The configuration already names the server at this point, so a failed rename is only a
    // warning and the command still returns 0.
    if (!QFile::rename(library.databasePath(), kept)) {
        err << "警告：无法把 " << library.databasePath() << " 改名，它已不再使用。\n";
        return 0;
    }
    // The SQLite write-ahead log and shared-memory files, when present, follow the main file to
    // the kept name.
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString side = library.databasePath() + QLatin1String(suffix);
        if (QFileInfo::exists(side))
            QFile::rename(side, kept + QLatin1String(suffix));
    }
    out << "原内置数据库保留为 " << kept << "（要退回时把它改回 excel.cab，并把 net 改回 0）\n";
    return 0;
}

} // namespace

bool isServerCommand(const QString &command, const QStringList &args)
{
    // init is a server command only when --server appears among its arguments; a plain init stays
    // with the embedded path.
    return command == QLatin1String("move-to-server") || command == QLatin1String("connect")
        || (command == QLatin1String("init") && args.contains(QStringLiteral("--server")));
}

QString serverUsage()
{
    return QStringLiteral("  init --server 主机[:端口] --database 库名 --user 用户 [--operator NAME]\n"
                          "                           在 PostgreSQL 服务器的空数据库中新建图书馆，配置改为 net=1\n"
                          "  move-to-server --server 主机[:端口] --database 库名 --user 用户\n"
                          "                           把内置数据库整个迁到服务器的空数据库，核对后改用服务器\n"
                          "  connect --server 主机[:端口] --database 库名 --user 用户\n"
                          "                           让这台电脑使用服务器上已有的图书馆\n"
                          "  （服务器密码取自 ~/.pgpass 或 PGPASSWORD，否则读标准输入的第一行并写入配置文件）\n");
}

int runServerCommand(const Library &library, const QString &command, const QStringList &args, QTextStream &out,
    QTextStream &err, const std::function<QString()> &operatorPassword)
{
    ServerOptions options;
    // Option errors print the server usage and return 2; --operator is allowed only for init.
    if (!parseOptions(args, command == QLatin1String("init"), &options, err)) {
        err << serverUsage();
        return 2;
    }
    if (command == QLatin1String("init"))
        return cmdInit(library, options, out, err, operatorPassword);
    if (command == QLatin1String("connect"))
        return cmdConnect(library, options, out, err);
    // Only move-to-server reaches this line, since isServerCommand admits just three names.
    return cmdMove(library, options, out, err);
}
