#pragma once

#include <QDialog>

class AppContext;
class QLineEdit;

// 图书馆名称设置: the name the library goes by on screens and reports.
class TfrmName : public QDialog {
    Q_OBJECT
public:
    explicit TfrmName(AppContext &ctx, QWidget *parent = nullptr);

private:
    void save();

    AppContext &m_ctx;
    QLineEdit *m_name;
};
