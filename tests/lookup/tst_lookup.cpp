// The look-up sources on both engines: the catalogue tables, the pre-cataloguing store, the
// remote and extended catalogues (SQLite files, as [allmarc]/[masternew] driver=QSQLITE opens
// them), MARC records and MARCXML into book and periodical values, the contract's ending
// (stop, time limit, a missing connection), and Z39.50 and SRU against yaz-ztest.

#include "catalogue_sources.h"
#include "clock.h"
#include "hostile_peer.h"
#include "iso2709.h"
#include "lookup_record.h"
#include "lookup_store.h"
#include "marc_xml.h"
#include "test_database.h"
#include "z3950_source.h"
#include "ztest_server.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>

using namespace tushu;
using namespace tushu::lookup;

namespace {

// A CNMARC record of data fields given as tag and "code=value" pairs.
QByteArray cnmarc(const QList<QPair<QString, QStringList>> &dataFields)
{
    // Each record starts with the control field 001 "rec1" before the data fields.
    QList<marc::RawField> fields {{QStringLiteral("001"), QStringLiteral("rec1")}};
    for (const auto &f : dataFields) {
        // A data field is the indicator pair '1' and space, followed by its subfields.
        QString text = QStringLiteral("1 ");
        for (const QString &sub : f.second)
            text += QLatin1Char('\x1f') + sub.left(1) + sub.mid(2);
        fields.append({f.first, text});
    }
    // The fields are encoded under the given leader with MarcCharset::Gbk.
    return marc::encodeRecord(QStringLiteral("00000nam0 2200000   450 "), fields, MarcCharset::Gbk);
}

// The novel record several tests use. Its price carries a CNY prefix and a (全2册) note, and its
// 215$a has spaces around 1606页. cnmarcFillsBookAndPeriodical expects these back as 25.50 and
// 1606页.
const QList<QPair<QString, QStringList>> kNovel = {
    {QStringLiteral("010"), {QStringLiteral("a=9787020002207"), QStringLiteral("d=CNY25.50(全2册)")}},
    {QStringLiteral("101"), {QStringLiteral("a=chi")}},
    {QStringLiteral("200"),
        {QStringLiteral("a=红楼梦"), QStringLiteral("b=专著"), QStringLiteral("d=A dream"),
            QStringLiteral("f=曹雪芹著"), QStringLiteral("h=上")}},
    {QStringLiteral("205"), {QStringLiteral("a=第3版")}},
    {QStringLiteral("210"), {QStringLiteral("a=北京"), QStringLiteral("c=人民文学出版社"), QStringLiteral("d=2008")}},
    {QStringLiteral("215"), {QStringLiteral("a=  1606页 "), QStringLiteral("d=21cm")}},
    {QStringLiteral("330"), {QStringLiteral("a=长篇小说。")}},
    {QStringLiteral("606"), {QStringLiteral("a=章回小说")}},
    {QStringLiteral("690"), {QStringLiteral("a=I242.4")}},
};

// Opens or creates the named SQLite file in the test's temporary directory, then runs each
// statement in order. The open error is printed so it shows in the test log.
std::unique_ptr<Database> sqliteFile(const QTemporaryDir &dir, const QString &name, const QStringList &statements)
{
    QString error;
    auto db = Database::openSqlite(dir.filePath(name), true, &error);
    if (!db)
        qWarning("%s", qPrintable(error));
    for (const QString &s : statements)
        db->exec(s);
    return db;
}

std::unique_ptr<Database> remoteCatalogue(const QTemporaryDir &dir)
{
    // allmarc.db holds the bookinfo table and the NotFind log. It has one full row whose title has
    // spaces around it, and six titles beginning 数学分析 whose prices are text, empty or plain
    // integers; remoteCatalogueSource counts them with exact and fuzzy searches.
    return sqliteFile(dir, QStringLiteral("allmarc.db"),
        {QStringLiteral(R"(create table "bookinfo" ("IsbnNo" text, "Title" text, "Publisher" text, "Author" text,
            "PubPlace" text, "Pubdate" text, "Price" text, "Page" text, "Size" text, "Language" text,
            "SeriesName" text, "ClassCode" text, "Keywords" text, "Abstract" text, "Fctitle" text, "BindingMode" text))"),
            QStringLiteral(R"(create table "NotFind" ("ISBN" text, "GetTime" text))"),
            QStringLiteral(
                R"(insert into "bookinfo" values ('9787111075752', ' 计算机网络 ', '机械工业出版社', '谢希仁',
                '北京', '2003', 'CNY33.00', '420', '26cm', 'chi', '计算机丛书', 'TP393', '计算机网络', '教材', '', '平装'))"),
            QStringLiteral(R"(insert into "bookinfo" ("IsbnNo","Title","Price") values
                ('9787000000001','数学分析 上','abc'), ('9787000000002','数学分析 下',''),
                ('9787000000003','数学分析习题','12'), ('9787000000004','数学分析讲义','5'),
                ('9787000000005','数学分析新讲','6'), ('9787000000006','数学分析教程','7'))")});
}

} // namespace

