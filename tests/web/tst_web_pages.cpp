// The library's pages, announcements and articles, the readers' reviews, "读过这本书的读者还借过"
// and the web administrators' passwords, on the run's engine.

#include "clock.h"
#include "password.h"
#include "reservations.h"
#include "test_database.h"
#include "web_accounts.h"
#include "web_admin.h"
#include "web_catalogue.h"
#include "web_pages.h"
#include "web_reviews.h"

#include <QTest>

using namespace tushu;
using namespace tushu::web;
using tushu::test::errorOf;

// Registers TextPart as a metatype so QTest data rows that hold Paragraph lists can carry it.
Q_DECLARE_METATYPE(tushu::web::TextPart)

namespace {

// Every test starts with the clock fixed at this time (see init); tests that move the clock do so
// from here.
const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 0));

// Looks the key up as a text page first, then as an article list, and dereferences the result
// unchecked, so the key must belong to one of them.
SiteSection section(const char *key)
{
    const std::optional<SiteSection> s = textPage(key) ? textPage(key) : articleList(key);
    return *s;
}

// Returns the status carried by a ReviewRefused or LoginRefused exception, or 0 when the action
// completes; any other exception passes through.
int refusalStatus(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ReviewRefused &e) {
        return e.status();
    } catch (const LoginRefused &e) {
        return e.status();
    }
    return 0;
}

} // namespace

class TestWebPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // Undoes any Clock::setFixed so a test's time cannot leak into the next one.
    void cleanup() { Clock::reset(); }

    void textPagesCountTheirViews();
    void articlesNewestFirst();
    void articleRules_data();
    void articleRules();
    void paragraphsAndLinks_data();
    void paragraphsAndLinks();
    void reviewRules_data();
    void reviewRules();
    void reviewsNewestFirstWithShortNames();
    void onlyOneTopPerReader();
    void readersDeleteOnlyTheirOwn();
    void reviewsAreThrottled();
    void alsoBorrowed();
    void adminClearPasswordIsReplaced();
    void adminLogInIsThrottled();
    void adminPasswords();
    void reservationsOfTheDay();

private:
    qint64 addBook(const QString &number, const QString &title);
    void addReader(const QString &number, const QString &name);
    void finishedLoan(const QString &reader, qint64 book, const QDate &returned);
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
    qint64 m_book = 0;
};

// Inserts a book with one copy, in the library, and returns its "ID".
qint64 TestWebPages::addBook(const QString &number, const QString &title)
{
    return m_db->insertReturningId(
        R"(insert into "书籍资料" ("书籍编号","书籍名称","在馆状态","藏书总量","馆内剩余") values (?,?,'在馆',1,1) )"
        R"(returning "ID")",
        {number, title});
}

void TestWebPages::addReader(const QString &number, const QString &name)
{
    m_db->exec(R"(insert into "读者资料" ("读者编号","读者姓名","读者状态","无限制") values (?,?,'正常','是'))",
        {number, name});
}

// Records a loan that ran for the ten days up to the return date.
void TestWebPages::finishedLoan(const QString &reader, qint64 book, const QDate &returned)
{
    m_db->exec(R"(insert into "书籍归还清单" ("读者索引","书籍索引","借阅日期","归还日期") values (?,?,?,?))",
        {reader, book, returned.addDays(-10).toString(Qt::ISODate), returned.toString(Qt::ISODate)});
}

void TestWebPages::initTestCase()
{
    // The whole class is skipped when no database is available for the run.
    m_db = test::libraryDatabase(m_dir);
    if (!m_db)
        QSKIP("no database");
    m_book = addBook("B1", "红楼梦");
    addReader("R1", "张三丰");
    addReader("R2", "李四");
    // This name starts with a character outside the Basic Multilingual Plane, which takes two
    // UTF-16 units; shortenedName must keep it whole.
    addReader("R3", "𠀀王五");
}

