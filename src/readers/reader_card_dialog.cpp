#include "reader_card_dialog.h"

#include "app_context.h"
#include "messages.h"
#include "screen_style.h"
#include "reader_picker.h"

#include <QShowEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::readers;

ReaderCardDialog::ReaderCardDialog(AppContext &ctx, const QString &caption, const QString &actionText, bool withRefund,
                                   QWidget *parent)
    : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(caption);

    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("number"));
    ui::markRequired(m_number);
    auto readOnly = [this](const QString &name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        return edit;
    };
    m_name = readOnly(QStringLiteral("name"));
    m_type = readOnly(QStringLiteral("type"));
    auto *pickButton = ui::makeButton(QStringLiteral("…"), this);
    pickButton->setObjectName(QStringLiteral("pick"));
    pickButton->setToolTip(QStringLiteral("选择读者"));
    pickButton->setFixedWidth(32);
    auto *lookupButton = ui::makeButton(QStringLiteral("查询"), this);
    lookupButton->setObjectName(QStringLiteral("lookup"));
    connect(pickButton, &QPushButton::clicked, this, &ReaderCardDialog::pickReader);
    connect(lookupButton, &QPushButton::clicked, this, [this] { lookup(); });
    connect(m_number, &QLineEdit::returnPressed, this, [this] { lookup(); });
    connect(m_number, &QLineEdit::textEdited, this, [this] {
        if (m_reader) {
            m_reader.reset();
            showReader();
        }
    });

    auto *group = new QGroupBox(QStringLiteral("读者信息"), this);
    auto *grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("读者编号："), group), 0, 0);
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(m_number, 1);
    numberRow->addWidget(pickButton);
    numberRow->addWidget(lookupButton);
    grid->addLayout(numberRow, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("读者姓名："), group), 1, 0);
    grid->addWidget(m_name, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("读者类型："), group), 2, 0);
    grid->addWidget(m_type, 2, 1);
    if (withRefund) {
        m_refund = readOnly(QStringLiteral("refund"));
        m_refund->setAlignment(Qt::AlignRight);
        grid->addWidget(new QLabel(QStringLiteral("退还押金："), group), 3, 0);
        grid->addWidget(m_refund, 3, 1);
    }
    m_extra = new QGridLayout;
    grid->addLayout(m_extra, 4, 0, 1, 2);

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
    if (event->spontaneous())
        return;
    m_reader.reset();
    m_number->clear();
    showReader();
    resetChoices();
    m_number->setFocus();
}

void ReaderCardDialog::showReader()
{
    m_name->setText(m_reader ? m_reader->name : QString());
    m_type->setText(m_reader ? m_reader->type : QString());
    if (m_refund)
        m_refund->setText(m_reader ? m_reader->deposit.toString() : QStringLiteral("0"));
}

bool ReaderCardDialog::lookup(const QString &number)
{
    m_number->setText(number);
    return lookup();
}

bool ReaderCardDialog::lookup()
{
    std::optional<Reader> found;
    if (!ui::attempt(this, [&] { found = findReader(m_ctx.db(), m_number->text()); }))
        return false;
    m_reader = found;
    showReader();
    if (!found) {
        ui::warn(QStringLiteral("没有找到该读者，请重新输入读者编号！"), this);
        m_number->setFocus();
        m_number->selectAll();
        return false;
    }
    m_number->setText(found->number);
    return true;
}

void ReaderCardDialog::pickReader()
{
    if (const std::optional<QString> number = TfrmSelReader::pickReader(m_ctx, m_number))
        lookup(*number);
}

bool ReaderCardDialog::act()
{
    if (!m_reader || m_reader->number.trimmed().isEmpty() || m_reader->name.trimmed().isEmpty()
        || m_reader->type.trimmed().isEmpty()) {
        ui::warn(QStringLiteral("请先输入读者编号！"), this);
        m_number->setFocus();
        return false;
    }
    if (!confirmAndRun(*m_reader))
        return false;
    accept();
    return true;
}

} // namespace tushu::ui
