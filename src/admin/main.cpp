// tushu-admin: the library's command line. Every command works on the library
// folder given by --home (else $TUSHU_HOME, else the default of Library::resolveHome).

#include "backup.h"
#include "class_import_command.h"
#include "config.h"
#include "desk_commands.h"
#include "import_sheet_command.h"
#include "item_desk_commands.h"
#include "library.h"
#include "library_init.h"
#include "library_start.h"
#include "lookup_command.h"
#include "marc_commands.h"
#include "command_options.h"
#include "operators.h"
#include "pdf_output.h"
#include "label_template.h"
#include "print_command.h"
#include "program_usage.h"
#include "reader_password_command.h"
#include "web_admin_command.h"
#include "runtime_dir.h"
#include "schema.h"
#include "server_commands.h"
#include "settings.h"
#include "stats_command.h"
#include "data_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

using namespace tushu;

namespace {

// Created on first use and kept for the program's lifetime, so every command writes through the
// same buffered stream. main flushes both streams before returning.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// Like err(), but for standard output; commands print their results here and their messages on
// err().
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// The usage of every command, to standard output for --help or standard error after a
// wrong call; the manual page and the bash completion are made from it.
QString adminUsage()
{
    // The text is collected through a stream over a QString so that each command module's usage
    // piece can be appended in turn.
    QString text;
    QTextStream to(&text);
    to << "用法: tushu-admin [--home DIR] COMMAND\n"
       << ProgramUsage::commonOptions()
       << "  init [--operator NAME]   新建图书馆文件夹、配置文件和数据库（操作员密码从标准输入读取）\n"
          "  check                    按启动顺序连接数据库并报告\n"
          "  backup [FILE]            备份数据库（默认写入 backup 文件夹）\n"
          "  upgrade                  为旧数据库补齐表和字段\n"
          "  lend 操作员 读者编号 书籍编号...     借书（操作员密码取自 TUSHU_PASSWORD 或标准输入）\n"
          "  return 操作员 读者编号 书籍编号...   还书\n"
          "  renew 操作员 读者编号 书籍编号...    续借\n"
          "  lend|return --items 操作员 读者编号 编号...   借出、归还音像资料物品\n"
          "  lend|return|renew --periodicals 操作员 读者编号 期刊编号...   期刊借阅、归还、续借\n"
          "  overdue [--periodicals]  列出超期未还的书籍（期刊），以制表符分隔\n";
    to << admin::readerPasswordUsage();
    to << admin::webAdminUsage();
    to << serverUsage();
    to << admin::marcUsage();
    to << admin::importSheetUsage();
    to << admin::importClassesUsage();
    to << admin::statsUsage();
    to << admin::printUsage();
    to << admin::lookupUsage();
    // Without this flush the stream may still hold the last pieces, and the returned string would
    // be cut short.
    to.flush();
    return text;
}

// The program description handed to answerAboutProgram, which may answer from it before any
// library is opened. A non-negative result from that call ends main.
ProgramUsage adminProgram()
{
    ProgramUsage p;
    p.program = QStringLiteral("tushu-admin");
    p.summary = QStringLiteral("图书馆管理系统的命令行");
    p.usage = adminUsage();
    p.description = QStringLiteral(
        "tushu-admin 新建、检查、升级和备份图书馆，在命令行上借书、还书、续借，导入导出书目，统计和打印条码，"
        "与桌面程序 tushu 使用同一套业务规则。\n"
        "除 init 以外，每个命令都按程序的启动顺序打开已有的数据库，不会新建数据库。"
        "错误用系统的原话写到标准错误，数据库自己的出错说明写入 log/database.log。");
    p.exitCodes = {
        {QStringLiteral("0"), QStringLiteral("成功")},
        {QStringLiteral("1"), QStringLiteral("失败（原因写在标准错误上）；lookup：有 ISBN 没有找到")},
        {QStringLiteral("3"), QStringLiteral("import-sheet：文件中有不合格的行")},
    };
    p.environment = {{QStringLiteral("TUSHU_PASSWORD"), QStringLiteral("操作员密码（没有时读标准输入的第一行）")}};
    return p;
}

// Prints every command's usage on standard error and returns 2, the exit code for a wrong command
// line; callers return this value directly.
int usage()
{
    err() << adminUsage();
    err().flush();
    return 2;
}

// The password of a command: $TUSHU_PASSWORD, else the first line of standard input.
QString readPassword()
{
    const QString env = qEnvironmentVariable("TUSHU_PASSWORD");
    if (!env.isEmpty())
        return env;
    // With no environment variable set, one line is read. At end of input the line stays empty and
    // an empty password is returned. A trailing carriage return is dropped, so "secret\r\n" gives
    // "secret".
    std::string line;
    std::getline(std::cin, line);
    QString pw = QString::fromStdString(line);
    if (pw.endsWith(QLatin1Char('\r')))
        pw.chop(1);
    return pw;
}

int cmdInit(const Library &library, const QStringList &args)
{
    QString operatorName;
    // Only --operator followed by a value is accepted. Any other word, or --operator as the last
    // word, ends in usage() with exit code 2 before anything is created.
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--operator") && i + 1 < args.size())
            operatorName = args.at(++i).trimmed();
        else
            return usage();
    }
    // A null result from initLibrary ends the command with 1.
    const auto dm = initLibrary(library, out(), err());
    if (!dm)
        return 1;
    Database *db = dm->db();
    try {
        // The library and database already exist at this point, so a failing operator step returns
        // 1 and leaves them in place. The password is read only when an operator is requested, so
        // a plain init never reads standard input.
        if (!operatorName.isEmpty()) {
            const QString pw = readPassword();
            createOperator(*db, operatorName, pw, allRights());
            out() << "操作员：" << operatorName << "\n";
        }
    } catch (const Error &e) {
        err() << e.message() << "\n";
        return 1;
    }
    return 0;
}

