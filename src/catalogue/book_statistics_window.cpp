/*
 * Shows five catalogue totals in a dialog opened with the 系统管理 right. The value labels are kept in
 * m_figures under their captions. clearFigures resets them to zero, and run fills them from
 * catalogueTotals using the stored condition and title columns. The title columns start from the
 * settings until setCondition replaces them.
 */
#include "book_statistics_window.h"

#include "app_context.h"
#include "messages.h"
#include "screen_style.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::catalogue;

TfrmbookTj::TfrmbookTj(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemAdministration}, parent), m_ctx(ctx), m_titleColumns(ctx.settings().titleColumns)
{
    setWindowTitle(QStringLiteral("书籍统计"));
    auto *form = new QFormLayout;
    // Each caption serves as the label's object name and its key in m_figures, so run and figure
    // must use exactly these texts.
    for (const char *name : {"馆藏总量", "借出数量", "剩余数量", "书籍种类", "图书总价"}) {
        auto *value = new QLabel(this);
        value->setObjectName(QString::fromUtf8(name));
        value->setStyleSheet(QStringLiteral("color: #0000c0; font-weight: bold; font-size: 14pt"));
        form->addRow(QString::fromUtf8(name) + QStringLiteral("："), value);
        m_figures.insert(QString::fromUtf8(name), value);
    }
    auto *runButton = ui::makeButton(QStringLiteral("开始统计"), this);
    runButton->setObjectName(QStringLiteral("run"));
    auto *close = ui::makeButton(QStringLiteral("关闭返回"), this);
    close->setObjectName(QStringLiteral("close"));
    connect(runButton, &QPushButton::clicked, this, &TfrmbookTj::run);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(runButton);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    clearFigures();
    resize(360, sizeHint().height());
}

// The condition is only stored here; it takes effect at the next run.
void TfrmbookTj::setCondition(const QList<query::SqlFragment> &condition, const QString &titleColumns)
{
    m_condition = condition;
    m_titleColumns = titleColumns;
}

QString TfrmbookTj::figure(const QString &name) const
{
    // An unknown name gives an empty text.
    const QLabel *l = m_figures.value(name);
    return l ? l->text() : QString();
}

void TfrmbookTj::clearFigures()
{
    for (auto it = m_figures.begin(); it != m_figures.end(); ++it)
        it.value()->setText(QStringLiteral("0"));
    // The total price is shown with the currency sign and two decimals.
    m_figures.value(QStringLiteral("图书总价"))->setText(QStringLiteral("￥ 0.00"));
}

void TfrmbookTj::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A show the program requests, such as reopening the dialog, resets the figures. A spontaneous
    // show from the window system keeps them.
    if (!event->spontaneous())
        clearFigures();
}

void TfrmbookTj::run()
{
    // Figures are cleared first, so a failed count shows zeros instead of the previous results.
    clearFigures();
    try {
        const CatalogueTotals t
            = catalogueTotals(m_ctx.db(), m_condition, m_ctx.settings().isOneToOne(), m_titleColumns);
        m_figures.value(QStringLiteral("馆藏总量"))->setText(QString::number(t.copies));
        m_figures.value(QStringLiteral("借出数量"))->setText(QString::number(t.lent));
        m_figures.value(QStringLiteral("剩余数量"))->setText(QString::number(t.remaining));
        m_figures.value(QStringLiteral("书籍种类"))->setText(QString::number(t.titles));
        m_figures.value(QStringLiteral("图书总价"))->setText(QStringLiteral("￥ ") + amountText(t.value));
    } catch (const Error &e) {
        // Values that cannot be read stay 0.
        qWarning("catalogue statistics: %s", e.what());
    }
}

} // namespace tushu::ui
