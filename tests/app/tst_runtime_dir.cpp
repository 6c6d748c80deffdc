/*
 * Checks ensurePrivateRuntimeDir, which supplies XDG_RUNTIME_DIR when it is unset: it makes or
 * reuses a folder under TMPDIR named after the effective user id, accepts it only as a real
 * directory of mode 0700, and exports its path. init points TMPDIR at a fresh temporary folder and
 * clears XDG_RUNTIME_DIR, and cleanup puts both variables back, so each case starts from the same
 * empty environment.
 */
#include "runtime_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace tushu;

class TestRuntimeDir : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void madePrivateWhenUnset();
    void keptWhenSet();
    void refusedWhenOthersCanEnter();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_oldTmp;
    QByteArray m_oldRuntime;
    // Kept apart from m_oldRuntime because qgetenv gives an empty value both for an unset variable
    // and for one set empty, and cleanup must restore the right one.
    bool m_hadRuntime = false;
};

void TestRuntimeDir::init()
{
    // A temporary folder of its own for each case.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_oldTmp = qgetenv("TMPDIR");
    m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
    qunsetenv("XDG_RUNTIME_DIR");
}

void TestRuntimeDir::cleanup()
{
    qputenv("TMPDIR", m_oldTmp);
    if (m_hadRuntime)
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

void TestRuntimeDir::madePrivateWhenUnset()
{
    const QString dir = ensurePrivateRuntimeDir();
    // The folder name carries the effective uid, so users sharing one TMPDIR get different
    // folders.
    QCOMPARE(dir, m_dir->filePath(QStringLiteral("tushu-runtime-%1").arg(::geteuid())));
    QCOMPARE(qEnvironmentVariable("XDG_RUNTIME_DIR"), dir);
    struct stat st { };
    QCOMPARE(::lstat(QFile::encodeName(dir).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    // Only the owner's bits may be set; lstat is used so a link at the path would be seen as a
    // link, not followed.
    QCOMPARE(int(st.st_mode & 0777), 0700);
    // A second start finds the same folder.
    qunsetenv("XDG_RUNTIME_DIR");
    // The second call finds the folder made by the first and returns the same path.
    QCOMPARE(ensurePrivateRuntimeDir(), dir);
}

void TestRuntimeDir::keptWhenSet()
{
    qputenv("XDG_RUNTIME_DIR", "/run/user/4242");
    QCOMPARE(ensurePrivateRuntimeDir(), QString("/run/user/4242"));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("tushu-runtime-%1").arg(::geteuid()))));
}

void TestRuntimeDir::refusedWhenOthersCanEnter()
{
    // A folder someone else could have made ready (open to all, or a link) is not taken.
    const QString path = m_dir->filePath(QStringLiteral("tushu-runtime-%1").arg(::geteuid()));
    QVERIFY(QDir().mkpath(path));
    // Mode 0777 lets any user enter, so the call returns an empty string and leaves
    // XDG_RUNTIME_DIR unset.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);
    QCOMPARE(ensurePrivateRuntimeDir(), QString());
    QVERIFY(!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"));
    QVERIFY(QDir(path).removeRecursively());
    // A symbolic link at the path is refused the same way, although it leads to a folder.
    QVERIFY(QFile::link(m_dir->path(), path));
    QCOMPARE(ensurePrivateRuntimeDir(), QString());
    QVERIFY(!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"));
}

QTEST_GUILESS_MAIN(TestRuntimeDir)
#include "tst_runtime_dir.moc"
