// The program answers --version on standard output without a display and without a library.

#include <QProcess>
#include <QTest>

// Holds a single slot that starts the built program as a child process and inspects only its exit
// state and what it writes to standard output.
class TestProgramVersion : public QObject {
    Q_OBJECT

private slots:
    void versionNeedsNoDisplay()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With every display variable removed, a passing run shows that --version returns before
        // any platform plugin or window is needed.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        p.setProcessEnvironment(env);
        p.start(TUSHU_PROGRAM, {"--version"});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // The whole output is compared, trailing newline included, so any extra line on standard
        // output fails the check.
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QString("tushu %1\n").arg(TUSHU_VERSION));
    }
};

QTEST_GUILESS_MAIN(TestProgramVersion)
#include "tst_program_version.moc"