// Each private slot is a Qt Test function, and a slot ending in _data supplies the rows its
// partner runs once per row. m_dir is one temporary directory for the whole object, so every
// function's SQLite files live side by side.
class TestLookup : public QObject {
    Q_OBJECT
private slots:
    // cleanup runs after every test function and calls Clock::reset, so the next function does not
    // start with the time that remoteCatalogueSource fixed.
    void cleanup() { Clock::reset(); }
    void identifiers_data();
    void identifiers();
    void cnmarcFillsBookAndPeriodical();
    void marc21FillsBook();
    void marcXml_data();
    void marcXml();
    void cleanValues();
    void localAndPreCatalogue();
    void remoteCatalogueSource();
    void missingConnection();
    void extendedCatalogue();
    void stopAndTimeLimit();
    void z3950AndSru_data();
    void z3950AndSru();
    void hostileTargets_data();
    void hostileTargets();
    void drippingTargets_data();
    void drippingTargets();
    void helperKeepsQuiet();
    void helperAnswer_data();
    void helperAnswer();

private:
    QTemporaryDir m_dir;
};

// Each row is an input and the normalized form expected. Hyphens and outer spaces go, a lower-case
// x becomes X, and an ISSN loses its hyphen. An empty expectation means rejection: letters, quoted
// query text, 5 or 17 characters, or an X anywhere but last.
void TestLookup::identifiers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("isbn13 hyphens") << "978-7-111-07575-2"
                                    << "9787111075752";
    QTest::newRow("isbn10 x") << " 7-5327-1234-x "
                              << "753271234X";
    QTest::newRow("issn") << "1009-6337"
                          << "10096337";
    QTest::newRow("letters") << "97871110757a2"
                             << "";
    QTest::newRow("query text") << "978' or 1=1"
                                << "";
    QTest::newRow("too short") << "12345"
                               << "";
    QTest::newRow("too long") << "97871110757521234"
                              << "";
    QTest::newRow("x inside") << "97X7111075752"
                              << "";
}

void TestLookup::identifiers()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(normalizedIdentifier(text), expected);
}

