#include "web_accounts.h"

namespace tushu::web {

// Placeholders until the account rules land.
LoggedIn logIn(Database &, const QString &, const QString &, const QString &)
{
    throw LoginRefused(QStringLiteral("读者编号或密码错误！"), 403);
}
NewSession openSession(Database &, const QString &)
{
    return {};
}
std::optional<WebSession> findSession(Database &, const QString &)
{
    return std::nullopt;
}
void closeSession(Database &, const QString &)
{
}
bool formTokenMatches(const WebSession &, const QString &)
{
    return false;
}

} // namespace tushu::web
