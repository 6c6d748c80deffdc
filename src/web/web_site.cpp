/*
 * Answers each HTTP request of the public library site. handle() starts a timer, resolves the
 * session cookie into m_session and hands control to route(), which checks the path and method and
 * calls one page method. It also turns database and other exceptions into error pages, adds
 * security headers and writes a log line. Page methods fill a QVariantHash, and page() merges in
 * base()'s shared values (library name, reader, form token) before rendering a named template.
 * m_session and m_secure are per-request state set at the top of handle(), so route() and every
 * page method must be reached through handle().
 */
#include "web_site.h"

#include "clock.h"
#include "dates.h"
#include "library.h"
#include "money.h"
#include "self_service.h"
#include "settings.h"
#include "web_catalogue.h"
#include "web_site_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace tushu::web {

namespace {

// Cookie carrying the reader's session token; handle() resolves it with findSession, login() sets
// it and logout() clears it with a zero age.
const QString kSessionCookie = QStringLiteral("tushu_session");
// Cookie carrying the login form's one-time token, scoped to /login and cleared after a successful
// log-in.
const QString kLoginCookie = QStringLiteral("tushu_login");
// Character limit for the search text, the class filter and the reader number. Longer input gets a
// 400 in search() and login(), and is cut to this length when loginForm() echoes it back.
constexpr int kMaxQueryLength = 200;
// Highest page number accepted for search results and past loans; at 20 rows a page the largest
// past-loan offset is 9999 * 20 = 199980, well inside int.
constexpr int kMaxPage = 10000;
// Past loans shown per page on /my; page 3 starts at row offset (3 - 1) * 20 = 40.
constexpr int kPastLoansPerPage = 20;

// Default message for each status an error page can show. 411 and 413 share one text, and any
// unlisted status, such as 500, falls to the generic server-error text.
QString errorText(int status)
{
    switch (status) {
    case 400:
        return QStringLiteral("请求的参数不正确。");
    case 403:
        return QStringLiteral("请求被拒绝：页面已过期或来源不明，请返回后重试。");
    case 404:
        return QStringLiteral("没有找到该页面！");
    case 405:
        return QStringLiteral("不支持该请求方式。");
    case 408:
        return QStringLiteral("请求超时。");
    case 411:
    case 413:
        return QStringLiteral("请求的内容太大。");
    case 429:
        return QStringLiteral("尝试次数过多，请稍后再试。");
    case 503:
        return QStringLiteral("服务器繁忙，请稍后再试。");
    default:
        return QStringLiteral("服务器内部错误，请稍后再试。");
    }
}

// Turns record fields into label/value hashes for the templates, keeping their order.
QVariantList fieldList(const QList<RecordField> &fields)
{
    QVariantList out;
    for (const RecordField &f : fields)
        out << QVariantHash {{QStringLiteral("label"), f.label}, {QStringLiteral("value"), f.value}};
    return out;
}

// Ids become strings and titles come from displayTitle(), so the template needs no formatting of
// its own.
QVariantList deskBookList(const QList<circulation::DeskBook> &books)
{
    QVariantList out;
    for (const circulation::DeskBook &b : books)
        out << QVariantHash {{QStringLiteral("id"), QString::number(b.id)}, {QStringLiteral("number"), b.number},
            {QStringLiteral("title"), b.displayTitle()}, {QStringLiteral("state"), b.state}};
    return out;
}

// The choices of the search field, the current one selected.
QVariantList searchChoices(SearchBy current)
{
    QVariantList out;
    for (SearchBy by : searchByChoices())
        out << QVariantHash {{QStringLiteral("key"), searchByKey(by)}, {QStringLiteral("label"), searchByLabel(by)},
            {QStringLiteral("selected"), by == current}};
    return out;
}

// Builds a search link that keeps the query, field and class. The text is percent-encoded so an &
// or # in it cannot break the query string, and the class is left out when empty: q "a&b", no
// class, page 2 gives "/search?q=a%26b&by=" followed by the field key and "&page=2".
QString searchAddress(const QString &q, SearchBy by, const QString &cls, int page)
{
    QString out = QStringLiteral("/search?q=") + QString::fromLatin1(QUrl::toPercentEncoding(q))
        + QStringLiteral("&by=") + searchByKey(by);
    if (!cls.isEmpty())
        out += QStringLiteral("&class=") + QString::fromLatin1(QUrl::toPercentEncoding(cls));
    return out + QStringLiteral("&page=") + QString::number(page);
}

// Set on every answer handle() and errorPage() return. The policy allows no scripts, only
// same-origin styles and images, form posts only to this site and no framing. nosniff stops
// browsers from guessing a type, which cover() relies on, and the referrer is sent only within the
// site.
void setSecurityHeaders(HttpResponse &r)
{
    r.setHeader("Content-Security-Policy",
        "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; frame-ancestors 'none'; "
        "base-uri 'none'");
    r.setHeader("X-Content-Type-Options", "nosniff");
    r.setHeader("Referrer-Policy", "same-origin");
}

} // namespace

