// 书籍未还超期查询 / 期刊未还超期查询: the open loans past their due date.
#pragma once

#include "holding_kind.h"
#include "circulation_list.h"

namespace tushu::ui {

class AppContext;

// The overdue list of books or periodicals: every open loan due before today, with the
// borrower and the item, in 读者编号 order. Read only; printed and exported from the
// grid. A window beside the main window; it reads the list each time it is shown.
class OverdueList : public CirculationList {
    Q_OBJECT
public:
    OverdueList(AppContext &ctx, const tushu::circulation::HoldingKind &kind, QWidget *parent);

    // Reads the list again for today.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    const tushu::circulation::HoldingKind &m_kind;
};

// 书籍未还超期查询
class TfrmShowCq : public OverdueList {
    Q_OBJECT
public:
    explicit TfrmShowCq(AppContext &ctx, QWidget *parent = nullptr);
};

// 期刊未还超期查询
class TfrmshowqkCq : public OverdueList {
    Q_OBJECT
public:
    explicit TfrmshowqkCq(AppContext &ctx, QWidget *parent = nullptr);
};

} // namespace tushu::ui
