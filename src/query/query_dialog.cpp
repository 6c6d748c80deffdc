/*
 * A modal query builder with three fixed input rows (text, number, date), each holding a field
 * box, an operator box, a value editor, a relation box and its own add button. The caller calls
 * setup to fill the field boxes for a table text, then shows the dialog and reads confirmed() and
 * condition(). Each added comparison is checked by building a whole Condition from the rows
 * collected so far, and only then is it stored in m_rows and the list. m_rows and the list widget
 * are kept in step, row for row, so removal by list index also removes the matching row.
 */
#include "query_dialog.h"

#include "clock.h"
#include "messages.h"
#include "screen_style.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::query;

namespace {

const QStringList &relations()
{
    // Index 0 is 并且, so every relation box starts on "and" when its current index is set to 0.
    static const QStringList r {QStringLiteral("并且"), QStringLiteral("或者")};
    return r;
}

QComboBox *makeCombo(QWidget *parent, const QString &name, const QStringList &items, int current)
{
    // A current index of -1 leaves the box with nothing selected. addRow refuses such a field box
    // until the operator picks an entry.
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    combo->setCurrentIndex(current);
    return combo;
}

} // namespace

TfrmFind::TfrmFind(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("查询"));
    setModal(true);

    m_textValue = new QLineEdit(this);
    m_textValue->setObjectName(QStringLiteral("textValue"));
    m_numberValue = new QLineEdit(this);
    m_numberValue->setObjectName(QStringLiteral("numberValue"));
    // The validator only limits what can be typed. A partly typed number can still be left in the
    // box, so the value is checked again through Condition::fromRows when its row is added.
    m_numberValue->setValidator(
        new QRegularExpressionValidator(QRegularExpression(numberValuePattern()), m_numberValue));
    m_dateValue = new QDateEdit(this);
    m_dateValue->setObjectName(QStringLiteral("dateValue"));
    m_dateValue->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_dateValue->setCalendarPopup(true);

    // The value widgets are also kept as typed members, so addRow can read the line edits by a
    // cast and the date edit directly. Operator index 0 is "=" because the lists come from
    // operatorsEqualsFirst.
    m_inputs[TextRow] = {makeCombo(this, QStringLiteral("textField"), {}, -1),
        makeCombo(this, QStringLiteral("textOp"), operatorsEqualsFirst(query::FieldKind::Text), 0), m_textValue,
        makeCombo(this, QStringLiteral("textRelation"), relations(), 0)};
    m_inputs[NumberRow] = {makeCombo(this, QStringLiteral("numberField"), {}, -1),
        makeCombo(this, QStringLiteral("numberOp"), operatorsEqualsFirst(query::FieldKind::Number), 0), m_numberValue,
        makeCombo(this, QStringLiteral("numberRelation"), relations(), 0)};
    m_inputs[DateRow] = {makeCombo(this, QStringLiteral("dateField"), {}, -1),
        makeCombo(this, QStringLiteral("dateOp"), operatorsEqualsFirst(query::FieldKind::Date), 0), m_dateValue,
        makeCombo(this, QStringLiteral("dateRelation"), relations(), 0)};

    auto *grid = new QGridLayout;
    const QStringList heads {
        QStringLiteral("查询字段"), QStringLiteral("查询方法"), QStringLiteral("查询内容"), QStringLiteral("并且或者")};
    // Headings go in columns 1 to 4. Column 0 holds the row names and column 5 the add buttons.
    for (int c = 0; c < heads.size(); ++c)
        grid->addWidget(new QLabel(heads[c], this), 0, c + 1);
    const QStringList rowNames {QStringLiteral("文本："), QStringLiteral("数字："), QStringLiteral("日期：")};
    const QStringList buttonTexts {
        QStringLiteral("添加条件(&A)"), QStringLiteral("添加条件(&B)"), QStringLiteral("添加条件(&C)")};
    const QStringList buttonNames {QStringLiteral("addText"), QStringLiteral("addNumber"), QStringLiteral("addDate")};
    // Kind values 0 to 2 index m_inputs and the three name lists in the same order. k is captured
    // by value, so each button adds a row of its own kind.
    for (int k = TextRow; k <= DateRow; ++k) {
        const InputRow &in = m_inputs[k];
        in.field->setMinimumWidth(140);
        in.value->setMinimumWidth(140);
        grid->addWidget(new QLabel(rowNames[k], this), k + 1, 0);
        grid->addWidget(in.field, k + 1, 1);
        grid->addWidget(in.op, k + 1, 2);
        grid->addWidget(in.value, k + 1, 3);
        grid->addWidget(in.relation, k + 1, 4);
        auto *add = ui::makeButton(buttonTexts[k], this);
        add->setObjectName(buttonNames[k]);
        connect(add, &QPushButton::clicked, this, [this, k] { addRow(Kind(k)); });
        grid->addWidget(add, k + 1, 5);
    }

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("conditions"));
    // The list reuses the grid headings, so its four columns line up with field, operator, value
    // and relation of each stored row.
    m_list->setHeaderLabels(heads);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);

    auto button = [this](const QString &text, const QString &name) {
        auto *b = ui::makeButton(text, this);
        b->setObjectName(name);
        return b;
    };
    auto *removeButton = button(QStringLiteral("删除条件(&D)"), QStringLiteral("removeRow"));
    auto *removeAllButton = button(QStringLiteral("删除全部(&F)"), QStringLiteral("removeAll"));
    auto *confirmButton = button(QStringLiteral("确定查询"), QStringLiteral("confirm"));
    auto *cancelButton = button(QStringLiteral("取消返回"), QStringLiteral("cancel"));
    connect(removeButton, &QPushButton::clicked, this, &TfrmFind::removeRow);
    connect(removeAllButton, &QPushButton::clicked, this, &TfrmFind::removeAll);
    connect(confirmButton, &QPushButton::clicked, this, &TfrmFind::confirm);
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        // Clearing the flag before reject means a cancel never leaves an earlier confirmation
        // visible to the caller.
        m_confirmed = false;
        reject();
    });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(removeButton);
    buttons->addWidget(removeAllButton);
    buttons->addStretch();
    buttons->addWidget(confirmButton);
    buttons->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(720, 420);

    ui::applyInputStyle(this);
}