// The CNMARC novel must fill each book column listed. The title joins 200$a and $d with a space;
// the price keeps only the number.
void TestLookup::cnmarcFillsBookAndPeriodical()
{
    TMarc m;
    QVERIFY(m.setRecordBytes(cnmarc(kNovel)));
    const LookupRecord book = recordFromMarc(m, LookupKey::Isbn, QStringLiteral("9787020002207"), QStringLiteral("t"));
    const QHash<QString, QString> expected = {{"书籍名称", "红楼梦 A dream"}, {"出版社名", "人民文学出版社"},
        {"作者信息", "曹雪芹著"}, {"出版地点", "北京"}, {"出版日期", "2008"}, {"书籍价格", "25.50"},
        {"书籍页码", "1606页"}, {"书籍开本", "21cm"}, {"所属语种", "chi"}, {"书籍版次", "第3版"},
        {"中图分类", "I242.4"}, {"分类名称", "章回小说"}, {"内容简介", "长篇小说。"}, {"当前本数", "上"}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(book.value(it.key()), it.value());

    // A periodical takes its price from 011$d, one decimal.
    QList<QPair<QString, QStringList>> magazine = kNovel;
    magazine.append({QStringLiteral("011"), {QStringLiteral("a=1009-6337"), QStringLiteral("d=CNY12.50")}});
    QVERIFY(m.setRecordBytes(cnmarc(magazine)));
    const LookupRecord p = recordFromMarc(m, LookupKey::Issn, QStringLiteral("1009-6337"), QStringLiteral("t"));
    // As a periodical the name also takes 200$h (红楼梦 A dream 上), while the book kept 上 apart, in
    // 当前本数.
    QCOMPARE(p.value("期刊名称"), QStringLiteral("红楼梦 A dream 上"));
    QCOMPARE(p.value("期刊价格"), QStringLiteral("12.5"));
    QCOMPARE(p.value("主编信息"), QStringLiteral("曹雪芹著"));
    QCOMPARE(p.value("期刊页数"), QStringLiteral("1606页"));
    // No price: "0" for both kinds.
    QVERIFY(m.setRecordBytes(cnmarc({{QStringLiteral("200"), {QStringLiteral("a=无价")}}})));
    QCOMPARE(recordFromMarc(m, LookupKey::Issn, "x", "t").value("期刊价格"), QStringLiteral("0"));
    QCOMPARE(recordFromMarc(m, LookupKey::Isbn, "x", "t").value("书籍价格"), QStringLiteral("0"));
}

void TestLookup::marc21FillsBook()
{
    // A MARC21 record in MARCXML. The look-up must strip trailing ISBD punctuation (" /", " :",
    // ",", " ;") from the title, place, publisher and pages, yet keep the closing period of 260$c,
    // 245$c and 300$c. The language comes from the 008 field (eng) and the price from 020$c
    // without its $.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<collection xmlns="http://www.loc.gov/MARC21/slim"><record>
  <leader>00000nam a2200000 a 4500</leader>
  <controlfield tag="008">910710s1991    nju           00010 eng  </controlfield>
  <datafield tag="020" ind1=" " ind2=" "><subfield code="a">0131103628</subfield><subfield code="c">$45.00</subfield></datafield>
  <datafield tag="082" ind1="0" ind2="0"><subfield code="a">005.133</subfield></datafield>
  <datafield tag="100" ind1="1" ind2=" "><subfield code="a">Kernighan, Brian W.</subfield></datafield>
  <datafield tag="245" ind1="1" ind2="4"><subfield code="a">The C programming language /</subfield><subfield code="c">Brian W. Kernighan.</subfield></datafield>
  <datafield tag="250" ind1=" " ind2=" "><subfield code="a">2nd ed.</subfield></datafield>
  <datafield tag="260" ind1=" " ind2=" "><subfield code="a">Englewood Cliffs, N.J. :</subfield><subfield code="b">Prentice Hall,</subfield><subfield code="c">c1988.</subfield></datafield>
  <datafield tag="300" ind1=" " ind2=" "><subfield code="a">x, 272 p. ;</subfield><subfield code="c">24 cm.</subfield></datafield>
  <datafield tag="650" ind1=" " ind2="0"><subfield code="a">C (Computer program language)</subfield></datafield>
</record></collection>)";
    const QList<TMarc> records = recordsFromMarcXml(xml);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().MarcType(), mcUSMarc);
    const LookupRecord r = recordFromMarc(records.first(), LookupKey::Isbn, "0131103628", "t");
    QCOMPARE(r.value("书籍名称"), QStringLiteral("The C programming language"));
    QCOMPARE(r.value("作者信息"), QStringLiteral("Brian W. Kernighan."));
    QCOMPARE(r.value("出版地点"), QStringLiteral("Englewood Cliffs, N.J."));
    QCOMPARE(r.value("出版社名"), QStringLiteral("Prentice Hall"));
    QCOMPARE(r.value("出版日期"), QStringLiteral("c1988."));
    QCOMPARE(r.value("书籍价格"), QStringLiteral("45.00"));
    QCOMPARE(r.value("书籍页码"), QStringLiteral("x, 272 p."));
    QCOMPARE(r.value("书籍开本"), QStringLiteral("24 cm."));
    QCOMPARE(r.value("所属语种"), QStringLiteral("eng"));
    QCOMPARE(r.value("书籍版次"), QStringLiteral("2nd ed."));
    QCOMPARE(r.value("中图分类"), QStringLiteral("005.133"));
    QCOMPARE(r.value("分类名称"), QStringLiteral("C (Computer program language)"));
}

// Each row pairs a document with the number of records expected, where zero means rejected. A
// record may stand alone, sit in a collection or sit inside an SRU recordData. Entities declared
// in a DTD, whether external or expanding, give no records, as do malformed XML, a record without
// data fields and a four-character tag.
void TestLookup::marcXml_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("records");
    const QByteArray rec
        = R"(<record><datafield tag="200" ind1="1" ind2=" "><subfield code="a">书名</subfield></datafield></record>)";
    QTest::newRow("one") << QByteArray("<?xml version=\"1.0\"?>" + rec) << 1;
    QTest::newRow("collection of two") << QByteArray("<collection>" + rec + rec + "</collection>") << 2;
    QTest::newRow("inside an sru answer")
        << QByteArray("<zs:searchRetrieveResponse xmlns:zs=\"http://www.loc.gov/zing/srw/\"><zs:records><zs:record>"
                      "<zs:recordData>"
               + rec + "</zs:recordData></zs:record></zs:records></zs:searchRetrieveResponse>")
        << 1;
    QTest::newRow("external entity") << QByteArray(
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<record><datafield tag=\"200\"><subfield code=\"a\">&x;</subfield></datafield></record>")
                                     << 0;
    QTest::newRow("entity expansion") << QByteArray(
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
        "<record><datafield tag=\"200\"><subfield code=\"a\">&b;</subfield></datafield></record>")
                                      << 0;
    QTest::newRow("malformed") << QByteArray("<record><datafield tag=\"200\"><subfield code=\"a\">x</record>") << 0;
    QTest::newRow("no fields") << QByteArray("<record><leader>x</leader></record>") << 0;
    QTest::newRow("bad tag skipped") << QByteArray(
        "<record><datafield tag=\"2000\"><subfield code=\"a\">x</subfield></datafield></record>")
                                     << 0;
    // Repeating rec kMaxXmlBytes / rec.size() + 1 times already exceeds kMaxXmlBytes before the
    // collection tags are added, since n * size > limit whenever n = floor(limit / size) + 1.
    QTest::newRow("oversized") << QByteArray("<collection>" + rec.repeated(int(kMaxXmlBytes / rec.size()) + 1)
        + "</collection>") << 0;
}

