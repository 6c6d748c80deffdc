/*
 * Presents a RecordQuery's result, or rows handed over in memory, as a flat Qt table model. For a
 * query, load() reads only the row count; rowValues() then fetches fixed-size pages on demand into
 * m_pages, and once m_maxPages pages are held it evicts the page with the oldest m_useClock stamp.
 * Held rows from setRows() skip paging entirely and are sorted in place by sortBy(). Field names
 * map to value positions through a shared index hash that every GridRow keeps a pointer to, so
 * rows handed out still resolve names after the cache moves on. data() formats cells through the
 * column list, which gets a row-number column at the front when row numbers are on and none is
 * present.
 */
#include "paged_model.h"

#include <QFont>

#include "database.h"
#include "money.h"

#include <algorithm>
#include <climits>

namespace tushu::query {

// Looks the name up in the shared index, then reads that position; a default-constructed row, an
// unknown name or a position past the stored values all give an invalid QVariant.
QVariant GridRow::value(const QString &field) const
{
    if (!m_fields)
        return QVariant();
    const auto it = m_fields->constFind(field);
    // The index comes from the result's field list, so a row with fewer values than fields must
    // not be read past its end.
    if (it == m_fields->cend() || *it >= m_values.size())
        return QVariant();
    return m_values.at(*it);
}

bool GridRow::hasField(const QString &field) const
{
    return m_fields && m_fields->contains(field);
}

// Row numbers are shown 1-based (row 0 shows "1"); an invalid row has row() -1 and shows empty
// text rather than "0".
QString cellText(const GridColumn &column, const GridRow &row)
{
    if (column.isRowNumber())
        return row.isValid() ? QString::number(row.row() + 1) : QString();
    return formatValue(row.value(column.field), column.format);
}

// m_rowNumbers starts true, so a new model begins with a lone row-number column.
PagedQueryModel::PagedQueryModel(Database &db, QObject *parent) : QAbstractTableModel(parent), m_db(db)
{
    ensureRowNumberColumn();
}

void PagedQueryModel::setColumns(const GridColumns &columns)
{
    // The reset makes views ask again for the column count and every header.
    beginResetModel();
    m_columns = columns;
    ensureRowNumberColumn();
    endResetModel();
}

// The row-number column is the one with an empty field, which is why columnOf(QString()) finds it.
// When numbers are on it is prepended only if missing anywhere; when off, every such column is
// removed.
void PagedQueryModel::ensureRowNumberColumn()
{
    if (m_rowNumbers) {
        if (columnOf(QString()) < 0)
            m_columns.prepend(GridColumn::rowNumber());
    } else {
        m_columns.removeIf([](const GridColumn &c) { return c.isRowNumber(); });
    }
}

void PagedQueryModel::setRowNumbers(bool on)
{
    // No change means no reset, so views keep their scroll position and selection.
    if (on == m_rowNumbers)
        return;
    beginResetModel();
    m_rowNumbers = on;
    ensureRowNumberColumn();
    endResetModel();
}

// Only stores the width; no signal is sent, and an out-of-range column is ignored.
void PagedQueryModel::setColumnWidth(int column, int width)
{
    if (column >= 0 && column < m_columns.size())
        m_columns[column].width = width;
}

void PagedQueryModel::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= m_columns.size() || m_columns.at(column).visible == visible)
        return;
    m_columns[column].visible = visible;
    // The first visible column may have changed, and with it the tint.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

int PagedQueryModel::columnOf(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field == field)
            return i;
    return -1;
}

void PagedQueryModel::setQuery(const RecordQuery &query)
{
    // Held rows, sort state and the field index are all cleared; the index is rebuilt from the
    // first page that is read. If load() throws, this reset state is kept and the model stays
    // empty.
    m_query = query;
    m_held.reset();
    m_hasQuery = true;
    m_sortField.clear();
    m_sortAscending = true;
    m_fields.clear();
    m_fieldIndex.reset();
    load();
}

