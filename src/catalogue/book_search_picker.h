// 选择书籍: picks a book by a search over one field of the catalogue.
#pragma once

#include "record_picker.h"

namespace tushu::ui {

// 选择书籍: picks a book from the catalogue by a search over one of its fields. The
// lending desk opens it from its book picker button and book entry to copy an existing
// book; it reports whether a book was chosen and the chosen 书籍编号.
class TfrmSelBookLd : public RecordPicker {
    Q_OBJECT
public:
    explicit TfrmSelBookLd(AppContext &ctx, QWidget *parent = nullptr);

    // The fields offered for a search, in the list's order.
    static const QStringList &searchFields();

    // The first books by number, as the window opens with.
    void showFirstBooks() { showFirstRecords(); }

    // Shows the picker modally below `anchor`; the chosen 书籍编号 or nullopt.
    static std::optional<QString> pick(AppContext &ctx, QWidget *anchor);
};

} // namespace tushu::ui