void TestWebPages::init()
{
    Clock::setFixed(kNow);
    // Empties every table the tests write to, so each test starts from the same state; the books
    // and readers from initTestCase stay.
    for (const char *t : {"我的评论", "评论被顶", "公告栏", "阅读讲堂", "常见问题", "userlogin", "网上会话",
             "网上登录失败", "书籍归还清单"})
        m_db->exec(QStringLiteral("delete from %1").arg(quoteIdentifier(t)));
}

void TestWebPages::textPagesCountTheirViews()
{
    const SiteSection about = section("about");
    QCOMPARE(about.table, QString("关于我们"));
    // A key names either a text page or an article list, never both.
    QVERIFY(!textPage("userlogin") && !articleList("about"));
    savePage(*m_db, about, "本馆简介");
    QCOMPARE(readPage(*m_db, about), QString("本馆简介"));
    QCOMPARE(readPage(*m_db, about), QString("本馆简介"));
    // Each readPage counts one view: two reads give 2.
    QCOMPARE(m_db->scalar(R"(select "阅读次数" from "关于我们")").toInt(), 2);
    // Saving again changes the one row; the views stay.
    savePage(*m_db, about, "新的简介");
    // pageText returns the text without counting a view, so the count stays at 2.
    QCOMPARE(pageText(*m_db, about), QString("新的简介"));
    QCOMPARE(m_db->scalar(R"(select count(*) from "关于我们")").toInt(), 1);
    QCOMPARE(m_db->scalar(R"(select "阅读次数" from "关于我们")").toInt(), 2);
    // 20001 characters is one over the limit.
    QCOMPARE(errorOf([&] { savePage(*m_db, about, QString(20001, 'x')); }), QString("内容不能超过20000个字符！"));
    // 联系我们 comes with the library; a page nobody wrote is empty.
    QVERIFY(!pageText(*m_db, section("contact")).isEmpty());
    m_db->exec(R"(delete from "加入我们")");
    // Reading a page with no row gives an empty string.
    QCOMPARE(readPage(*m_db, section("join")), QString());
}

void TestWebPages::articlesNewestFirst()
{
    const SiteSection notices = section("notices");
    const qint64 old = saveArticle(*m_db, notices, {0, "开馆通知", "", QDate(2026, 1, 2), "一月开馆", 0}, kNow.date());
    // An article with no date takes the date passed as today, as checked below.
    const qint64 undated = saveArticle(*m_db, notices, {0, "闭馆通知", "", QDate(), "春节闭馆", 0}, kNow.date());
    const qint64 same = saveArticle(*m_db, notices, {0, "讲座", "", kNow.date(), "", 0}, kNow.date());
    const QList<Article> list = listArticles(*m_db, notices, 10);
    // The expected order is newest date first, and among articles of the same date the one saved
    // later comes first: same, then undated, then old.
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).id, same);
    QCOMPARE(list.at(1).id, undated);
    QCOMPARE(list.at(1).date, kNow.date());
    QCOMPARE(list.at(2).id, old);
    QVERIFY(list.at(0).text.isEmpty());
    QCOMPARE(listArticles(*m_db, notices, 1).size(), 1);

    QCOMPARE(readArticle(*m_db, notices, old)->text, QString("一月开馆"));
    // The second readArticle returns 2 views; article() reads without counting, so it still shows
    // 2.
    QCOMPARE(readArticle(*m_db, notices, old)->views, 2);
    QCOMPARE(article(*m_db, notices, old)->views, 2);
    // An ID with no article gives an empty result.
    QVERIFY(!readArticle(*m_db, notices, 987654));

    // An article of the lectures keeps its second title; a change keeps the views.
    const SiteSection lectures = section("lectures");
    const qint64 id
        = saveArticle(*m_db, lectures, {0, "读书方法", "第一讲", QDate(2026, 2, 1), "正文", 0}, kNow.date());
    readArticle(*m_db, lectures, id);
    saveArticle(*m_db, lectures, {id, "读书方法", "第二讲", QDate(2026, 2, 1), "新正文", 0}, kNow.date());
    const Article changed = *article(*m_db, lectures, id);
    QCOMPARE(changed.subtitle, QString("第二讲"));
    QCOMPARE(changed.text, QString("新正文"));
    // The one readArticle before the change survives the save: views stay 1.
    QCOMPARE(changed.views, 1);
    // An article saved under lectures must not appear as that article under notices.
    QVERIFY(!article(*m_db, notices, id) || article(*m_db, notices, id)->title != "读书方法");
    deleteArticle(*m_db, lectures, id);
    QVERIFY(!article(*m_db, lectures, id));
}

