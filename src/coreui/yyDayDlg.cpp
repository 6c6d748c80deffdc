/*
 * A dialog for how many days a reservation holds. It has one required line edit, filled from the
 * database when the dialog is built and saved with the session's operator through
 * saveReservationDays. A failed load or save shows a warning through ui::attempt; a successful
 * save reports success and closes the dialog as accepted.
 */
#include "yyDayDlg.h"

#include "appcontext.h"
#include "messages.h"
#include "screenstyle.h"
#include "settings.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tushu;

TfrmyyDay::TfrmyyDay(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("预约天数设置"));
    auto *group = new QGroupBox(QStringLiteral("设置预约天数"), this);
    auto *row = new QHBoxLayout(group);
    m_days = new QLineEdit(group);
    m_days->setObjectName(QStringLiteral("days"));
    row->addWidget(new QLabel(QStringLiteral("预约天数："), group));
    row->addWidget(m_days);

    auto *saveButton = ui::makeButton(QStringLiteral("保存(&E)"), this);
    saveButton->setObjectName(QStringLiteral("save"));
    auto *closeButton = ui::makeButton(QStringLiteral("关闭(&C)"), this);
    closeButton->setObjectName(QStringLiteral("close"));
    connect(saveButton, &QPushButton::clicked, this, &TfrmyyDay::save);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    ui::markRequired(m_days);
    ui::applyInputStyle(this);

    // A failed read leaves the field empty, and the dialog still opens.
    ui::attempt(this, [&] { m_days->setText(QString::number(reservationDays(m_ctx.db()))); });
}

void TfrmyyDay::save()
{
    // The text goes to saveReservationDays as typed; a refusal there keeps the dialog open so the
    // operator can correct it.
    if (!ui::attempt(this, [&] { saveReservationDays(m_ctx.db(), m_ctx.op(), m_days->text()); }))
        return;
    ui::info(QStringLiteral("保存成功！"), this);
    accept();
}