int cmdCheck(const Library &library)
{
    // startLibrary opens the existing database in the program's start order and is given err for
    // its messages. A null result exits with 1.
    const auto started = startLibrary(library, err());
    if (!started)
        return 1;
    Tdm &dm = *started;
    Database &db = *dm.db();
    // Each file that other users can read gets a warning. err is flushed before the report so the
    // warnings come first when both streams share a terminal.
    for (const QString &file : dm.filesReadableByOthers())
        err() << "警告：" << file << " 其他用户也能读取，其中有密码或读者资料，请改为只有所有者可读写（chmod 600）！\n";
    err().flush();
    out() << "图书馆文件夹：" << library.home() << "\n";
    // An embedded database is shown by its file path, a server database by its host and database
    // name.
    out() << "业务数据库："
          << (db.isSqlite()
                     ? QStringLiteral("SQLite ") + db.filePath()
                     : QStringLiteral("PostgreSQL ") + db.pgParams().host + QLatin1Char('/') + db.pgParams().database)
          << "\n";
    out() << "日期分隔符：" << dm.dateDelimiter() << "\n";
    out() << "远程书目库：" << (dm.hasRemoteCatalogue() ? "已连接" : "未连接") << "\n";
    out() << "超强版数据库：" << (dm.extendedCatalogue() ? "已连接" : "未使用") << "\n";
    out() << "界面：tc=" << (dm.neutralPresentation() ? 1 : 0) << "  列表模式：" << dm.listMode() << "  皮肤："
          << dm.config().skin() << "\n";
    // These reads query the database and may throw. A throw ends the command with exit code 1,
    // after whatever part of the report was already printed.
    try {
        out() << "数据库版本：" << storedSchemaVersion(db) << "\n";
        const QStringList missing = missingSchemaItems(db);
        if (!missing.isEmpty())
            out() << "缺少的表和字段（运行 upgrade 补齐）：" << missing.join(QStringLiteral("，")) << "\n";
        out() << "操作员数：" << operatorCount(db) << "\n";
    } catch (const Error &e) {
        err() << e.message() << "\n";
        return 1;
    }
    return 0;
}

int cmdBackup(const Library &library, const QStringList &args)
{
    // Takes zero or one argument. With none, the backup goes to the library's backup folder under
    // defaultBackupName. With one, the target is resolved against the current directory, so
    // ../x.db is written into the parent of the working folder.
    if (args.size() > 1)
        return usage();
    const auto dm = startLibrary(library, err());
    if (!dm)
        return 1;
    Database *db = dm->db();
    const QString target = args.isEmpty() ? library.path(QStringLiteral("backup/") + defaultBackupName(*db))
                                          : QFileInfo(args.first()).absoluteFilePath();
    try {
        backupDatabase(*db, target);
    } catch (const Error &e) {
        err() << e.message() << "\n";
        return 1;
    }
    out() << "备份完成：" << target << "\n";
    return 0;
}

int cmdUpgrade(const Library &library)
{
    const auto dm = startLibrary(library, err());
    if (!dm)
        return 1;
    Database *db = dm->db();
    try {
        // The web administrator named in the configuration is passed into the schema upgrade. An
        // empty list of added items means nothing was missing.
        const QStringList added = upgradeSchema(*db, webAdministrator(dm->config().ini()));
        out() << (added.isEmpty() ? QStringLiteral("数据库已是最新。")
                                  : QStringLiteral("补齐：") + added.join(QStringLiteral("，")))
              << "\n";
    } catch (const Error &e) {
        err() << e.message() << "\n";
        return 1;
    }
    return 0;
}