// For a row that yields records, the first one's 200$a must be 书名, the only value rec carries.
void TestLookup::marcXml()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, records);
    const QList<TMarc> got = recordsFromMarcXml(xml);
    QCOMPARE(got.size(), records);
    if (records > 0)
        QCOMPARE(got.first().GetSubFieldData("200", QLatin1Char('a')).first(), QStringLiteral("书名"));
}

// Tabs and newlines between words become single spaces, and the control character and outer spaces
// vanish. Without a limit a value is cut to 255 characters; with columnLimit("内容简介") it is cut to
// 4000.
void TestLookup::cleanValues()
{
    QCOMPARE(cleanValue(QStringLiteral("  a\tb\nc\x01 ")), QStringLiteral("a b c"));
    QCOMPARE(cleanValue(QString(300, QLatin1Char('x'))).size(), 255);
    QCOMPARE(cleanValue(QString(5000, QLatin1Char('x')), columnLimit("内容简介")).size(), 4000);
}

void TestLookup::localAndPreCatalogue()
{
    TUSHU_OPEN_DB(db, m_dir, libraryDatabase);
    db->exec(R"(insert into "书籍资料" ("书籍编号","书籍名称","标准ISBN","书籍价格","中图分类") values (?,?,?,?,?))",
        {"B1", "三体", "9787536692930", "23.00", "I247.5"});
    // A hyphenated ISBN-10 finds the stored ISBN-13.
    CatalogueSource local(CatalogueSource::Kind::Books, db.get());
    // The spy counts finished; one run must emit it exactly once.
    QSignalSpy finished(&local, &LookupSource::finished);
    // Putting 978 before the ISBN-10's first nine digits, 753669293, and adding a new check digit
    // 0 gives the stored 9787536692930.
    LookupOutcome out = runToEnd(local, LookupKey::Isbn, {"7-5366-9293-X", "9780000000000"});
    QCOMPARE(finished.size(), 1);
    QCOMPARE(out.records.size(), 1);
    QCOMPARE(out.records.first().value("书籍名称"), QStringLiteral("三体"));
    QCOMPARE(out.records.first().value("书籍价格"), QStringLiteral("23.00"));
    QCOMPARE(out.notFound, QStringList {"9780000000000"});
    QCOMPARE(runToEnd(local, LookupKey::Title, {"三体"}).records.size(), 1);
    // A Books source finds no periodicals, so the ISSN comes back not found.
    QCOMPARE(runToEnd(local, LookupKey::Issn, {"1009-6337"}).notFound, QStringList {"1009-6337"});

    // What an online service found goes into 书籍预编 and is found there the next time.
    TMarc m;
    QVERIFY(m.setRecordBytes(cnmarc(kNovel)));
    const LookupRecord online = recordFromMarc(m, LookupKey::Isbn, "9787020002207", "nlc");
    // Only an operator who may enter books keeps records.
    QCOMPARE(test::errorOf([&] {
        storeInPreCatalogue(*db, Operator {"查询员", {Right::SystemQuery}}, "9", {online});
    }),
        noRightMessage());
    // Storing the same record twice returns 2: duplicates are kept as separate rows, and the
    // pre-catalogue search then finds both.
    QCOMPARE(
        storeInPreCatalogue(*db, Operator {"录入员", {Right::BasicOperations}}, "9787020002207", {online, online}), 2);
    CatalogueSource pre(CatalogueSource::Kind::PreCatalogue, db.get());
    out = runToEnd(pre, LookupKey::Isbn, {"9787020002207"});
    QCOMPARE(out.records.size(), 2);
    const LookupRecord &again = out.records.first();
    // Each listed column must come back as it went in. The price and ISBN are checked separately
    // below.
    for (const char *column : {"书籍名称", "出版社名", "作者信息", "出版地点", "出版日期", "书籍页码", "书籍开本",
             "所属语种", "书籍版次", "中图分类", "分类名称", "内容简介", "当前本数"})
        QCOMPARE(again.value(QString::fromUtf8(column)), online.value(QString::fromUtf8(column)));
    QCOMPARE(again.value("书籍价格"), QStringLiteral("25.50"));
    QCOMPARE(again.value("标准ISBN"), QStringLiteral("9787020002207"));
    QVERIFY(out.notFound.isEmpty());
}

