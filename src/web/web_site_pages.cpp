// The library's pages, announcements and articles, and the readers' reviews under a book.

#include "clock.h"
#include "dates.h"
#include "web_catalogue.h"
#include "web_pages.h"
#include "web_reviews.h"
#include "web_site.h"
#include "web_site_support.h"

namespace tushu::web {

namespace {

// Limits handed to the list queries below: articles on a list page, notices on the home page,
// reviews under a book, and books in the also-borrowed list.
constexpr int kListedArticles = 100;
constexpr int kHomeNotices = 5;
constexpr int kShownReviews = 50;
constexpr int kAlsoBorrowed = 10;

// Builds the nested shape the templates iterate: a list of maps under "parts", each part a map
// with "text" and "link", so a paragraphs section can render runs of plain text and links.
QVariantList paragraphValues(const QString &text)
{
    QVariantList out;
    for (const Paragraph &p : paragraphs(text)) {
        QVariantList parts;
        for (const TextPart &part : p)
            parts << QVariantHash {{QStringLiteral("text"), part.text}, {QStringLiteral("link"), part.link}};
        out << QVariantHash {{QStringLiteral("parts"), parts}};
    }
    return out;
}

QVariantHash articleValues(const Article &a)
{
    // Uses "articleTitle" rather than "title", so inside an articles section a lookup of "title"
    // still reaches the page's title in the outer scope. Id and views are turned into text.
    return {{QStringLiteral("id"), QString::number(a.id)}, {QStringLiteral("articleTitle"), a.title},
        {QStringLiteral("subtitle"), a.subtitle}, {QStringLiteral("date"), formatDate(a.date)},
        {QStringLiteral("views"), QString::number(a.views)}};
}

} // namespace

// An unknown key gives 404. Otherwise the section's table name becomes the page title, and the
// stored text is split into paragraphs for the "page" template.
HttpResponse WebSite::textPageView(const QString &key)
{
    const std::optional<SiteSection> section = textPage(key);
    if (!section)
        return errorPage(404);
    QVariantHash v;
    v.insert(QStringLiteral("title"), section->table);
    v.insert(QStringLiteral("paragraphs"), paragraphValues(readPage(m_db, *section)));
    return page(QStringLiteral("page"), v);
}

// Up to kListedArticles items of the named list. The list's key goes to the template alongside its
// table name as the title.
HttpResponse WebSite::articleListView(const QString &key)
{
    const std::optional<SiteSection> list = articleList(key);
    if (!list)
        return errorPage(404);
    QVariantList items;
    for (const Article &a : listArticles(m_db, *list, kListedArticles))
        items << articleValues(a);
    QVariantHash v;
    v.insert(QStringLiteral("title"), list->table);
    v.insert(QStringLiteral("key"), list->key);
    v.insert(QStringLiteral("articles"), items);
    return page(QStringLiteral("articles"), v);
}

HttpResponse WebSite::articleView(const QString &key, qint64 id)
{
    const std::optional<SiteSection> list = articleList(key);
    // readArticle is reached only when the key names a list, so an unknown list and a missing
    // article both end in the same 404.
    const std::optional<Article> a = list ? readArticle(m_db, *list, id) : std::nullopt;
    if (!a)
        return errorPage(404, QStringLiteral("没有找到该文章！"));
    QVariantHash v = articleValues(*a);
    v.insert(QStringLiteral("title"), a->title);
    // list is set here, because a can only hold an article when list did.
    v.insert(QStringLiteral("key"), list->key);
    v.insert(QStringLiteral("listName"), list->table);
    v.insert(QStringLiteral("paragraphs"), paragraphValues(a->text));
    return page(QStringLiteral("article"), v);
}

// Only a signed-in reader whose form token matches the session may act. "add" takes id as the
// book, "top" passes id to topReview, and any other action deletes the reader's own review with
// that id. Success redirects with a notice code, and a ReviewRefused renders a "refused" page with
// the exception's status.
HttpResponse WebSite::reviewAction(const HttpRequest &request, const QString &action, qint64 id)
{
    if (!m_session)
        return redirect(QStringLiteral("/login"));
    const QUrlQuery form = request.form();
    if (!formTokenMatches(*m_session, form.queryItemValue(QStringLiteral("form_token"))))
        return errorPage(403);
    const QString &reader = m_session->reader;
    // For "add", the book is id itself. For other actions it comes from the form's book_id, which
    // idOf leaves empty unless it is 1 to 18 digits.
    std::optional<qint64> book = action == QLatin1String("add") ? std::optional<qint64>(id)
                                                                : idOf(form.queryItemValue(QStringLiteral("book_id")));
    QString code;
    try {
        if (action == QLatin1String("add")) {
            addReview(m_db, reader, id, form.queryItemValue(QStringLiteral("title"), QUrl::FullyDecoded),
                form.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded));
            code = QStringLiteral("reviewed");
        } else if (action == QLatin1String("top")) {
            topReview(m_db, reader, id);
            code = QStringLiteral("topped");
        } else {
            // deleteOwnReview's result replaces the form's book_id, so the redirect follows the
            // book it reports.
            book = deleteOwnReview(m_db, reader, id);
            code = QStringLiteral("review_deleted");
        }
    } catch (const ReviewRefused &e) {
        QVariantHash v;
        v.insert(QStringLiteral("title"), QStringLiteral("操作未完成"));
        v.insert(QStringLiteral("message"), e.message());
        // A throw happens before any assignment in its branch, so book still holds id for "add",
        // or the form's book_id otherwise. With neither, the back link is the site root.
        v.insert(QStringLiteral("back"), book ? QStringLiteral("/book/%1#reviews").arg(*book) : QStringLiteral("/"));
        HttpResponse r = page(QStringLiteral("refused"), v, e.status());
        if (e.status() == 429)
            r.setHeader("Retry-After", "3600");
        return r;
    }
    // The code travels as ?m=, and noticeText turns it into the message shown.
    if (!book)
        return redirect(QStringLiteral("/?m=") + code);
    return redirect(QStringLiteral("/book/%1?m=%2#reviews").arg(*book).arg(code));
}

