/*
 * Tests for the settings file layer and the library folder: IniFile reads and rewrites an INI file
 * in UTF-8 or GB18030, Config reads typed settings through a Library's ini path with defaults for
 * missing or bad values, and Library works out its home folder from arguments, environment and
 * install layout. Each test builds its files in a QTemporaryDir with the helpers below, so no file
 * outside that folder is touched; the library-folder tests do set environment variables and put
 * them back.
 */
#include "config.h"
#include "ini_file.h"
#include "library.h"

#include <QDir>
#include <QFile>
#include <QStringConverter>
#include <QTemporaryDir>
#include <QTest>

using namespace tushu;

namespace {

// Writes raw bytes so a test controls the exact encoding and line ends; the parent folder is made
// first because some paths lie below folders that do not exist yet.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a comparison against expected
    // content fails instead of crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray gbk(const QString &text)
{
    // GB18030 covers every GBK character, so this gives the legacy Chinese encoding that IniFile
    // must detect.
    QStringEncoder enc("GB18030");
    return enc.encode(text);
}

} // namespace

class TestConfig : public QObject {
    Q_OBJECT

private slots:
    void readsUtf8AndGbk_data();
    void readsUtf8AndGbk();
    void writeKeepsEncodingAndOtherLines();
    void writeCreatesSectionAndKey();
    void everyReadSeesTheFile();
    void emptyFileGivesDefaults();
    void garbledFileGivesDefaults();
    void serverAddresses();
    void switchToServer_data();
    void switchToServer();
    void libraryFolder();
    void installedLibraryFolder_data();
    void installedLibraryFolder();
    void homeMadeOwnerOnly();
    void layoutPromotion();
};

void TestConfig::readsUtf8AndGbk_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // CRLF line ends, the upper-case SETNET section and the spaces around "=" are all part of what
    // each row must still parse.
    const QString text = "[skin]\r\ns=蓝色经典.qss\r\n[SETNET]\r\nNet = 1\r\n";
    QTest::newRow("utf-8") << text.toUtf8();
    // These three bytes are the UTF-8 byte order mark, which must not end up in the first section
    // name.
    QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QTest::newRow("gbk") << gbk(text);
}

void TestConfig::readsUtf8AndGbk()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("init_ini.ini");
    writeBytes(path, bytes);
    IniFile ini(path);
    QCOMPARE(ini.value("skin", "s", QString()), QString("蓝色经典.qss"));
    // Section and key names compare without regard to case.
    QCOMPARE(ini.intValue("setnet", "net", 0), 1);
    // An absent key gives an empty optional rather than an empty string, so callers can tell
    // missing from blank.
    QVERIFY(!ini.value("setnet", "sn").has_value());
}

void TestConfig::writeKeepsEncodingAndOtherLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("init_ini.ini");
    // A GB18030 file with a leading comment line and CRLF ends; after the change the file may
    // differ only in the one value.
    writeBytes(path, gbk("; 注释\r\n[skin]\r\ns=无\r\n[setnet]\r\nnet=0\r\n"));
    IniFile ini(path);
    QVERIFY(ini.setValue("skin", "s", "冬季.qss"));
    QCOMPARE(ini.encoding(), QString("GB18030"));
    // Byte-for-byte comparison: the comment, the other section and the CRLF ends survive, and the
    // new value is written in GB18030 rather than UTF-8.
    QCOMPARE(readBytes(path), gbk("; 注释\r\n[skin]\r\ns=冬季.qss\r\n[setnet]\r\nnet=0\r\n"));
}

void TestConfig::writeCreatesSectionAndKey()
{
    QTemporaryDir dir;
    // The set_ini folder does not exist, so the first setValue has to create both folder and file.
    const QString path = dir.filePath("set_ini/init_ini.ini");
    IniFile ini(path);
    QVERIFY(!ini.isReadable());
    QVERIFY(ini.setValue("OpenCard", "IsOpenCard", "1"));
    QVERIFY(ini.setValue("setnet", "net", "0"));
    // A second OpenCard key goes into the section made by the first call, and the reads below find
    // it there.
    QVERIFY(ini.setValue("OpenCard", "extra", "x"));
    QCOMPARE(ini.value("OpenCard", "IsOpenCard", QString()), QString("1"));
    QCOMPARE(ini.value("OpenCard", "extra", QString()), QString("x"));
    QCOMPARE(ini.value("setnet", "net", QString()), QString("0"));
    // A file created from nothing is written as UTF-8.
    QCOMPARE(ini.encoding(), QString("UTF-8"));
}

