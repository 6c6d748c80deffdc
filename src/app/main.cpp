#include "app_context.h"
#include "login_window.h"
#include "new_library.h"
#include "messages.h"
#include "data_module.h"
#include "pdf_output.h"
#include "program_usage.h"
#include "qt_translations.h"
#include "runtime_dir.h"

#include <QApplication>
#include <QTextStream>

using namespace tushu::ui;

namespace {

tushu::ProgramUsage programUsage()
{
    tushu::ProgramUsage p;
    p.program = QStringLiteral("tushu");
    p.summary = QStringLiteral("图书馆管理系统");
    p.usage = QStringLiteral("用法: tushu [--home DIR] [Qt 选项]\n") + tushu::ProgramUsage::commonOptions()
        + QStringLiteral("Qt 选项如 -platform、-style 由 Qt 处理。\n");
    p.description = QStringLiteral(
        "tushu 是图书馆管理系统的桌面程序：书刊和音像资料的编目，读者、借书证和押金，借书、还书、续借、预约，"
        "查询、统计，条码、书标和借阅证的打印，MARC 和电子表格的导入，联机编目。\n"
        "启动后先显示登录窗口。在还没有图书馆的文件夹第一次启动时，程序提出新建一个使用内置数据库的图书馆，"
        "再请您设定第一个操作员；使用服务器数据库的图书馆用 tushu-admin init --server 建立。");
    p.exitCodes = {{QStringLiteral("0"), QStringLiteral("正常退出")}};
    return p;
}

QStringList plainArguments(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

} // namespace

int main(int argc, char *argv[])
{
    // Asked before any window: no display is needed to answer.
    {
        QTextStream out(stdout);
        if (const int rc
            = tushu::answerAboutProgram(tushu::Library::withoutHome(plainArguments(argc, argv)), programUsage(), out);
            rc >= 0)
            return rc;
    }
    tushu::ensurePrivateRuntimeDir();
    tushu::app::readSystemLocaleAsChinese();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("图书馆管理系统"));
    tushu::app::installQtTranslations(app);
    tushu::app::useChineseFont(app);
    tushu::printing::removeKilledPdfRuns();
    // The windows come and go as operators change; the run ends when the login says so.
    QApplication::setQuitOnLastWindowClosed(false);
    // What is left once Qt has taken its own options: only --home DIR.
    if (!tushu::Library::withoutHome(app.arguments().mid(1)).isEmpty()) {
        QTextStream err(stderr);
        err << programUsage().usage;
        return 2;
    }
    const QString home = tushu::Library::resolveHome(app.arguments().mid(1), QApplication::applicationDirPath());
    QString error;
    if (!tushu::Library::prepareHome(home, false, &error))
        tushu::ui::message(tushu::ui::MessageKind::Critical, QStringLiteral("图书馆管理系统"), error);

    // The first start in a folder without a library offers to make one; without it there is
    // nothing to run.
    if (!tushu::app::offerNewLibrary(home))
        return 0;
    tushu::Tdm dm(home);
    dm.start();
    for (const tushu::StartupMessage &m : dm.messages())
        tushu::ui::message(tushu::ui::MessageKind::Critical, QStringLiteral("图书馆管理系统"),
            m.detail.isEmpty() ? m.text : m.text + QLatin1Char('\n') + m.detail);

    int rc = 0;
    {
        AppContext ctx(dm);
        Tfrmlogin login(ctx);
        QObject::connect(&login, &Tfrmlogin::programEnd, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        login.start();
        rc = app.exec();
    }
    dm.finish();
    return rc;
}
