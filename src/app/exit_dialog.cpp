/*
 * Builds the modal exit-options dialog. Each of the four buttons records its choice and accepts
 * the dialog, while closing it any other way records Quit and rejects it, so the caller must read
 * choice() and not the dialog's result.
 */
#include "exit_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tushu::ui {

TfrmExit::TfrmExit(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("退出选项"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(14);
    auto *prompt = new QLabel(QStringLiteral("请选择退出方式："), this);
    layout->addWidget(prompt);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    const struct {
        const char *name;
        QString caption;
        Choice choice;
    } buttons[] = {
        {"quit", QStringLiteral("直接退出"), Choice::Quit},
        {"backupQuit", QStringLiteral("备份退出"), Choice::BackupAndQuit},
        {"switchUser", QStringLiteral("切换用户"), Choice::SwitchUser},
        {"cancel", QStringLiteral("取消退出"), Choice::Cancel},
    };
    for (const auto &b : buttons) {
        auto *button = new QPushButton(b.caption, this);
        button->setObjectName(QLatin1String(b.name));
        // With auto-default off, no button becomes the default when it takes focus, so Enter does
        // not press whichever exit button has focus.
        button->setAutoDefault(false);
        button->setMinimumWidth(90);
        // The choice is copied out of the local table and captured by value, because the table is
        // gone once the constructor returns.
        const Choice choice = b.choice;
        connect(button, &QPushButton::clicked, this, [this, choice] { choose(choice); });
        row->addWidget(button);
    }
    layout->addLayout(row);
    setFixedSize(sizeHint());
}

void TfrmExit::choose(Choice choice)
{
    m_choice = choice;
    accept();
}

void TfrmExit::reject()
{
    // Closing the dialog (close box or Esc) leaves the program like 直接退出.
    m_choice = Choice::Quit;
    // The dialog still ends as Rejected, though choice() now reports Quit.
    QDialog::reject();
}

} // namespace tushu::ui
