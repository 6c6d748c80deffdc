// The online services as HTTP clients against pages served on 127.0.0.1: the catalogue's
// session, search and MARC views, the MARC search service's MARCXML, the cover service; and
// every faulty page ending its run with not-found and a completion report.

#include "hostile_peer.h"
#include "http_test_server.h"
#include "lookup_store.h"
#include "service_pages.h"
#include "web_pages.h"
#include "web_sources.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tushu;
using namespace tushu::lookup;
using namespace lookuptest;

namespace {

// One page of a service, fetched as every source fetches; what went wrong with it.
class PageProbe : public WebSource {
public:
    // Names the source "probe" and takes the address that every fetch resolves against.
    explicit PageProbe(const QUrl &service) : WebSource(QStringLiteral("probe"), service) { }
    // Accepts every key kind, so runToEnd always starts the run whatever key the test passes.
    bool canSearch(LookupKey) const override { return true; }
    // Holds the error text of the single page fetched; endlessBodies expects "too large" here when
    // the body passes the cap.
    QString error;
    // Set only inside the fetch callback, so it shows the client reported back instead of hanging
    // or dropping the request.
    bool answered = false;

protected:
    // Ignores the numbers of the run: it makes one fetch, and that fetch's callback ends the run.
    void run() override { searchCurrent(); }

private:
    void searchCurrent() override
    {
        // Fetches /F resolved against the service address, with the same kMaxPageBytes cap the
        // real sources use, so an endless body should end as a page error.
        fetch(service().resolved(QUrl(QStringLiteral("/F"))), kMaxPageBytes, [this](const Page &page) {
            answered = true;
            error = page.error;
            // finish() ends the run; without it runToEnd would wait until the time limit.
            finish();
        });
    }
};

// The most memory the process has held so far, in bytes.
qint64 peakMemory()
{
    // Reads the Linux process status file; where it cannot be opened the result is 0, so both
    // readings in endlessBodies are 0 and the memory check passes trivially.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The line looks like "VmHWM:    52344 kB": after the six-character label, trimming and taking
    // the first word leave 52344, which is kilobytes, so the result is 52344 * 1024 = 53600256
    // bytes.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    // Without a VmHWM line the result is also 0.
    return 0;
}

} // namespace

// Each slot is one test; QtTest calls init before every one, so each test gets its own server and
// its own list of requests.
class TestLookupWeb : public QObject {
    Q_OBJECT
private slots:
    void init();
    void marcViewLines();
    void hostilePageLines_data();
    void hostilePageLines();
    void recordLinks();
    void catalogueFound();
    void catalogueFaults_data();
    void catalogueFaults();
    void sessionOnAnotherHost();
    void marcSearch();
    void covers();
    void endlessBodies_data();
    void endlessBodies();

private:
    // Serves servicePage for every target; because a new server is made per test, requests holds
    // only the current test's traffic.
    std::unique_ptr<HttpTestServer> m_server;
};

void TestLookupWeb::init()
{
    // The lambda reads m_server->base() only when a request arrives, which is after m_server has
    // been assigned, so the pages link back to this same server.
    m_server = std::make_unique<HttpTestServer>(
        [this](const QString &target) { return servicePage(m_server->base(), target); });
}

void TestLookupWeb::marcViewLines()
{
    // The line of the description: 200, blank, indicators 1 and _, blank, |a title |f author.
    const std::optional<TMarc> m = catalogueRecord(
        {QStringLiteral("LDR x"), QStringLiteral("200 1_ |a书名|b专著|f作者"), QStringLiteral("300 |a附注")});
    QVERIFY(m);
    const TField *f200 = nullptr;
    // Keeps the last 200 field found; the record here has just one.
    for (const TField &f : m->Fields()) {
        if (f.Tag == QLatin1String("200"))
            f200 = &f;
    }
    QVERIFY(f200);
    QCOMPARE(f200->Ind1, QLatin1Char('1'));
    // The "_" written in the view is read as a blank indicator.
    QCOMPARE(f200->Ind2, QLatin1Char(' '));
    QCOMPARE(m->GetSubFieldData("200", QLatin1Char('a')).first(), QStringLiteral("书名"));
    QCOMPARE(m->GetSubFieldData("200", QLatin1Char('f')).first(), QStringLiteral("作者"));
    // The general material designation 专著 is left out.
    QCOMPARE(m->GetSubFieldData("200", QLatin1Char('b')).first(), QString());
    // A leader plus a 001 line with no description gives no record, and neither does an empty list
    // of lines.
    QVERIFY(!catalogueRecord({QStringLiteral("LDR x"), QStringLiteral("001 y")}));
    QVERIFY(!catalogueRecord({}));
}

