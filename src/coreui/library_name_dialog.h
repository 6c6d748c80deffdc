// 图书馆名称设置: the library name shown in the main window's title.
#pragma once

#include "one_value_dialog.h"

namespace tushu::ui {

// 图书馆名称设置: the library name shown in the main window's title.
class TfrmName : public OneValueDialog {
    Q_OBJECT
public:
    explicit TfrmName(AppContext &ctx, QWidget *parent = nullptr);
};

} // namespace tushu::ui
