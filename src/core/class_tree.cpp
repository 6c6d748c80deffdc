/*
 * Reads and edits the two class tables and the tab-indented cache file of their trees.
 * loadClassTree reads the flat rows in one query, groups them by parent and builds nested
 * ClassNode lists through attach. writeClassTreeFile and readClassTreeFile turn such lists into
 * text and back. addClassRow, renameClassRow and deleteClassSubtree each call checkTable before
 * building SQL, because the table name is put into the statement text. They report a row that is
 * gone as an Error naming the table's screen.
 */
#include "class_tree.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>

namespace tushu {

namespace {

// Fills `into` with the children of `parent`. Each child's own subtree is built before the child
// is appended, so every node goes in already complete. The depth cap keeps a cycle in the table
// from recursing without end.
void attach(QList<ClassNode> &into, qint64 parent, const QHash<qint64, QList<ClassNode>> &byParent, int depth)
{
    // A damaged table could hold a cycle; no real tree is this deep.
    if (depth > 64)
        return;
    // node is a copy; its children are filled on the copy, and then the copy is appended.
    for (ClassNode node : byParent.value(parent)) {
        attach(node.children, node.id, byParent, depth + 1);
        into.append(node);
    }
}

void writeNodes(QString &out, const QList<ClassNode> &nodes, int depth)
{
    for (const ClassNode &n : nodes) {
        // Each node gives one line of `depth` tabs and "code-name" ending in CRLF. Its subtree
        // follows before its next sibling.
        out += QString(depth, QLatin1Char('\t')) + n.text() + QStringLiteral("\r\n");
        writeNodes(out, n.children, depth + 1);
    }
}

void checkTable(const QString &table)
{
    // The table name is spliced into the SQL text, so only these two names pass; any other name
    // throws.
    if (table != QStringLiteral("图书类型") && table != QStringLiteral("音像制品类型"))
        throw Error(QStringLiteral("没有这个分类表：%1").arg(table));
}

// The screen that shows a class table, for the refusals that ask to open it again.
QString screenOf(const QString &table)
{
    return table == QStringLiteral("图书类型") ? QStringLiteral("图书类型设置")
                                               : QStringLiteral("音像制品、电子出版物分类");
}

void checkTexts(const QString &code, const QString &name)
{
    if (code.isEmpty())
        throw FieldError(QStringLiteral("分类号和分类名必须填写！"), QStringLiteral("code"));
    if (name.isEmpty())
        throw FieldError(QStringLiteral("分类号和分类名必须填写！"), QStringLiteral("name"));
}

} // namespace

qint64 addClassRow(Database &db, const QString &table, qint64 parentId, const QString &rawCode, const QString &rawName)
{
    checkTable(table);
    const QString code = rawCode.trimmed();
    const QString name = rawName.trimmed();
    checkTexts(code, name);
    Transaction tx(db);
    // The parent check and the insert share one transaction. parentId 0 means a top-level class
    // and is not looked up.
    if (parentId != 0
        && db.scalar(QStringLiteral(R"(select count(*) from %1 where "ID"=?)").arg(quoteIdentifier(table)), {parentId})
                .toInt()
            == 0)
        throw Error(QStringLiteral("上级类别已经被删除！请重新打开%1！").arg(screenOf(table)));
    const qint64 id = db.insertReturningId(
        QStringLiteral(R"(insert into %1 ("父号","分类号","分类名称") values (?,?,?) returning "ID")")
            .arg(quoteIdentifier(table)),
        {parentId, code, name});
    tx.commit();
    return id;
}

void renameClassRow(Database &db, const QString &table, qint64 id, const QString &rawCode, const QString &rawName)
{
    checkTable(table);
    const QString code = rawCode.trimmed();
    const QString name = rawName.trimmed();
    checkTexts(code, name);
    // A count other than 1 means no row has this ID any more, for example because another desk
    // deleted it.
    const int n = db.execAffected(
        QStringLiteral(R"(update %1 set "分类号"=?, "分类名称"=? where "ID"=?)").arg(quoteIdentifier(table)),
        {code, name, id});
    if (n != 1)
        throw Error(QStringLiteral("此类别已经被删除！请重新打开%1！").arg(screenOf(table)));
}

int deleteClassSubtree(Database &db, const QString &table, qint64 id)
{
    checkTable(table);
    Transaction tx(db);
    // The class and everything below it; union (not union all) stops at a damaged cycle.
    const int n = db.execAffected(QStringLiteral(R"(with recursive below(id) as (
            select "ID" from %1 where "ID"=?
            union
            select t."ID" from %1 t join below on t."父号"=below.id)
        delete from %1 where "ID" in (select id from below))")
                                      .arg(quoteIdentifier(table)),
        {id});
    tx.commit();
    return n;
}

