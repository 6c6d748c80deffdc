#pragma once

#include "grid_column.h"
#include "record_query.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

namespace tushu {
class Database;
}

namespace tushu::query {

// One row of a list's result: its values by field name. A value type; it stays
// valid after the list moves on.
class GridRow {
public:
    GridRow() = default;
    GridRow(std::shared_ptr<const QHash<QString, int>> fields, QVariantList values, qint64 row)
        : m_fields(std::move(fields)), m_values(std::move(values)), m_row(row)
    {
    }

    bool isValid() const { return m_row >= 0; }
    // 0-based position in the result.
    qint64 row() const { return m_row; }
    // The value of a field of the result; invalid for a field the result does not have.
    QVariant value(const QString &field) const;
    bool hasField(const QString &field) const;
    const QVariantList &values() const { return m_values; }

private:
    std::shared_ptr<const QHash<QString, int>> m_fields;
    QVariantList m_values;
    qint64 m_row = -1;
};

// A cell as a column shows it: the row number for the row-number column, else the
// field's value in the column's format.
QString cellText(const GridColumn &column, const GridRow &row);

// Paints a row of a list (the book list paints lent rows); nullopt: no colour of its own.
using RowColourFn = std::function<std::optional<QColor>(const GridRow &row)>;

// The rows of a RecordQuery as a table, read lazily: the count once per load, then
// pages of rows when the view asks for them. Only a bounded number of pages is kept,
// so a list of a million rows costs no more memory than one of a thousand. Sorting
// is done by the database (a new order by), never in memory.
class PagedQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kDefaultPageSize = 200;
    static constexpr int kDefaultCachedPages = 10;

    // Tints of the list: odd rows (1-based numbers) and the first column.
    static QColor oddRowColour() { return QColor(233, 251, 254); }
    static QColor firstColumnColour() { return QColor(195, 229, 253); }

    explicit PagedQueryModel(Database &db, QObject *parent = nullptr);

    Database &database() const { return m_db; }

    // The columns in display order. Unless turned off with setRowNumbers(false), a
    // row-number column is put first when the list has none.
    void setColumns(const GridColumns &columns);
    const GridColumns &columns() const { return m_columns; }
    void setColumnWidth(int column, int width);
    void setColumnVisible(int column, bool visible);
    // The column showing a field, or -1; columnOf(QString()) finds the row-number column.
    int columnOf(const QString &field) const;
    void setRowNumbers(bool on);
    bool rowNumbers() const { return m_rowNumbers; }

    // Shows the rows of a query (its order as given). Throws DbError when the count
    // cannot be read; the model is then empty.
    void setQuery(const RecordQuery &query);
    const RecordQuery &query() const { return m_query; }
    bool hasQuery() const { return m_hasQuery; }
    // Shows rows already in memory (a computed result such as a statistics table) with
    // the same columns, footers, export and printing as a query's rows. A new order
    // sorts them in memory (stable: equal values keep their order).
    void setRows(const QStringList &fields, QList<QVariantList> rows);
    bool holdsRows() const { return m_held.has_value(); }
    // Reads the count again and drops the cached rows.
    void reload();
    // Orders the rows by a field (the query's expression of it) and reads them again.
    void sortBy(const QString &field, bool ascending);
    const QString &sortField() const { return m_sortField; }
    bool sortAscending() const { return m_sortAscending; }

    // The number of rows of the whole result.
    qint64 totalRows() const { return m_count; }
    // The fields of the result, in the result's order (known once a page was read).
    QStringList resultFields() const;
    // One row of the result; reads its page when needed. Invalid past the end.
    GridRow row(qint64 row) const;
    // count(*) and the sum of each field over the whole result, in one statement.
    QVariantList totals(const QStringList &sumFields) const;
    // For rows held in memory: the count and the sum of each field, money summed in fen
    // (given as decimal text), whole numbers as numbers.
    QVariantList heldTotals(const QList<QPair<QString, ColumnFormat>> &fields) const;
    // Reads every row of the whole result in order, batchSize rows per statement, without
    // touching the cache; the visitor returns false to stop.
    void forEachRow(const std::function<bool(const GridRow &)> &visit, int batchSize = 1000) const;

    void setRowColour(RowColourFn fn);

    // Paging: rows per statement and the most pages kept at once.
    void setPageSize(int rows);
    int pageSize() const { return m_pageSize; }
    void setMaxCachedPages(int pages);
    int maxCachedPages() const { return m_maxPages; }
    int cachedPageCount() const { return int(m_pages.size()); }
    qint64 cachedRowCount() const;
    // True when the row's page is held (reading it costs no statement).
    bool isRowCached(qint64 row) const { return m_pages.contains(row / m_pageSize); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // The result was read anew (new query, reload, new order).
    void loaded();
    // A page could not be read; the rows show empty. Once per load.
    void fetchFailed(const QString &message) const;

private:
    struct Page {
        QList<QVariantList> rows;
        quint64 lastUse = 0;
    };

    void load();
    void ensureRowNumberColumn();
    const QVariantList *rowValues(qint64 row) const;
    void readFields(const QStringList &names) const;
    int firstVisibleColumn() const;

    Database &m_db;
    RecordQuery m_query;
    bool m_hasQuery = false;
    std::optional<QList<QVariantList>> m_held;
    GridColumns m_columns;
    bool m_rowNumbers = true;
    QString m_sortField;
    bool m_sortAscending = true;
    RowColourFn m_rowColour;
    qint64 m_count = 0;
    int m_pageSize = kDefaultPageSize;
    int m_maxPages = kDefaultCachedPages;

    mutable QHash<qint64, Page> m_pages;
    mutable quint64 m_useClock = 0;
    mutable std::shared_ptr<const QHash<QString, int>> m_fieldIndex;
    mutable QStringList m_fields;
    mutable bool m_failed = false;
};

} // namespace tushu::query
