/*
 * Reads and writes the site's one-text pages and its article and announcement lists, and turns
 * stored plain text into paragraphs of text and link parts. Each section names a table: the page
 * functions work on that table's row with the lowest ID, and the article functions work on rows
 * picked by ID. readPage and readArticle raise 阅读次数 before fetching the row. Saving checks lengths
 * first and then writes inside a transaction.
 */
#include "web_pages.h"

#include "dates.h"
#include "error.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace tushu::web {

namespace {

// Both limits are counted in UTF-16 units (QString::size), and they match the numbers in the error
// messages.
constexpr int kMaxTitle = 50;
constexpr int kMaxText = 20000;

// The announcements (key "notices") have no 标题2 column, so every select and write leaves it out
// for them.
bool hasSubtitle(const SiteSection &list)
{
    return list.key != QLatin1String("notices");
}

void checkText(const QString &text)
{
    if (text.size() > kMaxText)
        throw Error(QStringLiteral("内容不能超过20000个字符！"));
}

// Adds one inside the database with a single UPDATE rather than reading the count and writing it
// back; a condition that matches no row changes nothing.
void countView(Database &db, const QString &table, const QString &where, const QVariantList &params)
{
    db.exec(
        QStringLiteral(R"(update %1 set "阅读次数"="阅读次数"+1 where %2)").arg(quoteIdentifier(table), where), params);
}

} // namespace

const QList<SiteSection> &textPages()
{
    static const QList<SiteSection> pages {{QStringLiteral("about"), QStringLiteral("关于我们")},
        {QStringLiteral("join"), QStringLiteral("加入我们")}, {QStringLiteral("contact"), QStringLiteral("联系我们")},
        {QStringLiteral("guide"), QStringLiteral("选书指南")}};
    return pages;
}

const QList<SiteSection> &articleLists()
{
    static const QList<SiteSection> lists {{QStringLiteral("notices"), QStringLiteral("公告栏")},
        {QStringLiteral("lectures"), QStringLiteral("阅读讲堂")}, {QStringLiteral("faq"), QStringLiteral("常见问题")}};
    return lists;
}

namespace {

std::optional<SiteSection> sectionOf(const QList<SiteSection> &sections, const QString &key)
{
    for (const SiteSection &s : sections) {
        if (s.key == key)
            return s;
    }
    return std::nullopt;
}

// The first row holds the page's text.
qint64 pageRow(Database &db, const SiteSection &page)
{
    // An empty table has no minimum, which comes back here as 0; readPage and savePage treat 0 as
    // having no row yet.
    return db.scalar(QStringLiteral(R"(select min("ID") from %1)").arg(quoteIdentifier(page.table))).toLongLong();
}

} // namespace

std::optional<SiteSection> textPage(const QString &key)
{
    return sectionOf(textPages(), key);
}

std::optional<SiteSection> articleList(const QString &key)
{
    return sectionOf(articleLists(), key);
}

QString pageText(Database &db, const SiteSection &page)
{
    // The text sits in a column named like its table, hence the same quoted name twice in the
    // query.
    return db
        .scalar(
            QStringLiteral(R"(select %1 from %1 where "ID"=?)").arg(quoteIdentifier(page.table)), {pageRow(db, page)})
        .toString();
}

QString readPage(Database &db, const SiteSection &page)
{
    // With no row there is nothing to count, and the text read back is whatever pageText gives for
    // ID 0.
    const qint64 row = pageRow(db, page);
    if (row > 0)
        countView(db, page.table, QStringLiteral(R"("ID"=?)"), {row});
    return pageText(db, page);
}

void savePage(Database &db, const SiteSection &page, const QString &text)
{
    checkText(text);
    Transaction tx(db);
    const QString table = quoteIdentifier(page.table);
    // Looked up inside the transaction, so the first save of a page inserts its row and later
    // saves update that row.
    const qint64 row = pageRow(db, page);
    if (row > 0)
        db.exec(QStringLiteral(R"(update %1 set %1=? where "ID"=?)").arg(table), {text, row});
    else
        db.exec(QStringLiteral(R"(insert into %1 (%1) values (?))").arg(table), {text});
    tx.commit();
}

namespace {

QString articleColumns(const SiteSection &list, bool withText)
{
    // For announcements an empty string stands where 标题2 would be, so the columns keep the
    // positions articleOf reads: ID 0, 标题 1, subtitle 2, 日期 3, 阅读次数 4, 内容 5.
    QString columns = QStringLiteral(R"("ID","标题",%1,"日期","阅读次数")")
                          .arg(hasSubtitle(list) ? QStringLiteral(R"("标题2")") : QStringLiteral("''"));
    if (withText)
        columns += QStringLiteral(R"(,"内容")");
    return columns;
}

Article articleOf(const QSqlQuery &q, bool withText)
{
    Article a;
    a.id = q.value(0).toLongLong();
    a.title = q.value(1).toString();
    a.subtitle = q.value(2).toString();
    a.date = dateFromDb(q.value(3));
    a.views = q.value(4).toInt();
    if (withText)
        a.text = q.value(5).toString();
    return a;
}

} // namespace