// import-marc and export-marc: the business database and an operator with 系统管理
// (--operator NAME, the password from $TUSHU_PASSWORD or standard input).
int cmdMarc(const Library &library, const QString &command, QStringList args)
{
    // takeOption removes --operator and its value from args, so the command modules see only their
    // own arguments. A missing or empty name is a usage error.
    const QString name = admin::takeOption(args, QStringLiteral("--operator"));
    if (name.isEmpty())
        return usage();
    const auto dm = startLibrary(library, err());
    if (!dm)
        return 1;
    Database *db = dm->db();
    try {
        // Login happens before any command runs and is where the password is read; a wrong
        // password throws and ends with 1. Four commands share this path: import-sheet,
        // import-classes, import-marc and, for any other name main sends here, export-marc.
        const Operator actor = login(*db, name, readPassword());
        if (command == QLatin1String("import-sheet"))
            return admin::importSheetCommand(*db, actor, args, out(), err());
        if (command == QLatin1String("import-classes"))
            return admin::importClassesCommand(library, *db, actor, args, out(), err());
        if (command == QLatin1String("import-marc"))
            return admin::importMarcCommand(*db, actor, loadLoginSettings(*db).titleColumns, args, out(), err());
        return admin::exportMarcCommand(*db, actor, args, out(), err());
    } catch (const Error &e) {
        err() << e.message() << "\n";
        return 1;
    }
}

// stats: the figures of the statistics screens, read-only.
int cmdStats(const Library &library, const QStringList &args)
{
    // stats, print and lookup open the library the same way and hand it to their module, whose
    // exit code is returned; lookup receives the whole data module, the others its database.
    const auto dm = startLibrary(library, err());
    if (!dm)
        return 1;
    return admin::statsCommand(*dm->db(), args, out(), err());
}

// print: labels as PDF, read-only.
int cmdPrint(const Library &library, const QStringList &args)
{
    const auto dm = startLibrary(library, err());
    if (!dm)
        return 1;
    return admin::printCommand(library, *dm->db(), args, out(), err());
}

// lookup: what each look-up source finds for the ISBNs, read-only.
int cmdLookup(const Library &library, const QStringList &args)
{
    const auto dm = startLibrary(library, err());
    if (!dm)
        return 1;
    return admin::lookupCommand(*dm, args, out(), err());
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing labels needs fonts, which come with a GUI application; the off-screen
    // platform serves it without a display.
    bool printing = false;
    // An argument equal to print counts wherever it stands. Only then is the GUI application
    // created, and the off-screen platform is set only if QT_QPA_PLATFORM does not already name
    // one.
    for (int i = 1; i < argc; ++i)
        printing = printing || std::string(argv[i]) == "print";
    if (printing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ensurePrivateRuntimeDir();
    std::unique_ptr<QCoreApplication> application
        = printing ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("tushu-admin"));
    // This cleanup runs at each start, before the command is chosen, whatever the command is.
    printing::removeKilledPdfRuns();
    // The home folder is resolved from the arguments before --home is removed. The command words
    // then begin after it, so --home /lib check leaves just check.
    const QString home = Library::resolveHome(app.arguments().mid(1), QCoreApplication::applicationDirPath());
    QStringList args = Library::withoutHome(app.arguments().mid(1));
    if (args.isEmpty())
        return usage();
    // A non-negative result means the request was already answered, for example --help, and is
    // used as the exit code. A negative result goes on to the commands.
    if (const int rc = answerAboutProgram(args, adminProgram(), out()); rc >= 0)
        return rc;
    const Library library(home);
    // From here on, args holds only the command's own arguments.
    const QString command = args.takeFirst();
    int rc;
    // The order of these tests matters. Server commands are tested first so that init --server
    // takes the server path rather than cmdInit. --items is checked before the plain desk commands
    // so that lend --items reaches the item desk, and takeItemsOption is called only for desk
    // commands. check and upgrade with extra words fall through to usage.
    if (isServerCommand(command, args))
        rc = runServerCommand(library, command, args, out(), err(), readPassword);
    else if (command == QLatin1String("init"))
        rc = cmdInit(library, args);
    else if (command == QLatin1String("check") && args.isEmpty())
        rc = cmdCheck(library);
    else if (command == QLatin1String("backup"))
        rc = cmdBackup(library, args);
    else if (command == QLatin1String("upgrade") && args.isEmpty())
        rc = cmdUpgrade(library);
    else if (command == QLatin1String("import-marc") || command == QLatin1String("export-marc")
        || command == QLatin1String("import-sheet") || command == QLatin1String("import-classes"))
        rc = cmdMarc(library, command, args);
    else if (command == QLatin1String("marc-dump"))
        rc = admin::marcDump(args, out(), err());
    else if (isDeskCommand(command) && takeItemsOption(args))
        rc = runItemDeskCommand(library, command, args, readPassword);
    else if (command == QLatin1String("stats"))
        rc = cmdStats(library, args);
    else if (command == QLatin1String("print"))
        rc = cmdPrint(library, args);
    else if (command == QLatin1String("lookup"))
        rc = cmdLookup(library, args);
    else if (command == QLatin1String("reader-password"))
        rc = admin::readerPasswordCommand(library, args, readPassword, out(), err());
    else if (command == QLatin1String("web-admin"))
        rc = admin::webAdminCommand(library, args, readPassword, out(), err());
    else if (isDeskCommand(command))
        rc = runDeskCommand(library, command, args, readPassword);
    else
        rc = usage();
    // The streams are static and buffered; flushing here makes all output appear before the
    // process exits with rc.
    out().flush();
    err().flush();
    return rc;
}
