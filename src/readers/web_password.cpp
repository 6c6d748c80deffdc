#include "web_password.h"

namespace tushu::readers {

// Placeholder until the web password lands.
void setWebPassword(Database &, const Operator &, const QString &, const QString &)
{
    throw Error(QStringLiteral("暂不可用"));
}

} // namespace tushu::readers