// Templates come from the "web" data folder. The database is held by reference, so it must outlive
// the WebSite.
WebSite::WebSite(Database &db, QString coverFolder)
    : m_db(db), m_coverFolder(std::move(coverFolder)), m_templates(Library::dataPath(QStringLiteral("web")))
{
}

HttpResponse WebSite::handle(const HttpRequest &request)
{
    // Measures the whole answer for the log line written at the end.
    QElapsedTimer timer;
    timer.start();
    // Behind a proxy on this machine, the proxy says whether the browser came through TLS.
    const bool local = request.peer.isLoopback();
    // Secure cookies are used only when the request came from loopback and the proxy header says
    // https; a remote browser sending that header itself gets m_secure false.
    m_secure = local && request.header("x-forwarded-proto").trimmed().toLower() == "https";
    // Clears the previous request's reader so a session never carries over into the next request.
    m_session.reset();
    HttpResponse response;
    try {
        const QString token = request.cookie(kSessionCookie);
        // Without a session cookie no lookup is made and m_session stays empty.
        if (!token.isEmpty())
            m_session = findSession(m_db, token);
        response = route(request);
    } catch (const DbError &e) {
        log() << "数据库错误：" << e.message() << " " << e.databaseText() << "\n";
        // A lost connection gives 503 with Retry-After of 30 seconds; any other database error
        // gives 500.
        if (e.cause() == DbError::Cause::Connection) {
            // The database server is away: the next request opens the connection again.
            response = errorPage(503, QStringLiteral("图书馆系统暂时无法连接数据库，请稍后再试。"));
            response.setHeader("Retry-After", "30");
        } else {
            response = errorPage(500);
        }
    } catch (const std::exception &e) {
        // Any other exception is logged with its what() text and answered with 500.
        log() << "内部错误：" << QString::fromUtf8(e.what()) << "\n";
        response = errorPage(500);
    }
    // Applied after the try block, so answers from route() and from the catch branches both carry
    // the headers.
    setSecurityHeaders(response);
    // One log line per request: peer, method, path, final status and elapsed milliseconds.
    log() << request.peer.toString() << " " << QString::fromLatin1(request.method) << " " << request.path << " "
          << response.status << " " << timer.elapsed() << "ms\n";
    return response;
}

HttpResponse WebSite::errorPage(int status, const QString &text) const
{
    QVariantHash v;
    v.insert(QStringLiteral("title"), QStringLiteral("出错了"));
    v.insert(QStringLiteral("status"), QString::number(status));
    // An empty text falls back to the status's default message from errorText().
    v.insert(QStringLiteral("message"), text.isEmpty() ? errorText(status) : text);
    HttpResponse r;
    // Rendering can throw itself, for instance when the template is missing. The fallback is plain
    // text that needs no template, so an error page is always produced.
    try {
        r = page(QStringLiteral("error"), v, status);
    } catch (const std::exception &) {
        r.status = status;
        r.setHeader("Content-Type", "text/plain; charset=utf-8");
        r.body = errorText(status).toUtf8();
    }
    setSecurityHeaders(r);
    r.setHeader("Cache-Control", "no-store");
    return r;
}

