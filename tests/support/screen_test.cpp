// Needs QtTest and QtCore only: the support library links no widgets.
#include <QTest>

#include <cstdio>

namespace tushu::test {

int execFailingOnWarnings(QObject *testObject, int argc, char **argv);

namespace {

QtMessageHandler g_testLog = nullptr;
int g_outside = 0;

void failOnWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_testLog)
        g_testLog(type, context, message);
    if (type != QtWarningMsg && type != QtCriticalMsg)
        return;
    // The offscreen platform the tests run on says this of what it cannot do (size hints,
    // raising a window); it tells nothing about the program.
    if (message.startsWith(QLatin1String("This plugin does not support ")))
        return;
    const QByteArray text
        = QByteArrayLiteral("Qt ") + (type == QtWarningMsg ? "warning: " : "critical: ") + message.toLocal8Bit();
    if (QTest::currentTestFunction()) {
        QTest::qFail(text.constData(), context.file ? context.file : __FILE__, context.file ? context.line : __LINE__);
    } else {
        ++g_outside;
        std::fprintf(stderr, "FAIL! outside a test function: %s\n", text.constData());
    }
}

} // namespace

int execFailingOnWarnings(QObject *testObject, int argc, char **argv)
{
    // The test log takes Qt's messages once the run has begun; this handler stands before it.
    QTest::qInit(testObject, argc, argv);
    g_testLog = qInstallMessageHandler(failOnWarning);
    const int failed = QTest::qRun();
    qInstallMessageHandler(g_testLog);
    QTest::qCleanup();
    return failed + g_outside;
}

} // namespace tushu::test