void TestLookup::remoteCatalogueSource()
{
    auto remote = remoteCatalogue(m_dir);
    QVERIFY(remote);
    // Fixing the clock makes the GetTime written to NotFind a known value, checked below in
    // yyyy-MM-dd hh:mm:ss form.
    Clock::setFixed(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    CatalogueSource source(CatalogueSource::Kind::Remote, remote.get());
    QSignalSpy notFound(&source, &LookupSource::notFound);
    // The hyphenated ISBN matches the stored 13 digits. The other number is missing, so notFound
    // fires once for it.
    LookupOutcome out = runToEnd(source, LookupKey::Isbn, {"978-7-111-07575-2", "9787999999999"});
    QCOMPARE(out.records.size(), 1);
    const LookupRecord &r = out.records.first();
    // The title was stored with spaces around it and must come back trimmed.
    QCOMPARE(r.value("书籍名称"), QStringLiteral("计算机网络"));
    QCOMPARE(r.value("书籍价格"), QStringLiteral("33.00"));
    // 所属丛书 is the row's SeriesName value.
    QCOMPARE(r.value("所属丛书"), QStringLiteral("计算机丛书"));
    QCOMPARE(r.value("分类名称"), QStringLiteral("计算机网络"));
    QCOMPARE(r.value("中图分类"), QStringLiteral("TP393"));
    QCOMPARE(out.notFound, QStringList {"9787999999999"});
    QCOMPARE(notFound.size(), 1);
    // The ISBN it lacks is reported with the time.
    QSqlQuery q = remote->exec(R"(select "ISBN","GetTime" from "NotFind")");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("9787999999999"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("2026-03-04 05:06:07"));
    QVERIFY(!q.next());

    // Titles: equal, or the first five by prefix; a price that is no number is 0.
    out = runToEnd(source, LookupKey::Title, {"数学分析 上"});
    // An exact title matches only its own row, and that row's price "abc" becomes 0.00.
    QCOMPARE(out.records.size(), 1);
    QCOMPARE(out.records.first().value("书籍价格"), QStringLiteral("0.00"));
    source.setFuzzy(true);
    // Six stored titles begin with 数学分析, yet the fuzzy search must return only five.
    QCOMPARE(runToEnd(source, LookupKey::Title, {"数学分析"}).records.size(), 5);
    // A percent sign is a character, not a pattern.
    QCOMPARE(runToEnd(source, LookupKey::Title, {"%"}).records.size(), 0);
}

void TestLookup::missingConnection()
{
    // With no database at all, each kind still finishes once and reports the number not found. The
    // failure text names which connection is missing.
    for (const auto kind : {CatalogueSource::Kind::Remote, CatalogueSource::Kind::Extended}) {
        CatalogueSource source(kind, nullptr);
        QSignalSpy finished(&source, &LookupSource::finished);
        const LookupOutcome out = runToEnd(source, LookupKey::Isbn, {"9787111075752"});
        QCOMPARE(finished.size(), 1);
        QCOMPARE(out.notFound, QStringList {"9787111075752"});
        QCOMPARE(out.failure,
            kind == CatalogueSource::Kind::Remote ? QStringLiteral("服务器连接失败！请检查网络状态，然后重新打开软件！")
                                                  : QStringLiteral("超强版数据库连接错误！"));
    }
    // A remote statement that fails ends the run as a timeout.
    auto broken = sqliteFile(m_dir, QStringLiteral("broken.db"), {});
    CatalogueSource source(CatalogueSource::Kind::Remote, broken.get());
    const LookupOutcome out = runToEnd(source, LookupKey::Isbn, {"9787111075752"});
    QCOMPARE(out.failure, QStringLiteral("搜索超时，请重新搜索！"));
    QCOMPARE(out.notFound, QStringList {"9787111075752"});
}

void TestLookup::extendedCatalogue()
{
    // create if not exists followed by delete leaves each table with just the one inserted row,
    // whether or not masternew.db already held it.
    auto master = sqliteFile(m_dir, QStringLiteral("masternew.db"),
        {QStringLiteral(R"(create table if not exists "masterdb" ("BarCode" text, "TitleFirst" text, "Title" text,
            "ISBN" text, "Author" text, "Price" text, "ClassCode" text, "Keywords" text, "Publisher" text,
            "PubPlace" text, "Pubdate" text, "Page" text, "Abstract" text))"),
            QStringLiteral(R"(delete from "masterdb")"),
            QStringLiteral(R"(insert into "masterdb" values ('9787544253994','BNSG','百年孤独','9787544253994',
                '马尔克斯','39.50元','I775.45','长篇小说','南海出版公司','海口','2011','360','魔幻现实主义'))"),
            QStringLiteral(R"(create table if not exists "masterdbqk" ("ISSN" text, "拼音" text, "期刊名称" text,
                "统一刊号" text, "主编信息" text, "期刊价格" text, "中图分类" text, "分类名称" text, "出版社名" text,
                "出版地点" text, "期刊刊期" text, "所属语种" text, "期刊开本" text, "订购号" text, "地址" text))"),
            QStringLiteral(R"(delete from "masterdbqk")"),
            QStringLiteral(R"(insert into "masterdbqk" values ('1009-6337','DZ','读者','62-1118/I','读者杂志社',
                '5.00','I','文学','读者出版集团','兰州','半月刊','chi','16开','2-3456','兰州市'))")});
    CatalogueSource source(CatalogueSource::Kind::Extended, master.get());
    LookupOutcome out = runToEnd(source, LookupKey::Isbn, {"9787544253994"});
    QCOMPARE(out.records.size(), 1);
    QCOMPARE(out.records.first().value("书籍名称"), QStringLiteral("百年孤独"));
    // The price "39.50元" comes back without its 元.
    QCOMPARE(out.records.first().value("书籍价格"), QStringLiteral("39.50"));
    // The TitleFirst value BNSG comes back as 拼音.
    QCOMPARE(out.records.first().value("拼音"), QStringLiteral("BNSG"));
    out = runToEnd(source, LookupKey::Issn, {"1009-6337"});
    QCOMPARE(out.records.size(), 1);
    QCOMPARE(out.records.first().value("期刊名称"), QStringLiteral("读者"));
    // The ISSN column comes back as 标准ISSN.
    QCOMPARE(out.records.first().value("标准ISSN"), QStringLiteral("1009-6337"));
    QCOMPARE(out.records.first().value("期刊刊期"), QStringLiteral("半月刊"));
    QCOMPARE(out.records.first().value("期刊价格"), QStringLiteral("5.00"));
}