void TestConfig::everyReadSeesTheFile()
{
    QTemporaryDir dir;
    Library library(dir.path());
    writeBytes(library.iniPath(), "[skin]\ns=a.qss\n");
    Config one(library);
    Config two(library);
    QCOMPARE(one.skin(), QString("a.qss"));
    QVERIFY(two.setSkin("b.qss"));
    // A write through one Config is seen by the other on its next read, so Config has to read the
    // file again rather than keep its own copy.
    QCOMPARE(one.skin(), QString("b.qss"));
    QVERIFY(two.setOpenCardAtStart(true));
    QVERIFY(one.openCardAtStart());
}

void TestConfig::emptyFileGivesDefaults()
{
    QTemporaryDir dir;
    Library library(dir.path());
    writeBytes(library.iniPath(), "");
    Config c(library);
    // An empty file still counts as readable; every getter then returns its built-in default.
    QVERIFY(c.isReadable());
    QCOMPARE(c.net(), 0);
    QCOMPARE(c.extendedCatalogueOn(), false);
    QCOMPARE(c.neutralPresentation(), true);
    QCOMPARE(c.listMode(), QString("36036"));
    QCOMPARE(c.skin(), QString("无"));
    QCOMPARE(c.backgroundPicture(), QString());
    QCOMPARE(c.comPort(), 0);
    QCOMPARE(c.openCardAtStart(), false);
    QCOMPARE(c.remoteCatalogue().port, 1888);
    QCOMPARE(c.remoteCatalogue().user, QString("sa"));
    QCOMPARE(c.remoteCatalogue().database, QString("allmarc"));
    QVERIFY(c.remoteCatalogue().host.isEmpty());
    QCOMPARE(c.extendedCatalogue().database, QString("masternew"));
}

void TestConfig::garbledFileGivesDefaults()
{
    QTemporaryDir dir;
    Library library(dir.path());
    QByteArray junk;
    // Multiplying by the odd number 7919 walks through all 256 byte values in every run of 256 (i
    // = 1 gives 7919 % 256 = 239), giving 4096 bytes that are no valid text.
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 7919) % 256));
    writeBytes(
        library.iniPath(), junk + "\n[setnet]\nnet=abc\ncqb=\n[SetUserInfo]\ntc=99999999999999\n[pw]\npass=123\n");
    Config c(library);
    QCOMPARE(c.net(), 0);
    QCOMPARE(c.extendedCatalogueOn(), false);
    QCOMPARE(c.neutralPresentation(), true);
    QCOMPARE(c.listMode(), QString("36036"));
}

void TestConfig::serverAddresses()
{
    QTemporaryDir dir;
    Library library(dir.path());
    writeBytes(
        library.iniPath(), "[setnet]\nnet=1\nsn=db.example:6543\nsa=lib\npw=secret\ndn=tushu\n[masternew]\nhost=cat\n");
    Config c(library);
    const PgParams p = c.businessServer();
    QCOMPARE(p.host, QString("db.example"));
    QCOMPARE(p.port, 6543);
    QCOMPARE(p.user, QString("lib"));
    QCOMPARE(p.password, QString("secret"));
    QCOMPARE(p.database, QString("tushu"));
    const PgParams m = c.extendedCatalogue();
    QCOMPARE(m.host, QString("cat"));
    // The extended catalogue takes its host from its own section but its user from [setnet] sa,
    // and keeps its fixed database name.
    QCOMPARE(m.user, QString("lib"));
    QCOMPARE(m.database, QString("masternew"));
}

