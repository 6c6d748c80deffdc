// 读者挂失: reports a reader's card lost or lifts the report.
#pragma once

#include "reader_card_dialog.h"

class QRadioButton;

namespace tushu::ui {

// 读者挂失: reports a reader's card lost (挂失) or lifts the report (解挂).
class TfrmReaderGs : public ReaderCardDialog {
    Q_OBJECT
public:
    explicit TfrmReaderGs(AppContext &ctx, QWidget *parent = nullptr);

    // The choice: true for 解挂.
    void setLift(bool lift);

protected:
    bool confirmAndRun(const tushu::readers::Reader &reader) override;
    void resetChoices() override;

private:
    QRadioButton *m_report;
    QRadioButton *m_lift;
};

} // namespace tushu::ui
