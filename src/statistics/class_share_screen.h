// 书籍分类统计: the books by top-level class.
#pragma once

#include "screen_dialog.h"
#include "statistics_chart.h"

class QDateEdit;
class QRadioButton;

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

// 书籍分类统计: one row per top-level class of the class tree (kinds, copies, share of all
// copies, value, in the library, lent), over all books or those entered in a date range,
// with a bar chart of the copies. Kept for the program run; the dates keep their values.
class TfrmBookZL : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmBookZL(AppContext &ctx, QWidget *parent = nullptr);

    StatisticsChart *chart() const { return m_chart; }
    tushu::query::ListGrid *grid() const { return m_grid; }
    QRadioButton *allButton() const { return m_all; }
    QRadioButton *rangeButton() const { return m_byRange; }
    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }

    // 开始统计; false (and the operator told) when the database refuses.
    bool run();
    ChartReport chartReport() const;

private:
    AppContext &m_ctx;
    QRadioButton *m_all;
    QRadioButton *m_byRange;
    QDateEdit *m_from;
    QDateEdit *m_to;
    StatisticsChart *m_chart;
    tushu::query::ListGrid *m_grid;
};

} // namespace tushu::ui