void TestConfig::switchToServer_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("store");
    QTest::addColumn<QString>("sn");
    QTest::addColumn<QString>("pw");
    // With the default port 5432 the stored sn is the bare host, with another port it is
    // host:port; store decides whether the password is written to the file or left empty.
    QTest::newRow("default port, password kept") << 5432 << true << "db.example"
                                                 << "s3cret";
    QTest::newRow("other port, password elsewhere") << 6543 << false << "db.example:6543"
                                                    << "";
}

void TestConfig::switchToServer()
{
    QFETCH(int, port);
    QFETCH(bool, store);
    QFETCH(QString, sn);
    QFETCH(QString, pw);
    QTemporaryDir dir;
    Library library(dir.path());
    // net=0 and the old password have to be replaced by the switch.
    writeBytes(library.iniPath(), "[setnet]\nnet=0\npw=old\n[pw]\npass=0\n");
    Config c(library);
    PgParams p;
    p.host = "db.example";
    p.port = port;
    p.user = "lib";
    p.password = "s3cret";
    p.database = "tushu";
    QVERIFY(c.setBusinessServer(p, store));
    QCOMPARE(c.net(), 1);
    QCOMPARE(c.serverHost(), sn);
    QCOMPARE(c.serverPassword(), pw);
    QCOMPARE(c.businessServer().port, port);
    QCOMPARE(c.serverDatabase(), QString("tushu"));
    // Switching to a server also sets listMode to "0", replacing the "36036" default.
    QCOMPARE(c.listMode(), QString("0"));
}

void TestConfig::libraryFolder()
{
    qputenv("TUSHU_HOME", "/from/env");
    // An explicit --home, in the two-argument or the "=" form, wins over TUSHU_HOME; without it
    // the variable wins, and without both the program's folder is used.
    QCOMPARE(Library::resolveHome({"--home", "/given"}, "/prog"), QString("/given"));
    QCOMPARE(Library::resolveHome({"--home=/given2"}, "/prog"), QString("/given2"));
    QCOMPARE(Library::resolveHome({}, "/prog"), QString("/from/env"));
    qunsetenv("TUSHU_HOME");
    QCOMPARE(Library::resolveHome({}, "/prog"), QString("/prog"));
    Library lib("/srv/lib");
    // Backslashes in stored relative paths become forward slashes below the library root.
    QCOMPARE(lib.path("excel\\tree.txt"), QString("/srv/lib/excel/tree.txt"));
    QCOMPARE(lib.path("bookpic/x"), QString("/srv/lib/bookpic/x"));
    QCOMPARE(lib.databasePath(), QString("/srv/lib/excel/excel.cab"));
}

// An installed program (share/tushu beside its folder) keeps the library in the user's data folder.
void TestConfig::installedLibraryFolder_data()
{
    QTest::addColumn<QByteArray>("xdg"); // $XDG_DATA_HOME; empty: unset
    QTest::addColumn<QString>("expected"); // below the fake home folder
    QTest::newRow("default") << QByteArray() << "/.local/share/tushu";
    // An empty expected value stands for the XDG folder itself, checked as "/xdg/data/tushu"
    // below.
    QTest::newRow("XDG_DATA_HOME") << QByteArray("/xdg/data") << "";
    // A relative XDG_DATA_HOME is ignored, since the XDG base directory rules allow only absolute
    // paths, so the default below HOME applies.
    QTest::newRow("relative XDG_DATA_HOME") << QByteArray("xdg/data") << "/.local/share/tushu";
}

