#include "loginDlg.h"
#include "tdm.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("图书馆管理系统"));
    const QString home = tushu::Library::resolveHome(app.arguments().mid(1), QApplication::applicationDirPath());

    tushu::Tdm dm(home);
    dm.start();
    for (const tushu::StartupMessage &m : dm.messages())
        QMessageBox::critical(nullptr, QStringLiteral("图书馆管理系统"), m.text);

    int rc = 0;
    {
        Tfrmlogin login(dm);
        login.show();
        rc = app.exec();
    }
    dm.finish();
    return rc;
}
