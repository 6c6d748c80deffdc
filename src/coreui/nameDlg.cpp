/*
 * Shows the library name in one required box and stores it. The constructor lays out the group and
 * the two buttons, then reads the current name. save() writes the box's text with the current
 * operator and calls accept() only after the write succeeds, so a failed save keeps the dialog
 * open with the typed text.
 */
#include "nameDlg.h"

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

TfrmName::TfrmName(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("图书馆名称设置"));
    auto *group = new QGroupBox(QStringLiteral("设置图书馆名称"), this);
    auto *row = new QHBoxLayout(group);
    m_name = new QLineEdit(group);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setMinimumWidth(260);
    row->addWidget(new QLabel(QStringLiteral("图书馆名称："), group));
    row->addWidget(m_name);

    auto *saveButton = ui::makeButton(QStringLiteral("保存(&E)"), this);
    saveButton->setObjectName(QStringLiteral("save"));
    auto *closeButton = ui::makeButton(QStringLiteral("关闭(&C)"), this);
    closeButton->setObjectName(QStringLiteral("close"));
    connect(saveButton, &QPushButton::clicked, this, &TfrmName::save);
    // Close rejects without saving, whatever was typed.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    ui::markRequired(m_name);
    ui::applyInputStyle(this);

    ui::attempt(this, [&] { m_name->setText(libraryName(m_ctx.db())); });
}

void TfrmName::save()
{
    // The text is passed untrimmed, exactly as typed.
    if (!ui::attempt(this, [&] { saveLibraryName(m_ctx.db(), m_ctx.op(), m_name->text()); }))
        return;
    ui::info(QStringLiteral("保存成功！"), this);
    accept();
}
