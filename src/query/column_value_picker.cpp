/*
 * TfrmFindTySel is filled by setValues, which also clears the previous choice, so one dialog can
 * be reused for several fields. choose is reached by a double click or by OK: it stores the text
 * of the current row, sets confirmed and accepts. Cancel leaves confirmed false and the chosen
 * value empty.
 */
#include "column_value_picker.h"

#include "screen_style.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;

TfrmFindTySel::TfrmFindTySel(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("选择列值"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("values"));
    m_list->setColumnCount(1);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TfrmFindTySel::choose);

    auto *okButton = ui::makeButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("ok"));
    auto *cancelButton = ui::makeButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("cancel"));
    connect(okButton, &QPushButton::clicked, this, &TfrmFindTySel::choose);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    resize(260, 320);
}

void TfrmFindTySel::setValues(const QStringList &values, const QString &caption)
{
    // Resetting before the list is refilled stops a reused dialog from reporting the earlier pick.
    m_confirmed = false;
    m_chosen.clear();
    m_list->clear();
    m_list->setHeaderLabels({caption});
    QList<QTreeWidgetItem *> items;
    items.reserve(values.size());
    for (const QString &value : values)
        items.append(new QTreeWidgetItem(QStringList {value}));
    m_list->addTopLevelItems(items);
    // The first value is made current so OK works without a click. An empty list has no current
    // row, so OK does nothing there.
    if (!items.isEmpty())
        m_list->setCurrentItem(items.first());
}

void TfrmFindTySel::choose()
{
    QTreeWidgetItem *item = m_list->currentItem();
    // With no current row the dialog stays open.
    if (!item)
        return;
    m_chosen = item->text(0);
    m_confirmed = true;
    accept();
}

} // namespace tushu::ui