void PagedQueryModel::setRows(const QStringList &fields, QList<QVariantList> rows)
{
    // A default query replaces the old one so later calls cannot reach the database through it.
    // The index is built the same way as readFields: fields {a, b, a} map a to 0 and b to 1.
    m_query = RecordQuery();
    m_held = std::move(rows);
    m_hasQuery = true;
    m_sortField.clear();
    m_sortAscending = true;
    auto index = std::make_shared<QHash<QString, int>>();
    for (int i = 0; i < fields.size(); ++i)
        if (!index->contains(fields.at(i)))
            index->insert(fields.at(i), i);
    m_fields = fields;
    m_fieldIndex = std::move(index);
    load();
}

namespace {

// Numbers (and decimal text) by value, the rest as text; null before anything else.
bool heldLess(const QVariant &a, const QVariant &b)
{
    // Null orders first: (null, x) is true, (x, null) and (null, null) are false, so equal nulls
    // keep their order under stable_sort.
    if (a.isNull() || b.isNull())
        return a.isNull() && !b.isNull();
    bool okA = false;
    bool okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    // Both sides read as numbers, so they compare by value: "9" comes before "10", whereas text
    // order would put "10" first.
    if (okA && okB)
        return x < y;
    // Any other pair, including a number against text, compares by locale-aware text.
    return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
}

} // namespace

void PagedQueryModel::reload()
{
    // For held rows this only resets the count and clears the page cache; for a query it counts
    // again.
    load();
}

void PagedQueryModel::sortBy(const QString &field, bool ascending)
{
    // Held rows are sorted in place. A field that is not in the index leaves the order untouched,
    // but it is still recorded as the sort field.
    if (m_held) {
        const int at = m_fieldIndex ? m_fieldIndex->value(field, -1) : -1;
        if (at >= 0)
            std::stable_sort(
                m_held->begin(), m_held->end(), [at, ascending](const QVariantList &r, const QVariantList &s) {
                    // Descending swaps the arguments instead of negating the result, so rows with
                    // equal values still keep their first order. A row too short for the column
                    // yields an invalid value, which sorts like null.
                    return ascending ? heldLess(r.value(at), s.value(at)) : heldLess(s.value(at), r.value(at));
                });
        m_sortField = field;
        m_sortAscending = ascending;
        load();
        return;
    }
    // The query gets a new order, and load() drops every cached page because those pages were read
    // in the old order.
    m_query.sortBy(field, ascending);
    m_sortField = field;
    m_sortAscending = ascending;
    load();
}

void PagedQueryModel::load()
{
    // The reset begins before the pages are cleared, so no view reads rows while the cache is
    // being emptied.
    beginResetModel();
    m_pages.clear();
    m_failed = false;
    m_count = 0;
    // Without a query, or with held rows, no statement is run: the count is the held list's size,
    // or 0.
    if (!m_hasQuery || m_held) {
        m_count = m_held ? m_held->size() : 0;
        endResetModel();
        emit loaded();
        return;
    }
    // If counting fails, the reset is still finished and loaded() still sent before the error is
    // rethrown, so views are never left in the middle of a reset and the model shows no rows.
    try {
        m_count = countRecords(m_db, m_query);
    } catch (...) {
        endResetModel();
        emit loaded();
        throw;
    }
    endResetModel();
    emit loaded();
}

QStringList PagedQueryModel::resultFields() const
{
    // While the fields are still unknown, a one-row page is read just for its field names. A
    // failure goes out through fetchFailed and the empty list is returned.
    if (m_fields.isEmpty() && m_hasQuery && !m_held) {
        try {
            readFields(readRecordPage(m_db, m_query, 0, 1).fields);
        } catch (const Error &e) {
            emit fetchFailed(e.message());
        }
    }
    return m_fields;
}

void PagedQueryModel::readFields(const QStringList &names) const
{
    // Declared const and writing mutable members so that const readers such as rowValues() can
    // fill in the index on first use.
    auto index = std::make_shared<QHash<QString, int>>();
    for (int i = 0; i < names.size(); ++i) {
        // The first of two equal names wins, as in the select list.
        if (!index->contains(names.at(i)))
            index->insert(names.at(i), i);
    }
    m_fields = names;
    m_fieldIndex = std::move(index);
}