QList<ClassNode> loadClassTree(Database &db, const QString &table)
{
    checkTable(table);
    // Rows come in code order, and byParent appends them in read order, so each parent's children
    // stay in code order.
    QSqlQuery q = db.exec(QStringLiteral(R"(select "ID","分类号","分类名称","父号" from %1 order by "分类号","ID")")
                              .arg(quoteIdentifier(table)));
    QList<ClassNode> all;
    QSet<qint64> ids;
    while (q.next()) {
        ClassNode n;
        n.id = q.value(0).toLongLong();
        n.code = q.value(1).toString().trimmed();
        n.name = q.value(2).toString().trimmed();
        n.parent = q.value(3).toLongLong();
        ids.insert(n.id);
        all.append(n);
    }
    QHash<qint64, QList<ClassNode>> byParent;
    for (ClassNode &n : all) {
        // A parent that is not in the table, or a row that names itself as parent, is treated as
        // top-level so the class still shows.
        if (n.parent != 0 && !ids.contains(n.parent))
            n.parent = 0;
        if (n.parent == n.id)
            n.parent = 0;
        byParent[n.parent].append(n);
    }
    QList<ClassNode> roots;
    attach(roots, 0, byParent, 0);
    return roots;
}

bool writeClassTreeFile(const QString &path, const QList<ClassNode> &roots)
{
    QString text;
    writeNodes(text, roots, 0);
    QSaveFile f(path);
    // QSaveFile writes to a temporary file, and commit replaces path only when everything was
    // written. A failed write leaves the old file as it was.
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text.toUtf8());
    return f.commit();
}

QList<ClassNode> readClassTreeFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty tree.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        // When the bytes are not valid UTF-8, they are decoded again as GB18030, which includes
        // GBK.
        QStringDecoder gbk("GB18030");
        text = gbk.decode(bytes);
    }
    QList<ClassNode> roots;
    // levels is a stack of pointers: levels[d] is the list that takes nodes of depth d. After each
    // node, that node's children list is pushed as the next level.
    QList<QList<ClassNode> *> levels {&roots};
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        int depth = 0;
        while (depth < line.size() && line.at(depth) == QLatin1Char('\t'))
            ++depth;
        const QString body = line.mid(depth).trimmed();
        // A line indented deeper than one level below the line before it is clamped. For example,
        // after a node at depth 0, a line with three tabs becomes depth 1.
        depth = qMin(depth, int(levels.size()) - 1);
        while (levels.size() > depth + 1)
            levels.removeLast();
        ClassNode n;
        const int dash = body.indexOf(QLatin1Char('-'));
        // Only the first dash splits the text: "K8-历史-传记" gives code "K8" and name "历史-传记". A line
        // with no dash is all code with an empty name.
        n.code = dash < 0 ? body : body.left(dash);
        n.name = dash < 0 ? QString() : body.mid(dash + 1);
        QList<ClassNode> *level = levels.last();
        level->append(n);
        // The pointer into the last node stays valid because the stack is cut back to `depth`
        // before each append. Any pointer into a list that is about to grow has been popped by
        // then.
        levels.append(&level->last().children);
    }
    return roots;
}

} // namespace tushu