QVariantHash WebSite::base(const QString &title) const
{
    QVariantHash v;
    v.insert(QStringLiteral("title"), title);
    QString name;
    // A failed read of the library name is swallowed so pages, including error pages, still
    // render; an empty name shows as "图书馆".
    try {
        name = libraryName(m_db);
    } catch (const Error &) {
    }
    v.insert(QStringLiteral("library"), name.isEmpty() ? QStringLiteral("图书馆") : name);
    // Reader name and form token are added only for a logged-in reader; an empty name falls back
    // to the reader number.
    if (m_session) {
        v.insert(QStringLiteral("reader"), m_session->name.isEmpty() ? m_session->reader : m_session->name);
        v.insert(QStringLiteral("formToken"), m_session->formToken);
    }
    return v;
}

HttpResponse WebSite::page(const QString &name, QVariantHash values, int status) const
{
    // base() gets the page's own title. Its values fill only keys the caller left unset, so a
    // page's own "title" or "notice" always wins.
    const QVariantHash common = base(values.value(QStringLiteral("title")).toString());
    for (auto it = common.cbegin(); it != common.cend(); ++it) {
        if (!values.contains(it.key()))
            values.insert(it.key(), it.value());
    }
    HttpResponse r;
    r.status = status;
    r.body = m_templates.render(name, values).toUtf8();
    r.setHeader("Content-Type", "text/html; charset=utf-8");
    r.setHeader("Cache-Control", "no-store");
    return r;
}

// 303 makes the browser follow with GET, so reloading the result of a POST does not resubmit the
// form.
HttpResponse WebSite::redirect(const QString &to) const
{
    HttpResponse r;
    r.status = 303;
    r.setHeader("Location", to.toUtf8());
    r.setHeader("Cache-Control", "no-store");
    return r;
}

HttpResponse WebSite::route(const HttpRequest &request)
{
    const QString &path = request.path;
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    // Checks the method before running the page; a refused method gets 405 with an Allow header
    // naming what the path accepts.
    auto only = [&](bool allowed, const QByteArray &allow, auto &&answer) -> HttpResponse {
        if (!allowed) {
            HttpResponse r = errorPage(405);
            r.setHeader("Allow", allow);
            return r;
        }
        return answer();
    };
    if (path == QLatin1String("/"))
        return only(get, "GET", [&] { return home(request); });
    if (path == QLatin1String("/search"))
        return only(get, "GET", [&] { return search(request); });
    // The stylesheet is read from the data folder on every request; a missing file gives 404, and
    // a found one may be cached publicly for an hour.
    if (path == QLatin1String("/static/style.css")) {
        return only(get, "GET", [&] {
            QFile f(Library::dataPath(QStringLiteral("web/style.css")));
            HttpResponse r;
            if (!f.open(QIODevice::ReadOnly))
                return errorPage(404);
            r.body = f.readAll();
            r.setHeader("Content-Type", "text/css; charset=utf-8");
            r.setHeader("Cache-Control", "public, max-age=3600");
            return r;
        });
    }
    // GET shows the form and POST tries the log-in.
    if (path == QLatin1String("/login")) {
        return only(get || post, "GET, POST", [&] { return post ? login(request) : loginForm(request); });
    }
    if (path == QLatin1String("/logout"))
        return only(post, "POST", [&] { return logout(request); });
    if (path == QLatin1String("/my"))
        return only(get, "GET", [&] { return myPage(request); });
    // Matches /my/ followed by a lowercase word with hyphens and an optional /word, such as
    // "request-return" or "cart/add"; names myAction does not know end in 404 there.
    static const QRegularExpression action(QStringLiteral("^/my/([a-z-]+(?:/[a-z]+)?)$"));
    if (const auto m = action.match(path); m.hasMatch())
        return only(post, "POST", [&] { return myAction(request, m.captured(1)); });
    // Everything under /admin goes to adminRoute, which checks methods and the administrator's
    // session itself.
    if (path == QLatin1String("/admin") || path.startsWith(QLatin1String("/admin/")))
        return adminRoute(request);
    static const QRegularExpression sitePage(QStringLiteral("^/page/([a-z]+)$"));
    if (const auto m = sitePage.match(path); m.hasMatch())
        return only(get, "GET", [&] { return textPageView(m.captured(1)); });
    // A section name alone lists its articles; a second segment must pass idOf, and one that does
    // not gives 404 before any method check.
    static const QRegularExpression articles(QStringLiteral("^/(notices|lectures|faq)(?:/([^/]+))?$"));
    if (const auto m = articles.match(path); m.hasMatch()) {
        if (!m.hasCaptured(2))
            return only(get, "GET", [&] { return articleListView(m.captured(1)); });
        const std::optional<qint64> id = idOf(m.captured(2));
        if (!id)
            return errorPage(404);
        return only(get, "GET", [&] { return articleView(m.captured(1), *id); });
    }
    // /book/<id>/reviews adds a review; /reviews/<id>/top or /delete acts on one. At most 18
    // digits means the largest id, 999999999999999999, fits qint64, so toLongLong cannot overflow.
    static const QRegularExpression review(
        QStringLiteral("^/(?:book/([0-9]{1,18})/reviews|reviews/([0-9]{1,18})/(top|delete))$"));
    if (const auto m = review.match(path); m.hasMatch()) {
        // Group 1 is captured only by the add form, so its presence picks which group holds the
        // id.
        const bool add = m.hasCaptured(1);
        const qint64 id = (add ? m.captured(1) : m.captured(2)).toLongLong();
        return only(
            post, "POST", [&] { return reviewAction(request, add ? QStringLiteral("add") : m.captured(3), id); });
    }
    // "cover/book/<id>" serves the cover picture, while "book" and "periodical" serve record
    // pages; an id idOf rejects gives 404.
    static const QRegularExpression record(QStringLiteral("^/(book|periodical|cover/book)/([^/]+)$"));
    if (const auto m = record.match(path); m.hasMatch()) {
        const std::optional<qint64> id = idOf(m.captured(2));
        if (!id)
            return errorPage(404);
        const QString kind = m.captured(1);
        return only(get, "GET", [&] {
            if (kind == QLatin1String("book"))
                return book(request, *id);
            if (kind == QLatin1String("periodical"))
                return periodical(*id);
            return cover(*id);
        });
    }
    // Any path not matched above gets 404.
    return errorPage(404);
}

