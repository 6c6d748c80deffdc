/*
 * Adds a choice between 挂失 and 解挂 to the shared reader-card dialog and, once a reader is given,
 * asks the operator to confirm before changing that card's loss state in the database. The base
 * class builds the dialog and calls confirmAndRun and resetChoices.
 */
#include "reader_loss_dialog.h"

#include "app_context.h"
#include "card_status.h"
#include "messages.h"
#include "screen_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QRadioButton>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::readers;

TfrmReaderGs::TfrmReaderGs(AppContext &ctx, QWidget *parent)
    : ReaderCardDialog(ctx, QStringLiteral("读者挂失"), QStringLiteral("确定(&E)"), false, parent)
{
    m_report = new QRadioButton(QStringLiteral("挂失"), this);
    m_report->setObjectName(QStringLiteral("report"));
    m_lift = new QRadioButton(QStringLiteral("解挂"), this);
    m_lift->setObjectName(QStringLiteral("lift"));
    // 挂失 is the starting choice, and resetChoices returns to it.
    m_report->setChecked(true);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_report);
    row->addWidget(m_lift);
    row->addStretch();
    extraRows()->addLayout(row, 0, 0);
}

void TfrmReaderGs::setLift(bool lift)
{
    (lift ? m_lift : m_report)->setChecked(true);
}

void TfrmReaderGs::resetChoices()
{
    m_report->setChecked(true);
}

bool TfrmReaderGs::confirmAndRun(const Reader &reader)
{
    // The two radio buttons are siblings, so Qt keeps them mutually exclusive; only m_lift needs
    // testing, and anything else means Report.
    const LossAction action = m_lift->isChecked() ? LossAction::Lift : LossAction::Report;
    const QString operation = lossActionText(action);
    const QString question = QStringLiteral("您选择的操作为：[%1],当前读者：卡号为%2,姓名为%3,是否确定操作？[Y/N]")
                                 .arg(operation, reader.number, reader.name);
    // Declining returns false before anything is written. A failure inside changeLossState also
    // returns false, and the success message is skipped.
    if (!ui::ask(QStringLiteral("确认"), question, this))
        return false;
    if (!ui::attempt(this, [&] { changeLossState(ctx().db(), ctx().op(), reader.number, action); }))
        return false;
    ui::info(operation + QStringLiteral("操作成功！"), this);
    return true;
}

} // namespace tushu::ui
