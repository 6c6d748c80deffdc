// 书籍资料分类统计 / 期刊资料分类统计 / 读者资料分类统计 / 音像制品分类统计
#pragma once

#include "screen_dialog.h"
#include "statistics.h"
#include "statistics_chart.h"

#include <QMap>

class QLabel;
class QRadioButton;

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

// Grouped statistics of one kind of record: the operator picks the field to group by;
// one grid row and two bars (red, green) per distinct value. Kept for the program run.
class GroupedStatisticsScreen : public ScreenDialog {
    Q_OBJECT
public:
    GroupedStatisticsScreen(AppContext &ctx, tushu::statistics::GroupedKind kind, QWidget *parent);

    tushu::statistics::GroupedKind kind() const { return m_kind; }
    StatisticsChart *chart() const { return m_chart; }
    tushu::query::ListGrid *grid() const { return m_grid; }
    // The radio button of a grouping field.
    QRadioButton *button(const QString &field) const { return m_buttons.value(field); }
    const QString &field() const { return m_field; }

    // Checks the field's button and runs the statistics over it; false (and the
    // operator told) when the database refuses.
    bool runBy(const QString &field);
    // 报表打印(&P): the chart and the grid in the preview.
    void printReport();
    // 导出Excel(&E)
    void exportTable();
    ChartReport chartReport() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    tushu::statistics::GroupedKind m_kind;
    QMap<QString, QRadioButton *> m_buttons;
    QString m_field;
    StatisticsChart *m_chart;
    tushu::query::ListGrid *m_grid;
};

// 书籍资料分类统计
class Tfrmbookfenlei : public GroupedStatisticsScreen {
    Q_OBJECT
public:
    explicit Tfrmbookfenlei(AppContext &ctx, QWidget *parent = nullptr);
};

// 期刊资料分类统计
class TfrmQikanFenLei : public GroupedStatisticsScreen {
    Q_OBJECT
public:
    explicit TfrmQikanFenLei(AppContext &ctx, QWidget *parent = nullptr);
};

// 读者资料分类统计
class TfrmReaderFenlei : public GroupedStatisticsScreen {
    Q_OBJECT
public:
    explicit TfrmReaderFenlei(AppContext &ctx, QWidget *parent = nullptr);
};

// 音像制品分类统计
class TfrmYinXiangFenlei : public GroupedStatisticsScreen {
    Q_OBJECT
public:
    explicit TfrmYinXiangFenlei(AppContext &ctx, QWidget *parent = nullptr);
};

} // namespace tushu::ui
