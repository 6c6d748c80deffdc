// 音像、资料、物品借阅: lends audio-visual and other items to a reader.
#pragma once

#include "lend_desk.h"

namespace tushu::ui {

// 音像、资料、物品借阅: the lending desk for items. Reader types play no part: every reader
// may borrow 1000 items for 1000 days. Items are found by their number alone; an item
// scanned twice is listed once.
class TfrmYinXiangLend : public LendDesk {
    Q_OBJECT
public:
    explicit TfrmYinXiangLend(AppContext &ctx, QWidget *parent = nullptr);

    QLineEdit *itemBox() const { return bookBox(tushu::circulation::BookSearch::Number); }
};

} // namespace tushu::ui
