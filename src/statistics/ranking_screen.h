// 书籍借阅排行榜 / 期刊借阅排行榜 / 读者借阅排行榜 / 读者类型借阅排行榜 / 读者部门借阅排行榜
#pragma once

#include "screen_dialog.h"
#include "statistics.h"
#include "statistics_chart.h"

class QDateEdit;
class QLineEdit;
class QRadioButton;

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

class StatisticsChart;

// A borrowing ranking: the top N over all time (the records' running counters) or over a
// date range (the return rows), as a bar chart and as a grid with its sum; the chart
// report and the grid report in the preview; export. Kept for the program run: its last
// result stays until the next 开始统计.
class RankingScreen : public ScreenDialog {
    Q_OBJECT
public:
    RankingScreen(AppContext &ctx, tushu::statistics::RankingKind kind, QWidget *parent);

    tushu::statistics::RankingKind kind() const { return m_kind; }
    StatisticsChart *chart() const { return m_chart; }
    tushu::query::ListGrid *grid() const { return m_grid; }
    QRadioButton *allTimeButton() const { return m_allTime; }
    QRadioButton *rangeButton() const { return m_byRange; }
    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    QLineEdit *countEdit() const { return m_count; }

    // 开始统计; false (and the operator told) when the count or the database refuses.
    bool run();
    // 打印图形
    void printChart();
    // 打印表格
    void printTable();
    // 导出Excel
    void exportTable();
    // The chart report, for the preview and for tests.
    ChartReport chartReport() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    tushu::statistics::RankingKind m_kind;
    QRadioButton *m_allTime;
    QRadioButton *m_byRange;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QLineEdit *m_count;
    StatisticsChart *m_chart;
    tushu::query::ListGrid *m_grid;
};

// 书籍借阅排行榜
class TfrmBookSort : public RankingScreen {
    Q_OBJECT
public:
    explicit TfrmBookSort(AppContext &ctx, QWidget *parent = nullptr);
};

// 期刊借阅排行榜
class Tfrmqikansort : public RankingScreen {
    Q_OBJECT
public:
    explicit Tfrmqikansort(AppContext &ctx, QWidget *parent = nullptr);
};

// 读者借阅排行榜
class TfrmReaderSort : public RankingScreen {
    Q_OBJECT
public:
    explicit TfrmReaderSort(AppContext &ctx, QWidget *parent = nullptr);
};

// 读者类型借阅排行榜
class TfrmReaderSortType : public RankingScreen {
    Q_OBJECT
public:
    explicit TfrmReaderSortType(AppContext &ctx, QWidget *parent = nullptr);
};

// 读者部门借阅排行榜
class TfrmReaderSortDep : public RankingScreen {
    Q_OBJECT
public:
    explicit TfrmReaderSortDep(AppContext &ctx, QWidget *parent = nullptr);
};

} // namespace tushu::ui