void TestLookup::stopAndTimeLimit()
{
    // A peer that takes the connection and never answers: the time limit ends the run.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    Z3950Target target;
    target.name = QStringLiteral("silent");
    target.host = QStringLiteral("127.0.0.1");
    target.port = silent.serverPort();
    Z3950Source source(target);
    // The server accepts the connection but never answers, so only the 1.5 s limit can end the
    // run; both numbers then end not found.
    source.setTimeLimit(1500);
    QSignalSpy finished(&source, &LookupSource::finished);
    LookupOutcome out = runToEnd(source, LookupKey::Isbn, {"9787111075752", "9787536692930"});
    QCOMPARE(finished.size(), 1);
    QCOMPARE(out.notFound, QStringList({"9787111075752", "9787536692930"}));
    QCOMPARE(out.failure, QStringLiteral("搜索超时，请重新搜索！"));

    // stop() ends it at once, once.
    source.setTimeLimit(60000);
    // start returns at once. Calling stop twice right after must add exactly one finished, making
    // 2 in all, and leave the number not found.
    source.start(LookupKey::Isbn, {"9787111075752"});
    source.stop();
    source.stop();
    QCOMPARE(finished.size(), 2);
    QVERIFY(!source.isRunning());
    QCOMPARE(source.notFoundIdentifiers(), QStringList {"9787111075752"});
    // The 50 ms wait lets queued events run, so a late extra finished would show in the count.
    QTest::qWait(50);
    QCOMPARE(finished.size(), 2);
}

void TestLookup::z3950AndSru_data()
{
    QTest::addColumn<bool>("sru");
    QTest::newRow("z39.50") << false;
    QTest::newRow("sru") << true;
}

void TestLookup::z3950AndSru()
{
    QFETCH(bool, sru);
    // ZtestServer runs yaz-ztest; ok() reports whether it started.
    lookuptest::ZtestServer server;
    QVERIFY2(server.ok(), "yaz-ztest did not start");
    Z3950Target target;
    target.name = QStringLiteral("ztest");
    target.host = QStringLiteral("127.0.0.1");
    target.port = server.port();
    target.syntax = QStringLiteral("USMARC");
    target.protocol = sru ? Z3950Target::Protocol::Sru : Z3950Target::Protocol::Z3950;
    // maxRecords 2 caps the records taken for each number, and the test expects exactly that many.
    target.maxRecords = 2;
    QVERIFY(target.problem().isEmpty());
    Z3950Source source(target);
    source.setTimeLimit(20000);
    LookupOutcome out = runToEnd(source, LookupKey::Isbn, {"9787111075752"});
    QVERIFY2(out.failure.isEmpty(), qPrintable(out.failure));
    QCOMPARE(out.records.size(), 2);
    const LookupRecord &r = out.records.first();
    QCOMPARE(r.source, QStringLiteral("ztest"));
    QCOMPARE(r.value("书籍名称"), QStringLiteral("How to program a computer"));
    QCOMPARE(r.value("作者信息"), QStringLiteral("Jack Collins"));
    QCOMPARE(r.value("出版地点"), QStringLiteral("Penguin"));
    QCOMPARE(r.value("书籍页码"), QStringLiteral("p. cm."));
    QCOMPARE(r.value("中图分类"), QStringLiteral("123-xyz"));
    // The sample record has no price, so the price is "0", as for a CNMARC record without one.
    QCOMPARE(r.value("书籍价格"), QStringLiteral("0"));
    QVERIFY(out.notFound.isEmpty());
    // A title and an ISSN are searched too.
    QCOMPARE(runToEnd(source, LookupKey::Title, {"computer"}).records.size(), 2);
    QCOMPARE(runToEnd(source, LookupKey::Issn, {"1009-6337"}).records.size(), 2);
    if (!sru) {
        // The sample server finds as many records as a number term says: none for zeros. A
        // text that is no ISBN is not sent at all.
        out = runToEnd(source, LookupKey::Isbn, {"00000000", "978' or 1=1"});
        QVERIFY(out.records.isEmpty());
        QCOMPARE(out.notFound, QStringList({"00000000", "978' or 1=1"}));
    }
}

