// 选择书籍: picks a book from the whole catalogue.
#pragma once

#include "paged_model.h"
#include "record_query.h"

#include "screen_dialog.h"

#include <QDialog>
#include <optional>

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

class AppContext;

// 选择书籍: lets the operator choose one of several catalogue rows that a number, ISBN or
// title matched on another screen. It shows the rows the caller names and searches nothing
// of its own.
//
//     TfrmSelBook picker(ctx, this);
//     picker.setBooks(tushu::catalogue::booksWith("标准ISBN", isbn));   // or setFilter(...)
//     picker.placeBelow(isbnInput);
//     picker.exec();
//     if (picker.selected()) { qint64 id = picker.selectedId(); ... picker.selectedRecord().value("书籍编号") ... }
// or: if (auto row = TfrmSelBook::choose(ctx, filter, isbnInput)) ...
class TfrmSelBook : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmSelBook(AppContext &ctx, QWidget *parent = nullptr);

    // The rows to choose from: a query over 书籍资料 (its select list must hold "ID").
    void setBooks(const tushu::query::RecordQuery &books);
    // The books a filter over 书籍资料 passes, in number order.
    void setFilter(const tushu::query::SqlFragment &filter);
    // The books of these IDs (those a desk's search found), in number order.
    void setBookIds(const QList<qint64> &ids);
    // Puts the picker's top-left corner at the bottom-left corner of an input.
    void placeBelow(QWidget *input);

    bool selected() const { return m_selected; }
    // The chosen row, every column but the cover; invalid when nothing was chosen.
    tushu::query::GridRow selectedRecord() const { return m_choice; }
    qint64 selectedId() const;
    qint64 rowCount() const;
    tushu::query::ListGrid *grid() const { return m_grid; }

    // Select: takes the current row (false without one). Close: takes nothing.
    bool choose();
    void closePicker();

    // Shows the picker modally; the chosen row, or nullopt.
    static std::optional<tushu::query::GridRow> choose(
        AppContext &ctx, const tushu::query::SqlFragment &filter, QWidget *anchor = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    tushu::query::ListGrid *m_grid;
    bool m_selected = false;
    tushu::query::GridRow m_choice;
};

} // namespace tushu::ui
