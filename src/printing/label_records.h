#pragma once

#include "database.h"
#include "label_template.h"
#include "query_condition.h"

#include <QList>
#include <QVariantMap>

namespace tushu::printing {

// One record of a label run: its fields by column name; a photo as its bytes.
using LabelRow = QVariantMap;

// The records a run prints, read a page at a time so that a long run keeps memory bounded.
class LabelRecords {
public:
    virtual ~LabelRecords() = default;
    virtual int count() = 0;
    // The rows offset .. offset+limit-1 in print order.
    virtual QList<LabelRow> rows(int offset, int limit) = 0;
};

// The table of a source ("书籍资料", "期刊资料", "读者资料", "音像制品", "barcode").
QString sourceTable(LabelSource source);
// The column the records of a source are sorted by (and their record number).
QString sourceNumberColumn(LabelSource source);
// The class column of a source with a class tree ("中图分类", "分类号"); empty for the others.
QString sourceClassColumn(LabelSource source);

// The rows of a source's table in the order of their record numbers, all of them or those
// of a condition (a query-builder condition or a class prefix). Book covers are not read;
// reader photos are.
class TableLabelRecords : public LabelRecords {
public:
    TableLabelRecords(Database &db, LabelSource source, query::SqlFragment condition = {});
    // The records of every condition (a list screen's filters).
    TableLabelRecords(Database &db, LabelSource source, const QList<query::SqlFragment> &conditions);
    // Only the records whose class begins with the class code.
    static TableLabelRecords ofClass(Database &db, LabelSource source, const QString &classCode);

    LabelSource source() const { return m_source; }
    const query::SqlFragment &condition() const { return m_condition; }
    int count() override;
    QList<LabelRow> rows(int offset, int limit) override;

private:
    Database &m_db;
    LabelSource m_source;
    query::SqlFragment m_condition;
    QStringList m_columns;
    int m_count = -1;
};

// Rows already at hand (the page a list screen shows).
class RowListRecords : public LabelRecords {
public:
    explicit RowListRecords(QList<LabelRow> rows) : m_rows(std::move(rows)) { }
    int count() override { return int(m_rows.size()); }
    QList<LabelRow> rows(int offset, int limit) override { return m_rows.mid(offset, limit); }

private:
    QList<LabelRow> m_rows;
};

} // namespace tushu::printing
