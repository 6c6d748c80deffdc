// (caption given by the dialog): what the card loss, cancellation and card-return dialogs share.
#pragma once

#include "readers.h"

#include "screen_dialog.h"

#include <QDialog>
#include <optional>

class QGridLayout;

namespace tushu::ui {

class AppContext;
class ReaderLookupFields;

// What the loss, cancellation and card-return dialogs share: the reader number with its
// picker and 查询, the name and type of the reader looked up, the action button and 关闭.
// The action always works on the reader looked up; editing the number forgets him.
class ReaderCardDialog : public ScreenDialog {
    Q_OBJECT
public:
    // 查询 (or Enter, or a choice in the picker): false with "没有找到该读者，请重新输入读者编号！".
    bool lookup();
    bool lookup(const QString &number);
    // The picker button.
    void pickReader();
    // The action button: "请先输入读者编号！" without a reader looked up, then the question,
    // the change and its message. True when the change was made.
    bool act();

    const std::optional<tushu::readers::Reader> &reader() const;

protected:
    ReaderCardDialog(
        AppContext &ctx, const QString &caption, const QString &actionText, bool withRefund, QWidget *parent);

    // Asks and makes the change for the reader looked up; false when the operator said no
    // or the change was refused (the message is shown).
    virtual bool confirmAndRun(const tushu::readers::Reader &reader) = 0;
    // Puts the dialog's own inputs back as a new showing wants them.
    virtual void resetChoices() { }

    void showEvent(QShowEvent *event) override;
    // The rows below the reader's inputs, for a dialog's own choices.
    QGridLayout *extraRows() const { return m_extra; }
    AppContext &ctx() { return m_ctx; }

private:
    AppContext &m_ctx;
    ReaderLookupFields *m_lookup;
    QGridLayout *m_extra;
};

} // namespace tushu::ui