HttpResponse WebSite::home(const HttpRequest &request)
{
    QVariantHash v;
    // The "m" code from a redirect becomes the notice shown above the page.
    v.insert(QStringLiteral("notice"), noticeText(request.query.queryItemValue(QStringLiteral("m"))));
    v.insert(QStringLiteral("title"), QStringLiteral("馆藏检索"));
    v.insert(QStringLiteral("choices"), searchChoices(SearchBy::All));
    v.insert(QStringLiteral("newest"), hitList(newestBooks(m_db, 10)));
    v.insert(QStringLiteral("popular"), hitList(popularBooks(m_db, 10)));
    v.insert(QStringLiteral("notices"), latestNotices());
    return page(QStringLiteral("home"), v);
}

HttpResponse WebSite::search(const HttpRequest &request)
{
    const QUrlQuery &u = request.query;
    // Values are fully decoded and trimmed before the length checks, so surrounding spaces do not
    // count toward the 200-character limit.
    const QString q = u.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    const QString cls = u.queryItemValue(QStringLiteral("class"), QUrl::FullyDecoded).trimmed();
    const std::optional<SearchBy> by = searchByFromKey(u.queryItemValue(QStringLiteral("by"), QUrl::FullyDecoded));
    const QString pageText = u.queryItemValue(QStringLiteral("page"), QUrl::FullyDecoded);
    bool ok = true;
    // A missing page means 1. Text that is not a number sets ok to false, so "abc" gives 400, and
    // so do 0 and 10001.
    const int pageNumber = pageText.isEmpty() ? 1 : pageText.toInt(&ok);
    if (!by || !ok || pageNumber < 1 || pageNumber > kMaxPage || q.size() > kMaxQueryLength
        || cls.size() > kMaxQueryLength)
        return errorPage(400);
    const SearchPage found = searchCatalogue(m_db, *by, q, cls, pageNumber);
    QVariantHash v;
    v.insert(QStringLiteral("title"), QStringLiteral("检索结果"));
    v.insert(QStringLiteral("q"), q);
    v.insert(QStringLiteral("class"), cls);
    v.insert(QStringLiteral("choices"), searchChoices(*by));
    v.insert(QStringLiteral("hits"), hitList(found.hits));
    // Tells the template whether anything was searched, so an empty form is not shown as "no
    // hits".
    v.insert(QStringLiteral("searched"), !q.isEmpty() || !cls.isEmpty());
    // Uses the page number searchCatalogue reports, and builds the links from it: a previous link
    // only past page 1, a next link only when more hits exist.
    v.insert(QStringLiteral("page"), QString::number(found.page));
    if (found.page > 1)
        v.insert(QStringLiteral("prev"), searchAddress(q, *by, cls, found.page - 1));
    if (found.more)
        v.insert(QStringLiteral("next"), searchAddress(q, *by, cls, found.page + 1));
    return page(QStringLiteral("search"), v);
}

