#include "housekeeping.h"

#include "dates.h"

namespace tushu {

int clearExpiredReservations(Database &db, const QDate &today)
{
    const QVariant day = dateToDb(today);
    Transaction tx(db);
    db.exec(QStringLiteral(R"(update "书籍资料" set "在馆状态"='在馆'
        where "在馆状态"='已被预定'
          and "ID" in (select "书籍索引" from "读者预定" where "终止日期"<? and "书籍索引" is not null)
          and "ID" not in (select "书籍索引" from "读者预定" where "终止日期">=? and "书籍索引" is not null)
          and "ID" not in (select "书籍索引" from "书籍借阅清单" where "书籍索引" is not null))"),
            {day, day});
    const int removed = db.execAffected(QStringLiteral(R"(delete from "读者预定" where "终止日期"<?)"), {day});
    tx.commit();
    return removed;
}

} // namespace tushu
