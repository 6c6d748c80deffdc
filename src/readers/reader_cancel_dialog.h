// 读者注销: cancels a reader's card.
#pragma once

#include "reader_card_dialog.h"

namespace tushu::ui {

// 读者注销: cancels a reader's card.
class TfrmReaderZx : public ReaderCardDialog {
    Q_OBJECT
public:
    explicit TfrmReaderZx(AppContext &ctx, QWidget *parent = nullptr);

protected:
    bool confirmAndRun(const tushu::readers::Reader &reader) override;
};

} // namespace tushu::ui