void TestWebPages::articleRules_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // A title of only spaces counts as missing; 50 characters pass and 51 fail.
    QTest::newRow("no title") << qint64(0) << " "
                              << "x"
                              << "请输入标题！";
    QTest::newRow("long title") << qint64(0) << QString(51, QChar(0x4E66)) << "x"
                                << "标题不能超过50个字符！";
    QTest::newRow("fifty") << qint64(0) << QString(50, QChar(0x4E66)) << "x"
                           << "";
    QTest::newRow("long text") << qint64(0) << "题" << QString(20001, 'x') << "内容不能超过20000个字符！";
    QTest::newRow("unknown") << qint64(987654) << "题"
                             << "x"
                             << "没有找到该文章！";
}

void TestWebPages::articleRules()
{
    QFETCH(qint64, id);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, message);
    const SiteSection faq = section("faq");
    QCOMPARE(errorOf([&] { saveArticle(*m_db, faq, {id, title, "", QDate(), text, 0}, kNow.date()); }), message);
    // init empties the table between rows, so a passing save leaves exactly one article and a
    // refused one leaves none.
    QCOMPARE(listArticles(*m_db, faq, 10).size(), message.isEmpty() ? 1 : 0);
}

void TestWebPages::paragraphsAndLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Paragraph>>("expected");
    // Blank or whitespace-only lines split paragraphs; single line breaks stay inside one, and
    // "\r\n" becomes "\n".
    QTest::newRow("empty") << "  \n\n " << QList<Paragraph>();
    QTest::newRow("paragraphs") << "第一段\n第一段的第二行\r\n\r\n  \n第二段"
                                << QList<Paragraph> {{{"第一段\n第一段的第二行", ""}}, {{"第二段", ""}}};
    // A link part carries the URL as both its text and its target; the text around it stays plain.
    QTest::newRow("link in a sentence") << "详见 https://lib.example.cn/a?b=1&c=2。谢谢"
                                        << QList<Paragraph> {{{"详见 ", ""},
                                               {"https://lib.example.cn/a?b=1&c=2", "https://lib.example.cn/a?b=1&c=2"},
                                               {"。谢谢", ""}}};
    // A trailing full stop is left out of the link and becomes plain text after it.
    QTest::newRow("trailing stop") << "看 http://x.cn/p."
                                   << QList<Paragraph> {{{"看 ", ""}, {"http://x.cn/p", "http://x.cn/p"}, {".", ""}}};
    // Markup is kept as literal text with no target.
    QTest::newRow("markup stays text") << "<a href=\"javascript:alert(1)\">点</a> <script>x</script>"
                                       << QList<Paragraph> {
                                              {{"<a href=\"javascript:alert(1)\">点</a> <script>x</script>", ""}}};
    // A double quote ends the URL, so the attribute text after it stays plain.
    QTest::newRow("quote ends a link") << "https://x.cn/\"onmouseover=\"y"
                                       << QList<Paragraph> {
                                              {{"https://x.cn/", "https://x.cn/"}, {"\"onmouseover=\"y", ""}}};
    // Only http and https addresses become links.
    QTest::newRow("other schemes") << "ftp://x.cn javascript://x.cn/%0a"
                                   << QList<Paragraph> {{{"ftp://x.cn javascript://x.cn/%0a", ""}}};
    // A scheme with nothing after it is not a link.
    QTest::newRow("scheme alone") << "http://" << QList<Paragraph> {{{"http://", ""}}};
}

void TestWebPages::paragraphsAndLinks()
{
    QFETCH(QString, text);
    QFETCH(QList<Paragraph>, expected);
    QCOMPARE(paragraphs(text), expected);
}