namespace {

// A target on the loopback port asking for USMARC over Z39.50 or SRU, with no maxRecords set.
Z3950Target localTarget(quint16 port, bool sru)
{
    Z3950Target target;
    target.name = QStringLiteral("peer");
    target.host = QStringLiteral("127.0.0.1");
    target.port = port;
    target.syntax = QStringLiteral("USMARC");
    target.protocol = sru ? Z3950Target::Protocol::Sru : Z3950Target::Protocol::Z3950;
    return target;
}

bool allChinese(const QString &message)
{
    // Every word a user reads is Chinese: no run of Latin letters but the protocol names.
    QString rest = message;
    // The protocol names and the helper's name are removed before the check. "Z39.50/SRU 服务器…"
    // thus passes, because after removal only "/" and Chinese remain, and "/" is no letter.
    rest.remove(QStringLiteral("Z39.50")).remove(QStringLiteral("SRU")).remove(QStringLiteral("tushu-z3950"));
    for (const QChar c : rest) {
        if (c.isLetter() && c.unicode() < 0x80)
            return false;
    }
    // An empty message never counts as Chinese.
    return !message.isEmpty();
}

} // namespace

void TestLookup::hostileTargets_data()
{
    QTest::addColumn<bool>("sru");
    QTest::addColumn<QByteArray>("answer");
    // Empty: the run may end by its time limit or with a Chinese reason, as long as it ends.
    QTest::addColumn<QString>("failure");
    // libyaz allocates what the header announces and aborts when it cannot.
    QTest::newRow("sru 2 GiB content-length")
        << true
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 2147483648\r\n\r\n<searchRetrieve")
        << QStringLiteral("Z39.50/SRU 服务器的回答无法读取，本次查询失败！");
    // The chunked body announces a chunk size of hexadecimal FFFFFFFF and then sends only two
    // bytes.
    QTest::newRow("sru 4 GiB chunk") << true
                                     << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n"
                                                   "Transfer-Encoding: chunked\r\n\r\nFFFFFFFF\r\n<x")
                                     << QString();
    // An init response whose BER length claims 2 GiB, and one whose tag runs on for ever.
    QTest::newRow("ber length 2 GiB") << false << QByteArray("\xb5\x84\x7f\xff\xff\xff\x83\x02\x00\x00", 10)
                                      << QString();
    QTest::newRow("ber endless tag") << false << QByteArray(64, '\xbf') << QString();
}

void TestLookup::hostileTargets()
{
    QFETCH(bool, sru);
    QFETCH(QByteArray, answer);
    QFETCH(QString, failure);
    // A drip of 0 sends the whole answer as soon as the first request bytes arrive.
    lookuptest::HostilePeer peer(answer, 0);
    Z3950Source source(localTarget(peer.port(), sru));
    // Rows with an empty failure may end by this 4 s limit.
    source.setTimeLimit(4000);
    QSignalSpy finished(&source, &LookupSource::finished);
    const LookupOutcome out = runToEnd(source, LookupKey::Isbn, {"9787111075752", "9787536692930"});
    // The program is still here; the run ended with every number not found and a Chinese reason.
    QCOMPARE(finished.size(), 1);
    QVERIFY(out.records.isEmpty());
    QCOMPARE(out.notFound, QStringList({"9787111075752", "9787536692930"}));
    if (!failure.isEmpty())
        QCOMPARE(out.failure, failure);
    QVERIFY2(out.failure.isEmpty() || allChinese(out.failure), qPrintable(out.failure));
    // At least one connection shows the source reached the peer, so the run's ending is the
    // answer's doing.
    QVERIFY(peer.connections >= 1);
}

void TestLookup::drippingTargets_data()
{
    QTest::addColumn<bool>("sru");
    QTest::addColumn<QByteArray>("answer");
    // The headers never end: no blank line follows, and once the last 'a' is out the peer keeps
    // repeating it.
    QTest::newRow("sru") << true << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nX-Padding: aaaaaaaa");
    // A PDU of 64 KiB announced, its bytes coming one by one.
    QTest::newRow("z39.50") << false << QByteArray("\xb5\x83\x01\x00\x00\x83\x02\x00\x00\x00", 10);
}

