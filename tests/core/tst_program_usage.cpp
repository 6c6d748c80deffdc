// The --help text of a program is read into its entries, and the manual page and the bash
// completion are written from them.

#include "program_usage.h"

#include <QTest>

using namespace tushu;

namespace {

ProgramUsage sample()
{
    ProgramUsage p;
    p.program = "tushu-admin";
    p.summary = "命令行";
    p.usage = "用法: tushu-admin [--home DIR] COMMAND\n"
              "  --help                   显示本说明\n"
              "  init [--operator NAME]   新建图书馆\n"
              "  import-marc FILE --operator NAME [--periodicals]\n"
              "              [--no-price] [--charset auto|gbk]\n"
              "                           导入MARC文件（图书、期刊\n"
              "                           或预编库）\n"
              "  lend|return --items 操作员 编号...   借出、归还\n"
              "  （服务器密码取自 ~/.pgpass）\n"
              ".hidden \\ backslash\n";
    p.description = "第一段\n第二段";
    p.exitCodes = {{"2", "参数不对"}};
    return p;
}

} // namespace

class TestProgramUsage : public QObject {
    Q_OBJECT

private slots:
    void entries()
    {
        const QList<UsageEntry> e = sample().entries();
        QCOMPARE(e.size(), 4);
        QCOMPARE(e[0].synopsis, QString("--help"));
        QCOMPARE(e[0].description, QString("显示本说明"));
        QCOMPARE(e[1].synopsis, QString("init [--operator NAME]"));
        // A synopsis over two lines, then a description over two.
        QCOMPARE(e[2].synopsis,
            QString("import-marc FILE --operator NAME [--periodicals] [--no-price] [--charset auto|gbk]"));
        QCOMPARE(e[2].description, QString("导入MARC文件（图书、期刊或预编库）"));
        QCOMPARE(e[3].synopsis, QString("lend|return --items 操作员 编号..."));
        QCOMPARE(sample().synopses(), QStringList {"[--home DIR] COMMAND"});
        QCOMPARE(sample().notes(), QStringList({"（服务器密码取自 ~/.pgpass）", ".hidden \\ backslash"}));
    }

    void manualPage()
    {
        const QString written = sample().manualPage();
        // troff may break a line after each Chinese character (not in the 名称 line, which whatis reads).
        QVERIFY(written.contains("新\\:建\\:图\\:书\\:馆\\:"));
        QVERIFY(written.contains(".SH 名称\ntushu\\-admin \\- 命令行\n"));
        const QString page = QString(written).remove("\\:");
        QVERIFY(page.contains(".TH TUSHU\\-ADMIN 1 \"\" \"tushu " TUSHU_VERSION "\" \"图书馆管理系统\"\n"));
        QVERIFY(page.contains(".SH 名称\ntushu\\-admin \\- 命令行\n"));
        QVERIFY(page.contains(".SH 用法\n\\fBtushu\\-admin\\fR [\\-\\-home DIR] COMMAND\n"));
        QVERIFY(page.contains(".SH 说明\n第一段\n.PP\n第二段\n"));
        QVERIFY(page.contains(".SH 选项\n.TP\n\\fB\\-\\-help\\fR\n显示本说明\n.SH 命令\n.TP\n"));
        QVERIFY(page.contains(".TP\n\\fBlend|return \\-\\-items 操作员 编号...\\fR\n借出、归还\n"));
        QVERIFY(page.contains(".SH 退出状态\n.TP\n\\fB2\\fR\n参数不对\n"));
        // The notes make one paragraph; a line that starts like a request stays text; a backslash is printed.
        QVERIFY(page.contains("\n.PP\n（服务器密码取自 ~/.pgpass）\n\\&.hidden \\e backslash\n"));
        QVERIFY(page.contains(".SH 参见\n.BR tushu (1),\n.BR tushu\\-web (1)\n"));
    }

    void completion()
    {
        const QString script = sample().bashCompletion();
        QVERIFY(script.contains("compgen -W '--home --help init import-marc lend return' -- \"$cur\""));
        QVERIFY(script.contains("        init) options='--operator' ;;\n"));
        QVERIFY(script.contains("        import-marc) options='--operator --periodicals --no-price --charset' ;;\n"));
        QVERIFY(script.contains("        return) options='--items' ;;\n"));
        QVERIFY(script.endsWith("complete -F _tushu_admin tushu-admin\n"));
    }
};

QTEST_GUILESS_MAIN(TestProgramUsage)
#include "tst_program_usage.moc"