HttpResponse WebSite::book(const HttpRequest &request, qint64 id)
{
    // An unknown book gives 404 with its own message instead of an empty record.
    const std::optional<BookPage> b = bookPage(m_db, id, m_coverFolder);
    if (!b)
        return errorPage(404, QStringLiteral("没有找到该书籍！"));
    QVariantHash v;
    v.insert(QStringLiteral("title"), b->title);
    v.insert(QStringLiteral("id"), QString::number(b->id));
    v.insert(QStringLiteral("fields"), fieldList(b->fields));
    v.insert(QStringLiteral("summary"), b->summary);
    v.insert(QStringLiteral("hasCover"), b->hasCover);
    QVariantList copies;
    for (const CopyState &c : b->copies)
        copies << QVariantHash {{QStringLiteral("id"), QString::number(c.id)}, {QStringLiteral("number"), c.number},
            {QStringLiteral("place"), c.place}, {QStringLiteral("state"), c.state}};
    v.insert(QStringLiteral("copies"), copies);
    // The "m" code shows the result of a reader action that redirected back here from myAction().
    v.insert(QStringLiteral("notice"), noticeText(request.query.queryItemValue(QStringLiteral("m"))));
    // Inserting a whole hash merges bookExtras' keys in, replacing any same-named keys set above.
    v.insert(bookExtras(id));
    return page(QStringLiteral("book"), v);
}

HttpResponse WebSite::cover(qint64 id)
{
    // No cover bytes means 404.
    const QByteArray bytes = bookCover(m_db, id, m_coverFolder);
    if (bytes.isEmpty())
        return errorPage(404, QStringLiteral("没有封面图片。"));
    HttpResponse r;
    r.body = bytes;
    // Only pictures a browser shows as pictures; anything else is not served.
    QByteArray type;
    // Content-Type is chosen from each format's leading signature bytes: JPEG, PNG, GIF or BMP.
    // Any other bytes give 404, so with nosniff the browser never receives data it would have to
    // guess at.
    if (bytes.startsWith("\xFF\xD8\xFF"))
        type = "image/jpeg";
    else if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        type = "image/png";
    else if (bytes.startsWith("GIF8"))
        type = "image/gif";
    else if (bytes.startsWith("BM"))
        type = "image/bmp";
    else
        return errorPage(404, QStringLiteral("没有封面图片。"));
    r.setHeader("Content-Type", type);
    // Covers may be cached publicly for an hour.
    r.setHeader("Cache-Control", "public, max-age=3600");
    return r;
}

HttpResponse WebSite::periodical(qint64 id)
{
    const std::optional<PeriodicalPage> p = periodicalPage(m_db, id);
    // An unknown periodical gives 404 with its own message.
    if (!p)
        return errorPage(404, QStringLiteral("没有找到该期刊！"));
    QVariantHash v;
    v.insert(QStringLiteral("title"), p->title);
    v.insert(QStringLiteral("issue"), p->issue);
    v.insert(QStringLiteral("fields"), fieldList(p->fields));
    v.insert(QStringLiteral("availability"), p->availability);
    QVariantList contents;
    for (const ContentsLine &c : p->contents)
        contents << QVariantHash {{QStringLiteral("title"), c.title}, {QStringLiteral("author"), c.author},
            {QStringLiteral("keywords"), c.keywords}};
    v.insert(QStringLiteral("contents"), contents);
    QVariantList issues;
    for (const IssueLink &i : p->issues)
        issues << QVariantHash {{QStringLiteral("id"), QString::number(i.id)}, {QStringLiteral("issue"), i.issue}};
    v.insert(QStringLiteral("issues"), issues);
    return page(QStringLiteral("periodical"), v);
}

