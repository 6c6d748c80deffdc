// (no caption): the "please wait" window without a progress bar.
#pragma once

#include "export_progress.h"

namespace tushu::ui {

// The waiting window without a progress bar, for searches whose length is not known
// beforehand (the cover picture search).
class TfrmDaochu1 : public TfrmDaoChu {
    Q_OBJECT
public:
    explicit TfrmDaochu1(QWidget *parent = nullptr);
};

} // namespace tushu::ui
