/*
 * Builds the reader look-up rows shared by dialogs that act on one reader: an editable number with
 * picker and 查询 buttons, then read-only name, type and, when a caption is given, deposit boxes,
 * all parented to the dialog. lookup reads the number, calls findReader, stores the result in
 * m_reader and calls showReader to fill the read-only boxes; a user edit of the number drops
 * m_reader again. The dialog calls addRows to place the rows and requireReader before its own
 * action.
 */
#include "reader_lookup_fields.h"

#include "app_context.h"
#include "messages.h"
#include "reader_picker.h"
#include "screen_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::readers;

ReaderLookupFields::ReaderLookupFields(
    AppContext &ctx, QWidget *dialog, const QString &depositCaption, const QString &depositName)
    : QObject(dialog), m_ctx(ctx), m_dialog(dialog), m_depositCaption(depositCaption)
{
    auto readOnly = [dialog](const QString &name) {
        auto *edit = new QLineEdit(dialog);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        return edit;
    };
    m_number = new QLineEdit(dialog);
    m_number->setObjectName(QStringLiteral("number"));
    ui::markRequired(m_number);
    m_name = readOnly(QStringLiteral("name"));
    m_type = readOnly(QStringLiteral("type"));
    // The deposit box exists only when a caption is given; otherwise m_deposit stays null, and
    // addRows and showReader check for that.
    if (!depositCaption.isEmpty()) {
        m_deposit = readOnly(depositName);
        m_deposit->setAlignment(Qt::AlignRight);
    }

    auto *pickButton = ui::makeButton(QStringLiteral("…"), dialog);
    pickButton->setObjectName(QStringLiteral("pick"));
    pickButton->setToolTip(QStringLiteral("选择读者"));
    pickButton->setFixedWidth(32);
    auto *lookupButton = ui::makeButton(QStringLiteral("查询"), dialog);
    lookupButton->setObjectName(QStringLiteral("lookup"));
    connect(pickButton, &QPushButton::clicked, this, &ReaderLookupFields::pickReader);
    connect(lookupButton, &QPushButton::clicked, this, [this] { lookup(); });
    connect(m_number, &QLineEdit::returnPressed, this, [this] {
        if (lookup())
            emit readerEntered();
    });
    // textEdited fires for typing but not for setText, so lookup writing the stored number back
    // does not forget the reader just found.
    connect(m_number, &QLineEdit::textEdited, this, [this] {
        if (m_reader) {
            m_reader.reset();
            showReader();
        }
    });

    m_numberRow = new QWidget(dialog);
    auto *numberLayout = new QHBoxLayout(m_numberRow);
    numberLayout->setContentsMargins(0, 0, 0, 0);
    numberLayout->addWidget(m_number, 1);
    numberLayout->addWidget(pickButton);
    numberLayout->addWidget(lookupButton);
    showReader();
}

int ReaderLookupFields::addRows(QGridLayout *grid, int row, Qt::Alignment captionAlignment)
{
    // Caption in column 0, input in column 1; starting at row 2, the three rows return 5, or 6
    // with the deposit row.
    auto addRow = [&](const QString &caption, QWidget *input) {
        grid->addWidget(new QLabel(caption, m_dialog), row, 0, captionAlignment);
        grid->addWidget(input, row, 1);
        ++row;
    };
    addRow(QStringLiteral("读者编号："), m_numberRow);
    addRow(QStringLiteral("读者姓名："), m_name);
    addRow(QStringLiteral("读者类型："), m_type);
    if (m_deposit)
        addRow(m_depositCaption, m_deposit);
    return row;
}

void ReaderLookupFields::showReader()
{
    m_name->setText(m_reader ? m_reader->name : QString());
    m_type->setText(m_reader ? m_reader->type : QString());
    // Without a reader the deposit shows 0 rather than staying empty.
    if (m_deposit)
        m_deposit->setText(m_reader ? m_reader->deposit.toString() : QStringLiteral("0"));
}

bool ReaderLookupFields::lookup(const QString &number)
{
    m_number->setText(number);
    return lookup();
}

bool ReaderLookupFields::lookup()
{
    std::optional<Reader> found;
    // When the search itself fails, the previous reader and boxes are kept and false is returned.
    if (!ui::attempt(m_dialog, [&] { found = findReader(m_ctx.db(), m_number->text()); }))
        return false;
    m_reader = found;
    showReader();
    if (!found) {
        ui::warn(QStringLiteral("没有找到该读者，请重新输入读者编号！"), m_dialog);
        m_number->setFocus();
        m_number->selectAll();
        return false;
    }
    // On success the box gets the number as stored, replacing what was typed.
    m_number->setText(found->number);
    return true;
}

void ReaderLookupFields::pickReader()
{
    // When the picker gives no number, nothing changes.
    if (const std::optional<QString> number = TfrmSelReader::pickReader(m_ctx, m_number))
        lookup(*number);
}

bool ReaderLookupFields::requireReader()
{
    if (!m_reader || m_reader->number.trimmed().isEmpty() || m_reader->name.trimmed().isEmpty()
        || m_reader->type.trimmed().isEmpty()) {
        ui::warn(QStringLiteral("请先输入读者编号！"), m_dialog);
        m_number->setFocus();
        return false;
    }
    return true;
}

void ReaderLookupFields::clear()
{
    m_reader.reset();
    m_number->clear();
    showReader();
}

} // namespace tushu::ui
