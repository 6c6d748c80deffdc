// 预约天数设置: how many days a reservation holds.
#pragma once

#include "one_value_dialog.h"

namespace tushu::ui {

// 预约天数设置: how many days a reservation holds.
class TfrmyyDay : public OneValueDialog {
    Q_OBJECT
public:
    explicit TfrmyyDay(AppContext &ctx, QWidget *parent = nullptr);
};

} // namespace tushu::ui
