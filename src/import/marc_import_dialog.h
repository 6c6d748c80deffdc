// 导入图书marc数据: imports book records from a MARC file.
#pragma once

#include "marc_import_window.h"

namespace tushu::ui {

// 导入图书marc数据: book records from a MARC file into 书籍资料 or the pre-cataloguing table.
class TfrmDrMarc : public TfrmDrMarcBase {
    Q_OBJECT
public:
    explicit TfrmDrMarc(AppContext &ctx, QWidget *parent = nullptr);
};

} // namespace tushu::ui
