/*
 * A modal picker for one record. The constructor builds a search bar over the design's
 * searchFields, a row-selecting ListGrid with the design's columns, and the 选择 and 关闭 buttons.
 * Each show by the program resets the choice and the boxes and loads every record through
 * baseQuery. search adds one fieldFilter for the chosen field, operator and value, and choose
 * reads numberField from the current row and accepts. pickBelow ties these together and returns
 * the chosen number or nullopt after exec.
 */
#include "record_picker.h"

#include "app_context.h"
#include "list_grid.h"
#include "messages.h"
#include "screen_style.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::query;

RecordPicker::RecordPicker(AppContext &ctx, RecordPickerDesign design, QWidget *parent)
    : ScreenDialog(ctx, {}, parent),
      m_ctx(ctx),
      m_design(std::move(design)),
      m_field(new QComboBox(this)),
      m_operator(new QComboBox(this)),
      m_value(new QLineEdit(this)),
      m_grid(new ListGrid(ctx.db(), this))
{
    setWindowTitle(m_design.caption);
    resize(900, 480);
    m_field->setObjectName(QStringLiteral("field"));
    m_field->addItems(m_design.searchFields);
    m_operator->setObjectName(QStringLiteral("operator"));
    // Every search field is offered the same text operators, whatever the column's type.
    m_operator->addItems(operatorsEqualsFirst(query::FieldKind::Text));
    m_value->setObjectName(QStringLiteral("value"));
    connect(m_value, &QLineEdit::returnPressed, this, &RecordPicker::search);
    auto *go = ui::makeButton(QStringLiteral("查询"), this);
    connect(go, &QPushButton::clicked, this, &RecordPicker::search);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("查询字段"), this));
    bar->addWidget(m_field);
    bar->addWidget(m_operator);
    bar->addWidget(m_value, 1);
    bar->addWidget(go);

    m_grid->setObjectName(QStringLiteral("records"));
    m_grid->setSelection(ListGrid::Selection::Rows);
    m_grid->setColumns(m_design.columns);
    // Activating a row chooses it, just as the 选择 button does.
    connect(m_grid, &ListGrid::rowActivated, this, [this] { choose(); });

    auto *take = ui::makeButton(QStringLiteral("选择"), this);
    take->setObjectName(QStringLiteral("choose"));
    auto *cancel = ui::makeButton(QStringLiteral("关闭"), this);
    connect(take, &QPushButton::clicked, this, &RecordPicker::choose);
    // Clearing m_chosen before rejecting makes pickBelow return nullopt.
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_chosen = false;
        reject();
    });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(take);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
}

RecordQuery RecordPicker::baseQuery() const
{
    return tableRecords(m_design.table, m_design.fields, m_design.numberField);
}

void RecordPicker::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shows from the window system, such as restoring a minimised window, keep the current search
    // and grid; only a show by the program resets them.
    if (event->spontaneous())
        return;
    m_chosen = false;
    m_number.clear();
    m_field->setCurrentIndex(0);
    // Starts on the fuzzy operator, not the first item. If findText finds no such item it returns
    // -1, the box is left empty, and search then returns early.
    m_operator->setCurrentIndex(m_operator->findText(fuzzyOperator()));
    showFirstRecords();
    m_value->setFocus();
}

void RecordPicker::showFirstRecords()
{
    try {
        // Database errors go to a message box, and the dialog stays open.
        m_grid->setQuery(baseQuery());
    } catch (const Error &e) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), e.message(), this);
    }
}

void RecordPicker::search()
{
    const QString field = m_field->currentText();
    const QString op = m_operator->currentText();
    const QString value = m_value->text().trimmed();
    // The field comes from the window's own list, never from what was typed.
    if (!m_design.searchFields.contains(field) || op.isEmpty() || value.isEmpty())
        return;
    // Each search starts again from baseQuery, so filters from earlier searches do not add up.
    RecordQuery query = baseQuery();
    // For the fuzzy operator, matchFragment trims the value again and matches it anywhere in the
    // field.
    query.where(fieldFilter(m_ctx.db().kind(), field, op, value));
    try {
        m_grid->setQuery(query);
    } catch (const Error &e) {
        ui::message(ui::MessageKind::Critical, QStringLiteral("提示"), e.message(), this);
    }
}

void RecordPicker::choose()
{
    if (m_grid->rowCount() == 0)
        return;
    // When the current row gives no valid value, the dialog stays open and nothing is chosen.
    const QVariant number = m_grid->currentValue(m_design.numberField);
    if (!number.isValid())
        return;
    // The number is handed back trimmed, and m_chosen is set only together with it.
    m_number = number.toString().trimmed();
    m_chosen = true;
    accept();
}

std::optional<QString> RecordPicker::pickBelow(QWidget *anchor)
{
    // Puts the dialog's top-left corner at the anchor's bottom-left corner, in screen coordinates.
    if (anchor)
        move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    // exec shows the dialog, which runs showEvent's reset, and blocks until choose accepts or the
    // dialog is rejected.
    exec();
    if (!chosen())
        return std::nullopt;
    return chosenNumber();
}

} // namespace tushu::ui