void TestWebPages::reviewRules_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("knownBook");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("status");
    QTest::newRow("fine") << "好书"
                          << "值得一读" << true << "" << 0;
    QTest::newRow("limits") << QString(50, QChar(0x4E66)) << QString(2000, 'x') << true << "" << 0;
    QTest::newRow("no title") << " "
                              << "x" << true << "请输入评论标题！" << 400;
    QTest::newRow("long title") << QString(51, QChar(0x4E66)) << "x" << true << "评论标题不能超过50个字符！" << 400;
    QTest::newRow("no text") << "题"
                             << "\n"
                             << true << "请输入评论内容！" << 400;
    QTest::newRow("long text") << "题" << QString(2001, 'x') << true << "评论内容不能超过2000个字符！" << 400;
    QTest::newRow("unknown book") << "题"
                                  << "x" << false << "没有找到该书籍！" << 404;
}

void TestWebPages::reviewRules()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, knownBook);
    QFETCH(QString, message);
    QFETCH(int, status);
    const qint64 book = knownBook ? m_book : 987654;
    // The same input is tried for R1 for the message and for R2 for the status; a status of 0
    // means the review was added.
    QCOMPARE(errorOf([&] { addReview(*m_db, "R1", book, title, text); }), message);
    QCOMPARE(refusalStatus([&] { addReview(*m_db, "R2", book, title, text); }), status);
    // Passing input leaves one review from each reader, hence 2; refused input leaves none.
    QCOMPARE(bookReviews(*m_db, m_book, 10).size(), message.isEmpty() ? 2 : 0);
}

void TestWebPages::reviewsNewestFirstWithShortNames()
{
    // The first character is kept, even one of two UTF-16 units, and the rest becomes one "*"; an
    // empty name gives just "*".
    QCOMPARE(shortenedName("张三丰"), QString("张*"));
    QCOMPARE(shortenedName("𠀀王五"), QString("𠀀*"));
    QCOMPARE(shortenedName(""), QString("*"));
    const qint64 first = addReview(*m_db, "R1", m_book, "第一", "<script>alert(1)</script>");
    // Moving the clock a minute on makes the second review newer than the first.
    Clock::setFixed(kNow.addSecs(60));
    const qint64 second = addReview(*m_db, "R3", m_book, "第二", "好");
    const qint64 other = addBook("B9", "西游记");
    addReview(*m_db, "R2", other, "别的书", "x");
    const QList<Review> list = bookReviews(*m_db, m_book, 10);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).id, second);
    QCOMPARE(list.at(0).shownName, QString("𠀀*"));
    QCOMPARE(list.at(1).id, first);
    QCOMPARE(list.at(1).shownName, QString("张*"));
    // The text is stored and returned as written, markup included.
    QCOMPARE(list.at(1).text, QString("<script>alert(1)</script>"));
    QCOMPARE(list.at(1).time, kNow);
    QCOMPARE(list.at(1).bookTitle, QString("红楼梦"));
    QCOMPARE(latestReviews(*m_db, 10).size(), 3);
    // latestReviews spans all books; the review of the other book is expected first.
    QCOMPARE(latestReviews(*m_db, 10).first().title, QString("别的书"));
}

void TestWebPages::onlyOneTopPerReader()
{
    const qint64 id = addReview(*m_db, "R1", m_book, "题", "文");
    topReview(*m_db, "R2", id);
    QCOMPARE(errorOf([&] { topReview(*m_db, "R2", id); }), QString("您已经顶过这条评论了！"));
    // A repeated top by the same reader is refused with 409.
    QCOMPARE(refusalStatus([&] { topReview(*m_db, "R2", id); }), 409);
    topReview(*m_db, "R3", id);
    QCOMPARE(bookReviews(*m_db, m_book, 10).first().tops, 2);
    QCOMPARE(errorOf([&] { topReview(*m_db, "R2", 987654); }), QString("没有找到该评论！"));

    // Two desks at once: the unique index lets one of the same reader's 顶 in.
    QString why;
    const std::unique_ptr<Database> other = test::anotherConnection(*m_db, &why);
    QVERIFY2(other, qPrintable(why));
    const qint64 second = addReview(*m_db, "R1", m_book, "题2", "文");
    // The second connection stands for another desk; its top by R3 must block the same reader's
    // top through the first connection.
    topReview(*other, "R3", second);
    QCOMPARE(errorOf([&] { topReview(*m_db, "R3", second); }), QString("您已经顶过这条评论了！"));
    // Only one of the two tops counted.
    QCOMPARE(m_db->scalar(R"(select "被顶次数" from "我的评论" where "序号"=?)", {second}).toInt(), 1);
}