void TestLookupWeb::hostilePageLines_data()
{
    // Pages of about 1 MB that a backtracking reader takes minutes over; each is read at once,
    // and what it holds comes out as a browser would show it.
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("lines");
    // An unclosed script does not swallow the page: its tags drop out and the text after them
    // stays, as one line of 100000 letters.
    QTest::newRow("unclosed scripts") << QStringLiteral("<p>题名</p>") + QStringLiteral("<script>a").repeated(100000)
                                      << QStringList {QStringLiteral("题名"), QStringLiteral("a").repeated(100000)};
    // Everything from the first style tag to the one closing style tag is dropped, including the
    // script tags inside it, leaving only "z".
    QTest::newRow("unclosed styles and scripts") << QStringLiteral("<style><script>").repeated(60000)
            + QStringLiteral("</style>z") << QStringList {QStringLiteral("z")};
    // Text in unclosed pre blocks runs into the following paragraph, and that paragraph's end adds
    // a trailing empty line.
    QTest::newRow("unclosed pre") << QStringLiteral("<pre>b").repeated(100000) + QStringLiteral("<p>end</p>")
                                  << QStringList {
                                         QStringLiteral("b").repeated(100000) + QStringLiteral("end"), QString()};
    // A closing tag with a space before ">" still closes the script, so only "d" survives the
    // 50000 scripts.
    QTest::newRow("closed scripts") << QStringLiteral("<script>x</script >").repeated(50000) + QStringLiteral("d")
                                    << QStringList {QStringLiteral("d")};
    // A "<" with no ">" after it is not a tag, so the whole text comes out unchanged.
    QTest::newRow("brackets never closed") << QStringLiteral("<").repeated(300000) + QStringLiteral("c")
                                           << QStringList {QStringLiteral("<").repeated(300000) + QStringLiteral("c")};
    QTest::newRow("rules never closed") << QStringLiteral("e<hr").repeated(200000)
                                        << QStringList {QStringLiteral("e<hr").repeated(200000)};
    // Cells of one row are joined by a single space despite the newline between them; the row and
    // table ends add two empty lines.
    QTest::newRow("cells") << QStringLiteral("<table><tr><td>甲</td>\n <td class=x>乙</td></tr></table>")
                           << QStringList {QStringLiteral("甲 乙"), QString(), QString()};
}

void TestLookupWeb::hostilePageLines()
{
    QFETCH(QString, html);
    QFETCH(QStringList, lines);
    // The whole list is compared, so empty lines count as well as text.
    QCOMPARE(pageTextLines(html), lines);
}