HttpResponse WebSite::loginForm(const HttpRequest &request, const QString &message, int status)
{
    // A logged-in reader opening /login by GET is sent to /my. A POST (a failed log-in being shown
    // again) still gets the form.
    if (m_session && request.method == "GET")
        return redirect(QStringLiteral("/my"));
    // The form's token stands in a cookie and in the form: a page of another site cannot
    // read the one to send the other.
    const QByteArray token = randomToken();
    QVariantHash v;
    v.insert(QStringLiteral("title"), QStringLiteral("读者登录"));
    v.insert(QStringLiteral("loginToken"), QString::fromLatin1(token));
    v.insert(QStringLiteral("error"), message);
    // After a failed POST the reader number is echoed back, cut to 200 characters; the password is
    // never echoed.
    v.insert(QStringLiteral("readerNumber"),
        request.method == "POST"
            ? request.form().queryItemValue(QStringLiteral("reader"), QUrl::FullyDecoded).left(kMaxQueryLength)
            : QString());
    HttpResponse r = page(QStringLiteral("login"), v, status);
    r.headers.append(
        {"Set-Cookie", cookie(kLoginCookie, QString::fromLatin1(token), QStringLiteral("/login"), 3600, m_secure)});
    return r;
}

HttpResponse WebSite::login(const HttpRequest &request)
{
    const QUrlQuery form = request.form();
    // A token mismatch gives 403 before the reader or password is even read.
    if (!sameToken(request.cookie(kLoginCookie), form.queryItemValue(QStringLiteral("login_token"))))
        return errorPage(403);
    const QString reader = form.queryItemValue(QStringLiteral("reader"), QUrl::FullyDecoded).trimmed();
    const QString password = form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
    // Empty fields show the form again with a message and status 400; over-long ones get a bare
    // 400.
    if (reader.isEmpty() || password.isEmpty())
        return loginForm(request, QStringLiteral("请输入读者编号和密码！"), 400);
    if (reader.size() > kMaxQueryLength || password.size() > 1024)
        return errorPage(400);
    try {
        // logIn gets the client address with the credentials; its refusal can carry status 429 and
        // a retry delay.
        const LoggedIn who = logIn(m_db, reader, password, clientAddress(request));
        const NewSession session = openSession(m_db, who.reader);
        // An invalid expiry gives -1 as the cookie age. Otherwise the age is the seconds left, at
        // least 60: an expiry 30 seconds away still gets 60.
        const qint64 seconds = session.expires.isValid()
            ? qMax<qint64>(60, QDateTime::currentDateTimeUtc().secsTo(session.expires))
            : -1;
        HttpResponse r = redirect(QStringLiteral("/my"));
        r.headers.append(
            {"Set-Cookie", cookie(kSessionCookie, session.token, QStringLiteral("/"), int(seconds), m_secure)});
        // A zero age clears the used login token.
        r.headers.append({"Set-Cookie", cookie(kLoginCookie, QString(), QStringLiteral("/login"), 0, m_secure)});
        log() << "读者登录：" << who.reader << "\n";
        return r;
    } catch (const LoginRefused &e) {
        // A refusal shows the form again with its message and status; 429 adds Retry-After of at
        // least one second, even when retryAfter() is 0.
        HttpResponse r = loginForm(request, e.message(), e.status());
        if (e.status() == 429)
            r.setHeader("Retry-After", QByteArray::number(qMax(1, e.retryAfter())));
        return r;
    }
}

HttpResponse WebSite::logout(const HttpRequest &request)
{
    // Logging out without a session just goes home.
    if (!m_session)
        return redirect(QStringLiteral("/"));
    // The form token must match the session's, so a page of another site cannot log the reader
    // out.
    if (!formTokenMatches(*m_session, request.form().queryItemValue(QStringLiteral("form_token"))))
        return errorPage(403);
    // Closes the session by the cookie's token, then forgets it for the rest of this request.
    closeSession(m_db, request.cookie(kSessionCookie));
    m_session.reset();
    HttpResponse r = redirect(QStringLiteral("/?m=loggedout"));
    // A zero age clears the session cookie in the browser.
    r.headers.append({"Set-Cookie", cookie(kSessionCookie, QString(), QStringLiteral("/"), 0, m_secure)});
    return r;
}