// Returns a pointer into the held list or into a cached page instead of a copy; null for rows
// outside 0..count-1 or rows the page did not deliver.
const QVariantList *PagedQueryModel::rowValues(qint64 row) const
{
    if (!m_hasQuery || row < 0 || row >= m_count)
        return nullptr;
    if (m_held)
        return &m_held->at(row);
    // With a page size of 200, row 450 is on page 2, whose first row is 400, so inPage below is
    // 50.
    const qint64 pageNo = row / m_pageSize;
    auto it = m_pages.find(pageNo);
    if (it == m_pages.end()) {
        // Make room first: the page cache never holds more than m_maxPages pages.
        while (m_pages.size() >= m_maxPages) {
            // A linear scan for the smallest lastUse finds the least recently used page; the cache
            // holds only a few pages, so the scan is short.
            auto oldest = m_pages.begin();
            for (auto p = m_pages.begin(); p != m_pages.end(); ++p)
                if (p->lastUse < oldest->lastUse)
                    oldest = p;
            m_pages.erase(oldest);
        }
        Page page;
        try {
            RecordPage read = readRecordPage(m_db, m_query, pageNo * m_pageSize, m_pageSize);
            // The first page read for a query also supplies the field index that data() and row()
            // depend on.
            if (!m_fieldIndex)
                readFields(read.fields);
            page.rows = std::move(read.rows);
        } catch (const Error &e) {
            // The page stays empty until the next load, so painting does not ask again and again.
            if (!m_failed) {
                // load() clears m_failed, so fetchFailed is sent at most once per load however
                // many pages fail.
                m_failed = true;
                emit fetchFailed(e.message());
            }
        }
        // An empty page is still inserted after a failure, so later calls for its rows hit the
        // cache instead of running the statement again.
        it = m_pages.insert(pageNo, std::move(page));
    }
    // The clock advances on every access, hits included, so recently painted pages survive
    // eviction.
    it->lastUse = ++m_useClock;
    const qint64 inPage = row - pageNo * m_pageSize;
    // A short last page or an empty failed page has no row at this offset.
    if (inPage >= it->rows.size())
        return nullptr;
    return &it->rows.at(inPage);
}

GridRow PagedQueryModel::row(qint64 row) const
{
    const QVariantList *values = rowValues(row);
    if (!values)
        return GridRow();
    // The GridRow shares the current field index and keeps its own values.
    return GridRow(m_fieldIndex, *values, row);
}

QVariantList PagedQueryModel::totals(const QStringList &sumFields) const
{
    // Without a query the result is empty; otherwise a single statement is run and its errors
    // reach the caller.
    if (!m_hasQuery)
        return {};
    return readRecordTotals(m_db, m_query, sumFields);
}

QVariantList PagedQueryModel::heldTotals(const QList<QPair<QString, ColumnFormat>> &fields) const
{
    QVariantList out;
    if (!m_held)
        return out;
    // The first element is the row count, then one sum for each requested field, in the same
    // order.
    out.append(qint64(m_held->size()));
    for (const auto &[field, format] : fields) {
        // setRows() always builds m_fieldIndex, so it exists whenever rows are held. An unknown
        // field gives -1, and r.value(-1) is an invalid QVariant, which adds 0 to a whole-number
        // sum.
        const int at = m_fieldIndex->value(field, -1);
        if (format == ColumnFormat::Money) {
            Money sum;
            for (const QVariantList &r : *m_held)
                sum += Money::fromVariant(r.value(at));
            out.append(sum.toDb());
        } else {
            qint64 sum = 0;
            for (const QVariantList &r : *m_held)
                sum += r.value(at).toLongLong();
            out.append(sum);
        }
    }
    return out;
}

void PagedQueryModel::forEachRow(const std::function<bool(const GridRow &)> &visit, int batchSize) const
{
    if (!m_hasQuery)
        return;
    // Held rows are visited directly with their positions as row numbers; the visitor returning
    // false stops at once.
    if (m_held) {
        for (qint64 i = 0; i < m_held->size(); ++i)
            if (!visit(GridRow(m_fieldIndex, m_held->at(i), i)))
                return;
        return;
    }
    // A batch of at least 1 guarantees that each round either advances the offset or ends the
    // loop.
    batchSize = qMax(1, batchSize);
    std::shared_ptr<const QHash<QString, int>> fields;
    qint64 offset = 0;
    for (;;) {
        RecordPage page = readRecordPage(m_db, m_query, offset, batchSize);
        if (!fields) {
            if (!m_fieldIndex)
                readFields(page.fields);
            // One index pointer is taken after the first page and shared by every visited row,
            // even if the model's own index is replaced during the visit.
            fields = m_fieldIndex;
        }
        int read = 0;
        for (QVariantList &values : page.rows) {
            // The page is discarded after the loop, so its values are moved into the rows instead
            // of copied.
            if (!visit(GridRow(fields, std::move(values), offset + read)))
                return;
            ++read;
        }
        // A short batch marks the end. With batches of 1000 and 2500 rows, the reads return 1000,
        // 1000 and 500, then stop; with exactly 2000 rows, a third read returns 0 rows and stops.
        if (read < batchSize)
            return;
        offset += read;
    }
}

