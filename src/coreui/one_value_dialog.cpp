/*
 * Builds a one-box settings screen entirely from a Design: its caption, group title, label, object
 * name and width shape the layout, and its load and save functions carry the value in and out.
 * Loading runs once, at the end of construction. save() passes the box's text to the design's save
 * and accepts only when that succeeds.
 */
#include "one_value_dialog.h"

#include "app_context.h"
#include "messages.h"
#include "screen_style.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;

OneValueDialog::OneValueDialog(AppContext &ctx, Design design, QWidget *parent)
    : ScreenDialog(ctx, {Right::SystemSettings}, parent), m_ctx(ctx), m_design(std::move(design))
{
    setWindowTitle(m_design.caption);
    auto *group = new QGroupBox(m_design.group, this);
    auto *row = new QHBoxLayout(group);
    m_input = new QLineEdit(group);
    m_input->setObjectName(m_design.objectName);
    // A width of 0 or less keeps the box's own minimum.
    if (m_design.minimumWidth > 0)
        m_input->setMinimumWidth(m_design.minimumWidth);
    row->addWidget(new QLabel(m_design.label, group));
    row->addWidget(m_input);

    auto *saveButton = ui::makeButton(QStringLiteral("保存(&E)"), this);
    saveButton->setObjectName(QStringLiteral("save"));
    auto *closeButton = ui::makeButton(QStringLiteral("关闭(&C)"), this);
    closeButton->setObjectName(QStringLiteral("close"));
    connect(saveButton, &QPushButton::clicked, this, &OneValueDialog::save);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    ui::markRequired(m_input);
    ui::applyInputStyle(this);
    ui::attempt(this, [&] { m_input->setText(m_design.load(m_ctx)); });
}

void OneValueDialog::save()
{
    // The text is handed over untrimmed; a false result from attempt leaves the dialog open with
    // what was typed.
    if (!ui::attempt(this, [&] { m_design.save(m_ctx, m_input->text()); }))
        return;
    ui::info(QStringLiteral("保存成功！"), this);
    accept();
}

} // namespace tushu::ui