void TestLookupWeb::recordLinks()
{
    // From a full-set address with format=999 and a count of 5, the links number set_entry from
    // 000001 to 000005 and ask for format=001.
    const QList<QUrl> links = catalogueRecordLinks(
        QUrl(QStringLiteral("http://h/F/S?func=full-set-set&set_number=7&set_entry=000001&format=999")), 5);
    QCOMPARE(links.size(), 5);
    QVERIFY(links.first().toString().endsWith(QLatin1String("set_entry=000001&format=001")));
    QVERIFY(links.last().toString().endsWith(QLatin1String("set_entry=000005&format=001")));
    // Addresses elsewhere, or not on the web, are never followed.
    const QUrl service(QStringLiteral("http://catalogue.example:8080"));
    // The same host counts as the same service even over https and on another port.
    QVERIFY(sameService(QUrl(QStringLiteral("https://catalogue.example/F/1")), service));
    QVERIFY(!sameService(QUrl(QStringLiteral("http://evil.example/F/1")), service));
    QVERIFY(!sameService(QUrl(QStringLiteral("file:///etc/passwd")), service));
    QVERIFY(!sameService(QUrl(QStringLiteral("javascript:alert(1)")), service));
    // An ISBN with digits, hyphens and X is kept as the file stem; any stem with a slash or parent
    // steps gives an empty string.
    QCOMPARE(coverFileStem(QStringLiteral("978-7-X")), QStringLiteral("978-7-X"));
    QCOMPARE(coverFileStem(QStringLiteral("../../etc/x")), QString());
    QCOMPARE(coverFileStem(QStringLiteral("97871/11")), QString());
}

