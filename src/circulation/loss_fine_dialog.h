// 丢失罚款: records a loss fine for a reader.
#pragma once

#include "screen_dialog.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tushu::ui {

class AppContext;

// 丢失罚款: who pays, how much, for which book (free text), on which day, with a remark.
// The fine belongs to the reader looked up: editing the number lets his name, gender
// and type go. The book name is typed, or picked from the reader's open loans; a picked
// loan can be written off with the fine ("注销丢失的书籍"), which ends it, so that the
// lost copy no longer counts as lent. "从押金里扣" hands the amount to the deposit
// screen; it does not save the fine, "确定" does.
class TfrmAddFk : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmAddFk(AppContext &ctx, QWidget *parent = nullptr);

    QLineEdit *numberBox() const { return m_number; }
    QLineEdit *nameBox() const { return m_name; }
    QLineEdit *sexBox() const { return m_sex; }
    QLineEdit *typeBox() const { return m_type; }
    QLineEdit *amountBox() const { return m_amount; }
    QLineEdit *titleBox() const;
    // The book name with the reader's open loans to pick from.
    QComboBox *lostBookBox() const { return m_title; }
    QCheckBox *writeOffBox() const { return m_writeOff; }
    // The open loan picked as the lost book; 0 when the name is typed.
    qint64 pickedLoan() const;
    // The book name the fine records: a picked loan's title, else the text typed.
    QString bookTitle() const;
    QDateEdit *dateBox() const { return m_date; }
    QPlainTextEdit *noteBox() const { return m_note; }

    // Enter in the number box; false when refused.
    bool lookup();
    // The reader picker button.
    void pickReader();
    // 确定; true when the fine was saved (the dialog then closes).
    bool save();
    // 从押金里扣
    void deductFromDeposit();
    // Empties the inputs as a showing does.
    void clearInputs();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The checks before saving or deducting; false after a refusal.
    bool readyToBook();

    AppContext &m_ctx;
    QLineEdit *m_number;
    QLineEdit *m_name;
    QLineEdit *m_sex;
    QLineEdit *m_type;
    QLineEdit *m_amount;
    QComboBox *m_title;
    QCheckBox *m_writeOff;
    QDateEdit *m_date;
    QPlainTextEdit *m_note;
    QPushButton *m_ok;
};

} // namespace tushu::ui