HttpResponse WebSite::myPage(const HttpRequest &request)
{
    // Without a session the reader is sent to log in.
    if (!m_session)
        return redirect(QStringLiteral("/login"));
    const QString pastText = request.query.queryItemValue(QStringLiteral("past"));
    bool ok = true;
    // "past" is the page of returned loans; it follows the same 1 to 10000 rule as search pages.
    const int pastPage = pastText.isEmpty() ? 1 : pastText.toInt(&ok);
    if (!ok || pastPage < 1 || pastPage > kMaxPage)
        return errorPage(400);
    const QDate today = Clock::today();
    // Loans, fines and reservations are computed as of today's date from Clock.
    const circulation::ReaderAccount account = circulation::readerAccount(m_db, m_session->reader, today);
    QVariantHash v;
    v.insert(QStringLiteral("title"), QStringLiteral("我的图书馆"));
    v.insert(QStringLiteral("notice"), noticeText(request.query.queryItemValue(QStringLiteral("m"))));
    v.insert(QStringLiteral("readerNumber"), account.reader);
    v.insert(QStringLiteral("readerName"), account.name);
    v.insert(QStringLiteral("readerType"), account.type);
    v.insert(QStringLiteral("readerState"), account.state);
    // A missing card end date and a loan limit of 0 or less both show as empty.
    v.insert(QStringLiteral("cardEnds"), account.cardEnds.isValid() ? formatDate(account.cardEnds) : QString());
    v.insert(QStringLiteral("deposit"), account.deposit.toString());
    v.insert(QStringLiteral("loanLimit"), account.loanLimit > 0 ? QString::number(account.loanLimit) : QString());
    QVariantList loans;
    for (const circulation::AccountLoan &l : account.loans)
        loans << QVariantHash {{QStringLiteral("serial"), QString::number(l.serial)},
            {QStringLiteral("bookId"), QString::number(l.book.id)}, {QStringLiteral("number"), l.book.number},
            {QStringLiteral("title"), l.book.displayTitle()}, {QStringLiteral("lent"), formatDate(l.lent)},
            {QStringLiteral("due"), formatDate(l.due)},
            {QStringLiteral("overdueDays"), l.overdueDays > 0 ? QString::number(l.overdueDays) : QString()},
            {QStringLiteral("rent"), l.rentSoFar.toString()}, {QStringLiteral("fine"), l.fineSoFar.toString()},
            {QStringLiteral("returnRequested"), l.returnRequested},
            {QStringLiteral("renewable"), l.renewRefusal.isEmpty()}, {QStringLiteral("renewRefusal"), l.renewRefusal}};
    v.insert(QStringLiteral("loans"), loans);
    QVariantList reservations;
    for (const circulation::AccountReservation &r : account.reservations)
        reservations << QVariantHash {{QStringLiteral("bookId"), QString::number(r.bookId)},
            {QStringLiteral("number"), r.number}, {QStringLiteral("title"), r.title},
            {QStringLiteral("reserved"), formatDate(r.reserved)}, {QStringLiteral("ends"), formatDate(r.ends)}};
    v.insert(QStringLiteral("reservations"), reservations);
    QVariantList requests;
    for (const circulation::ReturnRequest &r : account.requests)
        requests << QVariantHash {{QStringLiteral("bookId"), QString::number(r.bookId)},
            {QStringLiteral("number"), r.bookNumber}, {QStringLiteral("title"), r.title},
            {QStringLiteral("requested"), formatDate(r.requested)}};
    v.insert(QStringLiteral("requests"), requests);
    v.insert(QStringLiteral("favourites"),
        deskBookList(circulation::readerListBooks(m_db, circulation::ReaderList::Favourites, m_session->reader)));
    v.insert(QStringLiteral("cart"),
        deskBookList(circulation::readerListBooks(m_db, circulation::ReaderList::Cart, m_session->reader)));
    bool more = false;
    const QList<circulation::PastLoan> past
        = circulation::pastLoans(m_db, m_session->reader, (pastPage - 1) * kPastLoansPerPage, kPastLoansPerPage, &more);
    QVariantList pastRows;
    for (const circulation::PastLoan &p : past)
        pastRows << QVariantHash {{QStringLiteral("bookId"), QString::number(p.book.id)},
            {QStringLiteral("title"), p.book.displayTitle()}, {QStringLiteral("lent"), formatDate(p.lent)},
            {QStringLiteral("returned"), formatDate(p.returned)}, {QStringLiteral("days"), QString::number(p.days)},
            {QStringLiteral("rent"), p.rent.toString()}, {QStringLiteral("fine"), p.fine.toString()}};
    v.insert(QStringLiteral("past"), pastRows);
    // Both links end in #past, so the browser scrolls back to that section.
    if (pastPage > 1)
        v.insert(QStringLiteral("pastPrev"), QStringLiteral("/my?past=%1#past").arg(pastPage - 1));
    if (more)
        v.insert(QStringLiteral("pastNext"), QStringLiteral("/my?past=%1#past").arg(pastPage + 1));
    return page(QStringLiteral("my"), v);
}

