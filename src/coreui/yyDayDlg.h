#pragma once

#include <QDialog>

class AppContext;
class QLineEdit;

// 预约天数设置: how many days a reservation holds a book.
class TfrmyyDay : public QDialog {
    Q_OBJECT
public:
    explicit TfrmyyDay(AppContext &ctx, QWidget *parent = nullptr);

private:
    void save();

    AppContext &m_ctx;
    QLineEdit *m_days;
};
