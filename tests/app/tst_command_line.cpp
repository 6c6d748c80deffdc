// The three programs follow one convention on the command line: --help prints the usage to
// standard output and exits 0, --version prints the version, and an unknown option or command
// exits 2 with the usage on standard error. Only the desk program's unknown option is found once
// Qt has taken its own options (-platform, -style, …), on a display.

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &args, bool display = false)
{
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    if (display)
        env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TUSHU_HOME", home.path());
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void conventions_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("wrong"); // an unknown option or command
        QTest::newRow("tushu") << TUSHU_PROGRAM << "tushu"
                               << "--bogus";
        QTest::newRow("tushu-admin option") << TUSHU_ADMIN << "tushu-admin"
                                            << "--bogus";
        QTest::newRow("tushu-admin command") << TUSHU_ADMIN << "tushu-admin"
                                             << "frobnicate";
        QTest::newRow("tushu-web") << TUSHU_WEB << "tushu-web"
                                   << "--bogus";
    }

    void conventions()
    {
        QFETCH(QString, program);
        QFETCH(QString, name);
        QFETCH(QString, wrong);

        const Run help = run(program, {"--help"});
        QCOMPARE(help.code, 0);
        QVERIFY2(help.out.startsWith("用法: " + name + " "), qPrintable(help.out));
        QVERIFY(help.out.contains("--version"));
        QCOMPARE(help.err, QString());

        const Run version = run(program, {"--version"});
        QCOMPARE(version.code, 0);
        QCOMPARE(version.out, QString("%1 %2\n").arg(name, TUSHU_VERSION));

        const Run bad = run(program, {wrong}, true);
        QCOMPARE(bad.code, 2);
        QCOMPARE(bad.out, QString());
        QCOMPARE(bad.err, help.out);
    }

    // The manual page and the completion are made from the --help text when the programs are built.
    void manualFollowsTheUsage_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("tushu") << TUSHU_PROGRAM;
        QTest::newRow("tushu-admin") << TUSHU_ADMIN;
        QTest::newRow("tushu-web") << TUSHU_WEB;
    }

    void manualFollowsTheUsage()
    {
        QFETCH(QString, program);
        const Run help = run(program, {"--help"});
        Run man = run(program, {"--help-man"});
        QCOMPARE(man.code, 0);
        man.out.remove("\\:"); // the places troff may break a Chinese line
        for (const char *section :
            {".SH 名称", ".SH 用法", ".SH 说明", ".SH 选项", ".SH 退出状态", ".SH 文件", ".SH 环境变量"})
            QVERIFY2(man.out.contains(QString::fromUtf8(section)), section);
        // Every line of the usage that describes something is in the manual.
        for (const QString &line : help.out.split('\n', Qt::SkipEmptyParts)) {
            const QString described = line.trimmed().section("  ", -1).trimmed();
            if (!line.startsWith(QString("用法")))
                QVERIFY2(man.out.contains(QString(described).replace("-", "\\-")), qPrintable(described));
        }
    }

    void adminCompletion()
    {
        const Run c = run(TUSHU_ADMIN, {"--help-completion"});
        QCOMPARE(c.code, 0);
        QVERIFY(c.out.contains("complete -F _tushu_admin tushu-admin"));
        QVERIFY(c.out.contains("compgen -W '--home --help --version init check backup upgrade lend return renew"));
        QVERIFY(c.out.contains("\n        init) options='--operator --server --database --user' ;;\n"));
        QVERIFY(c.out.contains("\n        lend) options='--items --periodicals' ;;\n"));
        QVERIFY(c.out.contains("\n        import-marc) options='--operator --periodicals --precatalogue --no-price "
                               "--no-accession --manual-numbers --charset' ;;\n"));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
