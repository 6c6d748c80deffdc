// 音像、资料、物品归还: takes back audio-visual and other items.
#pragma once

#include "return_desk.h"

namespace tushu::ui {

// 音像、资料、物品归还: the return desk for items. Items carry no rent and no fine: each
// loan is listed with its days and overdue days only.
class TfrmYinXiangReturn : public ReturnDesk {
    Q_OBJECT
public:
    explicit TfrmYinXiangReturn(AppContext &ctx, QWidget *parent = nullptr);

    QLineEdit *itemBox() const { return bookBox(); }
};

} // namespace tushu::ui
