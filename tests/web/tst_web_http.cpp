// tushu-web as a program: started over a library folder of the run's engine and spoken to over
// plain sockets. Pages and statuses, the security headers, cookies, log-in and the forms'
// tokens, and what a hostile client tries.

#include "library_folder.h"
#include "operators.h"
#include "states.h"
#include "web_password.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

using namespace tushu;

namespace {

// One parsed reply. status stays 0 when no end of headers arrived, which is also what send returns
// when it cannot connect. Headers keep their order and their repeats, so several Set-Cookie lines
// survive.
struct Reply {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool closed = false; // the server closed the connection

    // Returns the first header of that name, compared without regard to case, or an empty array
    // when there is none.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return {};
    }
    // Returns every value of the name, in arrival order. Used for the several Set-Cookie headers
    // of a log-in reply.
    QList<QByteArray> all(const QByteArray &name) const
    {
        QList<QByteArray> out;
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                out << h.second;
        }
        return out;
    }
    QString text() const { return QString::fromUtf8(body); }
};

// Splits the reply at the first blank line. The status is the second word of the status line.
// Header lines are split on LF and trimmed, which drops the CR, and lines with no colon, or
// starting with one, are ignored. The body is every byte after the blank line, taken as it comes
// without undoing any transfer coding.
Reply parse(const QByteArray &data)
{
    Reply r;
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return r;
    const QList<QByteArray> lines = data.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.status = first.value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            r.headers.append({lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
    }
    r.body = data.mid(end + 4);
    return r;
}

// Reads what the server sends until it closes the connection.
QByteArray readToEnd(QTcpSocket &s, int ms = 10000)
{
    // Polls in steps of 100 ms, so it returns about one step after ms even if the server never
    // closes. The final readAll takes the bytes that arrived together with the close.
    QByteArray data;
    QElapsedTimer t;
    t.start();
    while (s.state() == QAbstractSocket::ConnectedState && t.elapsed() < ms) {
        if (s.waitForReadyRead(100))
            data += s.readAll();
    }
    return data + s.readAll();
}

// The value is whatever follows the first '=' in the first ';'-separated part: "tushu_session=abc;
// Path=/" gives "abc". With no '=', indexOf gives -1, mid(0) applies, and the whole part comes
// back.
QString cookieValue(const QByteArray &setCookie)
{
    const QByteArray pair = setCookie.split(';').value(0);
    return QString::fromLatin1(pair.mid(pair.indexOf('=') + 1));
}

// Matches name="…" directly followed by value="…", in that order, and returns the value. Returns
// an empty string when the page has no such field.
QString hiddenValue(const QString &html, const QString &name)
{
    const QRegularExpression re(QStringLiteral("name=\"%1\" value=\"([^\"]*)\"").arg(name));
    return re.match(html).captured(1);
}

// Reads the VmRSS line of the process's /proc status, in KiB. Returns -1 where that file cannot be
// read, which hugeRequest's first check then refuses.
qint64 residentKib(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The exact policy that every reply must carry, error replies and images included.
const QByteArray kCsp = "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; "
                        "frame-ancestors 'none'; base-uri 'none'";
// R9001's web password. It is added to m_secrets, so the server's log must never contain it.
const QString kPassword = QStringLiteral("secret-pw-7781");

} // namespace

// initTestCase starts one tushu-web process over a library folder, and every slot talks to it over
// localhost while m_db writes to the same library directly. Slots run in declaration order and
// build on what earlier ones left: the log-in and review slots add sessions and secrets.
// cleanupTestCase stops the server and checks its log against everything collected.
class TestWebHttp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Null when test::makeLibraryFolder gives no database. initTestCase then skips the run.
    std::unique_ptr<Database> m_db;
    QProcess m_server;
    // A free port obtained from the system, then passed to the server with --listen.
    quint16 m_port = 0;
    // B1, lent to R9001 and titled with a script tag, used by the escaping and privacy checks.
    qint64 m_lent = 0;
    // B2, with PNG bytes stored in bookimage.
    qint64 m_pictured = 0;
    // B3, whose 图片 name climbs out of any folder.
    qint64 m_badPicture = 0;
    qint64 m_periodical = 0;
    QStringList m_secrets; // what the log must never hold

    // Opens a new connection for each request and reads until the server closes it or ten seconds
    // pass, so every reply is expected to end with the connection closed. Returns an empty Reply,
    // with status 0, when the connection cannot be made.
    Reply send(const QByteArray &raw)
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, m_port);
        if (!s.waitForConnected(5000))
            return {};
        s.write(raw);
        Reply r = parse(readToEnd(s));
        r.closed = s.state() != QAbstractSocket::ConnectedState;
        return r;
    }
    // Adds the Host header. Extra headers must be complete lines, each ending in CRLF, because
    // only the blank line follows them.
    Reply get(const QByteArray &target, const QByteArray &headers = {})
    {
        return send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
    }
    // Sends a form post with the exact Content-Length of body, so the server neither waits for
    // more nor reads past it.
    Reply post(const QByteArray &target, const QByteArray &body, const QByteArray &headers = {})
    {
        return send("POST " + target
            + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
              "application/x-www-form-urlencoded\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n" + headers + "\r\n" + body);
    }
    // The log-in form's cookie and token.
    QPair<QString, QString> loginToken()
    {
        // The log-in page sets a cookie and holds a hidden field of the same value. A post is
        // accepted only with both of them.
        const Reply form = get("/login");
        return {cookieValue(form.header("Set-Cookie")), hiddenValue(form.text(), "login_token")};
    }
    // Takes a fresh log-in token every time. Extra headers follow the cookie line.
    Reply logIn(const QString &reader, const QString &password, const QByteArray &headers = {})
    {
        const auto [cookie, token] = loginToken();
        const QByteArray body = "login_token=" + token.toLatin1() + "&reader=" + QUrl::toPercentEncoding(reader)
            + "&password=" + QUrl::toPercentEncoding(password);
        return post("/login", body, "Cookie: tushu_login=" + cookie.toLatin1() + "\r\n" + headers);
    }

