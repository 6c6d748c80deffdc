// The look-up group of the book entry dialog on both engines, against the online services
// served on 127.0.0.1 and the remote catalogue as an SQLite file: the main service fills the
// book and keeps the record in 书籍预编, the second look-up is answered there, three records
// open the result picker, what the main service lacks goes to the remote catalogue (NotFind),
// faulty pages end in "not found"; and the cover.

#include "app_library.h"
#include "book_entry_dialog.h"
#include "book_lookup_group.h"
#include "money.h"
#include "extended_book_search.h"
#include "lookup_settings_dialog.h"
#include "periodical_entry_dialog.h"
#include "screen_test.h"
#include "service_pages.h"
#include "web_result_picker.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QSpinBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>

using namespace tushu;
using namespace lookuptest;

class TestLookupScreens : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test slot, so no test sees another's 书籍预编 rows, NotFind rows
    // or server request log.
    void init();
    // Runs after each slot, so the next init starts from nothing.
    void cleanup();
    void mainServiceFillsTheBook();
    void threeRecordsOpenThePicker();
    void remoteCatalogueAfterTheMainService();
    // Supplies the byTitle column: one row searches by title, the other by ISBN with the Backup1
    // choice.
    void remoteBooksOpenTheirPicker_data();
    void remoteBooksOpenTheirPicker();
    void faultyPagesEndAsNotFound();
    void issnLookup();
    void settingsScreen();
    void imageSearchOpensTheBrowser();
    void extendedCatalogueSearch();

private:
    // Types an ISBN into the look-up box and runs the chain to its end.
    void lookUp(TfrmAddBook &dialog, const QString &isbn);
    // Reads the ISBN column of NotFind straight from allmarc.db. The look-up chain writes the
    // ISBNs that no source found there.
    QStringList notFindRows();

    // Created before m_lib in init, because the library's configuration embeds the server's base
    // address.
    std::unique_ptr<HttpTestServer> m_server;
    std::unique_ptr<apptest::AppLibrary> m_lib;
    // Not owned; it points into m_lib. cleanup clears it before m_lib is reset, so it never
    // outlives the library.
    AppContext *m_ctx = nullptr;
};

void TestLookupScreens::init()
{
    // The handler reads m_server->base() at request time, not at construction. By the first
    // request, the member is already assigned.
    m_server = std::make_unique<HttpTestServer>(
        [this](const QString &target) { return servicePage(m_server->base(), target); });
    // Every service (catalogue, cover, MARC search, image search) shares the one test server.
    // cqb=1 is what makes the extended catalogue button visible in extendedCatalogueSearch.
    m_lib = std::make_unique<apptest::AppLibrary>(
        QStringLiteral("cqb=1\n[masternew]\ndriver=QSQLITE\ndatabase=masternew.db\n[allmarc]\ndriver=QSQLITE\ndatabase="
                       "allmarc.db\n[lookup]\ncatalogue=%1\ncover=%1\n"
                       "marcsearch=%1\nsitecode=0123456789ABCDEF\nimagesearch=%1/images?tn=x\ntimeout=5\n")
            .arg(m_server->base())
            .toUtf8());
    // A QSKIP inside init skips the current test slot, not the whole run.
    if (!m_lib->ok())
        QSKIP("no database");
    {
        QString error;
        // The tables are made here with the true flag; readers elsewhere pass false. The handle
        // goes out of scope before the library starts.
        auto remote = Database::openSqlite(m_lib->path("allmarc.db"), true, &error);
        QVERIFY2(remote, qPrintable(error));
        // 9787111075752 is absent from the main service, so this row is what
        // remoteCatalogueAfterTheMainService finds after falling through.
        remote->exec(R"(create table "bookinfo" ("IsbnNo" text, "Title" text, "Author" text, "Publisher" text,
            "Price" text, "ClassCode" text, "Keywords" text))");
        remote->exec(R"(create table "NotFind" ("ISBN" text, "GetTime" text))");
        remote->exec(R"(insert into "bookinfo" values ('9787111075752','计算机网络','谢希仁','机械工业出版社',
            'CNY33.00','TP393','计算机网络'))");
    }
    {
        QString error;
        auto master = Database::openSqlite(m_lib->path("masternew.db"), true, &error);
        QVERIFY2(master, qPrintable(error));
        // Two rows for the extended search. TitleFirst holds BNGD and BN, so a pinyin search for
        // BN matches both. Price '39.50元' must come out as 39.50.
        master->exec(R"(create table "masterdb" ("BarCode" text, "TitleFirst" text, "Title" text, "ISBN" text,
            "Author" text, "Price" text, "ClassCode" text, "Keywords" text, "Publisher" text, "PubPlace" text,
            "Pubdate" text, "Page" text, "Abstract" text))");
        master->exec(R"(insert into "masterdb" values ('9787544253994','BNGD','百年孤独','978-7-5442-5399-4',
            '马尔克斯','39.50元','I775.45','长篇小说','南海出版公司','海口','2011','360','魔幻现实主义'),
            ('9787000000011','BN','百年','9787000000011','某','1','K','历史','某社','某地','2000','1','')
            )");
    }
    // Started only after both SQLite files are seeded.
    m_ctx = &m_lib->start();
    // All rights, so the entry dialogs allow adding.
    m_ctx->setOperator(Operator {"管理员", allRights()});
}