void TestWebPages::readersDeleteOnlyTheirOwn()
{
    const qint64 id = addReview(*m_db, "R1", m_book, "题", "文");
    topReview(*m_db, "R2", id);
    // Another reader's review is refused with the same message as a missing one.
    QCOMPARE(errorOf([&] { deleteOwnReview(*m_db, "R2", id); }), QString("没有找到该评论！"));
    // Deleting returns the book's ID and removes the review's tops as well.
    QCOMPARE(deleteOwnReview(*m_db, "R1", id), m_book);
    QVERIFY(bookReviews(*m_db, m_book, 10).isEmpty());
    QCOMPARE(m_db->scalar(R"(select count(*) from "评论被顶")").toInt(), 0);
    const qint64 again = addReview(*m_db, "R1", m_book, "题", "文");
    deleteReview(*m_db, again);
    // Deleting an already deleted review again raises no error.
    deleteReview(*m_db, again);
    QVERIFY(bookReviews(*m_db, m_book, 10).isEmpty());
}

void TestWebPages::reviewsAreThrottled()
{
    // kReviewsPerHour reviews one minute apart fill the hour's allowance for R1.
    for (int i = 0; i < kReviewsPerHour; ++i) {
        Clock::setFixed(kNow.addSecs(i * 60));
        addReview(*m_db, "R1", m_book, QStringLiteral("第%1篇").arg(i), "文");
    }
    // At 3599 seconds the first review is still inside the hour, so the next is refused with 429.
    Clock::setFixed(kNow.addSecs(3599));
    QCOMPARE(errorOf([&] { addReview(*m_db, "R1", m_book, "又一篇", "文"); }), QString("评论太频繁，请稍后再试！"));
    QCOMPARE(refusalStatus([&] { addReview(*m_db, "R1", m_book, "又一篇", "文"); }), 429);
    // Another reader writes on; the first again once his first review is an hour old.
    addReview(*m_db, "R2", m_book, "题", "文");
    // At exactly 3600 seconds the first review falls out of the hour and R1 may write again; R2's
    // review above shows the limit is per reader.
    Clock::setFixed(kNow.addSecs(3600));
    addReview(*m_db, "R1", m_book, "又一篇", "文");
    QCOMPARE(bookReviews(*m_db, m_book, 100).size(), kReviewsPerHour + 2);
}

void TestWebPages::alsoBorrowed()
{
    const qint64 a = addBook("A1", "甲");
    const qint64 b = addBook("A2", "乙");
    const qint64 c = addBook("A3", "丙");
    const QDate day(2026, 1, 1);
    // R1 and R2 read the book; both read 甲, R1 read 乙 twice; R3 read 丙 but not the book.
    finishedLoan("R1", m_book, day);
    finishedLoan("R2", m_book, day);
    finishedLoan("R1", a, day);
    finishedLoan("R2", a, day);
    finishedLoan("R1", b, day);
    finishedLoan("R1", b, day.addDays(20));
    finishedLoan("R3", c, day);
    finishedLoan("R1", m_book, day.addDays(30));
    const QList<CatalogueHit> hits = web::alsoBorrowed(*m_db, m_book, 10);
    // 甲 was read by both readers of the book, 乙 by R1 alone but twice; the expected order puts 甲
    // first, and 丙 does not appear because R3 never read the book.
    QCOMPARE(hits.size(), 2);
    QCOMPARE(hits.at(0).id, a);
    QCOMPARE(hits.at(1).id, b);
    QCOMPARE(web::alsoBorrowed(*m_db, m_book, 1).size(), 1);
    // R3, the only reader of 丙, borrowed nothing else.
    QVERIFY(web::alsoBorrowed(*m_db, c, 10).isEmpty());

    // Only the readers of the latest loans of the book count.
    m_db->exec(R"(delete from "书籍归还清单")");
    // kAlsoBorrowedLoans + 1 readers borrow the book on successive days; X0, the earliest, also
    // borrowed 丙 and the rest 甲. With only the latest kAlsoBorrowedLoans loans of the book
    // counted, X0 drops out and 丙 must not be listed.
    for (int i = 0; i < kAlsoBorrowedLoans + 1; ++i) {
        const QString reader = QStringLiteral("X%1").arg(i);
        finishedLoan(reader, m_book, day.addDays(i));
        finishedLoan(reader, i == 0 ? c : a, day.addDays(i));
    }
    const QList<CatalogueHit> latest = web::alsoBorrowed(*m_db, m_book, 10);
    QCOMPARE(latest.size(), 1);
    QCOMPARE(latest.at(0).id, a);
}

