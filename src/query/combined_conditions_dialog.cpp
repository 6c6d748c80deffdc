/*
 * TfrmZhtj lists the names of conditions saved for the table text given to setTableText, read
 * through query::savedConditionNames. The constructor loads nothing, so setTableText must be
 * called before the list holds anything. Open, from the button or a double click, records the
 * current name and accepts. Delete asks first, removes the condition through
 * query::deleteSavedCondition and lists the names again, keeping the selection near the same row.
 */
#include "combined_conditions_dialog.h"

#include "app_context.h"
#include "messages.h"
#include "query_condition.h"
#include "screen_style.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;

TfrmZhtj::TfrmZhtj(AppContext &ctx, QWidget *parent) : ScreenDialog(ctx, {}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("综合查询条件"));
    m_names = new QListWidget(this);
    m_names->setObjectName(QStringLiteral("names"));
    connect(m_names, &QListWidget::itemDoubleClicked, this, &TfrmZhtj::open);

    auto button = [this](const QString &text, const QString &name) {
        auto *b = ui::makeButton(text, this);
        b->setObjectName(name);
        return b;
    };
    auto *openButton = button(QStringLiteral("打开"), QStringLiteral("open"));
    auto *deleteButton = button(QStringLiteral("删除"), QStringLiteral("delete"));
    auto *closeButton = button(QStringLiteral("关闭"), QStringLiteral("close"));
    connect(openButton, &QPushButton::clicked, this, &TfrmZhtj::open);
    connect(deleteButton, &QPushButton::clicked, this, &TfrmZhtj::remove);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(openButton);
    buttons->addWidget(deleteButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_names, 1);
    layout->addLayout(buttons);
    resize(380, 300);
}

void TfrmZhtj::setTableText(const QString &tableText)
{
    m_tableText = tableText;
    m_confirmed = false;
    m_chosen.clear();
    // Row 0 makes the first saved name current.
    refresh(0);
}

void TfrmZhtj::refresh(int row)
{
    QStringList names;
    // When the read does not complete, names stays empty and the list below is cleared.
    ui::attempt(this, [&] { names = query::savedConditionNames(m_ctx.db(), m_tableText); });
    m_names->clear();
    m_names->addItems(names);
    if (!names.isEmpty())
        m_names->setCurrentRow(qBound(0, row, int(names.size()) - 1));
}

void TfrmZhtj::open()
{
    QListWidgetItem *item = m_names->currentItem();
    if (!item)
        return;
    m_chosen = item->text();
    m_confirmed = true;
    accept();
}

void TfrmZhtj::remove()
{
    QListWidgetItem *item = m_names->currentItem();
    if (!item)
        return;
    if (!ui::ask(QStringLiteral("提示"), QStringLiteral("是否确定删除当前查询条件？"), this, true,
            ui::MessageKind::WarningQuestion))
        return;
    // The row and the name are taken before the deletion and the refresh clear the list.
    const int row = m_names->currentRow();
    const QString name = item->text();
    // The list is read again only when the deletion succeeded; otherwise it stays as it was.
    if (ui::attempt(this, [&] { query::deleteSavedCondition(m_ctx.db(), m_tableText, name); }))
        refresh(row);
}

} // namespace tushu::ui