void TestLookupScreens::cleanup()
{
    m_ctx = nullptr;
    m_lib.reset();
    m_server.reset();
}

// searchIsbn only starts the chain. The QTRY wait spins the event loop for up to 20 s, which lets
// network replies, the cover download and any modal picker proceed until isBusy turns false.
void TestLookupScreens::lookUp(TfrmAddBook &dialog, const QString &isbn)
{
    BookLookupGroup *group = dialog.lookupGroup();
    group->isbnBox()->setText(isbn);
    group->searchIsbn();
    QTRY_VERIFY_WITH_TIMEOUT(!group->isBusy(), 20000);
}

QStringList TestLookupScreens::notFindRows()
{
    QString error;
    auto remote = Database::openSqlite(m_lib->path("allmarc.db"), false, &error);
    QStringList out;
    // Holds no lock between tests; each call reopens the file.
    QSqlQuery q = remote->exec(R"(select "ISBN" from "NotFind")");
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void TestLookupScreens::mainServiceFillsTheBook()
{
    // Captures every message box shown during the test, so the test can assert that none appeared
    // or exactly which texts did.
    apptest::MessageRecorder messages;
    TfrmAddBook dialog(*m_ctx);
    dialog.startAdd();
    dialog.show();
    lookUp(dialog, kOneRecord);
    // 索书号 is 中图分类 plus 种次号: I242.4 with 1 gives I242.4/1. 书籍价格 25.50 is the price the page gives.
    const QHash<QString, QString> expected = {{"书籍名称", "红楼梦 Parallel"}, {"出版社名", "人民文学出版社"},
        {"作者信息", "曹雪芹著"}, {"出版地点", "北京"}, {"出版日期", "2008"}, {"书籍价格", "25.50"},
        {"书籍页码", "1606页"}, {"书籍开本", "21cm"}, {"所属语种", "chi"}, {"书籍版次", "第3版"},
        {"中图分类", "I242.4"}, {"分类名称", "章回小说"}, {"内容简介", "长篇小说 & 名著"}, {"当前本数", "上册"},
        {"标准ISBN", kOneRecord}, {"种次号", "1"}, {"索书号", "I242.4/1"}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(dialog.text(it.key()), it.value());
    // On success, the ISBN box empties and focus moves to 书籍编号. On failure
    // (remoteCatalogueAfterTheMainService), the ISBN stays.
    QVERIFY(dialog.lookupGroup()->isbnBox()->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), dialog.input("书籍编号"));
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join(" / ")));
    // The cover came after it: written to bookpic and taken into the record.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.record().text("图片"), kOneRecord + ".jpg", 10000);
    // The image bytes are held in the record as well as the file name.
    QVERIFY(!dialog.record().value("bookimage").toByteArray().isEmpty());
    QVERIFY(QFile::exists(m_lib->path("bookpic/" + kOneRecord + ".jpg")));

    // The record is kept in 书籍预编, so the next look-up is answered there.
    QSqlQuery q = m_lib->db->exec(R"(select "书籍名称","书籍价格" from "书籍预编" where "标准ISBN"=?)", {kOneRecord});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("红楼梦 Parallel"));
    // 2550 fen is 25.50, so the stored price matches the dialog's text.
    QCOMPARE(Money::fromVariant(q.value(1)), Money::fromFen(2550));
    // The request count before the second look-up. It must not grow, which shows the answer came
    // from 书籍预编 and not from the server.
    const qsizetype asked = m_server->requests.size();
    dialog.startAdd();
    lookUp(dialog, kOneRecord);
    QCOMPARE(dialog.text("书籍名称"), QStringLiteral("红楼梦 Parallel"));
    QCOMPARE(dialog.text("索书号"), QStringLiteral("I242.4/1"));
    QCOMPARE(m_server->requests.size(), asked);
    // The main service found the ISBN, so nothing goes to NotFind.
    QVERIFY(notFindRows().isEmpty());
}

