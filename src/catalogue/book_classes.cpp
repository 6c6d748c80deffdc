/*
 * Holds the rules for book classes over two tables: the tree 图书类型 (ID, parent 父号, code, name) and
 * the flat code list ztfl. Adding, renaming and deleting check 系统设置 and hand the work to the
 * shared class-row helpers with this table. The import validates a whole sheet in memory, then
 * writes both tables in one transaction. lookupClassCode reads 图书类型 first and falls back to ztfl.
 */
#include "book_classes.h"

#include <QHash>
#include <algorithm>

namespace tushu::catalogue {

namespace {

const QString kTable = QStringLiteral("图书类型");

} // namespace

ClassImport importClassTable(Database &db, const Operator &actor, const QList<QStringList> &rows)
{
    requireRight(actor, Right::SystemSettings);
    const QStringList header = rows.value(0);
    // Finds the first header cell equal to either name after trimming, ignoring case, or gives -1.
    // An empty sheet has an empty header, so both look-ups fail and the import is refused.
    auto columnOf = [&](const QString &a, const QString &b) {
        for (int i = 0; i < header.size(); ++i) {
            const QString h = header.at(i).trimmed();
            if (h.compare(a, Qt::CaseInsensitive) == 0 || h.compare(b, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };
    const int codeColumn = columnOf(QStringLiteral("分类号"), QStringLiteral("ztcode"));
    const int nameColumn = columnOf(QStringLiteral("分类名称"), QStringLiteral("ztname"));
    if (codeColumn < 0 || nameColumn < 0)
        throw Error(QStringLiteral("表格的第一行须有“分类号”和“分类名称”两列！"));

    // Every row is checked before anything is written.
    struct ClassLine {
        QString code;
        QString name;
    };
    QList<ClassLine> classes;
    QHash<QString, int> lineOfCode;
    QStringList problems;
    for (int r = 1; r < rows.size(); ++r) {
        const QStringList &cells = rows.at(r);
        const QString code = cells.value(codeColumn).trimmed();
        const QString name = cells.value(nameColumn).trimmed();
        const int line = r + 1;
        // Wholly blank rows are skipped without complaint. A row with other cells filled but no
        // code and no name is still reported as a problem.
        if (code.isEmpty() && name.isEmpty()
            && std::all_of(cells.begin(), cells.end(), [](const QString &c) { return c.trimmed().isEmpty(); }))
            continue;
        // Only the first row with each code is kept and remembered, so a later duplicate is
        // reported against that first row's number.
        if (code.isEmpty() || name.isEmpty())
            problems << QStringLiteral("第%1行：分类号和分类名必须填写！").arg(line);
        else if (lineOfCode.contains(code))
            problems
                << QStringLiteral("第%1行：分类号“%2”与第%3行重复！").arg(line).arg(code).arg(lineOfCode.value(code));
        else {
            lineOfCode.insert(code, line);
            classes.append({code, name});
        }
    }
    if (!problems.isEmpty()) {
        const qsizetype all = problems.size();
        // At most 20 problems are listed. With 25, the message shows the first 20 followed by the
        // total, 共25处错误.
        if (all > 20)
            problems = problems.mid(0, 20) << QStringLiteral("……共%1处错误").arg(all);
        throw Error(QStringLiteral("分类表没有导入：\n") + problems.join(QLatin1Char('\n')));
    }
    if (classes.isEmpty())
        throw Error(QStringLiteral("表格中没有分类数据！"));

    // A parent is written before its children: shorter codes first.
    std::stable_sort(classes.begin(), classes.end(), [](const ClassLine &a, const ClassLine &b) {
        // Codes are ordered by length first, then by text: I, I24 and I247 sort in that order.
        // Each code's shorter prefixes are therefore already in the tree map when it is written.
        return a.code.size() != b.code.size() ? a.code.size() < b.code.size() : a.code < b.code;
    });
    ClassImport result;
    result.rows = int(classes.size());
    retryOnConflict(db, [&] {
        // The counters are reset inside the body because retryOnConflict may run it again, and the
        // counts must match the attempt that commits.
        result.added = result.renamed = 0;
        Transaction tx(db);
        QHash<QString, QPair<qint64, QString>> tree; // code → ID and name
        QSqlQuery t = db.exec(QStringLiteral(R"(select "分类号","ID","分类名称" from "图书类型" order by "ID")"));
        while (t.next()) {
            const QString code = t.value(0).toString().trimmed();
            // When the table holds a code more than once, the row with the lowest ID stands for
            // it.
            if (!tree.contains(code))
                tree.insert(code, {t.value(1).toLongLong(), t.value(2).toString().trimmed()});
        }
        t.finish();
        QHash<QString, QString> codes; // ztfl: code → name
        QSqlQuery z = db.exec(QStringLiteral(R"(select "ztcode","ztname" from "ztfl")"));
        while (z.next())
            codes.insert(z.value(0).toString().trimmed(), z.value(1).toString().trimmed());
        z.finish();
        for (const ClassLine &row : std::as_const(classes)) {
            // ztfl receives every sheet class: a missing code is inserted, and a known one is
            // renamed when its trimmed name differs.
            if (!codes.contains(row.code))
                db.exec(QStringLiteral(R"(insert into "ztfl" ("ztcode","ztname") values (?,?))"), {row.code, row.name});
            else if (codes.value(row.code) != row.name)
                db.exec(QStringLiteral(R"(update "ztfl" set "ztname"=? where "ztcode"=?)"), {row.name, row.code});
            const auto known = tree.constFind(row.code);
            if (known != tree.constEnd()) {
                if (known->second != row.name) {
                    // The update matches on the code, so every 图书类型 row with that code takes the
                    // new name, while renamed counts it once.
                    db.exec(
                        QStringLiteral(R"(update "图书类型" set "分类名称"=? where "分类号"=?)"), {row.name, row.code});
                    ++result.renamed;
                }
                continue;
            }
            qint64 parent = 0;
            // Tries ever shorter prefixes, never the whole code and never an empty one; an unknown
            // prefix gives ID 0, so the loop goes on. For I247 with I24 known, n = 3 finds I24.
            // With no prefix known, parent stays 0 and the class goes at the top.
            for (qsizetype n = row.code.size() - 1; n > 0 && parent == 0; --n)
                parent = tree.value(row.code.left(n)).first;
            const qint64 id = db.insertReturningId(
                QStringLiteral(R"(insert into "图书类型" ("父号","分类号","分类名称") values (?,?,?) returning "ID")"),
                {parent, row.code, row.name});
            // The new class is recorded at once, so later and longer codes of the same sheet find
            // it as their parent.
            tree.insert(row.code, {id, row.name});
            ++result.added;
        }
        tx.commit();
    });
    return result;
}

QString classTreeFileName()
{
    return QStringLiteral("excel/tree.txt");
}

qint64 addBookClass(Database &db, const Operator &actor, qint64 parentId, const QString &code, const QString &name)
{
    requireRight(actor, Right::SystemSettings);
    return addClassRow(db, kTable, parentId, code, name);
}

void renameBookClass(Database &db, const Operator &actor, qint64 id, const QString &code, const QString &name)
{
    requireRight(actor, Right::SystemSettings);
    renameClassRow(db, kTable, id, code, name);
}

int deleteBookClass(Database &db, const Operator &actor, qint64 id)
{
    requireRight(actor, Right::SystemSettings);
    return deleteClassSubtree(db, kTable, id);
}

std::optional<ClassEntry> lookupClassCode(Database &db, const QString &rawCode)
{
    const QString code = rawCode.trimmed();
    if (code.isEmpty())
        return std::nullopt;
    // With a code stored twice, "order by ID limit 1" returns the oldest row's name.
    QSqlQuery q = db.exec(
        QStringLiteral(R"(select "分类号","分类名称" from "图书类型" where "分类号"=? order by "ID" limit 1)"), {code});
    if (q.next())
        return ClassEntry {q.value(0).toString().trimmed(), q.value(1).toString().trimmed()};
    QSqlQuery z = db.exec(QStringLiteral(R"(select "ztcode","ztname" from "ztfl" where "ztcode"=? limit 1)"), {code});
    if (z.next())
        return ClassEntry {z.value(0).toString().trimmed(), z.value(1).toString().trimmed()};
    return std::nullopt;
}

} // namespace tushu::catalogue