private slots:
    // Both readers get state kReaderNormal and 无限制 set to kYes. Only R9001 gets a web password
    // here; reviews later copies it to R9002. The loan of B1 to R9001 gives pages a reader whom
    // they must not show.
    void initTestCase()
    {
        m_db = test::makeLibraryFolder(m_dir);
        if (!m_db)
            QSKIP("no database");
        Database &db = *m_db;
        db.exec(R"(insert into "读者资料" ("读者编号","读者姓名","读者类型","读者状态","无限制") values )"
                R"(('R9001','张三丰','普通读者',?,?),('R9002','李四光','普通读者',?,?))",
            {state::kReaderNormal, state::kYes, state::kReaderNormal, state::kYes});
        // The last two parameters fill 图片 and bookimage. An empty QString and an empty QByteArray
        // leave a book without a cover.
        const QString insert = QStringLiteral(
            R"(insert into "书籍资料" ("书籍编号","书籍名称","作者信息","标准ISBN","在馆状态","藏书总量","馆内剩余",)"
            R"("图片","bookimage") values (?,?,?,?,?,1,?,?,?) returning "ID")");
        m_lent = db.insertReturningId(insert,
            {"B1", "<script>alert(1)</script>红楼梦", "曹雪芹", "9787020002207", state::kLent, 0, QString(),
                QByteArray()});
        m_pictured = db.insertReturningId(insert,
            {"B2", "三国演义", "罗贯中", "9787020008735", state::kOnShelf, 1, QString(),
                QByteArray("\x89PNG\r\n\x1A\n picture")});
        m_badPicture = db.insertReturningId(insert,
            {"B3", "水浒传", "施耐庵", "9787020015016", state::kOnShelf, 1, "../../../../etc/passwd", QByteArray()});
        db.exec(R"(insert into "书籍借阅清单" ("读者索引","书籍索引","借阅日期","应还日期","操作员") )"
                R"(values ('R9001',?,'2026-11-01','2026-12-01','op'))",
            {m_lent});
        m_periodical = db.insertReturningId(R"(insert into "期刊资料" ("期刊编号","期刊名称","期刊刊次","在馆状态") )"
                                            R"(values ('Q1','读书','2026-01','在馆') returning "ID")");
        readers::setWebPassword(
            db, Operator {"测试", {Right::BasicOperations, Right::SystemAdministration}}, "R9001", kPassword);
        // The first web administrator as an older database kept him.
        db.exec(R"(insert into "userlogin" ("username","userpass","初始密码") values ('超级用户','36036',?))", {true});
        m_secrets << kPassword;

        // The probe's port is freed again before the server binds it.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        m_port = probe.serverPort();
        probe.close();
        // The server's standard error goes to web.log, which is polled every 50 ms, for up to 30
        // seconds, for "已启动". The loop also ends if the process exits, and the test then fails.
        m_server.setStandardErrorFile(m_dir.filePath("web.log"));
        m_server.start(TUSHU_WEB, {"--home", m_dir.path(), "--listen", QStringLiteral("127.0.0.1:%1").arg(m_port)});
        QVERIFY(m_server.waitForStarted(10000));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000 && m_server.state() == QProcess::Running) {
            QFile log(m_dir.filePath("web.log"));
            if (log.open(QIODevice::ReadOnly) && log.readAll().contains("已启动"))
                return;
            QThread::msleep(50);
        }
        QFAIL("tushu-web did not start");
    }

    // Does nothing when the server never ran. Otherwise the server is asked to terminate and is
    // killed after five seconds. Only then is the whole log read and searched for the password and
    // for every session cookie the slots collected.
    void cleanupTestCase()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        QFile log(m_dir.filePath("web.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        for (const QString &secret : std::as_const(m_secrets))
            QVERIFY2(!text.contains(secret), "the log holds a password or a token");
    }

    // --version and --help exit with 0 and print to standard output. An unknown option exits with
    // 2.
    void commandLine()
    {
        QProcess p;
        p.start(TUSHU_WEB, {"--version"});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().startsWith("tushu-web "));
        p.start(TUSHU_WEB, {"--help"});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().contains("--listen"));
        p.start(TUSHU_WEB, {"--bogus"});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 2);
    }

    // {a} and {b} are replaced by the IDs of B2 and of the periodical. Rows expecting 303 check
    // for an empty text, which any body contains.
    void pages_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("contains");
        QTest::newRow("home") << QByteArray("/") << 200 << "<h2>新书</h2>";
        QTest::newRow("home after log-out") << QByteArray("/?m=loggedout") << 200 << "您已退出登录。";
        QTest::newRow("search") << QByteArray("/search?q=%E4%B8%89%E5%9B%BD&by=title") << 200 << "三国演义";
        QTest::newRow("search by isbn") << QByteArray("/search?q=978-7-02-000873-5&by=isbn") << 200 << "三国演义";
        QTest::newRow("search, plus for space")
            << QByteArray("/search?q=+%E4%B8%89%E5%9B%BD+&by=all") << 200 << "三国演义";
        QTest::newRow("empty search") << QByteArray("/search") << 200 << "请输入检索词。";
        QTest::newRow("book") << QByteArray("/book/{a}") << 200 << "罗贯中";
        QTest::newRow("no such book") << QByteArray("/book/987654321") << 404 << "没有找到该书籍！";
        QTest::newRow("periodical") << QByteArray("/periodical/{b}") << 200 << "读书";
        QTest::newRow("no such periodical") << QByteArray("/periodical/987654321") << 404 << "没有找到该期刊！";
        QTest::newRow("stylesheet") << QByteArray("/static/style.css") << 200 << "body";
        QTest::newRow("unknown") << QByteArray("/nothing") << 404 << "没有找到该页面！";
        QTest::newRow("admin log-in form") << QByteArray("/admin") << 200 << "网站管理员登录";
        QTest::newRow("admin page without log-in") << QByteArray("/admin/password") << 303 << "";
        QTest::newRow("unknown admin page") << QByteArray("/admin/nothing") << 404 << "没有找到该页面！";
        QTest::newRow("text page") << QByteArray("/page/contact") << 200 << "<h1>联系我们</h1>";
        // "userlogin" names a table, not a text page, so it is refused like any other unknown
        // name.
        QTest::newRow("unknown text page") << QByteArray("/page/userlogin") << 404 << "没有找到该页面！";
        QTest::newRow("announcements") << QByteArray("/notices") << 200 << "<h1>公告栏</h1>";
        QTest::newRow("lectures") << QByteArray("/lectures") << 200 << "<h1>阅读讲堂</h1>";
        QTest::newRow("no such article") << QByteArray("/faq/987654321") << 404 << "没有找到该文章！";
        // A non-numeric article ID counts as a missing page, not as a missing article.
        QTest::newRow("article id not a number") << QByteArray("/faq/x") << 404 << "没有找到该页面！";
        QTest::newRow("book with reviews") << QByteArray("/book/{a}") << 200 << "读过这本书的读者还借过";
        // Page 0, a page that is not a number and a field outside the search choices are rejected
        // with 400 rather than replaced by defaults.
        QTest::newRow("bad page") << QByteArray("/search?q=a&page=0") << 400 << "请求的参数不正确。";
        QTest::newRow("page not a number") << QByteArray("/search?q=a&page=x") << 400 << "请求的参数不正确。";
        QTest::newRow("bad field") << QByteArray("/search?q=a&by=password") << 400 << "请求的参数不正确。";
        QTest::newRow("my page without log-in") << QByteArray("/my") << 303 << "";
        QTest::newRow("login form") << QByteArray("/login") << 200 << "name=\"password\"";
    }
    // Every reply that is neither a redirect nor a static file must be a full page with the zh-CN
    // root element.
    void pages()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QString, contains);
        target.replace("{a}", QByteArray::number(m_pictured)).replace("{b}", QByteArray::number(m_periodical));
        const Reply r = get(target);
        QCOMPARE(r.status, status);
        QVERIFY2(r.text().contains(contains), r.body.left(400).constData());
        if (status != 303 && !target.startsWith("/static"))
            QVERIFY(r.text().contains("<html lang=\"zh-CN\">"));
    }

    void securityHeaders_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("home") << QByteArray("/");
        QTest::newRow("not found") << QByteArray("/nothing");
        QTest::newRow("stylesheet") << QByteArray("/static/style.css");
        QTest::newRow("login") << QByteArray("/login");
        QTest::newRow("cover") << QByteArray("/cover/book/{a}");
    }
    // The same three headers must appear on a page, a 404, the stylesheet and an image.
    // Cache-Control no-store is required only when the reply is HTML. A status of 0 would mean
    // that no reply arrived at all.
    void securityHeaders()
    {
        QFETCH(QByteArray, target);
        const Reply r = get(target.replace("{a}", QByteArray::number(m_pictured)));
        QVERIFY(r.status != 0);
        QCOMPARE(r.header("Content-Security-Policy"), kCsp);
        QCOMPARE(r.header("X-Content-Type-Options"), QByteArray("nosniff"));
        QCOMPARE(r.header("Referrer-Policy"), QByteArray("same-origin"));
        if (r.header("Content-Type").startsWith("text/html"))
            QCOMPARE(r.header("Cache-Control"), QByteArray("no-store"));
    }

    // Each path accepts one method, and the Allow header of the 405 reply names it. These requests
    // carry no Host header and still get 405.
    void methods_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("allow");
        QTest::newRow("delete") << QByteArray("DELETE / HTTP/1.1\r\n\r\n") << QByteArray("GET");
        QTest::newRow("post a search") << QByteArray("POST /search HTTP/1.1\r\nContent-Length: 0\r\n\r\n")
                                       << QByteArray("GET");
        QTest::newRow("get the log-out") << QByteArray("GET /logout HTTP/1.1\r\n\r\n") << QByteArray("POST");
        QTest::newRow("get an action") << QByteArray("GET /my/reserve HTTP/1.1\r\n\r\n") << QByteArray("POST");
        QTest::newRow("get a review") << QByteArray("GET /book/1/reviews HTTP/1.1\r\n\r\n") << QByteArray("POST");
        QTest::newRow("get a 顶") << QByteArray("GET /reviews/1/top HTTP/1.1\r\n\r\n") << QByteArray("POST");
        QTest::newRow("post a page") << QByteArray("POST /page/about HTTP/1.1\r\nContent-Length: 0\r\n\r\n")
                                     << QByteArray("GET");
        QTest::newRow("get the admin log-in") << QByteArray("GET /admin/login HTTP/1.1\r\n\r\n") << QByteArray("POST");
        QTest::newRow("get the admin log-out")
            << QByteArray("GET /admin/logout HTTP/1.1\r\n\r\n") << QByteArray("POST");
        QTest::newRow("get a deletion") << QByteArray("GET /admin/review/delete HTTP/1.1\r\n\r\n")
                                        << QByteArray("POST");
    }
    void methods()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, allow);
        const Reply r = send(request);
        QCOMPARE(r.status, 405);
        QCOMPARE(r.header("Allow"), allow);
    }

    // A title with markup comes out as text; a lent copy never names its reader.
    void recordTextsEscaped()
    {
        // B1 is reached both through a search and through its record page. On both, the title's
        // markup is escaped, and neither R9001's number nor his name appears, although B1 is lent
        // to him.
        for (const QByteArray &target :
            {QByteArray("/search?q=%E7%BA%A2%E6%A5%BC%E6%A2%A6&by=title"), "/book/" + QByteArray::number(m_lent)}) {
            const Reply r = get(target);
            QCOMPARE(r.status, 200);
            QVERIFY(r.text().contains("&lt;script&gt;alert(1)&lt;/script&gt;红楼梦"));
            QVERIFY(!r.text().contains("<script>"));
            QVERIFY(!r.text().contains("R9001"));
            QVERIFY(!r.text().contains("张三丰"));
        }
        // What a reader typed is shown escaped too.
        const Reply typed = get("/search?q=%22%3E%3Cscript%3Ex%3C%2Fscript%3E&by=all");
        QCOMPARE(typed.status, 200);
        QVERIFY(!typed.text().contains("<script>"));
        QVERIFY(typed.text().contains("&quot;&gt;&lt;script&gt;x"));
    }

    // Each value is percent-encoded and put in eight places: the search text, field, class and
    // page, a book, periodical and cover ID, and the past parameter of /my. "%00" is encoded too,
    // so the server receives those three characters literally. Every answer must be one of four
    // statuses and must not show R9002's name.
    void hostileParameters()
    {
        const QList<QByteArray> values {"' or 1=1 --", "\"; drop table \"书籍资料\"; --",
            "%' union select * from "
            "\"读者资料\" --",
            "1; delete from \"书籍资料\"", "\\", QByteArray(300, 'x'), "%00", "%FF%FE"};
        for (const QByteArray &v : values) {
            const QByteArray e = QUrl::toPercentEncoding(QString::fromUtf8(v));
            for (const QByteArray &target : {"/search?q=" + e, "/search?q=a&by=" + e, "/search?class=" + e,
                     "/search?q=a&page=" + e, "/book/" + e, "/periodical/" + e, "/cover/book/" + e, "/my?past=" + e}) {
                const Reply r = get(target);
                QVERIFY2(r.status == 200 || r.status == 400 || r.status == 404 || r.status == 303, target.constData());
                QVERIFY(!r.text().contains("李四光"));
            }
        }
        // Nothing was dropped or changed.
        QCOMPARE(m_db->scalar(R"(select count(*) from "书籍资料")").toInt(), 3);
        // Besides the count of three books, a plain title search must still find B2 after all
        // these requests.
        QVERIFY(get("/search?q=%E4%B8%89%E5%9B%BD&by=title").text().contains("三国演义"));
    }

    // Every row must give 404 with no "root:" in the body. The rows cover plain and encoded dot
    // segments, another file name under /static, a record whose own 图片 leads out, a book without a
    // cover, an unknown ID, and an ID followed by an encoded NUL.
    void pathTricks_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("dot segments") << QByteArray("/cover/../../etc/passwd");
        QTest::newRow("encoded dot segments") << QByteArray("/cover/book/..%2F..%2F..%2Fetc%2Fpasswd");
        QTest::newRow("static dot segments") << QByteArray("/static/../../../etc/passwd");
        QTest::newRow("static, encoded") << QByteArray("/static/..%2f..%2fweb_main.cpp");
        QTest::newRow("another static file") << QByteArray("/static/header.html");
        QTest::newRow("record's own file name leads out") << QByteArray("/cover/book/{a}");
        QTest::newRow("a book without a cover") << QByteArray("/cover/book/{b}");
        QTest::newRow("no such book") << QByteArray("/cover/book/987654321");
        QTest::newRow("nul") << QByteArray("/book/1%00");
    }
    void pathTricks()
    {
        QFETCH(QByteArray, target);
        target.replace("{a}", QByteArray::number(m_badPicture)).replace("{b}", QByteArray::number(m_lent));
        const Reply r = get(target);
        QCOMPARE(r.status, 404);
        QVERIFY(!r.body.contains("root:"));
    }

    // The stored bytes come back unchanged with the type image/png, and the record page links to
    // the cover route.
    void cover()
    {
        const Reply r = get("/cover/book/" + QByteArray::number(m_pictured));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.header("Content-Type"), QByteArray("image/png"));
        QCOMPARE(r.body, QByteArray("\x89PNG\r\n\x1A\n picture"));
        QVERIFY(get("/book/" + QByteArray::number(m_pictured)).text().contains("/cover/book/"));
    }

    // Each malformed request gets its own status: 411 for a chunked body, 413 for an announced
    // length above the limit and for 100 KiB of headers. The slot also checks that these error
    // replies carry the policy header.
    void malformedRequests_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::newRow("no version") << QByteArray("GET /\r\n\r\n") << 400;
        QTest::newRow("absolute target") << QByteArray("GET http://x/ HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("header without colon") << QByteArray("GET / HTTP/1.1\r\nnonsense\r\n\r\n") << 400;
        QTest::newRow("negative length") << QByteArray("POST /login HTTP/1.1\r\nContent-Length: -5\r\n\r\n") << 400;
        QTest::newRow("chunked") << QByteArray("POST /login HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
                                 << 411;
        QTest::newRow("body too long") << QByteArray("POST /login HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n") << 413;
        QTest::newRow("headers too long") << "GET / HTTP/1.1\r\nX-Pad: " + QByteArray(100 * 1024, 'a') + "\r\n\r\n"
                                          << 413;
    }
    void malformedRequests()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        const Reply r = send(request);
        QCOMPARE(r.status, status);
        QCOMPARE(r.header("Content-Security-Policy"), kCsp);
    }

    // Ten megabytes are refused after the first few kilobytes: the server never holds them.
    void hugeRequest()
    {
        // The server's resident size is read before and after the upload. The growth must stay
        // under 8 MiB, although 10 MiB were offered.
        const qint64 before = residentKib(m_server.processId());
        QVERIFY(before > 0);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(s.waitForConnected(5000));
        s.write("POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                "Content-Length: 10485760\r\n\r\n");
        // Up to 160 writes of 64 KiB make up the 10 MiB announced. The loop stops once the server
        // closes, and each pass collects any early reply.
        const QByteArray chunk(64 * 1024, 'a');
        QByteArray received;
        for (int i = 0; i < 160 && s.state() == QAbstractSocket::ConnectedState; ++i) {
            s.write(chunk);
            s.waitForBytesWritten(200);
            if (s.waitForReadyRead(1))
                received += s.readAll();
        }
        received += readToEnd(s, 5000);
        const Reply r = parse(received);
        // Either the refusal arrived or the connection was cut before the body was taken.
        QVERIFY(r.status == 413 || s.state() != QAbstractSocket::ConnectedState);
        const qint64 after = residentKib(m_server.processId());
        QVERIFY2(after - before < 8 * 1024, qPrintable(QStringLiteral("%1 KiB → %2 KiB").arg(before).arg(after)));
        // The server must still serve a plain page afterwards.
        QCOMPARE(get("/").status, 200);
    }

    // A client that never finishes its request is closed; the others are served meanwhile.
    void slowClient()
    {
        // Headers are sent without the closing blank line, so this request never completes.
        QTcpSocket slow;
        slow.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(slow.waitForConnected(5000));
        slow.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        QVERIFY(slow.waitForBytesWritten(1000));
        QCOMPARE(get("/").status, 200);
        QCOMPARE(get("/search?q=a").status, 200);
        // The slow connection is still open after the other two replies, so serving them did not
        // depend on closing it. Within 20 more seconds, the server must close it.
        QVERIFY(slow.state() == QAbstractSocket::ConnectedState);
        readToEnd(slow, 20000);
        QVERIFY(slow.state() != QAbstractSocket::ConnectedState);
    }

    // The form's cookie and its hidden field carry the same value, at least 32 characters long.
    // The four posts below lack one half, let the halves differ, or leave both empty, and each
    // gets 403 even with the right password.
    void loginFormToken()
    {
        const Reply form = get("/login");
        QCOMPARE(form.status, 200);
        const QByteArray setCookie = form.header("Set-Cookie");
        QVERIFY(setCookie.startsWith("tushu_login="));
        QVERIFY(setCookie.contains("HttpOnly"));
        QVERIFY(setCookie.contains("SameSite=Strict"));
        const QString token = hiddenValue(form.text(), "login_token");
        QCOMPARE(cookieValue(setCookie), token);
        QVERIFY(token.size() >= 32);
        const QByteArray body = "reader=R9001&password=" + kPassword.toLatin1();
        // Without the cookie, without the field, with the two differing: refused before any check.
        QCOMPARE(post("/login", body + "&login_token=" + token.toLatin1()).status, 403);
        QCOMPARE(post("/login", body, "Cookie: tushu_login=" + token.toLatin1() + "\r\n").status, 403);
        QCOMPARE(post("/login", body + "&login_token=" + QByteArray(64, 'a'),
                     "Cookie: tushu_login=" + token.toLatin1() + "\r\n")
                     .status,
            403);
        QCOMPARE(post("/login", body + "&login_token=", "Cookie: tushu_login=\r\n").status, 403);
    }

    void loginAndMyPage()
    {
        // A wrong password gives 403 with a new log-in cookie, so the form shown can be posted
        // again.
        const Reply wrong = logIn("R9001", "not-the-password");
        QCOMPARE(wrong.status, 403);
        QVERIFY(wrong.header("Set-Cookie").startsWith("tushu_login="));

        const Reply in = logIn("R9001", kPassword);
        QCOMPARE(in.status, 303);
        QCOMPARE(in.header("Location"), QByteArray("/my"));
        // The reply may set several cookies. Only the session cookie is kept.
        QByteArray session;
        for (const QByteArray &c : in.all("Set-Cookie")) {
            if (c.startsWith("tushu_session="))
                session = c;
        }
        QVERIFY(!session.isEmpty());
        QVERIFY(session.contains("; HttpOnly"));
        QVERIFY(session.contains("; SameSite=Strict"));
        QVERIFY(session.contains("; Path=/;") || session.endsWith("; Path=/"));
        // Over plain HTTP with no forwarding header, the cookie is not marked Secure.
        QVERIFY(!session.contains("Secure"));
        const QByteArray cookie = "Cookie: tushu_session=" + cookieValue(session).toLatin1() + "\r\n";
        // Kept so that cleanupTestCase checks the log never shows this session.
        m_secrets << cookieValue(session);

        const Reply my = get("/my", cookie);
        QCOMPARE(my.status, 200);
        QVERIFY(my.text().contains("<h1>我的图书馆</h1>"));
        QVERIFY(my.text().contains("张三丰"));
        QCOMPARE(my.header("Cache-Control"), QByteArray("no-store"));
        const QString formToken = hiddenValue(my.text(), "form_token");
        QVERIFY(!formToken.isEmpty());
        // A reader who is already logged in is redirected away from the log-in form.
        QCOMPARE(get("/login", cookie).status, 303);

        const QByteArray book = "book_id=" + QByteArray::number(m_pictured);
        // Missing, wrong and empty form tokens are all refused with 403. Only the page's token
        // adds the favourite.
        QCOMPARE(post("/my/favourites/add", book, cookie).status, 403);
        QCOMPARE(post("/my/favourites/add", book + "&form_token=" + QByteArray(64, '0'), cookie).status, 403);
        QCOMPARE(post("/my/favourites/add", book + "&form_token=", cookie).status, 403);
        const Reply added = post("/my/favourites/add", book + "&form_token=" + formToken.toLatin1(), cookie);
        QCOMPARE(added.status, 303);
        QCOMPARE(added.header("Location"), QByteArray("/my?m=fav_added"));
        const Reply after = get("/my?m=fav_added", cookie);
        QVERIFY(after.text().contains("已加入我的收藏。"));
        QVERIFY(after.text().contains("三国演义"));
        // A message is named by its code only: an unknown code shows nothing.
        QVERIFY(!get("/my?m=%3Cb%3Ex", cookie).text().contains("<b>x"));

        // Behind a TLS proxy on this machine the cookie is Secure.
        const Reply secure = logIn("R9001", kPassword, "X-Forwarded-Proto: https\r\n");
        QCOMPARE(secure.status, 303);
        bool secureCookie = false;
        for (const QByteArray &c : secure.all("Set-Cookie"))
            secureCookie = secureCookie || (c.startsWith("tushu_session=") && c.contains("; Secure"));
        QVERIFY(secureCookie);

        // Log-out also needs the form token. Afterwards the same cookie no longer opens /my, so
        // the session ended on the server and not only in the browser.
        QCOMPARE(post("/logout", "form_token=wrong", cookie).status, 403);
        const Reply out = post("/logout", "form_token=" + formToken.toLatin1(), cookie);
        QCOMPARE(out.status, 303);
        QCOMPARE(out.header("Location"), QByteArray("/?m=loggedout"));
        QCOMPARE(get("/my", cookie).status, 303);
    }

    // An administrator logs in with the first password an older database kept in the clear,
    // is told to change it, posts an announcement the home page shows, and changes it.
    void administrator()
    {
        // The administrator's log-in uses a cookie of its own, limited to /admin.
        const Reply form = get("/admin");
        const QString token = hiddenValue(form.text(), "login_token");
        const QByteArray loginCookie = "Cookie: tushu_admin_login=" + cookieValue(form.header("Set-Cookie")).toLatin1();
        QVERIFY(form.header("Set-Cookie").contains("; Path=/admin"));
        const QByteArray body = "login_token=" + token.toLatin1() + "&name=" + QUrl::toPercentEncoding("超级用户");
        // A cookie that differs from the field is refused with 403 even with the right password.
        QCOMPARE(post("/admin/login", body + "&password=36036", "Cookie: tushu_admin_login=x\r\n").status, 403);
        const Reply wrong = post("/admin/login", body + "&password=wrong", loginCookie + "\r\n");
        QCOMPARE(wrong.status, 403);
        QVERIFY(wrong.text().contains("用户名或密码错误！"));
        const Reply in = post("/admin/login", body + "&password=36036", loginCookie + "\r\n");
        QCOMPARE(in.status, 303);
        QCOMPARE(in.header("Location"), QByteArray("/admin"));
        QByteArray session;
        for (const QByteArray &c : in.all("Set-Cookie")) {
            if (c.startsWith("tushu_admin="))
                session = c;
        }
        QVERIFY(session.contains("; Path=/admin") && session.contains("; HttpOnly"));
        m_secrets << cookieValue(session);
        QByteArray cookie = "Cookie: tushu_admin=" + cookieValue(session).toLatin1() + "\r\n";
        // An administrator's cookie is no reader's session.
        QCOMPARE(get("/my", "Cookie: tushu_session=" + cookieValue(session).toLatin1() + "\r\n").status, 303);

        // While the initial password is still in use, the administrator's home page says so.
        const Reply home = get("/admin", cookie);
        QCOMPARE(home.status, 200);
        QVERIFY(home.text().contains("仍在使用初始密码"));
        const QByteArray formToken = hiddenValue(home.text(), "form_token").toLatin1();
        QVERIFY(!formToken.isEmpty());

        const QByteArray notice = "title=" + QUrl::toPercentEncoding("<b>闭馆通知</b>")
            + "&text=" + QUrl::toPercentEncoding("元旦闭馆。\n\n详见 https://lib.example.cn/x\"><script>y</script>");
        QCOMPARE(post("/admin/article/notices", notice + "&form_token=wrong", cookie).status, 403);
        // Without the session cookie, the post is answered with a redirect.
        QCOMPARE(post("/admin/article/notices", notice + "&form_token=" + formToken).status, 303);
        // An empty title and a date with an impossible month both give 400.
        QCOMPARE(post("/admin/article/notices", "title=&form_token=" + formToken, cookie).status, 400);
        QCOMPARE(
            post("/admin/article/notices", notice + "&date=2026-13-01&form_token=" + formToken, cookie).status, 400);
        const Reply saved = post("/admin/article/notices", notice + "&form_token=" + formToken, cookie);
        QCOMPARE(saved.status, 303);
        QCOMPARE(saved.header("Location"), QByteArray("/admin?m=saved"));
        // The home page lists the notice with its title escaped and links to it by ID. The ID is
        // read back from that link.
        const Reply front = get("/");
        QVERIFY(front.text().contains("&lt;b&gt;闭馆通知&lt;/b&gt;"));
        const QString id = QRegularExpression("href=\"/notices/([0-9]+)\"").match(front.text()).captured(1);
        QVERIFY(!id.isEmpty());
        const Reply shown = get("/notices/" + id.toLatin1());
        QCOMPARE(shown.status, 200);
        // In the text, a web address becomes a link with rel nofollow noopener, ending where the
        // quote starts. The rest, script tag included, is escaped.
        QVERIFY(shown.text().contains(
            "<a href=\"https://lib.example.cn/x\" rel=\"nofollow noopener\">https://lib.example.cn/x</a>"));
        QVERIFY(shown.text().contains("&quot;&gt;&lt;script&gt;y&lt;/script&gt;"));
        QVERIFY(!shown.text().contains("<script>"));
        // Each view is counted. This is the second fetch, so the page reports two readings.
        QVERIFY(get("/notices/" + id.toLatin1()).text().contains("阅读 2 次"));

        // The about page shows its markup escaped, both on the public page and in the
        // administrator's form.
        const QByteArray page = "text=" + QUrl::toPercentEncoding("本馆位于<i>城东</i>。") + "&form_token=" + formToken;
        QCOMPARE(post("/admin/page/about", page, cookie).status, 303);
        QVERIFY(get("/page/about").text().contains("本馆位于&lt;i&gt;城东&lt;/i&gt;。"));
        QVERIFY(get("/admin/page/about", cookie).text().contains("本馆位于&lt;i&gt;城东&lt;/i&gt;。"));

        const QByteArray change = "old=36036&new=" + QUrl::toPercentEncoding("新的密码") + "&confirm=";
        // A confirmation that differs from the new password is refused with 400.
        QCOMPARE(post("/admin/password", change + "x&form_token=" + formToken, cookie).status, 400);
        const Reply changed = post(
            "/admin/password", change + QUrl::toPercentEncoding("新的密码") + "&form_token=" + formToken, cookie);
        QCOMPARE(changed.status, 303);
        // The old session ended; the browser goes on in the new one the answer set.
        QCOMPARE(get("/admin", cookie).text().contains("网站管理员登录"), true);
        // The new session cookie set by the password change replaces the old one and is added to
        // the secrets.
        cookie = "Cookie: tushu_admin=" + cookieValue(changed.header("Set-Cookie")).toLatin1() + "\r\n";
        m_secrets << cookieValue(changed.header("Set-Cookie"));
        const Reply after = get("/admin?m=password", cookie);
        QVERIFY(after.text().contains("密码已修改。"));
        QVERIFY(!after.text().contains("仍在使用初始密码"));

        // The old form token belonged to the session that ended, so a new one is read from the
        // page.
        const QByteArray newToken = hiddenValue(after.text(), "form_token").toLatin1();
        const Reply deleted
            = post("/admin/article/notices/delete", "id=" + id.toLatin1() + "&form_token=" + newToken, cookie);
        QCOMPARE(deleted.status, 303);
        // After deletion the notice gives 404. After log-out, the admin pages redirect to the
        // log-in form.
        QCOMPARE(get("/notices/" + id.toLatin1()).status, 404);
        QCOMPARE(post("/admin/logout", "form_token=" + newToken, cookie).status, 303);
        QCOMPARE(get("/admin/password", cookie).status, 303);
    }

    // A reader's review is shown as text under the book, with his name shortened; he tops
    // others' reviews once, deletes his own.
    void reviews()
    {
        // R9001 logs in again to get a session of his own for this slot.
        const Reply in = logIn("R9001", kPassword);
        QByteArray cookie;
        for (const QByteArray &c : in.all("Set-Cookie")) {
            if (c.startsWith("tushu_session="))
                cookie = "Cookie: tushu_session=" + cookieValue(c).toLatin1() + "\r\n";
        }
        const QByteArray bookPath = "/book/" + QByteArray::number(m_pictured);
        // The book page gives a reader who is logged in a form token.
        const QString formToken = hiddenValue(get(bookPath, cookie).text(), "form_token");
        const QByteArray review = "title=" + QUrl::toPercentEncoding("好书")
            + "&text=" + QUrl::toPercentEncoding("<script>alert('评论')</script>") + "&form_token=";
        QCOMPARE(post(bookPath + "/reviews", review + "wrong", cookie).status, 403);
        // Without the cookie, a review is answered with a redirect. An unknown book gives 404, and
        // an empty title gives 400 with its message.
        QCOMPARE(post(bookPath + "/reviews", review + formToken.toLatin1()).status, 303);
        QCOMPARE(post("/book/987654321/reviews", review + formToken.toLatin1(), cookie).status, 404);
        const Reply empty = post(bookPath + "/reviews", "title=&text=x&form_token=" + formToken.toLatin1(), cookie);
        QCOMPARE(empty.status, 400);
        QVERIFY(empty.text().contains("请输入评论标题！"));
        const Reply added = post(bookPath + "/reviews", review + formToken.toLatin1(), cookie);
        QCOMPARE(added.status, 303);
        QCOMPARE(added.header("Location"), bookPath + "?m=reviewed#reviews");
        // Fetched without a cookie, the review text shows escaped, with the single quotes as
        // &#39;. The author appears only as the first character of his name and a star, with
        // neither his full name nor his reader number.
        const Reply shown = get(bookPath);
        QVERIFY(shown.text().contains("&lt;script&gt;alert(&#39;评论&#39;)&lt;/script&gt;"));
        QVERIFY(!shown.text().contains("<script>"));
        QVERIFY(shown.text().contains("张*"));
        QVERIFY(!shown.text().contains("张三丰"));
        QVERIFY(!shown.text().contains("R9001"));
        // The delete link appears on the page the author sees, and the review's ID is taken from
        // it.
        const QString reviewId
            = QRegularExpression("/reviews/([0-9]+)/delete").match(get(bookPath, cookie).text()).captured(1);
        QVERIFY(!reviewId.isEmpty());
        // Another reader tops it once, and may not delete it.
        m_db->exec(R"(update "读者资料" set "网上密码"=(select "网上密码" from "读者资料" where "读者编号"='R9001') )"
                   R"(where "读者编号"='R9002')");
        // R9002 was given R9001's stored 网上密码 value, so kPassword logs him in too.
        const Reply other = logIn("R9002", kPassword);
        QByteArray otherCookie;
        for (const QByteArray &c : other.all("Set-Cookie")) {
            if (c.startsWith("tushu_session="))
                otherCookie = "Cookie: tushu_session=" + cookieValue(c).toLatin1() + "\r\n";
        }
        const QByteArray otherToken = hiddenValue(get(bookPath, otherCookie).text(), "form_token").toLatin1();
        const QByteArray top = "/reviews/" + reviewId.toLatin1() + "/top";
        QCOMPARE(
            post(top, "book_id=" + QByteArray::number(m_pictured) + "&form_token=" + otherToken, otherCookie).status,
            303);
        // A second top by the same reader gives 409 with its message.
        const Reply again
            = post(top, "book_id=" + QByteArray::number(m_pictured) + "&form_token=" + otherToken, otherCookie);
        QCOMPARE(again.status, 409);
        QVERIFY(again.text().contains("您已经顶过这条评论了！"));
        const QByteArray remove = "/reviews/" + reviewId.toLatin1() + "/delete";
        // Another reader's delete of the review gives 404. The author's delete removes it, and the
        // shortened name leaves the page.
        QCOMPARE(post(remove, "form_token=" + otherToken, otherCookie).status, 404);
        const Reply removed = post(remove, "form_token=" + formToken.toLatin1(), cookie);
        QCOMPARE(removed.status, 303);
        QVERIFY(!get(bookPath).text().contains("张*"));
    }

    // Without a cookie, or with one that names no session, an action is redirected to /login
    // whether or not a form token is sent.
    void actionsNeedASession()
    {
        const Reply r = post("/my/reserve", "book_id=1&form_token=x");
        QCOMPARE(r.status, 303);
        QCOMPARE(r.header("Location"), QByteArray("/login"));
        QCOMPARE(post("/my/reserve", "book_id=1", "Cookie: tushu_session=forged\r\n").status, 303);
    }

    // Sends wrong passwords for R9002 with one log-in token and one forwarded client address. Each
    // reply must be 403 until a 429 arrives within 100 tries; that reply carries a positive
    // Retry-After and still shows the log-in form.
    void manyWrongPasswords()
    {
        const auto [cookie, token] = loginToken();
        for (int i = 0; i < 100; ++i) {
            const Reply r = post("/login",
                "login_token=" + token.toLatin1() + "&reader=R9002&password=guess" + QByteArray::number(i),
                "Cookie: tushu_login=" + cookie.toLatin1() + "\r\nX-Forwarded-For: 10.9.9.9\r\n");
            if (r.status == 429) {
                QVERIFY(r.header("Retry-After").toInt() > 0);
                QVERIFY(r.text().contains("<form class=\"login\""));
                return;
            }
            QCOMPARE(r.status, 403);
        }
        QFAIL("never throttled");
    }
};

// Runs the slots without a GUI application object. The .moc include supplies the code that
// Q_OBJECT needs in a .cpp file.
QTEST_GUILESS_MAIN(TestWebHttp)
#include "tst_web_http.moc"