void PagedQueryModel::setRowColour(RowColourFn fn)
{
    // Only backgrounds depend on the callback, so only that role is refreshed.
    m_rowColour = std::move(fn);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

void PagedQueryModel::setPageSize(int rows)
{
    beginResetModel();
    // Page numbers depend on the page size, so every cached page is dropped; the row count stays,
    // so no new count is needed.
    m_pageSize = qMax(1, rows);
    m_pages.clear();
    endResetModel();
}

void PagedQueryModel::setMaxCachedPages(int pages)
{
    // At least 2 pages are kept. Extra pages are trimmed at once with the same least-recently-used
    // choice as rowValues().
    m_maxPages = qMax(2, pages);
    while (m_pages.size() > m_maxPages) {
        auto oldest = m_pages.begin();
        for (auto p = m_pages.begin(); p != m_pages.end(); ++p)
            if (p->lastUse < oldest->lastUse)
                oldest = p;
        m_pages.erase(oldest);
    }
}

qint64 PagedQueryModel::cachedRowCount() const
{
    // Counts only rows in the page cache; held rows are not counted.
    qint64 n = 0;
    for (const Page &p : m_pages)
        n += p.rows.size();
    return n;
}

int PagedQueryModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Qt models count rows with int, so a larger result is clamped to INT_MAX, and rows beyond
    // that cannot be reached through the view.
    return int(qMin<qint64>(m_count, INT_MAX));
}

int PagedQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

int PagedQueryModel::firstVisibleColumn() const
{
    // -1 when every column is hidden; then no cell gets the first-column tint.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).visible)
            return i;
    return -1;
}

QVariant PagedQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return QVariant();
    const GridColumn &column = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        // The row number comes from the index itself, so this column never causes a page read.
        if (column.isRowNumber())
            return QString::number(index.row() + 1);
        const QVariantList *values = rowValues(index.row());
        if (!values)
            return QString();
        // A non-null row means either setRows() or a successful page read has set m_fieldIndex.
        const auto it = m_fieldIndex->constFind(column.field);
        if (it == m_fieldIndex->cend())
            return QString();
        return formatValue(values->at(*it), column.format);
    }
    case Qt::UserRole: {
        if (column.isRowNumber())
            return qint64(index.row()) + 1;
        const QVariantList *values = rowValues(index.row());
        if (!values)
            return QVariant();
        return values->value(m_fieldIndex->value(column.field, -1));
    }
    case Qt::TextAlignmentRole:
        // The column's horizontal alignment is kept, and vertical centring is always added.
        return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        return column.colour.isValid() ? QVariant(column.colour) : QVariant();
    case Qt::FontRole: {
        if (!column.bold)
            return QVariant();
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::BackgroundRole: {
        // The later rule wins: odd rows, then the screen's colour, then the first column.
        if (index.column() == firstVisibleColumn())
            return firstColumnColour();
        // The callback may trigger a page read through rowValues(); if it returns nullopt, the
        // cell falls through to the odd-row tint.
        if (m_rowColour) {
            if (const QVariantList *values = rowValues(index.row())) {
                if (const auto colour = m_rowColour(GridRow(m_fieldIndex, *values, index.row())))
                    return *colour;
            }
        }
        if (index.row() % 2 == 0) // row numbers 1, 3, 5, ...
            return oddRowColour();
        return QVariant();
    }
    default:
        return QVariant();
    }
}

QVariant PagedQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    return QVariant();
}

Qt::ItemFlags PagedQueryModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells can be selected but never edited.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace tushu::query
