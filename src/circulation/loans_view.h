// 已借信息: the open loans of one reader.
#pragma once

#include "holding_kind.h"
#include "query_sources.h"
#include "screen_dialog.h"

#include <QDialog>

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

class AppContext;

// 已借信息: the open loans of one reader, books or periodicals, with the reader's number,
// count and the sum of the prices in the footer. Read only.
class TfrmbookLendOk : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmbookLendOk(AppContext &ctx, QWidget *parent = nullptr,
        const tushu::circulation::HoldingKind &kind = tushu::circulation::bookKind());

    tushu::query::ListGrid *grid() const { return m_grid; }
    // Lists the open loans of a reader (number as typed; it is trimmed).
    void showReader(const QString &readerNumber);

private:
    const tushu::circulation::HoldingKind &m_kind;
    tushu::query::ListGrid *m_grid;
    QList<tushu::query::TableField> m_fields;
};

} // namespace tushu::ui