void TestWebPages::adminClearPasswordIsReplaced()
{
    // The first administrator as the upgrade of an older database seeds him.
    m_db->exec(R"(insert into "userlogin" ("username","userpass","初始密码") values ('超级用户','36036',?))", {true});
    QVERIFY(defaultAdminPasswordStands(*m_db));
    QCOMPARE(refusalStatus([&] { adminLogIn(*m_db, "超级用户", "36037", "10.0.0.1"); }), 403);
    // The name is trimmed; logging in with the clear password empties "userpass" and stores a hash
    // of it in "密码摘要".
    QCOMPARE(adminLogIn(*m_db, " 超级用户 ", "36036", "10.0.0.1"), QString("超级用户"));
    QCOMPARE(m_db->scalar(R"(select "userpass" from "userlogin")").toString(), QString());
    const QString hash = m_db->scalar(R"(select "密码摘要" from "userlogin")").toString();
    QVERIFY(isPasswordHash(hash) && verifyPassword(hash, "36036"));
    // The password is the settings' one still.
    QVERIFY(defaultAdminPasswordStands(*m_db));
    QCOMPARE(adminLogIn(*m_db, "超级用户", "36036", "10.0.0.1"), QString("超级用户"));
    // A later login keeps the stored hash instead of writing a new one.
    QCOMPARE(m_db->scalar(R"(select "密码摘要" from "userlogin")").toString(), hash);
    // Another administrator added leaves the warning to the first one's password.
    setAdminPassword(*m_db, "馆长", "pw");
    QVERIFY(defaultAdminPasswordStands(*m_db));
    changeAdminPassword(*m_db, "超级用户", "36036", "新密码", "新密码");
    // Changing the password clears the warning, and the old password is then refused with 403.
    QVERIFY(!defaultAdminPasswordStands(*m_db));
    QCOMPARE(refusalStatus([&] { adminLogIn(*m_db, "超级用户", "36036", "10.0.0.1"); }), 403);
    QCOMPARE(adminLogIn(*m_db, "超级用户", "新密码", "10.0.0.1"), QString("超级用户"));
}

void TestWebPages::adminLogInIsThrottled()
{
    setAdminPassword(*m_db, "馆长", "right");
    for (int i = 0; i < 5; ++i)
        QCOMPARE(errorOf([&] { adminLogIn(*m_db, "馆长", "wrong", "10.0.0.2"); }), QString("用户名或密码错误！"));
    QCOMPARE(
        errorOf([&] { adminLogIn(*m_db, "馆长", "right", "10.0.0.3"); }), QString("登录失败次数过多，请1秒后再试！"));
    QCOMPARE(refusalStatus([&] { adminLogIn(*m_db, "馆长", "right", "10.0.0.3"); }), 429);
    // An unknown name is refused alike; a reader's number is another key.
    QCOMPARE(errorOf([&] { adminLogIn(*m_db, "无此人", "x", "10.0.0.4"); }), QString("用户名或密码错误！"));
    // One second on, the wait has passed and the right password is accepted.
    Clock::setFixed(kNow.addSecs(1));
    QCOMPARE(adminLogIn(*m_db, "馆长", "right", "10.0.0.3"), QString("馆长"));
}