void TestLookupScreens::threeRecordsOpenThePicker()
{
    apptest::MessageRecorder messages;
    TfrmAddBook dialog(*m_ctx);
    dialog.startAdd();
    dialog.show();
    QString count;
    // The picker is modal and blocks inside lookUp's wait. The timer still fires within that
    // nested event loop, finds the picker through activeModalWidget and answers it.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *picker = qobject_cast<TfrmSelWebBook *>(QApplication::activeModalWidget());
        if (!picker)
            return;
        poll.stop();
        count = picker->findChild<QLabel *>("count")->text();
        // Screenshots are taken only when TUSHU_SCREENSHOT_DIR is set.
        if (const QString dir = qEnvironmentVariable("TUSHU_SCREENSHOT_DIR"); !dir.isEmpty()) {
            dialog.grab().save(QDir(dir).filePath("book_entry_dialog.png"));
            picker->grab().save(QDir(dir).filePath("result_picker.png"));
        }
        // Row 1 is the second of three records, hence the title with 第2种.
        picker->table()->selectRow(1);
        picker->choose();
    });
    poll.start(20);
    lookUp(dialog, kThreeRecords);
    QCOMPARE(count, QStringLiteral("共搜索到本数：3"));
    QCOMPARE(dialog.text("书籍名称"), QStringLiteral("丛书 第2种 Parallel"));
    QCOMPARE(dialog.text("标准ISBN"), kThreeRecords);
    QSqlQuery q = m_lib->db->exec(R"(select count(*) from "书籍预编" where "标准ISBN"=?)", {kThreeRecords});
    QVERIFY(q.next());
    // All three records are kept in 书籍预编, not only the one chosen.
    QCOMPARE(q.value(0).toInt(), 3);
}

void TestLookupScreens::remoteCatalogueAfterTheMainService()
{
    apptest::MessageRecorder messages;
    TfrmAddBook dialog(*m_ctx);
    dialog.startAdd();
    dialog.show();
    // The main service does not know it; the remote catalogue does.
    lookUp(dialog, QStringLiteral("9787111075752"));
    QCOMPARE(dialog.text("书籍名称"), QStringLiteral("计算机网络"));
    QCOMPARE(dialog.text("书籍价格"), QStringLiteral("33.00"));
    // TP393 with 种次号 1 gives TP393/1. The price CNY33.00 is shown as 33.00.
    QCOMPARE(dialog.text("索书号"), QStringLiteral("TP393/1"));
    QVERIFY(messages.shown.isEmpty());
    // Neither knows it: NotFind has it and the operator is told.
    dialog.startAdd();
    lookUp(dialog, kNoRecord);
    // Only the ISBN no source knew reaches NotFind; the earlier one, found remotely, does not.
    QCOMPARE(notFindRows(), QStringList {kNoRecord});
    QCOMPARE(messages.texts(), QStringList {"未找到匹配记录！系统已经上传ISBN号到服务器，请2个工作日后在重新搜索！"});
    QCOMPARE(dialog.text("书籍名称"), QString());
    QCOMPARE(dialog.lookupGroup()->isbnBox()->text(), kNoRecord);
    // Nothing of it went to 书籍预编.
    QSqlQuery q = m_lib->db->exec(R"(select count(*) from "书籍预编")");
    QVERIFY(q.next());
    // A failed look-up stores nothing locally, and the successful remote one above left no row
    // either.
    QCOMPARE(q.value(0).toInt(), 0);
}

void TestLookupScreens::remoteBooksOpenTheirPicker_data()
{
    QTest::addColumn<bool>("byTitle");
    QTest::newRow("title search") << true;
    QTest::newRow("isbn on the remote catalogue") << false;
}

