/*
 * Lays out what the loss, cancellation and card-return dialogs share, and routes their action. The
 * ReaderLookupFields member owns the number input and the reader looked up. act() hands that
 * reader to the subclass's confirmAndRun and accepts the dialog only when it reports true.
 */
#include "reader_card_dialog.h"

#include "app_context.h"
#include "messages.h"
#include "reader_lookup_fields.h"
#include "screen_style.h"

#include <QShowEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::readers;

ReaderCardDialog::ReaderCardDialog(
    AppContext &ctx, const QString &caption, const QString &actionText, bool withRefund, QWidget *parent)
    : ScreenDialog(ctx, {Right::BasicOperations}, parent), m_ctx(ctx)
{
    setWindowTitle(caption);

    // withRefund adds a 退还押金： row to the lookup fields, with "refund" as its name.
    m_lookup = withRefund ? new ReaderLookupFields(ctx, this, QStringLiteral("退还押金："), QStringLiteral("refund"))
                          : new ReaderLookupFields(ctx, this);
    auto *group = new QGroupBox(QStringLiteral("读者信息"), this);
    auto *grid = new QGridLayout(group);
    const int row = m_lookup->addRows(grid, 0);
    m_extra = new QGridLayout;
    // A subclass's own rows go in m_extra, which sits at the row addRows returns, after the
    // lookup's rows, and spans both columns.
    grid->addLayout(m_extra, row, 0, 1, 2);

    auto *actionButton = ui::makeButton(actionText, this);
    actionButton->setObjectName(QStringLiteral("act"));
    auto *closeButton = ui::makeButton(QStringLiteral("关闭(&C)"), this);
    closeButton->setObjectName(QStringLiteral("close"));
    connect(actionButton, &QPushButton::clicked, this, [this] { act(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(actionButton);
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    resize(420, sizeHint().height());
    ui::applyInputStyle(this);
}

void ReaderCardDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimized window. Only
    // a show the program asks for clears the reader and the subclass's choices and puts focus back
    // on the number.
    if (event->spontaneous())
        return;
    m_lookup->clear();
    resetChoices();
    m_lookup->numberBox()->setFocus();
}

bool ReaderCardDialog::lookup(const QString &number)
{
    return m_lookup->lookup(number);
}

bool ReaderCardDialog::lookup()
{
    return m_lookup->lookup();
}

void ReaderCardDialog::pickReader()
{
    m_lookup->pickReader();
}

const std::optional<Reader> &ReaderCardDialog::reader() const
{
    return m_lookup->reader();
}

bool ReaderCardDialog::act()
{
    if (!m_lookup->requireReader())
        return false;
    if (!confirmAndRun(*m_lookup->reader()))
        return false;
    accept();
    return true;
}

} // namespace tushu::ui
