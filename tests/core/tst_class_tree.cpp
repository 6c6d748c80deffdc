/*
 * Checks the library's class tree three ways: built from a class table in a fresh database,
 * written to and read back from the tab-indented text file, and read from a file in the older
 * GB18030 encoding. In the file each line holds a code, a dash and a name, nested one tab per
 * level and ended by CRLF.
 */
#include "class_tree.h"
#include "schema.h"
#include "test_database.h"

#include <QFile>
#include <QStringEncoder>
#include <QTest>

using namespace tushu;

class TestClassTree : public QObject {
    Q_OBJECT

private slots:
    void treeFromTheTable();
    void fileRoundTrip();
    void olderGbkFile();
};

void TestClassTree::treeFromTheTable()
{
    QTemporaryDir dir;
    TUSHU_OPEN_DB(db, dir, libraryDatabase);
    // The fresh library database already holds the root class I, which the new rows hang under.
    const qint64 i = db->scalar(R"(select "ID" from "图书类型" where "分类号"='I')").toLongLong();
    const QString add = R"(insert into "图书类型" ("分类号","分类名称","父号") values (?,?,?) returning "ID")";
    const qint64 i2 = db->insertReturningId(add, {"I2", "中国文学", i});
    db->insertReturningId(add, {"I24", "小说", i2});
    db->insertReturningId(add, {"I21", "作品集", i2});
    // Both the code and the name of X-1 contain a dash, and both must come through whole.
    db->insertReturningId(add, {"X-1", "名称里-有横线", 0});
    db->insertReturningId(add, {"Q9", "父类不存在", 99999});
    const QList<ClassNode> roots = loadClassTree(*db, "图书类型");
    QCOMPARE(roots.size(), 24);
    const auto lit = std::find_if(roots.begin(), roots.end(), [](const ClassNode &n) { return n.code == "I"; });
    QCOMPARE(lit->children.size(), 1);
    QCOMPARE(lit->children.first().children.size(), 2);
    // I21 is inserted after I24 but sorts first, as children follow code order.
    QCOMPARE(lit->children.first().children.first().code, QString("I21")); // in code order
    const auto dash = std::find_if(roots.begin(), roots.end(), [](const ClassNode &n) { return n.code == "X-1"; });
    QCOMPARE(dash->name, QString("名称里-有横线"));
    // Asking for the tree of a table that is not a class table throws Error.
    QVERIFY_THROWS_EXCEPTION(Error, loadClassTree(*db, "管理员"));
}

void TestClassTree::fileRoundTrip()
{
    QTemporaryDir dir;
    ClassNode child {0, "I2", "中国文学", 0, {}};
    ClassNode root {0, "I", "文学", 0, {child}};
    const QString path = dir.filePath("tree.txt");
    QVERIFY(writeClassTreeFile(path, {root, ClassNode {0, "K", "历史、地理", 0, {}}}));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // UTF-8 bytes, one tab per depth, CRLF after every line, including the last.
    QCOMPARE(f.readAll(), QString("I-文学\r\n\tI2-中国文学\r\nK-历史、地理\r\n").toUtf8());
    const QList<ClassNode> back = readClassTreeFile(path);
    QCOMPARE(back.size(), 2);
    QCOMPARE(back.first().children.first().code, QString("I2"));
    QCOMPARE(back.last().name, QString("历史、地理"));
}

void TestClassTree::olderGbkFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tree.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file is written in GB18030, not UTF-8, yet the names and the three levels must read back
    // unchanged.
    QStringEncoder gbk("GB18030");
    f.write(gbk.encode(QString("A-马克思主义\r\n\tA1-著作\r\n\t\tA11-选集\r\n")));
    f.close();
    const QList<ClassNode> roots = readClassTreeFile(path);
    QCOMPARE(roots.size(), 1);
    QCOMPARE(roots.first().name, QString("马克思主义"));
    QCOMPARE(roots.first().children.first().children.first().code, QString("A11"));
}

QTEST_GUILESS_MAIN(TestClassTree)
#include "tst_class_tree.moc"