void TestLookupScreens::remoteBooksOpenTheirPicker()
{
    QFETCH(bool, byTitle);
    // Two editions of one title, and two volumes under one ISBN: the picker tells them apart.
    {
        QString error;
        auto remote = Database::openSqlite(m_lib->path("allmarc.db"), false, &error);
        QVERIFY2(remote, qPrintable(error));
        // Two editions share a title under different ISBNs. Two volumes share ISBN 9787000000099
        // with different titles.
        remote->exec(R"(insert into "bookinfo" values ('9787302147510','数据结构','严蔚敏','清华大学出版社',
            'CNY30.00','TP311.12','数据结构'), ('9787302023685','数据结构','严蔚敏','清华大学出版社','CNY22.00',
            'TP311.12','数据结构'), ('9787000000099','算法','某','某社','1','TP301','算法'),
            ('9787000000099','算法 续','某','某社','2','TP301','算法'))");
    }
    apptest::MessageRecorder messages;
    TfrmAddBook dialog(*m_ctx);
    dialog.startAdd();
    dialog.show();
    QString caption;
    QStringList headers;
    QStringList isbns;
    QTimer poll;
    // Records the caption, headers and first-column ISBNs before choosing row 1, so the asserts
    // can run after the modal closes.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *picker = qobject_cast<TfrmSelBookYc *>(QApplication::activeModalWidget());
        if (!picker)
            return;
        poll.stop();
        caption = picker->windowTitle();
        for (int c = 0; c < picker->table()->columnCount(); ++c)
            headers << picker->table()->horizontalHeaderItem(c)->text();
        for (int r = 0; r < picker->table()->rowCount(); ++r)
            isbns << picker->table()->item(r, 0)->text();
        picker->table()->selectRow(1);
        picker->choose();
    });
    poll.start(20);
    BookLookupGroup *group = dialog.lookupGroup();
    if (byTitle) {
        group->titleBox()->setText(QStringLiteral("数据结构"));
        group->searchTitle();
    } else {
        // The ISBN row's name says this choice answers from the remote catalogue. The rows just
        // inserted are what it returns.
        group->setChoice(BookLookupGroup::Choice::Backup1);
        group->isbnBox()->setText(QStringLiteral("9787000000099"));
        group->searchIsbn();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!group->isBusy(), 20000);
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join(" / ")));
    QCOMPARE(caption, QStringLiteral("选择查询到的书籍"));
    QCOMPARE(headers,
        QStringList({"ISBN", "书籍名称", "卷册号", "分类号", "分类名称", "价格", "作者", "出版社名", "出版地点",
            "出版日期", "页码", "开本", "语种", "所属丛书", "印刷版面"}));
    if (byTitle) {
        // Row 1 in the title case is the CNY22.00 edition, so the dialog gets 9787302023685 and
        // 22.00.
        QCOMPARE(isbns, QStringList({"9787302147510", "9787302023685"}));
        QCOMPARE(dialog.text("标准ISBN"), QStringLiteral("9787302023685"));
        QCOMPARE(dialog.text("书籍价格"), QStringLiteral("22.00"));
    } else {
        QCOMPARE(isbns, QStringList({"9787000000099", "9787000000099"}));
        QCOMPARE(dialog.text("书籍名称"), QStringLiteral("算法 续"));
    }
}

void TestLookupScreens::faultyPagesEndAsNotFound()
{
    apptest::MessageRecorder messages;
    TfrmAddBook dialog(*m_ctx);
    dialog.startAdd();
    dialog.show();
    // Each ISBN makes servicePage answer with a different faulty reply. Every one must end in the
    // same not-found message, and clearing first makes each round count exactly one.
    for (const QString &isbn : {kRefused, kRedirectLoop, kOversized, kUnknownPage}) {
        messages.shown.clear();
        lookUp(dialog, isbn);
        QCOMPARE(
            messages.texts(), QStringList {"未找到匹配记录！系统已经上传ISBN号到服务器，请2个工作日后在重新搜索！"});
    }
    // Empty box: the message, no look-up.
    messages.shown.clear();
    // With an empty box, searchIsbn shows its prompt at once and starts no chain, so no wait is
    // needed.
    dialog.lookupGroup()->isbnBox()->clear();
    dialog.lookupGroup()->searchIsbn();
    QCOMPARE(messages.texts(), QStringList {"请输入ISBN号！"});
}

