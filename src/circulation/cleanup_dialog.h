// 旧数据清理: deletes the book and periodical return records of a range of days.
#pragma once

#include "screen_dialog.h"

class QCheckBox;
class QDateEdit;

namespace tushu::ui {

class AppContext;

// 旧数据清理: the finished book and periodical loans returned in a range of days (both
// ends included) are deleted, after a backup of the database is offered and the number
// of rows each ticked table will lose is shown and confirmed. One transaction.
class TfrmClear : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmClear(AppContext &ctx, QWidget *parent = nullptr);

    QDateEdit *fromDate() const { return m_from; }
    QDateEdit *toDate() const { return m_to; }
    QCheckBox *bookReturns() const { return m_books; }
    QCheckBox *periodicalReturns() const { return m_periodicals; }

    // 开始清理(&E)
    void clear();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QCheckBox *m_books;
    QCheckBox *m_periodicals;
};

} // namespace tushu::ui
