// 退出系统: how to leave when the main window closes (exit, back up and exit, switch operator, cancel).
#pragma once

#include <QDialog>

namespace tushu::ui {

// The exit options the main window offers when it is closed.
class TfrmExit : public QDialog {
    Q_OBJECT
public:
    enum class Choice { Quit, BackupAndQuit, SwitchUser, Cancel };

    explicit TfrmExit(QWidget *parent = nullptr);
    // What was chosen; closing the dialog without a choice is 直接退出.
    Choice choice() const { return m_choice; }

    void reject() override;

private:
    void choose(Choice choice);
    Choice m_choice = Choice::Quit;
};

} // namespace tushu::ui
