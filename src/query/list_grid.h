// (no caption): the list grid every list screen shows its rows in.
#pragma once

#include "grid_column.h"
#include "paged_model.h"

#include <QColor>
#include <QHash>
#include <QWidget>
#include <memory>
#include <optional>

class QAction;
class QScrollBar;
class QTableView;
class QToolBar;

namespace tushu {
class Library;
}

namespace tushu::query {

class GridFooter;
class GridLayoutFile;

// The list of every list screen: a read-only table over a RecordQuery, read page by page
// (PagedQueryModel), with the 序号 column, the row tints, sorting by a title click, a
// footer band of texts, counts and sums, the operator's column layout, export and
// printing. A screen designs its columns, names its layout file, sets its query, and
// puts the grid's actions on its tool bar.
class ListGrid : public QWidget {
    Q_OBJECT
public:
    enum class Selection { Rows, Cells };

    static QColor defaultFooterColour() { return QColor(195, 229, 253); }

    explicit ListGrid(Database &db, QWidget *parent = nullptr);
    ~ListGrid() override;

    PagedQueryModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }

    // --- Design (before the first showing) ---
    // The columns as the screen designs them, in display order. A 序号 column is put
    // first unless setRowNumbers(false) was called before.
    void setColumns(const GridColumns &designed);
    void setRowNumbers(bool on);
    // Keeps the operator's layout in database/NAME.txt of the library (see GridLayoutFile).
    void setLayoutFile(const Library &library, const QString &name);
    void setSelection(Selection selection);
    void setRowColour(RowColourFn fn);
    void setFooterColour(const QColor &colour);
    void setFooterVisible(bool visible);
    // The title printed at the top of each page of 报表打印 and used as the export's name.
    void setReportTitle(const QString &title);
    const QString &reportTitle() const { return m_reportTitle; }

    // --- Columns ---
    const GridColumns &designedColumns() const { return m_designed; }
    const GridColumns &columns() const { return m_model->columns(); }
    // Shows these columns (titles, widths, visibility, order) as they stand.
    void applyColumns(const GridColumns &columns);
    // Applies the layout file now, as a showing does.
    void loadLayout();
    // Writes the columns as they stand to the layout's working copy (the chooser's 确定).
    void saveLayout();

    // --- Rows ---
    // Shows the rows of a query; throws DbError when it cannot be read.
    void setQuery(const RecordQuery &query);
    // Shows rows computed in memory (see PagedQueryModel::setRows).
    void setRows(const QStringList &fields, QList<QVariantList> rows);
    // Reads the rows again (after a change), keeping the current order.
    void reload();
    // A title click: the first click on a column sorts ascending, each further click on
    // the same column turns the order round. The row-number column does not sort.
    void sortByColumn(int column);
    qint64 rowCount() const { return m_model->totalRows(); }
    int currentRow() const;
    void setCurrentRow(int row);
    GridRow currentRecord() const;
    QVariant currentValue(const QString &field) const;
    // The footer band's text under a column ("" when it has none).
    QString footerText(int column) const;
    QStringList footerTexts() const
    {
        computeFooter();
        return m_footerTexts;
    }

    // --- Actions (for the screen's tool bar and the grid's context menu) ---
    QAction *columnsAction() const { return m_columnsAction; }
    QAction *exportAction() const { return m_exportAction; }
    QAction *printAction() const { return m_printAction; }
    QAction *findAction() const { return m_findAction; }
    // A tool bar above the grid, made (and shown) on first use, for the screen's buttons.
    QToolBar *toolBar();

public slots:
    // 选择输出列: the column chooser; on 确定 the choice is applied and kept.
    void chooseColumns();
    // 导出数据
    void exportData();
    // 报表打印
    void printReport();
    // Ctrl+F: finds a text in the rows read so far, after the current one.
    void find();
    // The find itself; false (and nothing moves) when no row read so far has the text.
    bool findText(const QString &text);

signals:
    void currentRowChanged(int row);
    // Enter or a double click on a row.
    void rowActivated(int row);
    // The rows were read anew.
    void loaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // After new rows: the pending layout, the widths, the first row current.
    void rowsChanged();
    void refreshFooter();
    void computeFooter() const;
    void applyWidthsAndVisibility();
    void syncScrollBar();

    PagedQueryModel *m_model;
    QTableView *m_view;
    GridFooter *m_footer;
    QScrollBar *m_hScroll;
    QToolBar *m_toolBar = nullptr;
    GridColumns m_designed;
    std::unique_ptr<GridLayoutFile> m_layoutFile;
    std::optional<GridColumns> m_pendingLayout; // a layout waiting for the query's fields
    bool m_shownOnce = false;
    bool m_applying = false;
    QHash<QString, bool> m_nextAscending;
    mutable QStringList m_footerTexts;
    mutable bool m_footerDirty = false;
    bool m_footerScheduled = false;
    QString m_reportTitle;
    QString m_lastFind;
    QAction *m_columnsAction;
    QAction *m_exportAction;
    QAction *m_printAction;
    QAction *m_findAction;

    friend class GridFooter;
};

// The pink of a holding that is out (state::holdingRowTint over the row's 在馆状态 and its
// shelf count field, when the row has it); nullopt for any other row.
std::optional<QColor> outRowColour(const GridRow &row, const QString &onShelfField);

} // namespace tushu::query
