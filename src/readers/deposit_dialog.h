// 读者充扣押金: pays money into a reader's deposit or takes it out.
#pragma once

#include "money.h"
#include "readers.h"

#include "screen_dialog.h"

#include <QDialog>
#include <optional>

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace tushu::ui {

class AppContext;
class ReaderLookupFields;

// 读者充扣押金: books money paid into a reader's deposit or taken out of it.
//
// The return and loss-fine screens open it for a deduction:
//     TfrmReaderCz deposit(ctx, this);
//     deposit.presetDeduction(readerNumber, amount, tushu::readers::kRemarkBookFines);
//     deposit.exec();
//     if (deposit.booked()) ...
class TfrmReaderCz : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmReaderCz(AppContext &ctx, QWidget *parent = nullptr);

    // Looks the reader up, chooses 扣押金 and fills the amount and the remark.
    void presetDeduction(const QString &number, tushu::Money amount, const QString &remark);

    // 查询 (or Enter in the number): false with "没有找到该读者，请重新输入读者编号！".
    bool lookup();
    bool lookup(const QString &number);
    // The button beside the number: the reader picker.
    void pickReader();
    // 确定(&E): checks, asks, books. True when booked.
    bool book();
    // True once a booking was made since the dialog was made.
    bool booked() const { return m_booked; }

    const std::optional<tushu::readers::Reader> &reader() const;
    void setAmountText(const QString &text);
    void setDeduct(bool deduct);
    void setRemark(const QString &remark);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void clearInputs();

    AppContext &m_ctx;
    ReaderLookupFields *m_lookup;
    QLineEdit *m_amount;
    QRadioButton *m_charge;
    QRadioButton *m_deduct;
    QDateEdit *m_date;
    QLineEdit *m_operator;
    QPlainTextEdit *m_remark;
    bool m_booked = false;
};

} // namespace tushu::ui