void TfrmFind::setup(const QString &tableText, const QStringList &textFields, const QStringList &numberFields,
    const QStringList &dateFields, const QString &caption)
{
    // Everything is checked before anything changes, so a refused set-up leaves the screen as it was.
    const QList<Field> offered = fieldsForTables(tableText);
    // Both arrays are indexed by Kind, so every label in row k must be a field of kinds[k]. For
    // example, a date column passed in numberFields throws 查询字段类型不符. Labels are compared with
    // Field::label, so a qualified field must be given as table.name.
    const FieldKind kinds[3] = {FieldKind::Text, FieldKind::Number, FieldKind::Date};
    const QStringList *lists[3] = {&textFields, &numberFields, &dateFields};
    for (int k = TextRow; k <= DateRow; ++k) {
        for (const QString &label : *lists[k]) {
            auto it = std::find_if(offered.begin(), offered.end(), [&](const Field &f) { return f.label() == label; });
            if (it == offered.end())
                throw Error(QStringLiteral("查询字段不存在：%1").arg(label));
            if (it->kind != kinds[k])
                throw Error(QStringLiteral("查询字段类型不符：%1").arg(label));
        }
    }

    m_tableText = tableText;
    setWindowTitle(caption.isEmpty() ? QStringLiteral("查询") : caption);
    for (int k = TextRow; k <= DateRow; ++k) {
        QComboBox *field = m_inputs[k].field;
        field->clear();
        field->addItems(*lists[k]);
        field->setCurrentIndex(-1);
        m_inputs[k].op->setCurrentIndex(0); // "=" in all three lists
        m_inputs[k].relation->setCurrentIndex(0);
    }
    m_textValue->clear();
    m_numberValue->clear();
    m_dateValue->setDate(Clock::today());
    // Clearing the rows and resetting m_condition to an empty condition of the new table text
    // means condition() stays empty until the next confirm.
    removeAll();
    m_condition = Condition(tableText);
    m_confirmed = false;
}

void TfrmFind::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show asked for by the program resets the flag and the focus. A show coming from the
    // window system keeps the operator's work as it is.
    if (event->spontaneous())
        return;
    m_confirmed = false;
    m_inputs[TextRow].field->setFocus();
}

void TfrmFind::addRow(Kind kind)
{
    const InputRow &in = m_inputs[kind];
    if (in.field->currentIndex() < 0) {
        ui::warn(QStringLiteral("查询字段不能为空！"), this);
        in.field->setFocus();
        return;
    }
    if (in.op->currentIndex() < 0) {
        ui::warn(QStringLiteral("查询方法不能为空！"), this);
        in.op->setFocus();
        return;
    }
    QString value;
    // A date edit always holds a date, so the date row needs no empty check.
    if (kind == DateRow) {
        value = m_dateValue->date().toString(QStringLiteral("yyyy-MM-dd"));
    } else {
        value = static_cast<QLineEdit *>(in.value)->text();
        if (value.trimmed().isEmpty()) {
            ui::warn(QStringLiteral("查询内容不能为空！"), this);
            in.value->setFocus();
            return;
        }
    }

    const Comparison comparison {in.field->currentText(), in.op->currentText(), value};
    const QString relation = in.relation->currentText();
    // Checking a copy with the new row appended means a refused row leaves m_rows and the list
    // unchanged. The new row's relation is unused while it is the last row, but it joins it to any
    // row added after it.
    auto rows = m_rows;
    rows.append({comparison, relation});
    // The logic checks the value against its field (a number that is not one is refused here).
    if (!ui::attempt(this, [&] { Condition::fromRows(m_tableText, rows); })) {
        in.value->setFocus();
        return;
    }
    m_rows = rows;
    auto *item = new QTreeWidgetItem(m_list, {comparison.field, comparison.op, comparison.value, relation});
    m_list->setCurrentItem(item);

    // The date row keeps its field and date so several date comparisons can be added quickly. The
    // text and number rows are emptied and the focus returns to the text field.
    if (kind != DateRow) {
        in.field->setCurrentIndex(-1);
        static_cast<QLineEdit *>(in.value)->clear();
        m_inputs[TextRow].field->setFocus();
    }
}

void TfrmFind::removeRow()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // The index is read before the item is deleted. It is valid for m_rows because items and rows
    // are always appended and removed together.
    const int row = m_list->indexOfTopLevelItem(item);
    delete item;
    m_rows.removeAt(row);
}

void TfrmFind::removeAll()
{
    m_list->clear();
    m_rows.clear();
}

void TfrmFind::confirm()
{
    if (m_rows.isEmpty()) {
        ui::warn(QStringLiteral("查询条件不能为空！"), this);
        m_inputs[TextRow].field->setFocus();
        return;
    }
    Condition condition;
    // A failure is reported by ui::attempt and the dialog stays open with its rows. Only a
    // condition that builds sets m_condition and the flag.
    if (!ui::attempt(this, [&] { condition = Condition::fromRows(m_tableText, m_rows); }))
        return;
    m_condition = condition;
    m_confirmed = true;
    accept();
}

} // namespace tushu::ui