void TestConfig::installedLibraryFolder()
{
    QFETCH(QByteArray, xdg);
    QFETCH(QString, expected);
    QTemporaryDir prefix;
    QVERIFY(QDir().mkpath(prefix.path() + "/usr/bin"));
    const QString bin = prefix.path() + "/usr/bin";
    qunsetenv("TUSHU_HOME");
    const QByteArray oldHome = qgetenv("HOME");
    // HOME points at the temporary prefix so the default data folder lands inside it; the old
    // value is put back further down.
    qputenv("HOME", prefix.path().toUtf8());
    if (xdg.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", xdg);
    // Not installed (a build folder): the program's folder, as always.
    QCOMPARE(Library::resolveHome({}, bin), bin);
    // Before share/tushu exists beside the bin folder the program is not seen as installed.
    QCOMPARE(Library::installedDataDir(bin), QString());
    QVERIFY(QDir().mkpath(prefix.path() + "/usr/share/tushu"));
    // installedDataDir returns a canonical path, with symbolic links resolved, so the expected
    // value is resolved the same way.
    QCOMPARE(Library::installedDataDir(bin), QDir(prefix.path() + "/usr/share/tushu").canonicalPath());
    // Once installed, the library moves to XDG_DATA_HOME/tushu or HOME/.local/share/tushu, while
    // --home and TUSHU_HOME still take priority, as the next lines check.
    QCOMPARE(Library::resolveHome({}, bin), expected.isEmpty() ? QString("/xdg/data/tushu") : prefix.path() + expected);
    QCOMPARE(Library::resolveHome({"--home", "/given"}, bin), QString("/given"));
    qputenv("TUSHU_HOME", "/from/env");
    QCOMPARE(Library::resolveHome({}, bin), QString("/from/env"));
    qunsetenv("TUSHU_HOME");
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", oldHome);
    // The program's own arguments once --home has been taken.
    QCOMPARE(Library::withoutHome({"--home", "/a", "check"}), QStringList {"check"});
    QCOMPARE(Library::withoutHome({"check", "--home=/a", "x"}), QStringList({"check", "x"}));
    // A --home with no value after it is dropped on its own, leaving nothing.
    QCOMPARE(Library::withoutHome({"--home"}), QStringList());
    // A program run from its build folder reads the data built into it.
    QCOMPARE(Library::dataPath("report/bookCode.json"), QString(":/tushu/report/bookCode.json"));
}

void TestConfig::homeMadeOwnerOnly()
{
    QTemporaryDir dir;
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Group and other write bits are left out of the mask, so the comparisons check only read and
    // execute for them.
    const auto all = ownerOnly | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const QString made = dir.path() + "/new/library";
    QVERIFY(Library::prepareHome(made, false));
    // A folder made by prepareHome keeps only the owner's bits among those the mask covers.
    QCOMPARE(QFile::permissions(made) & all, ownerOnly);
    // An existing folder is left alone at a start, and made owner-only by init.
    const QString existing = dir.path() + "/existing";
    QVERIFY(QDir().mkpath(existing));
    QVERIFY(QFile::setPermissions(existing, all));
    QVERIFY(Library::prepareHome(existing, false));
    // With false, an existing folder keeps the wide rights set just before.
    QCOMPARE(QFile::permissions(existing) & all, all);
    QVERIFY(Library::prepareHome(existing, true));
    QCOMPARE(QFile::permissions(existing) & all, ownerOnly);
}

void TestConfig::layoutPromotion()
{
    QTemporaryDir dir;
    Library library(dir.path());
    QVERIFY(library.createFolders());
    // layoutPath(name, true) is a new layout waiting beside the current one given by
    // layoutPath(name, false).
    writeBytes(library.layoutPath("book", true), "new book layout");
    writeBytes(library.layoutPath("book", false), "old book layout");
    writeBytes(library.layoutPath("reader", true), "reader layout");
    writeBytes(library.layoutPath("qk", false), "untouched");
    // The two adjacent literals join into "database/customls.txt", the name checked at the end.
    writeBytes(library.path("database/custom"
                            "ls.txt"),
        "not one of ours");
    library.promoteLayoutFiles();
    QCOMPARE(readBytes(library.layoutPath("book", false)), QByteArray("new book layout"));
    // Promotion replaces the current layout with the new one and removes the new file.
    QVERIFY(!QFile::exists(library.layoutPath("book", true)));
    // A new layout with no current one becomes the current one.
    QCOMPARE(readBytes(library.layoutPath("reader", false)), QByteArray("reader layout"));
    // A current layout with no new one is left as it is.
    QCOMPARE(readBytes(library.layoutPath("qk", false)), QByteArray("untouched"));
    // A file that is not a layout stays where it is.
    QVERIFY(QFile::exists(library.path("database/customls.txt")));
}

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
