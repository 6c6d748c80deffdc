// The record picker of the desks: one catalogue record by a search over one of its fields.
#pragma once

#include "grid_column.h"
#include "record_query.h"

#include "screen_dialog.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLineEdit;

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

class AppContext;

// What a record picker lists and searches: the caption, the table with the fields it selects,
// the fields offered for a search (names of the table's columns, in the list's order), the
// grid's columns and the column whose value a choice returns.
struct RecordPickerDesign {
    QString caption;
    QString table;
    QStringList fields; // besides "ID": the grid's columns and any the picker needs beside them
    QStringList searchFields;
    tushu::query::GridColumns columns;
    QString numberField;
};

// Picks one record of a catalogue table by a search over one of its fields: the field, an
// operator ("=", "<>", "模糊匹配") and a value. It opens on every record in number order and
// reports whether one was chosen and its number. The desks' book and periodical pickers are
// this window with their own design.
class RecordPicker : public ScreenDialog {
    Q_OBJECT
public:
    RecordPicker(AppContext &ctx, RecordPickerDesign design, QWidget *parent = nullptr);

    const RecordPickerDesign &design() const { return m_design; }
    bool chosen() const { return m_chosen; }
    const QString &chosenNumber() const { return m_number; }

    tushu::query::ListGrid *grid() const { return m_grid; }
    QComboBox *fieldBox() const { return m_field; }
    QComboBox *operatorBox() const { return m_operator; }
    QLineEdit *valueBox() const { return m_value; }

    // Every record in number order, as the window opens with.
    void showFirstRecords();
    // The search of the window's three boxes; nothing happens for an empty value.
    void search();
    // Takes the current row (when there is one) and closes.
    void choose();

    // Shows the picker modally below `anchor` (when given); the chosen number or nullopt.
    std::optional<QString> pickBelow(QWidget *anchor);

protected:
    void showEvent(QShowEvent *event) override;

private:
    tushu::query::RecordQuery baseQuery() const;

    AppContext &m_ctx;
    RecordPickerDesign m_design;
    QComboBox *m_field;
    QComboBox *m_operator;
    QLineEdit *m_value;
    tushu::query::ListGrid *m_grid;
    bool m_chosen = false;
    QString m_number;
};

} // namespace tushu::ui
