// tushu-web: the library's reader catalogue on the web. Serves the library of the folder given
// by --home (else $TUSHU_HOME, else the default of Library::resolveHome), on --listen ADDR:PORT (127.0.0.1:8080
// by default). Put it behind a TLS proxy on the same machine for access from elsewhere: a
// request from 127.0.0.1 with X-Forwarded-Proto: https gets Secure cookies, and its
// X-Forwarded-For names the reader's address for the log-in throttle.

#include "http_server.h"
#include "library.h"
#include "library_start.h"
#include "program_usage.h"
#include "runtime_dir.h"
#include "web_site.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTextStream>
#include <memory>

using namespace tushu;

namespace {

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

ProgramUsage webProgram()
{
    ProgramUsage p;
    p.program = QStringLiteral("tushu-web");
    p.summary = QStringLiteral("图书馆管理系统的读者网站");
    p.usage = QStringLiteral("用法: tushu-web [--home DIR] [--listen 地址:端口] [--workers N]\n")
        + ProgramUsage::commonOptions()
        + QStringLiteral("  --listen 地址:端口       监听的地址和端口（默认 127.0.0.1:8080）\n"
                         "  --workers N              同时处理请求的线程数，每个线程一个数据库连接（默认 4）\n"
                         "读者书目检索和我的图书馆。对外服务时请置于本机的 HTTPS 反向代理之后，\n"
                         "代理应设置 X-Forwarded-Proto 和 X-Forwarded-For。\n");
    p.description = QStringLiteral(
        "tushu-web 是图书馆的读者网站：书目检索、书刊详细信息，读者登录后的我的图书馆（借阅、续借、预约、收藏）。"
        "它像 tushu-admin 一样打开图书馆文件夹配置的数据库，把每个请求记录到标准错误（不含密码和会话）。\n"
        "软件包带有 systemd 服务 tushu-web.service，以自己的系统用户运行，监听 127.0.0.1:8080。");
    p.exitCodes = {
        {QStringLiteral("0"), QStringLiteral("--help、--version")},
        {QStringLiteral("1"), QStringLiteral("打不开图书馆或无法监听（原因写在标准错误上）")},
    };
    return p;
}

void writeUsage(QTextStream &to)
{
    to << webProgram().usage;
    to.flush();
}

bool parseListen(const QString &text, QHostAddress &address, quint16 &port)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535 || !address.setAddress(host))
        return false;
    port = quint16(p);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    ensurePrivateRuntimeDir();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tushu-web"));
    QStringList args = app.arguments().mid(1);
    if (const int rc = answerAboutProgram(Library::withoutHome(args), webProgram(), out()); rc >= 0)
        return rc;
    const QString home = Library::resolveHome(args, QCoreApplication::applicationDirPath());
    QHostAddress address(QHostAddress::LocalHost);
    quint16 port = 8080;
    int workers = 4;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--home") && i + 1 < args.size()) {
            ++i;
        } else if (a.startsWith(QLatin1String("--home="))) {
        } else if (a == QLatin1String("--workers") && i + 1 < args.size()) {
            bool ok = false;
            workers = args.at(++i).toInt(&ok);
            if (!ok || workers < 1 || workers > 64) {
                writeUsage(err());
                return 2;
            }
        } else if (a == QLatin1String("--listen") && i + 1 < args.size()) {
            if (!parseListen(args.at(++i), address, port)) {
                writeUsage(err());
                return 2;
            }
        } else {
            writeUsage(err());
            return 2;
        }
    }
    QString error;
    if (!Library::prepareHome(home, false, &error)) {
        err() << error << "\n";
        return 1;
    }
    const Library library(home);
    const auto dm = startLibrary(library, err());
    if (!dm)
        return 1;
    const QString coverFolder = library.path(QStringLiteral("bookpic"));
    // The pages the server gives by itself (413, 503, …), in its own thread.
    const web::WebSite site(*dm->db(), coverFolder);
    // Each worker answers through a connection and a site of its own, opened as it starts (and
    // again at a request while the server could not be reached).
    const auto handlerOfWorker = [&dm, coverFolder]() -> web::HttpServer::Handler {
        struct Worker {
            std::unique_ptr<Database> db;
            std::unique_ptr<web::WebSite> site;
            QString failure;
            bool open(const Tdm &tdm, const QString &covers)
            {
                db = tdm.openAnotherConnection(&failure);
                if (!db)
                    return false;
                // Short searches of many readers at once gain nothing from the server's
                // parallel workers, whose start costs more than the search.
                if (!db->isSqlite())
                    db->keepSessionSetting(QStringLiteral("set max_parallel_workers_per_gather = 0"));
                site = std::make_unique<web::WebSite>(*db, covers);
                return true;
            }
        };
        auto worker = std::make_shared<Worker>();
        worker->open(*dm, coverFolder);
        return [&dm, coverFolder, worker](const web::HttpRequest &r) {
            if (!worker->site && !worker->open(*dm, coverFolder))
                throw DbError(
                    DbError::Cause::Connection, QStringLiteral("与数据库服务器的连接已经断开……"), worker->failure, {});
            return worker->site->handle(r);
        };
    };
    web::HttpServer server(handlerOfWorker, workers, [&site](int status) { return site.errorPage(status); });
    if (!server.listen(address, port)) {
        err() << "无法监听 " << address.toString() << ":" << port << "：" << server.errorString() << "\n";
        return 1;
    }
    err() << "tushu-web 已启动：http://" << address.toString() << ":" << server.serverPort() << "/\n";
    err().flush();
    return app.exec();
}
