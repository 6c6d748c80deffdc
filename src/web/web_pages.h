#pragma once

#include "database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace tushu::web {

// The library's own pages on the web side: the texts of one page each (关于我们, 加入我们,
// 联系我们, 选书指南), the lists of articles (阅读讲堂, 常见问题) and the announcements
// (公告栏). Each view of a page, article or announcement adds one to its 阅读次数.

// A section of the site: the key of its address and its table (also its heading).
struct SiteSection {
    QString key;
    QString table;
};
// The four one-text pages.
const QList<SiteSection> &textPages();
// The two article lists and the announcements (key "notices").
const QList<SiteSection> &articleLists();
// The section of a key, of either kind; nullopt for an unknown key.
std::optional<SiteSection> textPage(const QString &key);
std::optional<SiteSection> articleList(const QString &key);

// The text of a page; readPage counts the view.
QString pageText(Database &db, const SiteSection &page);
QString readPage(Database &db, const SiteSection &page);
// Replaces the text: "内容不能超过20000个字符！".
void savePage(Database &db, const SiteSection &page, const QString &text);

struct Article {
    qint64 id = 0;
    QString title; // 标题
    QString subtitle; // 标题2 (the announcements have none)
    QDate date; // 日期
    QString text; // 内容
    int views = 0; // 阅读次数
};
// Newest first (日期, then the latest added), without their texts.
QList<Article> listArticles(Database &db, const SiteSection &list, int limit);
// One article; readArticle counts the view.
std::optional<Article> article(Database &db, const SiteSection &list, qint64 id);
std::optional<Article> readArticle(Database &db, const SiteSection &list, qint64 id);
// Adds (id 0) or changes an article and gives its ID; an article without a date gets today.
// "请输入标题！", "标题不能超过50个字符！", "内容不能超过20000个字符！", "没有找到该文章！".
qint64 saveArticle(Database &db, const SiteSection &list, Article a, const QDate &today);
void deleteArticle(Database &db, const SiteSection &list, qint64 id);

// Plain text as the pages show it: paragraphs split at blank lines, each a run of parts,
// a part either text or an http/https address (link set) to be made a link. The page
// escapes every part; nothing of the text is taken as markup.
struct TextPart {
    QString text;
    QString link;
    bool operator==(const TextPart &) const = default;
};
using Paragraph = QList<TextPart>;
QList<Paragraph> paragraphs(const QString &text);

} // namespace tushu::web