void TestLookupScreens::issnLookup()
{
    apptest::MessageRecorder messages;
    TfrmAddqikan dialog(*m_ctx);
    dialog.startAdd();
    dialog.show();
    // The national catalogue does not have it; the MARC search service does.
    dialog.issnBox()->setText(kIssn + " ");
    dialog.lookUpIssn();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isLookingUp(), 20000);
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join(" / ")));
    QCOMPARE(dialog.text("期刊名称"), QStringLiteral("读者"));
    QCOMPARE(dialog.text("主编信息"), QStringLiteral("读者杂志社"));
    QCOMPARE(dialog.text("出版社名"), QStringLiteral("读者出版集团"));
    QCOMPARE(dialog.text("出版地点"), QStringLiteral("兰州"));
    QCOMPARE(dialog.text("期刊价格"), QStringLiteral("12.5"));
    QCOMPARE(dialog.text("标准ISSN"), kIssn + " ");
    // This request shows the national catalogue was asked, with its session path, before the MARC
    // search service answered.
    QVERIFY(m_server->requests.contains(QStringLiteral("/F/SESSION-0001?func=find-m&request=10096337&find_code=ISS"
                                                       "&FIND_BASE=NLC01")));
    // Neither service knows it.
    dialog.issnBox()->setText("1234-5679");
    dialog.lookUpIssn();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isLookingUp(), 20000);
    // The periodical wording differs from the book dialog's not-found text and mentions no upload.
    QCOMPARE(messages.texts(), QStringList {"没有找到匹配记录！"});
    messages.shown.clear();
    dialog.issnBox()->clear();
    dialog.lookUpIssn();
    QCOMPARE(messages.texts(), QStringList {"请输入ISSN号！"});
}

void TestLookupScreens::settingsScreen()
{
    apptest::MessageRecorder messages;
    TfrmLookupSettings screen(*m_ctx);
    QCOMPARE(screen.windowTitle(), QStringLiteral("联机查询设置"));
    QCOMPARE(screen.address("catalogue")->text(), m_server->base());
    // The configuration has no [z3950] section, so the table starts empty.
    QCOMPARE(screen.targets()->rowCount(), 0);
    // One value is reused: the second target keeps host, port and syntax and changes name,
    // protocol and charset.
    lookup::Z3950Target z;
    z.name = "本地Z39.50";
    z.host = "127.0.0.1";
    z.port = 2100;
    z.syntax = "USMARC";
    screen.addTarget(z);
    z.name = "本地SRU";
    z.protocol = lookup::Z3950Target::Protocol::Sru;
    z.charset = "GB18030";
    screen.addTarget(z);
    screen.show();
    if (const QString dir = qEnvironmentVariable("TUSHU_SCREENSHOT_DIR"); !dir.isEmpty())
        screen.grab().save(QDir(dir).filePath("lookup_settings.png"));

    // Addresses only on the web; names unique; a host without blanks.
    screen.address("cover")->setText("file:///etc/passwd");
    QVERIFY(!screen.save());
    screen.address("cover")->setText("https://covers.example");
    screen.targets()->item(1, 0)->setText("本地Z39.50");
    QVERIFY(!screen.save());
    screen.targets()->item(1, 0)->setText("本地SRU");
    screen.targets()->item(1, 1)->setText("bad host");
    QVERIFY(!screen.save());
    screen.targets()->item(1, 1)->setText("127.0.0.1");
    QCOMPARE(messages.texts(),
        QStringList({"服务器地址只能是 http:// 或 https:// 开头的网址！", "名称不能重复！", "请输入正确的主机地址！"}));
    messages.shown.clear();
    // Only now are all three checks passed.
    QVERIFY(screen.save());
    QCOMPARE(messages.texts(), QStringList {"保存成功！"});

    // Targets come back from the configuration in table order, with protocol and charset kept.
    const QList<lookup::Z3950Target> saved = lookup::loadTargets(m_ctx->dm().config());
    QCOMPARE(saved.size(), 2);
    QCOMPARE(saved.at(0).name, QStringLiteral("本地Z39.50"));
    QCOMPARE(saved.at(0).port, 2100);
    QCOMPARE(saved.at(0).syntax, QStringLiteral("USMARC"));
    QCOMPARE(saved.at(0).protocol, lookup::Z3950Target::Protocol::Z3950);
    QCOMPARE(saved.at(1).protocol, lookup::Z3950Target::Protocol::Sru);
    QCOMPARE(saved.at(1).charset, QStringLiteral("GB18030"));
    QCOMPARE(lookup::loadServices(m_ctx->dm().config()).cover.toString(), QStringLiteral("https://covers.example"));
    // Shown again as saved; a target removed is gone after the next save.
    TfrmLookupSettings again(*m_ctx);
    QCOMPARE(again.targetList().size(), 2);
    again.targets()->selectRow(0);
    again.removeTarget();
    QVERIFY(again.save());
    QCOMPARE(lookup::loadTargets(m_ctx->dm().config()).size(), 1);
    QCOMPARE(lookup::loadTargets(m_ctx->dm().config()).first().name, QStringLiteral("本地SRU"));
}

