// 今日数据 / 租金罚款统计: today's figures and the money of a date range.
#pragma once

#include "screen_dialog.h"
#include "statistics_chart.h"

#include <QMap>

class QDateEdit;
class QLabel;
class QLineEdit;

namespace tushu::ui {

// 今日数据: today's new books, periodicals and readers, loans and returns, and today's
// fines, with a bar chart of the counts. Reads them again on every showing.
class TfrmToday : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmToday(AppContext &ctx, QWidget *parent = nullptr);

    // The value box of a label ("今日入库书籍:", ...).
    QLineEdit *box(const QString &label) const { return m_boxes.value(label); }
    StatisticsChart *chart() const { return m_chart; }
    // Reads the figures again.
    void refresh();
    ChartReport chartReport() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    QLabel *m_date;
    QMap<QString, QLineEdit *> m_boxes;
    QStringList m_order;
    QMap<QString, QString> m_units;
    StatisticsChart *m_chart;
};

// 租金罚款统计: the fines and rents of a date range with their two pies. The boxes, dates
// and pies start afresh on every showing.
class TfrmFaKuan : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmFaKuan(AppContext &ctx, QWidget *parent = nullptr);

    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    QLineEdit *box(const QString &label) const { return m_boxes.value(label); }
    StatisticsChart *fineChart() const { return m_fines; }
    StatisticsChart *rentChart() const { return m_rents; }
    // 统计(&E); false (and the operator told) when the database refuses.
    bool run();
    ChartReport chartReport() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QMap<QString, QLineEdit *> m_boxes;
    QStringList m_order;
    StatisticsChart *m_fines;
    StatisticsChart *m_rents;
};

} // namespace tushu::ui