void TestWebPages::adminPasswords()
{
    QCOMPARE(errorOf([&] { setAdminPassword(*m_db, " ", "x"); }), QString("请输入用户名！"));
    QCOMPARE(errorOf([&] { setAdminPassword(*m_db, "馆长", ""); }), QString("请输入密码！"));
    setAdminPassword(*m_db, "馆长", "one");
    // init emptied "userlogin", so there is no seeded administrator whose password could stand.
    QVERIFY(!defaultAdminPasswordStands(*m_db));
    const NewSession session = openAdminSession(*m_db, "馆长");
    QCOMPARE(findAdminSession(*m_db, session.token)->name, QString("馆长"));
    // An administrator's token is no reader's, nor the reverse.
    QVERIFY(!findSession(*m_db, session.token));
    const NewSession reader = openSession(*m_db, "R1");
    QVERIFY(!findAdminSession(*m_db, reader.token));
    QVERIFY(findSession(*m_db, reader.token));

    QCOMPARE(errorOf([&] { changeAdminPassword(*m_db, "馆长", "two", "x", "x"); }), QString("旧密码输入错误！"));
    QCOMPARE(errorOf([&] { changeAdminPassword(*m_db, "馆长", "one", "", ""); }), QString("请输入新密码！"));
    QCOMPARE(
        errorOf([&] { changeAdminPassword(*m_db, "馆长", "one", "x", "y"); }), QString("两次输入的新密码不一致！"));
    // The refused changes leave the session open; the successful change below ends the
    // administrator's sessions but not the reader's.
    QVERIFY(findAdminSession(*m_db, session.token));
    changeAdminPassword(*m_db, "馆长", "one", "two", "two");
    QVERIFY(!findAdminSession(*m_db, session.token));
    QVERIFY(findSession(*m_db, reader.token));
    setAdminPassword(*m_db, "馆长", "three");
    // Setting a password for an existing name updates its row instead of adding one.
    QCOMPARE(m_db->scalar(R"(select count(*) from "userlogin")").toInt(), 1);
    QCOMPARE(adminLogIn(*m_db, "馆长", "three", "10.0.0.1"), QString("馆长"));
    // A removed administrator's session ends.
    const NewSession last = openAdminSession(*m_db, "馆长");
    m_db->exec(R"(delete from "userlogin")");
    QVERIFY(!findAdminSession(*m_db, last.token));
}

void TestWebPages::reservationsOfTheDay()
{
    // These two tables are not in init's list, so this test clears them itself.
    m_db->exec(R"(delete from "读者预定")");
    m_db->exec(R"(delete from "申请归还")");
    const QDate today = kNow.date();
    // R1 reserved today and R2 yesterday; only today's reservation should be listed.
    m_db->exec(R"(insert into "读者预定" ("读者编号","书籍索引","书籍名称","预定日期","终止日期") values )"
               R"(('R1',?,'红楼梦',?,?),('R2',?,'红楼梦',?,?))",
        {m_book, today.toString(Qt::ISODate), today.addDays(7).toString(Qt::ISODate), m_book,
            today.addDays(-1).toString(Qt::ISODate), today.addDays(6).toString(Qt::ISODate)});
    // R1 asked to return today and R2 two days ago; only R1's request is of the day.
    m_db->exec(R"(insert into "申请归还" ("读者编号","书籍索引","书籍名称","申请日期") values ('R1',?,'红楼梦',?),)"
               R"(('R2',?,'红楼梦',?))",
        {m_book, today.toString(Qt::ISODate), m_book, today.addDays(-2).toString(Qt::ISODate)});
    const QList<circulation::Reservation> reservations = circulation::reservationsMadeOn(*m_db, today);
    QCOMPARE(reservations.size(), 1);
    QCOMPARE(reservations.first().reader, QString("R1"));
    const QList<circulation::ReturnRequest> requests = circulation::returnRequestsMadeOn(*m_db, today);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().reader, QString("R1"));
}

QTEST_GUILESS_MAIN(TestWebPages)
#include "tst_web_pages.moc"