void TestLookup::drippingTargets()
{
    QFETCH(bool, sru);
    QFETCH(QByteArray, answer);
    // At 200 ms a byte, about 2000 / 200 = 10 bytes arrive before the 2 s limit. No pause is long
    // enough to count as silence.
    lookuptest::HostilePeer peer(answer, 200);
    Z3950Source source(localTarget(peer.port(), sru));
    source.setTimeLimit(2000);
    QElapsedTimer clock;
    clock.start();
    const LookupOutcome out = runToEnd(source, LookupKey::Isbn, {"9787111075752"});
    QCOMPARE(out.failure, QStringLiteral("搜索超时，请重新搜索！"));
    QCOMPARE(out.notFound, QStringList {"9787111075752"});
    // Exactly one connection: the run does not reconnect after its limit.
    QCOMPARE(peer.connections, 1);
    // The search went with the run: its connection is closed, nothing is left waiting on it.
    QTRY_COMPARE_WITH_TIMEOUT(peer.closedByPeer, 1, 5000);
    // 20 s is a loose bound, ten times the limit, so a run stuck behind the drip would fail here.
    QVERIFY2(clock.elapsed() < 20000, "the run outlived its time limit");
}

void TestLookup::helperKeepsQuiet()
{
    // The helper on its own against a target whose answer makes libyaz give up: it dies, the
    // way the look-up sees as a failure, and says nothing on the terminal (libyaz would print
    // its English complaint to stderr).
    lookuptest::HostilePeer peer(
        "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 2147483648\r\n\r\n<searchRetrieve", 0);
    const QString program = z3950HelperPath();
    QVERIFY2(!program.isEmpty(), "tushu-z3950 was not built");
    QProcess helper;
    helper.start(program, helperArguments(localTarget(peer.port(), true), LookupKey::Isbn, "9787111075752", 5));
    QVERIFY(helper.waitForStarted(10000));
    QSignalSpy finished(&helper, &QProcess::finished);
    QVERIFY(finished.wait(20000));
    // The helper must die by a crash exit, the abort, rather than leave with an exit code.
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    QCOMPARE(helper.readAllStandardError(), QByteArray());
    QVERIFY(helper.readAllStandardOutput().isEmpty());
    // A search that runs: records on stdout in the bounded form, nothing on stderr.
    lookuptest::ZtestServer ztest;
    QVERIFY2(ztest.ok(), "yaz-ztest did not start");
    Z3950Target target = localTarget(quint16(ztest.port()), false);
    target.maxRecords = 2;
    helper.start(program, helperArguments(target, LookupKey::Isbn, "9787111075752", 10));
    QVERIFY(helper.waitForFinished(20000));
    QCOMPARE(helper.exitCode(), 0);
    QCOMPARE(helper.readAllStandardError(), QByteArray());
    TargetAnswer answer;
    // readHelperAnswer, with a limit of 2 records, must accept the helper's stdout in the form
    // helperAnswer exercises.
    QVERIFY(readHelperAnswer(helper.readAllStandardOutput(), 2, answer));
    QCOMPARE(answer.records.size(), 2);
}

// As these rows show, each item in the helper's stdout is a kind letter, a space, a decimal byte
// count and a newline, then that many bytes. R is a record and E an error text; "R 3\nabcR 2\nde"
// gives abc and de.
void TestLookup::helperAnswer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << QByteArray() << true << 0 << QString();
    QTest::newRow("two records") << QByteArray("R 3\nabcR 2\nde") << true << 2 << QString();
    // Three records under a limit of 2 keep two, and the read still succeeds.
    QTest::newRow("records past the count dropped") << QByteArray("R 1\naR 1\nbR 1\nc") << true << 2 << QString();
    QTest::newRow("error") << QByteArray("E 7\nrefused") << true << 0 << QStringLiteral("refused");
    // A body shorter than its count, a count too large or negative, an unknown kind letter, or a
    // count line with no newline all make the read fail.
    QTest::newRow("short body") << QByteArray("R 10\nabc") << false << 0 << QString();
    QTest::newRow("record too large") << QByteArray("R 999999999\nabc") << false << 0 << QString();
    QTest::newRow("negative") << QByteArray("R -1\n") << false << 0 << QString();
    QTest::newRow("unknown kind") << QByteArray("X 1\na") << false << 0 << QString();
    QTest::newRow("no line end") << QByteArray("R 100000000000000000000") << false << 0 << QString();
}

void TestLookup::helperAnswer()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(int, records);
    QFETCH(QString, error);
    TargetAnswer answer;
    QCOMPARE(readHelperAnswer(bytes, 2, answer), ok);
    if (!ok)
        return;
    QCOMPARE(answer.records.size(), records);
    QCOMPARE(answer.error, error);
}

// Runs the test functions inside a QCoreApplication, whose event loop the sockets, timers and
// processes need without a GUI.
QTEST_GUILESS_MAIN(TestLookup)
#include "tst_lookup.moc"
