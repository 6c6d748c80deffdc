#include "app_context.h"
#include "login_window.h"
#include "messages.h"
#include "data_module.h"
#include "pdf_output.h"
#include "qt_translations.h"
#include "runtime_dir.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

using namespace tushu::ui;

int main(int argc, char *argv[])
{
    // Asked before any window: no display is needed to answer.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tushu %s\n", TUSHU_VERSION);
        return 0;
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
    const QString home = tushu::Library::resolveHome(app.arguments().mid(1), QApplication::applicationDirPath());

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