HttpResponse WebSite::myAction(const HttpRequest &request, const QString &action)
{
    if (!m_session)
        return redirect(QStringLiteral("/login"));
    const QUrlQuery form = request.form();
    // Every action checks the session's form token first; a mismatch gives 403.
    if (!formTokenMatches(*m_session, form.queryItemValue(QStringLiteral("form_token"))))
        return errorPage(403);
    using circulation::ReaderList;
    const QString &reader = m_session->reader;
    const QDate today = Clock::today();
    const std::optional<qint64> bookId = idOf(form.queryItemValue(QStringLiteral("book_id")));
    const std::optional<qint64> loan = idOf(form.queryItemValue(QStringLiteral("loan")));
    // Renew and request-return need a loan serial and all others a book id; a missing one gives
    // 400 before dispatch, so only an unknown action that has a valid book id reaches the 404
    // below.
    const bool needsLoan = action == QLatin1String("renew") || action == QLatin1String("request-return");
    if (needsLoan ? !loan : !bookId)
        return errorPage(400);
    QString code;
    try {
        if (action == QLatin1String("reserve")) {
            circulation::reserveBook(m_db, reader, *bookId, today);
            code = QStringLiteral("reserved");
        } else if (action == QLatin1String("cancel")) {
            circulation::cancelReservation(m_db, reader, *bookId, today);
            code = QStringLiteral("cancelled");
        } else if (action == QLatin1String("request-return")) {
            circulation::requestReturn(m_db, reader, *loan, today);
            code = QStringLiteral("requested");
        } else if (action == QLatin1String("renew")) {
            circulation::renewOnline(m_db, reader, *loan, today);
            code = QStringLiteral("renewed");
        } else if (action == QLatin1String("favourites/add")) {
            circulation::addToList(m_db, ReaderList::Favourites, reader, *bookId);
            code = QStringLiteral("fav_added");
        } else if (action == QLatin1String("favourites/remove")) {
            circulation::removeFromList(m_db, ReaderList::Favourites, reader, *bookId);
            code = QStringLiteral("fav_removed");
        } else if (action == QLatin1String("cart/add")) {
            circulation::addToList(m_db, ReaderList::Cart, reader, *bookId);
            code = QStringLiteral("cart_added");
        } else if (action == QLatin1String("cart/remove")) {
            circulation::removeFromList(m_db, ReaderList::Cart, reader, *bookId);
            code = QStringLiteral("cart_removed");
        } else {
            return errorPage(404);
        }
    } catch (const DbError &) {
        // Database errors go up to handle() for its 503 or 500 page.
        throw;
    } catch (const Error &e) {
        // A refusal of the rules: its text is the system's own.
        QVariantHash v;
        v.insert(QStringLiteral("title"), QStringLiteral("操作未完成"));
        v.insert(QStringLiteral("message"), e.message());
        if (bookId && form.queryItemValue(QStringLiteral("from")) == QLatin1String("book"))
            v.insert(QStringLiteral("back"), QStringLiteral("/book/%1").arg(*bookId));
        else
            v.insert(QStringLiteral("back"), QStringLiteral("/my"));
        // A refusal is shown with 409 and a back link: the book's page when the form came from it,
        // otherwise /my.
        return page(QStringLiteral("refused"), v, 409);
    }
    // Success redirects with a notice code: reserving from book 12's page goes to
    // "/book/12?m=reserved", and the same action from /my goes to "/my?m=reserved".
    if (bookId && form.queryItemValue(QStringLiteral("from")) == QLatin1String("book"))
        return redirect(QStringLiteral("/book/%1?m=%2").arg(*bookId).arg(code));
    return redirect(QStringLiteral("/my?m=") + code);
}

} // namespace tushu::web