// Stands for the desktop's browser.
class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    // Every URL handed to the open slot, in order.
    QList<QUrl> opened;
public slots:
    // Named in setUrlHandler; QDesktopServices calls it with the URL instead of launching a
    // browser.
    void open(const QUrl &url) { opened << url; }
};

void TestLookupScreens::imageSearchOpensTheBrowser()
{
    BrowserStandIn browser;
    // The server base is an http address, so the image search URL is routed here.
    QDesktopServices::setUrlHandler("http", &browser, "open");
    TfrmAddBook dialog(*m_ctx);
    dialog.startAdd();
    QVERIFY(!dialog.lookupGroup()->openImageSearch()); // no ISBN yet
    dialog.lookupGroup()->isbnBox()->setText("978-7-5366 &x");
    QVERIFY(dialog.lookupGroup()->openImageSearch());
    // Unset before the compares, so a failing compare does not leave the handler registered.
    QDesktopServices::unsetUrlHandler("http");
    QCOMPARE(browser.opened.size(), 1);
    // The box text becomes the word parameter after the configured tn=x. The space is encoded as
    // %20, and & as %26 so it does not split the query.
    QCOMPARE(
        browser.opened.first().toString(QUrl::FullyEncoded), m_server->base() + "/images?tn=x&word=978-7-5366%20%26x");
}

void TestLookupScreens::extendedCatalogueSearch()
{
    apptest::MessageRecorder messages;
    TfrmAddBook dialog(*m_ctx);
    dialog.startAdd();
    dialog.show();
    // The button is shown only when cqb is 1, as configured in init.
    QVERIFY(dialog.lookupGroup()->extendedButton()->isVisible()); // cqb is 1
    QTimer poll;
    // Three searches inside the modal dialog, each showing a count message: 孤 matches only 百年孤独,
    // and the pinyin BN matches both masterdb rows. Row 0 is then chosen.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *search = qobject_cast<TfrmFindCqbBook *>(QApplication::activeModalWidget());
        if (!search)
            return;
        poll.stop();
        search->setCriterion(lookup::ExtendedBookKey::Title, "孤", true);
        search->search();
        QCOMPARE(search->table()->rowCount(), 1);
        search->setCriterion(lookup::ExtendedBookKey::Title, "百年");
        search->search();
        QCOMPARE(search->table()->rowCount(), 1);
        search->setCriterion(lookup::ExtendedBookKey::Pinyin, "BN", true);
        search->search();
        QCOMPARE(search->table()->rowCount(), 2);
        search->table()->selectRow(0);
        search->choose();
    });
    poll.start(20);
    dialog.lookupGroup()->searchExtendedCatalogue();
    // One message per search, in order, shown while the modal dialog was open.
    QCOMPARE(messages.texts(), QStringList({"共找到 1 条图书！", "共找到 1 条图书！", "共找到 2 条图书！"}));
    QCOMPARE(dialog.text("书籍名称"), QStringLiteral("百年孤独"));
    QCOMPARE(dialog.text("标准ISBN"), QStringLiteral("9787544253994"));
    QCOMPARE(dialog.text("作者信息"), QStringLiteral("马尔克斯"));
    // '39.50元' from masterdb becomes 39.50.
    QCOMPARE(dialog.text("书籍价格"), QStringLiteral("39.50"));
    QCOMPARE(dialog.text("内容简介"), QStringLiteral("魔幻现实主义"));
    QCOMPARE(dialog.text("中图分类"), QStringLiteral("I775.45"));
    // 分类名称 takes masterdb's Keywords, and 索书号 is I775.45 with 种次号 1.
    QCOMPARE(dialog.text("分类名称"), QStringLiteral("长篇小说"));
    QCOMPARE(dialog.text("索书号"), QStringLiteral("I775.45/1"));
}

TUSHU_SCREEN_TEST_MAIN(TestLookupScreens)
#include "tst_lookup_screens.moc"