QList<Article> listArticles(Database &db, const SiteSection &list, int limit)
{
    // Articles with the same 日期 come higher ID first.
    QSqlQuery q = db.exec(QStringLiteral(R"(select %1 from %2 order by "日期" desc,"ID" desc limit ?)")
                              .arg(articleColumns(list, false), quoteIdentifier(list.table)),
        {limit});
    QList<Article> out;
    while (q.next())
        out << articleOf(q, false);
    return out;
}

std::optional<Article> article(Database &db, const SiteSection &list, qint64 id)
{
    QSqlQuery q = db.exec(QStringLiteral(R"(select %1 from %2 where "ID"=?)")
                              .arg(articleColumns(list, true), quoteIdentifier(list.table)),
        {id});
    if (!q.next())
        return std::nullopt;
    return articleOf(q, true);
}

std::optional<Article> readArticle(Database &db, const SiteSection &list, qint64 id)
{
    // Counted before the read, so the returned views include this one; an unknown ID updates
    // nothing and article then gives nullopt.
    countView(db, list.table, QStringLiteral(R"("ID"=?)"), {id});
    return article(db, list, id);
}

qint64 saveArticle(Database &db, const SiteSection &list, Article a, const QDate &today)
{
    a.title = a.title.trimmed();
    a.subtitle = hasSubtitle(list) ? a.subtitle.trimmed() : QString();
    if (a.title.isEmpty())
        throw Error(QStringLiteral("请输入标题！"));
    if (a.title.size() > kMaxTitle || a.subtitle.size() > kMaxTitle)
        throw Error(QStringLiteral("标题不能超过50个字符！"));
    checkText(a.text);
    if (!a.date.isValid())
        a.date = today;
    const QString table = quoteIdentifier(list.table);
    QStringList columns {QStringLiteral(R"("标题")"), QStringLiteral(R"("日期")"), QStringLiteral(R"("内容")")};
    QVariantList values {a.title, dateToDb(a.date), a.text};
    if (hasSubtitle(list)) {
        columns << QStringLiteral(R"("标题2")");
        values << a.subtitle;
    }
    Transaction tx(db);
    // A new article also gets 时间, which is its date at 00:00:00.
    if (a.id == 0) {
        columns << QStringLiteral(R"("时间")");
        values << QDateTime(a.date, QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        a.id = db.insertReturningId(QStringLiteral(R"(insert into %1 (%2) values (%3) returning "ID")")
                                        .arg(table, columns.join(QLatin1Char(',')),
                                            QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))),
            values);
    } else {
        // Checked inside the transaction, so a missing ID is refused instead of running an update
        // that touches no row.
        if (!article(db, list, a.id))
            throw Error(QStringLiteral("没有找到该文章！"));
        values << a.id;
        // The set list joins the columns with "=?," and adds a last "=?", so 标题,日期,内容,标题2 becomes
        // "标题"=?,"日期"=?,"内容"=?,"标题2"=?; the ID appended to values fills the where clause's
        // placeholder.
        db.exec(
            QStringLiteral(R"(update %1 set %2 where "ID"=?)").arg(table, columns.join(QStringLiteral("=?,")) + "=?"),
            values);
    }
    tx.commit();
    return a.id;
}

void deleteArticle(Database &db, const SiteSection &list, qint64 id)
{
    // There is no existence check: an unknown ID deletes nothing and raises no error.
    db.exec(QStringLiteral(R"(delete from %1 where "ID"=?)").arg(quoteIdentifier(list.table)), {id});
}

QList<Paragraph> paragraphs(const QString &text)
{
    // A blank line is a line break, then only spaces, tabs or ideographic spaces, then another
    // line break.
    static const QRegularExpression blank(QStringLiteral("\\n[ \\t\\x{3000}]*\\n"));
    static const QRegularExpression address(
        QStringLiteral("https?://[^\\s<>\"'\\x{3000}-\\x{303F}\\x{FF01}-\\x{FF5E}]+"),
        QRegularExpression::CaseInsensitiveOption);
    QString normal = text;
    // CRLF is replaced first and lone CR after it, so every kind of line end becomes a single LF.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QList<Paragraph> out;
    for (const QString &raw : normal.split(blank, Qt::SkipEmptyParts)) {
        const QString block = raw.trimmed();
        if (block.isEmpty())
            continue;
        Paragraph p;
        qsizetype pos = 0;
        auto it = address.globalMatch(block);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            QString link = m.captured();
            // Punctuation that ends a sentence is not part of the address.
            while (!link.isEmpty() && QStringLiteral(".,;:!?)]}").contains(link.back()))
                link.chop(1);
            if (link.size() <= link.indexOf(QLatin1String("://")) + 3)
                continue;
            if (m.capturedStart() > pos)
                p << TextPart {block.mid(pos, m.capturedStart() - pos), QString()};
            p << TextPart {link, link};
            pos = m.capturedStart() + link.size();
        }
        if (pos < block.size())
            p << TextPart {block.mid(pos), QString()};
        out << p;
    }
    return out;
}

} // namespace tushu::web
