/*
 * Reads the defaults a new library ships with from a tab-separated data file and inserts them into
 * the business tables. readDefaults splits the file into sections: a bracketed line names a table,
 * the first line after it lists the columns, and each later line is one row. installDefaults
 * matches every section against the schema, fills only tables that are still empty, and turns each
 * text cell into a value according to its column's kind, all in one transaction.
 */
#include "schema.h"

#include "library.h"

#include <QFile>

namespace tushu {

namespace {

// One section of the file, all still text: the table, its header of column names and its data
// rows.
struct DefaultTable {
    QString table;
    QStringList columns;
    QList<QStringList> rows;
};

QList<DefaultTable> readDefaults()
{
    QFile f(Library::dataPath(QStringLiteral("library-defaults.tsv")));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("缺少新建图书馆的默认数据。"));
    // The whole file is decoded as UTF-8 and split on newlines; the carriage return chopped below
    // lets files with CRLF endings parse the same.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    QList<DefaultTable> out;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            out.append({line.mid(1, line.size() - 2), {}, {}});
            continue;
        }
        // Lines before the first bracketed header belong to no table and are dropped.
        if (out.isEmpty())
            continue;
        DefaultTable &t = out.last();
        // The first line after a header is the column list. For example, "[X]", then "a\tb", then
        // "1\t2" gives columns a and b and one row of 1 and 2.
        if (t.columns.isEmpty())
            t.columns = line.split(QLatin1Char('\t'));
        else
            t.rows.append(line.split(QLatin1Char('\t')));
    }
    return out;
}

// Names in the file match the schema's without regard to case; the pointer refers into the
// schema's own table list.
const ColumnDef *findColumn(const TableDef &t, const QString &name)
{
    for (const ColumnDef &c : t.columns) {
        if (name.compare(QString::fromUtf8(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

} // namespace

void installDefaults(Database &db)
{
    // The file is read in full before the transaction opens, so a missing file throws before
    // anything is written.
    const QList<DefaultTable> defaults = readDefaults();
    Transaction tx(db);
    for (const DefaultTable &d : defaults) {
        const TableDef *def = findTable(d.table);
        if (!def)
            throw Error(QStringLiteral("默认数据中的表不存在：%1").arg(d.table));
        QList<const ColumnDef *> cols;
        QStringList quotedCols;
        for (const QString &name : d.columns) {
            const ColumnDef *c = findColumn(*def, name);
            if (!c)
                throw Error(QStringLiteral("默认数据中的字段不存在：%1.%2").arg(d.table, name));
            cols << c;
            quotedCols << quoteIdentifier(c->name);
        }
        const QString quotedTable = quoteIdentifier(def->name);
        // A table that already holds any row is skipped whole, so a second install adds nothing to
        // it.
        if (db.scalar(QStringLiteral("select count(*) from %1").arg(quotedTable)).toInt() > 0)
            continue;
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        const QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                                .arg(quotedTable, quotedCols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        for (const QStringList &row : d.rows) {
            QVariantList values;
            for (int i = 0; i < cols.size(); ++i) {
                // A row shorter than its header gets empty cells for the missing columns.
                const QString v = i < row.size() ? row.at(i) : QString();
                switch (cols.at(i)->kind) {
                case ColKind::Text:
                case ColKind::LongText:
                    values << v;
                    break;
                case ColKind::Counter:
                case ColKind::Integer:
                    // An empty or non-numeric cell becomes 0, because toLongLong yields 0 when it
                    // fails.
                    values << (v.isEmpty() ? QVariant(0) : QVariant(v.toLongLong()));
                    break;
                default:
                    // Other kinds (Money, Date, Bool and so on) pass as text for the database to
                    // convert; an empty cell becomes NULL.
                    values << (v.isEmpty() ? QVariant() : QVariant(v));
                    break;
                }
            }
            db.exec(sql, values);
        }
    }
    tx.commit();
}

} // namespace tushu
