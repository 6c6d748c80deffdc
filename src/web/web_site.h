#pragma once

// The pages of tushu-web: the router over the addresses, the session and form checks, and
// the rendering of the catalogue and account logic through the page templates.

#include "database.h"
#include "http_server.h"
#include "web_accounts.h"
#include "web_template.h"

#include <optional>

namespace tushu::web {

class WebSite {
public:
    WebSite(Database &db, QString coverFolder);

    HttpResponse handle(const HttpRequest &request);
    // The page of a status the server gives by itself (400, 413, 503, …).
    HttpResponse errorPage(int status, const QString &text = QString()) const;

private:
    HttpResponse route(const HttpRequest &request);
    HttpResponse page(const QString &name, QVariantHash values, int status = 200) const;
    HttpResponse redirect(const QString &to) const;
    QVariantHash base(const QString &title) const;

    HttpResponse home(const HttpRequest &request);
    HttpResponse search(const HttpRequest &request);
    HttpResponse book(const HttpRequest &request, qint64 id);
    HttpResponse cover(qint64 id);
    HttpResponse periodical(qint64 id);
    HttpResponse loginForm(const HttpRequest &request, const QString &message = QString(), int status = 200);
    HttpResponse login(const HttpRequest &request);
    HttpResponse logout(const HttpRequest &request);
    HttpResponse myPage(const HttpRequest &request);
    HttpResponse myAction(const HttpRequest &request, const QString &action);

    // The library's pages, announcements, articles and the readers' reviews (web_site_pages.cpp).
    HttpResponse textPageView(const QString &key);
    HttpResponse articleListView(const QString &key);
    HttpResponse articleView(const QString &key, qint64 id);
    // add (under the book `id`), top or delete (the review `id`).
    HttpResponse reviewAction(const HttpRequest &request, const QString &action, qint64 id);
    // What the home page and a book's record page show of them.
    QVariantList latestNotices() const;
    QVariantHash bookExtras(qint64 id) const;

    // The web administrator's pages under /admin (web_site_admin.cpp).
    HttpResponse adminRoute(const HttpRequest &request);
    HttpResponse adminLoginForm(const HttpRequest &request, const QString &message = QString(), int status = 200);
    HttpResponse adminLogin(const HttpRequest &request);
    HttpResponse adminHome(const HttpRequest &request, const WebSession &admin);
    HttpResponse adminAction(const HttpRequest &request, const WebSession &admin, const QString &action);
    HttpResponse adminEdit(const HttpRequest &request, const WebSession &admin, const QString &what);
    HttpResponse adminRefused(const QString &message, const QString &back, int status) const;

    Database &m_db;
    QString m_coverFolder;
    TemplateSet m_templates;
    // The reader of the request being answered.
    std::optional<WebSession> m_session;
    bool m_secure = false;
};

} // namespace tushu::web
