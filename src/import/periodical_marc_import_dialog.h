// 导入期刊Marc数据: imports periodical records from a MARC file.
#pragma once

#include "marc_import_window.h"

namespace tushu::ui {

// 导入期刊Marc数据: periodical records from a MARC file into 期刊资料.
class TfrmDrMarcQk : public TfrmDrMarcBase {
    Q_OBJECT
public:
    explicit TfrmDrMarcQk(AppContext &ctx, QWidget *parent = nullptr);
};

} // namespace tushu::ui
