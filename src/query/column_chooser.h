// 选择输出列: which columns a list shows and how wide.
#pragma once

#include "grid_column.h"

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;

namespace tushu::ui {

// 选择输出列: which columns a list shows and how wide. One checkable row per column
// (checked: shown) with its width; a double click on a row asks for a new width.
class Tfmselectitem : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 10;
    static constexpr int kMaxWidth = 2000;

    explicit Tfmselectitem(const tushu::query::GridColumns &columns, QWidget *parent = nullptr);

    // The columns with the visibility and widths chosen.
    tushu::query::GridColumns chosenColumns() const;

    QTreeWidget *list() const { return m_list; }
    void checkAll(bool checked);
    // Asks for the width of a row's column (修改宽度).
    void askWidth(int row);
    // Takes a typed width for a row; a width that is not a whole number from 10 to 2000
    // is refused with a warning (false).
    bool setWidthText(int row, const QString &text);

private:
    tushu::query::GridColumns m_columns;
    QTreeWidget *m_list;
};

} // namespace tushu::ui
