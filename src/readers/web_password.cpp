#include "web_password.h"

#include "password.h"
#include "readers.h"

namespace tushu::readers {

void setWebPassword(Database &db, const Operator &actor, const QString &readerNumber, const QString &password)
{
    requireRight(actor, Right::BasicOperations);
    const QString notFound = QStringLiteral("没有找到该读者！");
    const std::optional<Reader> reader = findReader(db, readerNumber);
    if (!reader)
        throw Error(notFound);
    if (password.isEmpty())
        throw Error(QStringLiteral("请输入网上密码！"));
    // Hashing takes a while and needs no row: it is done before the transaction.
    const QString hash = hashPassword(password);
    retryOnConflict(db, [&] {
        Transaction tx(db);
        if (db.execAffected(
                QStringLiteral(R"(update "读者资料" set "网上密码"=? where "读者编号"=?)"), {hash, reader->number})
            == 0)
            throw Error(notFound);
        // A new password ends every browser's session of the old one.
        db.exec(QStringLiteral(R"(delete from "网上会话" where "读者编号"=?)"), {reader->number});
        tx.commit();
    });
}

} // namespace tushu::readers
