/*
 * Holds small catalogue rules. It reads a price out of a free-text price field, counts a class's
 * titles to give the next accession number, and joins a class code and an accession number into a
 * call number.
 */
#include "book_rules.h"

#include "settings.h"

#include <QRegularExpression>

namespace tushu {

Money priceInText(const QString &text)
{
    static const QRegularExpression separator(QStringLiteral("[,;，；]"));
    QString head = text;
    const int cut = head.indexOf(separator);
    if (cut >= 0)
        head.truncate(cut);
    // Matches an integer, a decimal or a bare fraction such as ".5". Only the first match in the
    // text before the first separator counts.
    static const QRegularExpression number(QStringLiteral("[0-9]+(\\.[0-9]+)?|\\.[0-9]+"));
    const QRegularExpressionMatch m = number.match(head);
    if (!m.hasMatch())
        return {};
    return Money::parse(m.captured(0)).value_or(Money());
}

QString nextAccessionNumber(Database &db, const QString &classCode, const QString &titleColumns)
{
    try {
        // Grouping by the title columns counts titles, not copies. Three copies of one title and
        // one copy of another in the class give 2, so "3" is returned.
        const qint64 titles
            = db.scalar(
                    QStringLiteral(
                        R"(select count(*) from (select 1 as one from "书籍资料" where "中图分类"=? group by %1) t)")
                        .arg(titleColumnsSql(titleColumns)),
                    {classCode.trimmed()})
                  .toLongLong();
        return QString::number(titles + 1);
    } catch (const DbError &) {
        return QStringLiteral("1");
    }
}

QString callNumber(const QString &classCode, const QString &accession)
{
    return classCode.trimmed() + QLatin1Char('/') + accession.trimmed();
}

} // namespace tushu
