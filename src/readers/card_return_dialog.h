// 读者退卡: the reader returns his card and gets his deposit back.
#pragma once

#include "reader_card_dialog.h"

namespace tushu::ui {

// 读者退卡: the reader returns his card; his deposit is paid back and his record deleted.
class TfrmReaderTk : public ReaderCardDialog {
    Q_OBJECT
public:
    explicit TfrmReaderTk(AppContext &ctx, QWidget *parent = nullptr);

protected:
    bool confirmAndRun(const tushu::readers::Reader &reader) override;
};

} // namespace tushu::ui