QVariantList WebSite::latestNotices() const
{
    QVariantList out;
    // The notices list, capped at kHomeNotices, in the same item shape as the article lists.
    for (const Article &a : listArticles(m_db, *articleList(QStringLiteral("notices")), kHomeNotices))
        out << articleValues(a);
    return out;
}

QVariantHash WebSite::bookExtras(qint64 id) const
{
    QVariantList reviews;
    for (const Review &r : bookReviews(m_db, id, kShownReviews)) {
        // Without a session nothing is marked own, and canTop is false as well. A signed-in reader
        // may top only other readers' reviews.
        const bool own = m_session && m_session->reader == r.reader;
        reviews << QVariantHash {{QStringLiteral("reviewId"), QString::number(r.id)},
            {QStringLiteral("reviewer"), r.shownName}, {QStringLiteral("reviewTitle"), r.title},
            {QStringLiteral("paragraphs"), paragraphValues(r.text)},
            {QStringLiteral("time"), r.time.toString(QStringLiteral("yyyy-MM-dd hh:mm"))},
            {QStringLiteral("tops"), QString::number(r.tops)}, {QStringLiteral("own"), own},
            {QStringLiteral("canTop"), m_session.has_value() && !own}};
    }
    // The length limits go to the template as text, so the review form can show them.
    return {{QStringLiteral("reviews"), reviews},
        {QStringLiteral("also"), hitList(alsoBorrowed(m_db, id, kAlsoBorrowed))},
        {QStringLiteral("maxReviewTitle"), QString::number(kMaxReviewTitle)},
        {QStringLiteral("maxReviewText"), QString::number(kMaxReviewText)}};
}

} // namespace tushu::web