void TestLookupWeb::catalogueFound()
{
    CatalogueWebSource source(QUrl(m_server->base()));
    QSignalSpy finished(&source, &LookupSource::finished);
    // Three numbers in one run: one hit, one miss, and one that matches three records.
    LookupOutcome out = runToEnd(source, LookupKey::Isbn, {kOneRecord, kNoRecord, kThreeRecords});
    QCOMPARE(finished.size(), 1);
    QVERIFY2(out.failure.isEmpty(), qPrintable(out.failure));
    QCOMPARE(out.notFound, QStringList {kNoRecord});
    // 4 records = 1 for kOneRecord + 3 from the short list of kThreeRecords.
    QCOMPARE(out.records.size(), 4);
    const LookupRecord &r = out.records.first();
    QCOMPARE(r.identifier, kOneRecord);
    const QHash<QString, QString> expected = {{"书籍名称", "红楼梦 Parallel"}, {"出版社名", "人民文学出版社"},
        {"作者信息", "曹雪芹著"}, {"出版地点", "北京"}, {"出版日期", "2008"}, {"书籍价格", "25.50"},
        {"书籍页码", "1606页"}, {"书籍开本", "21cm"}, {"所属语种", "chi"}, {"书籍版次", "第3版"},
        {"中图分类", "I242.4"}, {"分类名称", "章回小说"}, {"内容简介", "长篇小说 & 名著"}, {"当前本数", "上册"}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(r.value(it.key()), it.value());
    // The short list of three: each record page read after the numbers were searched.
    QStringList titles;
    for (int i = 1; i < 4; ++i) {
        QCOMPARE(out.records.at(i).identifier, kThreeRecords);
        titles << out.records.at(i).value("书籍名称");
    }
    QCOMPARE(titles, QStringList({"丛书 第1种 Parallel", "丛书 第2种 Parallel", "丛书 第3种 Parallel"}));
    // The last request was the third entry's record page, so the short list is read in order.
    QVERIFY(m_server->requests.last().endsWith(QLatin1String("set_entry=000003&format=001")));
    // The session was read once, from the start page.
    QCOMPARE(m_server->requests.count(QStringLiteral("/F")), 1);
    QCOMPARE(source.session().path(), QStringLiteral("/F/SESSION-0001"));
}

void TestLookupWeb::catalogueFaults_data()
{
    QTest::addColumn<QString>("number");
    QTest::newRow("refused") << kRefused;
    QTest::newRow("endless redirect") << kRedirectLoop;
    QTest::newRow("oversized") << kOversized;
    QTest::newRow("never answered") << kNeverAnswered;
    QTest::newRow("no rule knows the page") << kUnknownPage;
    QTest::newRow("view link elsewhere") << kForeignLink;
    // A typed value with a quote and "&" must be treated as a number that is not found and never
    // sent as written; the loop at the end checks the requests.
    QTest::newRow("not an isbn") << QStringLiteral("978'&x=1");
}

void TestLookupWeb::catalogueFaults()
{
    QFETCH(QString, number);
    // Each service the same way: not found, and the run ends.
    const QUrl base(m_server->base());
    std::vector<std::unique_ptr<WebSource>> sources;
    sources.push_back(std::make_unique<CatalogueWebSource>(base));
    // The 16-character code is the one marcSearch sees sent as _9code.
    sources.push_back(std::make_unique<MarcSearchSource>(base, QStringLiteral("0123456789ABCDEF")));
    for (auto &source : sources) {
        // The 500 ms request timeout lets the never-answered page fail quickly.
        source->setRequestTimeout(500);
        // For the never-answered page the whole run is cut off at 1500 ms, which can end it before
        // kNoRecord is tried; that is why the kNoRecord check is skipped for that row.
        source->setTimeLimit(number == kNeverAnswered ? 1500 : 30000);
        QSignalSpy finished(source.get(), &LookupSource::finished);
        // The faulty number comes first, so a fault must not stop the number after it.
        const LookupOutcome out = runToEnd(*source, LookupKey::Isbn, {number, kNoRecord});
        QCOMPARE(finished.size(), 1);
        QVERIFY(out.records.isEmpty());
        QVERIFY2(out.notFound.contains(number), qPrintable(source->name()));
        if (number != kNeverAnswered)
            QVERIFY(out.notFound.contains(kNoRecord));
    }
    // The address of a number is encoded: no request carried what was typed.
    for (const QString &r : m_server->requests)
        QVERIFY(!r.contains(QLatin1Char('\'')));
}

void TestLookupWeb::sessionOnAnotherHost()
{
    const QUrl page(QStringLiteral("http://catalogue.example/F"));
    // A session form posting to another host gives an empty address; a relative action is resolved
    // against the page.
    QCOMPARE(
        catalogueSession(QStringLiteral("<form name=form1 action=\"http://evil.example/F/S\">"), page, page), QUrl());
    QCOMPARE(catalogueSession(QStringLiteral("<form name=form1 action=\"/F/S-1\">"), page, page),
        QUrl(QStringLiteral("http://catalogue.example/F/S-1")));
    // Only the form named form1 carries the session.
    QCOMPARE(catalogueSession(QStringLiteral("<form name=other>"), page, page), QUrl());
    // A start page without a session: the run fails at once and ends.
    HttpTestServer bare([](const QString &) { return withStatus(200, "<html>no form</html>"); });
    CatalogueWebSource source(QUrl(bare.base()));
    const LookupOutcome out = runToEnd(source, LookupKey::Isbn, {kOneRecord});
    // With no session the run reports this message as its failure and still lists the number as
    // not found.
    QCOMPARE(out.failure, QStringLiteral("无法连接到联机书目服务！"));
    QCOMPARE(out.notFound, QStringList {kOneRecord});
}

void TestLookupWeb::marcSearch()
{
    MarcSearchSource source(QUrl(m_server->base()), QStringLiteral("0123456789ABCDEF"));
    // Searched by ISSN; the miss must appear in notFound, not as a failure.
    const LookupOutcome out = runToEnd(source, LookupKey::Issn, {kOneRecord, kNoRecord});
    QCOMPARE(out.records.size(), 1);
    const LookupRecord &r = out.records.first();
    QCOMPARE(r.value("期刊名称"), QStringLiteral("读者"));
    QCOMPARE(r.value("主编信息"), QStringLiteral("读者杂志社"));
    QCOMPARE(r.value("出版社名"), QStringLiteral("读者出版集团"));
    QCOMPARE(r.value("出版地点"), QStringLiteral("兰州"));
    QCOMPARE(r.value("期刊价格"), QStringLiteral("12.5"));
    QCOMPARE(out.notFound, QStringList {kNoRecord});
    // The first request carries the service code given to the source.
    QVERIFY(m_server->requests.first().contains(QLatin1String("_9code=0123456789ABCDEF")));
    // The last request fetches the MARCXML view of the record the search found.
    QVERIFY(m_server->requests.last().startsWith(QLatin1String("/demo/XMLViewer.aspx?id=77&db=cn")));
}

void TestLookupWeb::covers()
{
    QTemporaryDir dir;
    const QString small = dir.filePath("bookpic");
    // The large pictures go into a directory nested inside the small one.
    const QString large = dir.filePath("bookpic/x");
    // A stale picture of the broken cover's number stays as it was and is not reported.
    QDir().mkpath(small);
    QFile stale(QDir(small).filePath(kBrokenCover + ".jpg"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("old");
    stale.close();

    CoverSource source(QUrl(m_server->base()), small, large);
    source.setRequestTimeout(500);
    QSignalSpy finished(&source, &LookupSource::finished);
    const LookupOutcome out
        = runToEnd(source, LookupKey::Isbn, {kOneRecord, kBrokenCover, kDefaultCover, kNoRecord, kOversized, "../x"});
    QCOMPARE(finished.size(), 1);
    QCOMPARE(out.records.size(), 1);
    QCOMPARE(out.records.first().value("图片"), kOneRecord + ".jpg");
    // Misses are listed in the order the numbers were given.
    QCOMPARE(out.notFound, QStringList({kBrokenCover, kDefaultCover, kNoRecord, kOversized, "../x"}));
    QImage picture(QDir(small).filePath(kOneRecord + ".jpg"));
    // The small copy is 40 pixels wide and the large one 80.
    QCOMPARE(picture.width(), 40);
    QImage big(QDir(large).filePath(kOneRecord + ".jpg"));
    QCOMPARE(big.width(), 80);
    QVERIFY(stale.open(QIODevice::ReadOnly));
    QCOMPARE(stale.readAll(), QByteArray("old"));
    QVERIFY(!QFile::exists(QDir(small).filePath(kDefaultCover + ".jpg")));
    // Only files are counted, so the nested large directory is left out: the stale picture and
    // kOneRecord's picture make 2.
    QCOMPARE(QDir(small).entryList(QDir::Files).size(), 2);
}

void TestLookupWeb::endlessBodies_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("endless");
    // The chunk-size line is hexadecimal: 4000 is 0x4000 = 16384 bytes, exactly the payload that
    // follows.
    const QByteArray chunk = "4000\r\n" + QByteArray(0x4000, 'a') + "\r\n";
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                           "Transfer-Encoding: chunked\r\n\r\n")
                             << chunk;
    // With no length and Connection: close, the body ends only when the connection closes.
    QTest::newRow("no length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n")
                               << QByteArray(0x4000, 'b');
    // 2147483648 bytes is 2 GiB, one more than the largest signed 32-bit value.
    QTest::newRow("2 GiB announced") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                                   "Content-Length: 2147483648\r\n\r\n")
                                     << QByteArray(0x4000, 'c');
}

void TestLookupWeb::endlessBodies()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, endless);
    // VmHWM never goes down, so subtracting this reading leaves only the growth during this row.
    const qint64 before = peakMemory();
    HostilePeer peer(head, 0, endless);
    // The probe fetches from the hostile peer's port on 127.0.0.1.
    PageProbe probe(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(peer.port())));
    probe.setTimeLimit(60000);
    // The ISBN only starts the run; the probe's single fetch ignores it.
    runToEnd(probe, LookupKey::Isbn, {QStringLiteral("9787111075752")});
    QVERIFY(probe.answered);
    QCOMPARE(probe.error, QStringLiteral("too large"));
    // The client stopped reading near the cap and let go of the connection.
    QTRY_COMPARE_WITH_TIMEOUT(peer.closedByPeer, 1, 5000);
    // Fewer than 64 MiB written means the client closed long before the peer ran out of body to
    // send.
    QVERIFY2(peer.written < 64 * 1024 * 1024, qPrintable(QString::number(peer.written)));
    QVERIFY2(peakMemory() - before < 128 * 1024 * 1024, qPrintable(QString::number(peakMemory() - before)));
}

QTEST_GUILESS_MAIN(TestLookupWeb)
#include "tst_lookup_web.moc"
