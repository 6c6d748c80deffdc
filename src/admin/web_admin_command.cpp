/*
 * Runs the shared passwordCommand with this command's usage text and web::setAdminPassword as the
 * setter, so argument checks, password reading and exit codes all come from there.
 */
#include "web_admin_command.h"

#include "reader_password_command.h"
#include "web_admin.h"

namespace tushu::admin {

QString webAdminUsage()
{
    return QStringLiteral(
        "  web-admin 用户名          设置网站管理员的密码，没有该管理员时新增（密码取自 TUSHU_PASSWORD 或标准输入）\n");
}

int webAdminCommand(const Library &library, const QStringList &args, const std::function<QString()> &password,
    QTextStream &out, QTextStream &err)
{
    return passwordCommand(library, args, password, webAdminUsage(), web::setAdminPassword, out, err);
}

} // namespace tushu::admin
