// (no caption of its own): what the circulation list screens share.
#pragma once

#include "screen_dialog.h"

#include <functional>

class QAction;
class QLineEdit;

namespace tushu::query {
class ListGrid;
struct RecordQuery;
} // namespace tushu::query

namespace tushu::ui {

class AppContext;

// A list screen of circulation records (loss fines, write-offs, distributions): the list
// grid with a tool bar of commands above it. Commands that change data are marked as
// editing; query mode (hideEditing) hides them and asks 系统查询 instead of the screen's
// own right. A screen may name columns typed in place: in management mode a double
// click, F2 or typing opens the cell, Enter (or moving to another row, or closing) stores
// it through the screen's logic, Esc drops the typing.
class CirculationList : public ScreenDialog {
    Q_OBJECT
public:
    CirculationList(AppContext &ctx, const QList<tushu::Right> &rights, const QString &caption, QWidget *parent);

    tushu::query::ListGrid *grid() const { return m_grid; }
    // Query mode: no command that changes data, under the query caption.
    void hideEditing();
    bool editingVisible() const;

    // The open cell editor; nullptr when no cell is being typed.
    QLineEdit *cellEditor() const { return m_editor; }
    // Opens the editor on a column of the current row; false when that cell is not typed in
    // place here (query mode, another column, no row).
    bool editCell(const QString &field);
    // Stores the cell being typed; false (and the editor stays) after a refusal, shown.
    bool commitEdit();
    void cancelEdit();

protected:
    // How a typed cell is stored: the row's ID, the column, the text; throws the refusal.
    using CellStore = std::function<void(qint64 id, const QString &field, const QString &text)>;
    // The columns typed in place in management mode.
    void setCellEditing(const QStringList &fields, CellStore store);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

    // A command at the end of the tool bar.
    QAction *addCommand(const QString &text, const char *name, const std::function<void()> &slot, bool editing = false);
    // The grid's own commands: 选择输出列 (when asked), 导出数据 and 报表打印 (in this order or
    // the other way round), then 退出操作.
    void addGridCommands(bool columns, bool printFirst = false);
    // The caption of query mode.
    void setQueryCaption(const QString &caption) { m_queryCaption = caption; }
    // Shows the rows of a query; the database's message when they cannot be read.
    bool load(const tushu::query::RecordQuery &query);

    AppContext &m_ctx;
    tushu::query::ListGrid *m_grid;

private:
    QList<QAction *> m_editing;
    QString m_queryCaption;
    bool m_queryMode = false;
    QStringList m_editableFields;
    CellStore m_store;
    QLineEdit *m_editor = nullptr;
    qint64 m_editId = 0;
    QString m_editField;
};

} // namespace tushu::ui
