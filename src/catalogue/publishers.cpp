/*
 * Builds the publisher queries and stores, deletes and looks up rows of the 出版社 table.
 * publisherQuery gives the filtered list the screens show. savePublisher and deletePublisher check
 * 系统设置 before writing. publisherForIsbn turns a Chinese ISBN into the "7-" prefix through
 * publisherPrefix, then finds the row filed under exactly that prefix.
 */
#include "publishers.h"

namespace tushu::catalogue {

using query::Match;
using query::RecordQuery;

query::RecordQuery publisherQuery(Database::Kind kind, const QString &isbnPart, const QString &namePart)
{
    RecordQuery q;
    q.columns = QStringLiteral(R"("ID","ISBN","出版社名称","出版地")");
    q.from = QStringLiteral(R"("出版社")");
    q.orderBy = QStringLiteral(R"("ISBN")");
    q.keyColumn = QStringLiteral(R"("ID")");
    // A blank or whitespace-only part adds no condition. A part is matched anywhere in the column,
    // so "5322" finds "7-5322".
    if (!isbnPart.trimmed().isEmpty())
        q.where(query::matchFragment(kind, QStringLiteral(R"("ISBN")"), isbnPart, Match::Contains, false));
    if (!namePart.trimmed().isEmpty())
        q.where(query::matchFragment(kind, QStringLiteral(R"("出版社名称")"), namePart, Match::Contains, false));
    return q;
}

std::optional<Publisher> loadPublisher(Database &db, qint64 id)
{
    QSqlQuery q
        = db.exec(QStringLiteral(R"(select "ID","ISBN","出版社名称","出版地" from "出版社" where "ID"=?)"), {id});
    // nullopt when no row has this ID.
    if (!q.next())
        return std::nullopt;
    return Publisher {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}

qint64 savePublisher(Database &db, const Operator &actor, const Publisher &p)
{
    requireRight(actor, Right::SystemSettings);
    // Spaces inside the prefix are removed as well as at its ends, so " 7- 5322" is stored as
    // "7-5322" and matches the exact look-up in publisherForIsbn.
    QString isbn = p.isbn;
    isbn.remove(QLatin1Char(' '));
    isbn = isbn.trimmed();
    const QString name = p.name.trimmed();
    if (isbn.isEmpty())
        throw FieldError(QStringLiteral("请输入ISBN！"), QStringLiteral("ISBN"));
    if (name.isEmpty())
        throw FieldError(QStringLiteral("请输入出版社名称！"), QStringLiteral("出版社名称"));
    if (p.id == 0)
        return db.insertReturningId(
            QStringLiteral(R"(insert into "出版社" ("ISBN","出版社名称","出版地") values (?,?,?) returning "ID")"),
            {isbn, name, p.place.trimmed()});
    // An update that touches no row means the row is gone, and that is reported as deleted.
    if (db.execAffected(QStringLiteral(R"(update "出版社" set "ISBN"=?, "出版社名称"=?, "出版地"=? where "ID"=?)"),
            {isbn, name, p.place.trimmed(), p.id})
        != 1)
        throw Error(QStringLiteral("此出版社已经被删除！"));
    return p.id;
}

void deletePublisher(Database &db, const Operator &actor, qint64 id)
{
    requireRight(actor, Right::SystemSettings);
    // Affected rows are not checked, so deleting an ID that is not there passes silently.
    db.exec(QStringLiteral(R"(delete from "出版社" where "ID"=?)"), {id});
}

QString publisherPrefix(const QString &isbnText)
{
    QString s = isbnText.trimmed();
    s.remove(QLatin1Char('-'));
    s.remove(QLatin1Char(' '));
    QString rest;
    // Example: "978-7-5322-1234-5" becomes "9787532212345", 13 characters starting "9787", so rest
    // is "532212345". It starts with '5', so the code is the 4 characters "5322" and the result is
    // "7-5322". A 10-character "7020012345" gives rest "020012345", and '0' gives "7-02". In both
    // cases rest has 9 characters, so at(0) always exists.
    if (s.size() == 13 && s.startsWith(QLatin1String("9787")))
        rest = s.mid(4);
    else if (s.size() == 10 && s.startsWith(QLatin1Char('7')))
        rest = s.mid(1);
    else
        return {};
    int length = 0;
    switch (rest.at(0).unicode()) {
    case '0':
        length = 2;
        break;
    case '1':
    case '2':
    case '3':
        length = 3;
        break;
    case '5':
        length = 4;
        break;
    case '8':
        length = 5;
        break;
    default:
        return {};
    }
    const QString code = rest.left(length);
    for (QChar c : code)
        if (!c.isDigit())
            return {};
    return QStringLiteral("7-") + code;
}

std::optional<Publisher> publisherForIsbn(Database &db, const QString &isbnText)
{
    const QString prefix = publisherPrefix(isbnText);
    // The match is exact. When several rows share a prefix, the one with the lowest ID is taken.
    if (prefix.isEmpty())
        return std::nullopt;
    QSqlQuery q
        = db.exec(QStringLiteral(
                      R"(select "ID","ISBN","出版社名称","出版地" from "出版社" where "ISBN"=? order by "ID" limit 1)"),
            {prefix});
    if (!q.next())
        return std::nullopt;
    return Publisher {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}

} // namespace tushu::catalogue
