// 书籍注销 / 期刊注销: writes a book or periodical off, with the date, reason and remark.
#pragma once

#include "holding_kind.h"
#include "screen_dialog.h"
#include "write_offs.h"

#include <QList>
#include <optional>

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

namespace tushu::ui {

class AppContext;

// The write-off dialog of books or periodicals: the number is looked up (Enter) or
// picked ("查找(&E)"); the row's details show; "确定" writes it off after asking. A copy
// that is out asks "此书已经被借出！是否继续注销？" first; its loans end with it.
class WriteOffDialog : public ScreenDialog {
    Q_OBJECT
public:
    WriteOffDialog(AppContext &ctx, const tushu::circulation::HoldingKind &kind, QWidget *parent);

    QLineEdit *numberBox() const { return m_number; }
    QDateEdit *dateBox() const { return m_date; }
    QLineEdit *reasonBox() const { return m_reason; }
    QPlainTextEdit *noteBox() const { return m_note; }
    // The shown field of a column (书籍名称, 标准ISBN, ...); nullptr for none.
    QLineEdit *field(const QString &column) const;
    const std::optional<tushu::circulation::WriteOffCandidate> &found() const { return m_found; }

    // Enter in the number box; false when nothing is to be written off.
    bool lookup();
    // 查找(&E): the picker; a chosen row is looked up.
    void pick();
    // 确定; true when the row was written off.
    bool writeOff();
    void clearInputs();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void clearShown();
    void showCandidate(const tushu::circulation::WriteOffCandidate &c);

    AppContext &m_ctx;
    const tushu::circulation::HoldingKind &m_kind;
    QLineEdit *m_number;
    QList<std::pair<QString, QLineEdit *>> m_fields;
    QDateEdit *m_date;
    QLineEdit *m_reason;
    QPlainTextEdit *m_note;
    std::optional<tushu::circulation::WriteOffCandidate> m_found;
};

// 书籍注销
class TfrmbookZx : public WriteOffDialog {
    Q_OBJECT
public:
    explicit TfrmbookZx(AppContext &ctx, QWidget *parent = nullptr);
};

// 期刊注销
class TfrmQikanZx : public WriteOffDialog {
    Q_OBJECT
public:
    explicit TfrmQikanZx(AppContext &ctx, QWidget *parent = nullptr);
};

} // namespace tushu::ui
