// The web administrator's pages: log-in at /admin, his password, the library's pages,
// announcements and articles, the readers' reviews, and the day's reservations and requests
// to return (which the desk clears).

#include "clock.h"
#include "dates.h"
#include "reservations.h"
#include "web_admin.h"
#include "web_pages.h"
#include "web_reviews.h"
#include "web_site.h"
#include "web_site_support.h"

#include <QRegularExpression>
#include <QTextStream>

namespace tushu::web {

namespace {

// Administrator session cookie, scoped to /admin, so reader pages never receive it.
const QString kAdminCookie = QStringLiteral("tushu_admin");
// One-time token of the administrator's login form, also scoped to /admin.
const QString kAdminLoginCookie = QStringLiteral("tushu_admin_login");
const QString kAdminPath = QStringLiteral("/admin");
// How many articles per list and how many latest reviews the admin home shows.
constexpr int kAdminListed = 50;
// Character limit for the administrator's name and password at log-in.
constexpr int kMaxField = 1024;

// Fully decoded, so percent-escapes in posted text arrive as the characters typed.
QString formValue(const QUrlQuery &form, const QString &name)
{
    return form.queryItemValue(name, QUrl::FullyDecoded);
}

// Pairs each section's key with the name the templates display.
QVariantList sectionValues(const QList<SiteSection> &sections)
{
    QVariantList out;
    for (const SiteSection &s : sections)
        out << QVariantHash {{QStringLiteral("key"), s.key}, {QStringLiteral("name"), s.table}};
    return out;
}

} // namespace

HttpResponse WebSite::adminRoute(const HttpRequest &request)
{
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    const QString &path = request.path;
    auto refuseMethod = [&](const QByteArray &allow) {
        HttpResponse r = errorPage(405);
        r.setHeader("Allow", allow);
        return r;
    };
    // /admin/login accepts only POST; the form itself is served at /admin.
    if (path == QLatin1String("/admin/login")) {
        if (!post)
            return refuseMethod("POST");
        return adminLogin(request);
    }
    // Known paths are /admin itself, logout, password, page/<key>, article/<key>,
    // article/<key>/delete and review/delete. Anything else gets 404 before any session lookup.
    static const QRegularExpression known(
        QStringLiteral("^/admin(?:/(logout|password|(?:page|article)/[a-z]+|article/[a-z]+/delete|review/delete))?$"));
    const QRegularExpressionMatch m = known.match(path);
    if (!m.hasMatch())
        return errorPage(404);
    const QString what = m.captured(1);
    // Logout and deletions are POST only; the other paths take GET to show a form and POST to act
    // on it.
    const bool postOnly = what == QLatin1String("logout") || what.endsWith(QLatin1String("/delete"));
    if (postOnly ? !post : !(get || post))
        return refuseMethod(postOnly ? "POST" : "GET, POST");
    // The administrator's session is separate from the reader's m_session and is looked up from
    // its own cookie.
    const std::optional<WebSession> admin = findAdminSession(m_db, request.cookie(kAdminCookie));
    if (!admin) {
        // Without a session, only GET /admin shows the login form; any other request, POSTs
        // included, is redirected to /admin, and its posted data is dropped.
        if (what.isEmpty() && get)
            return adminLoginForm(request);
        return redirect(kAdminPath);
    }
    // /admin itself only shows the home page, so a POST there gets 405.
    if (what.isEmpty())
        return post ? refuseMethod("GET") : adminHome(request, *admin);
    if (get)
        return adminEdit(request, *admin, what);
    // Every administrator POST must carry the session's form token; a mismatch gives 403 before
    // any change.
    if (!formTokenMatches(*admin, request.form().queryItemValue(QStringLiteral("form_token"))))
        return errorPage(403);
    return adminAction(request, *admin, what);
}

HttpResponse WebSite::adminLoginForm(const HttpRequest &request, const QString &message, int status)
{
    // A new token on each display; the cookie below lasts an hour and is sent only under /admin.
    const QByteArray token = randomToken();
    QVariantHash v;
    v.insert(QStringLiteral("title"), QStringLiteral("网站管理员登录"));
    v.insert(QStringLiteral("loginToken"), QString::fromLatin1(token));
    v.insert(QStringLiteral("error"), message);
    // After a failed POST the name is echoed back, cut to 50 characters; the password never is.
    v.insert(QStringLiteral("adminName"),
        request.method == "POST" ? formValue(request.form(), QStringLiteral("name")).left(50) : QString());
    HttpResponse r = page(QStringLiteral("admin_login"), v, status);
    r.headers.append({"Set-Cookie", cookie(kAdminLoginCookie, QString::fromLatin1(token), kAdminPath, 3600, m_secure)});
    return r;
}

HttpResponse WebSite::adminLogin(const HttpRequest &request)
{
    const QUrlQuery form = request.form();
    // Same double-submit check as the reader's log-in: a token mismatch gives 403 before the
    // credentials are read.
    if (!sameToken(request.cookie(kAdminLoginCookie), form.queryItemValue(QStringLiteral("login_token"))))
        return errorPage(403);
    const QString name = formValue(form, QStringLiteral("name")).trimmed();
    const QString password = formValue(form, QStringLiteral("password"));
    if (name.isEmpty() || password.isEmpty())
        return adminLoginForm(request, QStringLiteral("请输入用户名和密码！"), 400);
    if (name.size() > kMaxField || password.size() > kMaxField)
        return errorPage(400);
    try {
        // A refusal from adminLogIn can carry 429 with a retry delay, which becomes Retry-After
        // below.
        const QString who = adminLogIn(m_db, name, password, clientAddress(request));
        const NewSession session = openAdminSession(m_db, who);
        // The cookie lives as long as the session has left, but at least 60 seconds.
        const qint64 seconds = qMax<qint64>(60, QDateTime::currentDateTimeUtc().secsTo(session.expires));
        HttpResponse r = redirect(kAdminPath);
        r.headers.append({"Set-Cookie", cookie(kAdminCookie, session.token, kAdminPath, int(seconds), m_secure)});
        // A zero age clears the used login token.
        r.headers.append({"Set-Cookie", cookie(kAdminLoginCookie, QString(), kAdminPath, 0, m_secure)});
        log() << "网站管理员登录：" << who << "\n";
        return r;
    } catch (const LoginRefused &e) {
        HttpResponse r = adminLoginForm(request, e.message(), e.status());
        if (e.status() == 429)
            r.setHeader("Retry-After", QByteArray::number(qMax(1, e.retryAfter())));
        return r;
    }
}

HttpResponse WebSite::adminHome(const HttpRequest &request, const WebSession &admin)
{
    QVariantHash v;
    v.insert(QStringLiteral("title"), QStringLiteral("网站管理"));
    v.insert(QStringLiteral("admin"), admin.name);
    v.insert(QStringLiteral("adminToken"), admin.formToken);
    v.insert(QStringLiteral("notice"), noticeText(request.query.queryItemValue(QStringLiteral("m"))));
    // Tells the template whether defaultAdminPasswordStands reports the default password is still
    // in place.
    v.insert(QStringLiteral("defaultPassword"), defaultAdminPasswordStands(m_db));
    v.insert(QStringLiteral("pages"), sectionValues(textPages()));
    QVariantList lists;
    for (const SiteSection &s : articleLists()) {
        QVariantList items;
        // Each article list shows at most 50 entries, with date and view count.
        for (const Article &a : listArticles(m_db, s, kAdminListed))
            items << QVariantHash {{QStringLiteral("id"), QString::number(a.id)},
                {QStringLiteral("articleTitle"), a.title}, {QStringLiteral("date"), formatDate(a.date)},
                {QStringLiteral("views"), QString::number(a.views)}};
        lists << QVariantHash {
            {QStringLiteral("key"), s.key}, {QStringLiteral("name"), s.table}, {QStringLiteral("items"), items}};
    }
    v.insert(QStringLiteral("lists"), lists);
    QVariantList reviews;
    // The admin list shows the full reader number of each reviewer, not the shortened name.
    for (const Review &r : latestReviews(m_db, kAdminListed))
        reviews << QVariantHash {{QStringLiteral("reviewId"), QString::number(r.id)},
            {QStringLiteral("bookId"), QString::number(r.bookId)}, {QStringLiteral("bookTitle"), r.bookTitle},
            {QStringLiteral("reviewer"), r.reader}, {QStringLiteral("reviewTitle"), r.title},
            {QStringLiteral("time"), r.time.toString(QStringLiteral("yyyy-MM-dd hh:mm"))}};
    v.insert(QStringLiteral("reviews"), reviews);
    // Reservations and return requests made today, with the reader's phone, for the desk to clear.
    const QDate today = Clock::today();
    v.insert(QStringLiteral("today"), formatDate(today));
    QVariantList reservations;
    for (const circulation::Reservation &r : circulation::reservationsMadeOn(m_db, today))
        reservations << QVariantHash {{QStringLiteral("reader"), r.reader}, {QStringLiteral("name"), r.name},
            {QStringLiteral("phone"), r.phone}, {QStringLiteral("bookTitle"), r.title},
            {QStringLiteral("ends"), formatDate(r.ends)}};
    v.insert(QStringLiteral("reservations"), reservations);
    QVariantList requests;
    for (const circulation::ReturnRequest &r : circulation::returnRequestsMadeOn(m_db, today))
        requests << QVariantHash {{QStringLiteral("reader"), r.reader}, {QStringLiteral("name"), r.name},
            {QStringLiteral("phone"), r.phone}, {QStringLiteral("bookNumber"), r.bookNumber},
            {QStringLiteral("bookTitle"), r.title}};
    v.insert(QStringLiteral("requests"), requests);
    return page(QStringLiteral("admin"), v);
}

HttpResponse WebSite::adminEdit(const HttpRequest &request, const WebSession &admin, const QString &what)
{
    QVariantHash v;
    v.insert(QStringLiteral("admin"), admin.name);
    v.insert(QStringLiteral("adminToken"), admin.formToken);
    // The password form needs no data beyond the admin name and token.
    if (what == QLatin1String("password")) {
        v.insert(QStringLiteral("title"), QStringLiteral("修改密码"));
        return page(QStringLiteral("admin_password"), v);
    }
    // Takes the second path segment: "article/faq" gives "faq", and "password" gives an empty key.
    const QString key = what.section(QLatin1Char('/'), 1, 1);
    if (what.startsWith(QLatin1String("page/"))) {
        const std::optional<SiteSection> section = textPage(key);
        if (!section)
            return errorPage(404);
        v.insert(QStringLiteral("title"), QStringLiteral("编辑") + section->table);
        v.insert(QStringLiteral("key"), section->key);
        v.insert(QStringLiteral("text"), pageText(m_db, *section));
        return page(QStringLiteral("admin_page"), v);
    }
    const std::optional<SiteSection> list = articleList(key);
    if (!list || what.endsWith(QLatin1String("/delete")))
        return errorPage(404);
    Article a;
    const QString idText = request.query.queryItemValue(QStringLiteral("id"));
    // Without an id a blank article with id 0 is edited as a new one; an id idOf rejects, or one
    // not found in the list, gives 404.
    if (!idText.isEmpty()) {
        const std::optional<qint64> id = idOf(idText);
        const std::optional<Article> found = id ? article(m_db, *list, *id) : std::nullopt;
        if (!found)
            return errorPage(404, QStringLiteral("没有找到该文章！"));
        a = *found;
    }
    // Id 0 titles the form 新增 and any other id 编辑, followed by the list's name.
    v.insert(QStringLiteral("title"), (a.id ? QStringLiteral("编辑") : QStringLiteral("新增")) + list->table);
    v.insert(QStringLiteral("key"), list->key);
    v.insert(QStringLiteral("id"), QString::number(a.id));
    v.insert(QStringLiteral("articleTitle"), a.title);
    // Only notices have no subtitle field.
    v.insert(QStringLiteral("hasSubtitle"), list->key != QLatin1String("notices"));
    v.insert(QStringLiteral("subtitle"), a.subtitle);
    // Dates go to the form in ISO form, the same form adminAction parses back.
    v.insert(QStringLiteral("date"), a.date.isValid() ? a.date.toString(Qt::ISODate) : QString());
    v.insert(QStringLiteral("text"), a.text);
    return page(QStringLiteral("admin_article"), v);
}

// Shared refusal page for the administrator's actions, with a link back to the form that was
// submitted.
HttpResponse WebSite::adminRefused(const QString &message, const QString &back, int status) const
{
    QVariantHash v;
    v.insert(QStringLiteral("title"), QStringLiteral("操作未完成"));
    v.insert(QStringLiteral("message"), message);
    v.insert(QStringLiteral("back"), back);
    return page(QStringLiteral("refused"), v, status);
}

HttpResponse WebSite::adminAction(const HttpRequest &request, const WebSession &admin, const QString &what)
{
    const QUrlQuery form = request.form();
    // Logout closes the session named by the cookie and clears the cookie with a zero age.
    if (what == QLatin1String("logout")) {
        closeSession(m_db, request.cookie(kAdminCookie));
        HttpResponse r = redirect(QStringLiteral("/?m=loggedout"));
        r.headers.append({"Set-Cookie", cookie(kAdminCookie, QString(), kAdminPath, 0, m_secure)});
        return r;
    }
    const QString key = what.section(QLatin1Char('/'), 1, 1);
    // Refusals link back here by default; each branch narrows this to its own form before calling
    // code that may refuse.
    QString back = kAdminPath;
    try {
        if (what == QLatin1String("password")) {
            back = QStringLiteral("/admin/password");
            changeAdminPassword(m_db, admin.name, formValue(form, QStringLiteral("old")),
                formValue(form, QStringLiteral("new")), formValue(form, QStringLiteral("confirm")));
            // His sessions ended with the change; this browser goes on in a new one.
            const NewSession session = openAdminSession(m_db, admin.name);
            HttpResponse r = redirect(QStringLiteral("/admin?m=password"));
            // The new session cookie gets the same at-least-60-seconds age as at log-in.
            const qint64 seconds = qMax<qint64>(60, QDateTime::currentDateTimeUtc().secsTo(session.expires));
            r.headers.append({"Set-Cookie", cookie(kAdminCookie, session.token, kAdminPath, int(seconds), m_secure)});
            return r;
        }
        if (what == QLatin1String("review/delete")) {
            // A missing or malformed id gives 400; deleting an unknown review is not an error, and
            // the redirect lands on the reviews section.
            const std::optional<qint64> id = idOf(form.queryItemValue(QStringLiteral("id")));
            if (!id)
                return errorPage(400);
            deleteReview(m_db, *id);
            return redirect(QStringLiteral("/admin?m=deleted#reviews"));
        }
        if (what.startsWith(QLatin1String("page/"))) {
            // An unknown page key gives 404; a refusal from savePage returns to /admin/page/<key>.
            const std::optional<SiteSection> section = textPage(key);
            if (!section)
                return errorPage(404);
            back = QStringLiteral("/admin/page/") + key;
            savePage(m_db, *section, formValue(form, QStringLiteral("text")));
            return redirect(QStringLiteral("/admin?m=saved"));
        }
        const std::optional<SiteSection> list = articleList(key);
        if (!list)
            return errorPage(404);
        const QString idText = form.queryItemValue(QStringLiteral("id"));
        // An empty id means 0, a new article; text idOf rejects gives 400.
        const std::optional<qint64> id = idText.isEmpty() ? std::optional<qint64>(0) : idOf(idText);
        if (!id)
            return errorPage(400);
        if (what.endsWith(QLatin1String("/delete"))) {
            deleteArticle(m_db, *list, *id);
            return redirect(QStringLiteral("/admin?m=deleted"));
        }
        // Back link to the article form: key "faq" with id 7 gives "/admin/article/faq?id=7", and
        // id 0 gives "/admin/article/faq".
        back = QStringLiteral("/admin/article/%1%2").arg(key, *id ? QStringLiteral("?id=%1").arg(*id) : QString());
        Article a;
        a.id = *id;
        a.title = formValue(form, QStringLiteral("title"));
        a.subtitle = formValue(form, QStringLiteral("subtitle"));
        a.text = formValue(form, QStringLiteral("text"));
        // An empty date leaves a.date invalid; a non-empty date that is not ISO yyyy-MM-dd is
        // refused with 400 before anything is saved.
        const QString dateText = formValue(form, QStringLiteral("date")).trimmed();
        if (!dateText.isEmpty()) {
            a.date = QDate::fromString(dateText, Qt::ISODate);
            if (!a.date.isValid())
                return adminRefused(QStringLiteral("日期格式不正确！"), back, 400);
        }
        saveArticle(m_db, *list, a, Clock::today());
        return redirect(QStringLiteral("/admin?m=saved"));
    } catch (const DbError &) {
        // Database errors are rethrown so handle() answers 503 or 500; any other Error is a
        // refusal shown with 400 and the back link.
        throw;
    } catch (const Error &e) {
        return adminRefused(e.message(), back, 400);
    }
}

} // namespace tushu::web
