/*
 * Lets the operator put a condition and a sort order together over the fields of a set of tables,
 * in a modal dialog. Each show that the window system did not start resets it and loads the fields
 * of m_tableText into the field and sort lists. Choosing a field fills the operators and picks the
 * value editor; addCondition checks the rows through Condition::fromRows and writes the
 * condition's text to the editor. The editor's text, possibly edited by hand, is what confirm
 * parses into the condition that the caller reads back. Conditions can be saved and loaded by name
 * for the same table text.
 */
#include "table_query_dialog.h"

#include "app_context.h"
#include "clock.h"
#include "column_value_picker.h"
#include "messages.h"
#include "screen_style.h"
#include "combined_conditions_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tushu::ui {

using namespace tushu;
using namespace tushu::query;

namespace {

// The pages of the value editor, one for each kind of field.
enum ValuePage { TextPage, NumberPage, DatePage };

// Shared by the direction box and the sort list's entries so both show the same words; index 0 of
// the box is ascending, which addSort relies on.
const QString &ascendingText()
{
    static const QString s = QStringLiteral("升序");
    return s;
}

const QString &descendingText()
{
    static const QString s = QStringLiteral("降序");
    return s;
}

// Single selection: the field, operator and sort lists each stand for one choice, read through
// currentRow or currentItem.
QListWidget *makeList(QWidget *parent, const QString &name)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

} // namespace

// No right is passed to ScreenDialog here; the screen that opens the builder has its own.
TfrmFindTy::TfrmFindTy(AppContext &ctx, QWidget *parent) : ScreenDialog(ctx, {}, parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("查询"));
    setModal(true);

    auto button = [this](const QString &text, const QString &name) {
        auto *b = ui::makeButton(text, this);
        b->setObjectName(name);
        return b;
    };

    // The comparison being put together: field, operator, value and relation.
    m_fieldList = makeList(this, QStringLiteral("fields"));
    m_operators = makeList(this, QStringLiteral("operators"));
    m_operators->setMaximumWidth(110);
    // Changing the field refills the operators; clicking or activating an operator moves the focus
    // to the value editor of the current page.
    connect(m_fieldList, &QListWidget::currentRowChanged, this, &TfrmFindTy::fieldChosen);
    connect(m_operators, &QListWidget::itemClicked, this, &TfrmFindTy::focusValueEditor);
    connect(m_operators, &QListWidget::itemActivated, this, &TfrmFindTy::focusValueEditor);

    m_textValue = new QLineEdit(this);
    m_textValue->setObjectName(QStringLiteral("textValue"));
    m_pickButton = button(QStringLiteral("…"), QStringLiteral("pick"));
    m_pickButton->setFixedWidth(28);
    auto *textPage = new QWidget(this);
    auto *textRow = new QHBoxLayout(textPage);
    textRow->setContentsMargins(0, 0, 0, 0);
    textRow->setSpacing(2);
    textRow->addWidget(m_textValue, 1);
    textRow->addWidget(m_pickButton);
    m_numberValue = new QLineEdit(this);
    m_numberValue->setObjectName(QStringLiteral("numberValue"));
    // The number box takes only text matching numberValuePattern.
    m_numberValue->setValidator(
        new QRegularExpressionValidator(QRegularExpression(numberValuePattern()), m_numberValue));
    m_dateValue = new QDateEdit(this);
    m_dateValue->setObjectName(QStringLiteral("dateValue"));
    m_dateValue->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_dateValue->setCalendarPopup(true);
    m_valuePages = new QStackedWidget(this);
    m_valuePages->setObjectName(QStringLiteral("valuePages"));
    // Pages are inserted at the ValuePage indexes so those values can be used as page numbers; the
    // fixed height keeps the layout still when pages change.
    m_valuePages->insertWidget(TextPage, textPage);
    m_valuePages->insertWidget(NumberPage, m_numberValue);
    m_valuePages->insertWidget(DatePage, m_dateValue);
    m_valuePages->setFixedHeight(m_textValue->sizeHint().height());
    connect(m_pickButton, &QPushButton::clicked, this, &TfrmFindTy::pick);
    // Enter in the text or number box adds the condition; the date editor has no such shortcut.
    connect(m_textValue, &QLineEdit::returnPressed, this, &TfrmFindTy::addCondition);
    connect(m_numberValue, &QLineEdit::returnPressed, this, &TfrmFindTy::addCondition);

    m_relation = new QComboBox(this);
    m_relation->setObjectName(QStringLiteral("relation"));
    // The relation joins this row to the next one; reset sets it back to 并且.
    m_relation->addItems({QStringLiteral("并且"), QStringLiteral("或者")});
    auto *addButton = button(QStringLiteral("＋添加条件(&A)"), QStringLiteral("add"));
    connect(addButton, &QPushButton::clicked, this, &TfrmFindTy::addCondition);

    auto *valueColumn = new QVBoxLayout;
    valueColumn->addWidget(new QLabel(QStringLiteral("值"), this));
    valueColumn->addWidget(m_valuePages);
    valueColumn->addWidget(new QLabel(QStringLiteral("关系"), this));
    valueColumn->addWidget(m_relation);
    valueColumn->addStretch();
    valueColumn->addWidget(addButton);
    auto *fieldColumn = new QVBoxLayout;
    fieldColumn->addWidget(new QLabel(QStringLiteral("查询字段"), this));
    fieldColumn->addWidget(m_fieldList);
    auto *operatorColumn = new QVBoxLayout;
    operatorColumn->addWidget(new QLabel(QStringLiteral("比较符"), this));
    operatorColumn->addWidget(m_operators);
    auto *builder = new QHBoxLayout;
    builder->addLayout(fieldColumn, 2);
    builder->addLayout(operatorColumn, 1);
    builder->addLayout(valueColumn, 2);

    // The rows added so far, and the condition they make (which may be edited by hand).
    m_conditionList = new QTreeWidget(this);
    m_conditionList->setObjectName(QStringLiteral("conditions"));
    m_conditionList->setHeaderLabels(
        {QStringLiteral("查询字段"), QStringLiteral("比较符"), QStringLiteral("值"), QStringLiteral("关系")});
    m_conditionList->setRootIsDecorated(false);
    m_conditionList->setToolTip(QStringLiteral("双击删除条件"));
    // Double-clicking a row removes it; the tree's rows and m_rows share their indexes.
    connect(m_conditionList, &QTreeWidget::itemDoubleClicked, this, &TfrmFindTy::removeCondition);
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("editor"));
    m_editor->setTabChangesFocus(true);

    auto *conditionGroup = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *conditionLayout = new QVBoxLayout(conditionGroup);
    conditionLayout->addLayout(builder, 3);
    conditionLayout->addWidget(m_conditionList, 2);
    conditionLayout->addWidget(m_editor, 1);

    // The sort order.
    m_sortFields = makeList(this, QStringLiteral("sortFields"));
    m_sortDirection = new QComboBox(this);
    m_sortDirection->setObjectName(QStringLiteral("sortDirection"));
    m_sortDirection->addItems({ascendingText(), descendingText()});
    m_sortList = makeList(this, QStringLiteral("sortList"));
    auto *addSortButton = button(QStringLiteral("添加排序(&P)"), QStringLiteral("addSort"));
    auto *removeSortButton = button(QStringLiteral("删除排序(&O)"), QStringLiteral("removeSort"));
    connect(addSortButton, &QPushButton::clicked, this, &TfrmFindTy::addSort);
    connect(removeSortButton, &QPushButton::clicked, this, &TfrmFindTy::removeSort);
    auto *sortGroup = new QGroupBox(QStringLiteral("排序"), this);
    auto *sortLayout = new QVBoxLayout(sortGroup);
    sortLayout->addWidget(m_sortFields, 2);
    sortLayout->addWidget(m_sortDirection);
    auto *sortButtons = new QHBoxLayout;
    sortButtons->addWidget(addSortButton);
    sortButtons->addWidget(removeSortButton);
    sortLayout->addLayout(sortButtons);
    sortLayout->addWidget(m_sortList, 1);

    auto *saveButton = button(QStringLiteral("保存条件"), QStringLiteral("save"));
    auto *loadButton = button(QStringLiteral("调用条件"), QStringLiteral("load"));
    auto *confirmButton = button(QStringLiteral("确定查询"), QStringLiteral("confirm"));
    auto *cancelButton = button(QStringLiteral("取消返回"), QStringLiteral("cancel"));
    connect(saveButton, &QPushButton::clicked, this, &TfrmFindTy::saveCondition);
    connect(loadButton, &QPushButton::clicked, this, &TfrmFindTy::loadCondition);
    connect(confirmButton, &QPushButton::clicked, this, &TfrmFindTy::confirm);
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        m_confirmed = false;
        reject();
    });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(saveButton);
    buttons->addWidget(loadButton);
    buttons->addStretch();
    buttons->addWidget(confirmButton);
    buttons->addWidget(cancelButton);

    auto *panes = new QHBoxLayout;
    panes->addWidget(conditionGroup, 3);
    panes->addWidget(sortGroup, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(panes, 1);
    layout->addLayout(buttons);
    resize(860, 560);

    ui::applyInputStyle(this);
}

// Must be called before the dialog is shown, since reset reads the table text when it is.
void TfrmFindTy::setTableText(const QString &tableText)
{
    m_tableText = tableText;
}

// Turns each stored field index into its field; the indexes point into m_fields, so they stay
// valid only until the next reset.
QList<QPair<Field, bool>> TfrmFindTy::sortOrder() const
{
    QList<QPair<Field, bool>> out;
    for (const auto &[index, ascending] : m_sort)
        out.append({m_fields[index], ascending});
    return out;
}

// A spontaneous show comes from the window system (coming back from the task bar); a show the
// program starts begins afresh.
void TfrmFindTy::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window coming back from the task bar keeps what was typed.
    if (!event->spontaneous())
        reset();
}

void TfrmFindTy::reset()
{
    m_confirmed = false;
    // The condition starts empty for the tables, so a caller that reads it after a cancel gets no
    // filter from this session.
    m_condition = Condition(m_tableText);
    m_rows.clear();
    m_sort.clear();
    m_fields.clear();
    // m_fields was cleared first, so a failure to read the fields leaves both lists empty after
    // the error is shown.
    ui::attempt(this, [&] { m_fields = fieldsForTables(m_tableText); });

    QStringList labels;
    for (const Field &f : m_fields)
        labels << f.label();
    // No field is chosen until the operator chooses one (a list getting the focus would
    // otherwise make its first entry the current one).
    m_fieldList->clear();
    m_fieldList->addItems(labels);
    m_fieldList->setCurrentIndex(QModelIndex());
    m_sortFields->clear();
    m_sortFields->addItems(labels);
    m_sortFields->setCurrentIndex(QModelIndex());
    m_sortList->clear();
    m_sortDirection->setCurrentIndex(0);
    m_operators->clear();
    m_textValue->clear();
    m_numberValue->clear();
    m_dateValue->setDate(Clock::today());
    m_valuePages->setCurrentIndex(TextPage);
    m_relation->setCurrentIndex(0);
    m_conditionList->clear();
    m_editor->clear();
    m_fieldList->setFocus();
}

// Null when no field is current; the pointer is into m_fields and lasts only until the next reset.
const Field *TfrmFindTy::currentField() const
{
    const int row = m_fieldList->currentRow();
    return row >= 0 && row < m_fields.size() ? &m_fields[row] : nullptr;
}

// Text fields start with the fuzzy operator chosen when their list has it; other kinds start with
// none, so addCondition asks for one. Fields of the Other kind take their value as text.
void TfrmFindTy::fieldChosen()
{
    m_operators->clear();
    const Field *field = currentField();
    if (!field) {
        m_valuePages->setCurrentIndex(TextPage);
        return;
    }
    m_operators->addItems(operatorsFor(field->kind));
    switch (field->kind) {
    case FieldKind::Text: {
        const auto found = m_operators->findItems(fuzzyOperator(), Qt::MatchExactly);
        if (!found.isEmpty())
            m_operators->setCurrentItem(found.first());
        m_valuePages->setCurrentIndex(TextPage);
        break;
    }
    case FieldKind::Number:
        m_valuePages->setCurrentIndex(NumberPage);
        break;
    case FieldKind::Date:
        m_valuePages->setCurrentIndex(DatePage);
        break;
    case FieldKind::Other:
        m_valuePages->setCurrentIndex(TextPage);
        break;
    }
    if (field->kind != FieldKind::Text)
        m_operators->setCurrentIndex(QModelIndex());
}

void TfrmFindTy::focusValueEditor()
{
    // Focuses the editor of whichever page is showing; the text page is the fallback.
    switch (m_valuePages->currentIndex()) {
    case NumberPage:
        m_numberValue->setFocus();
        break;
    case DatePage:
        m_dateValue->setFocus();
        break;
    default:
        m_textValue->setFocus();
        break;
    }
}

void TfrmFindTy::addCondition()
{
    const Field *field = currentField();
    if (!field) {
        ui::warn(QStringLiteral("请选择查询字段！"), this);
        m_fieldList->setFocus();
        return;
    }
    if (!m_operators->currentItem()) {
        ui::warn(QStringLiteral("请选择比较符！"), this);
        m_operators->setFocus();
        return;
    }
    // The value comes from the page showing: numbers trimmed, dates as yyyy-MM-dd, text as typed,
    // though it is only refused when blank after trimming.
    QString value;
    switch (m_valuePages->currentIndex()) {
    case NumberPage:
        value = m_numberValue->text().trimmed();
        break;
    case DatePage:
        value = m_dateValue->date().toString(QStringLiteral("yyyy-MM-dd"));
        break;
    default:
        value = m_textValue->text();
        break;
    }
    if (value.trimmed().isEmpty()) {
        ui::warn(QStringLiteral("请输入查询值！"), this);
        focusValueEditor();
        return;
    }

    const Comparison comparison {field->label(), m_operators->currentItem()->text(), value};
    const QString relation = m_relation->currentText();
    // Works on a copy so a row the condition refuses leaves m_rows and the list untouched.
    auto rows = m_rows;
    rows.append({comparison, relation});
    // The logic checks the value against the field's kind; a refused row is not added.
    Condition condition;
    if (!ui::attempt(this, [&] { condition = Condition::fromRows(m_tableText, rows); })) {
        focusValueEditor();
        return;
    }
    m_rows = rows;
    // The tree row is added in the same position as its m_rows entry, which removeCondition
    // depends on.
    new QTreeWidgetItem(m_conditionList, {comparison.field, comparison.op, comparison.value, relation});
    m_textValue->clear();
    m_numberValue->clear();
    // The editor is rewritten from all the rows, so any hand edit made since is replaced.
    m_editor->setPlainText(condition.text());
    m_fieldList->setFocus();
}

void TfrmFindTy::removeCondition(QTreeWidgetItem *item)
{
    // The item's index in the tree is its index in m_rows; an item not at the top level is
    // ignored.
    const int row = m_conditionList->indexOfTopLevelItem(item);
    if (row < 0)
        return;
    delete item;
    m_rows.removeAt(row);
    rebuildEditor();
}

void TfrmFindTy::rebuildEditor()
{
    // With no rows left the editor empties; otherwise it is rewritten from the remaining rows, and
    // a failure leaves it as it was after the error is shown.
    if (m_rows.isEmpty()) {
        m_editor->clear();
        return;
    }
    ui::attempt(this, [&] { m_editor->setPlainText(Condition::fromRows(m_tableText, m_rows).text()); });
}

void TfrmFindTy::pick()
{
    const Field *field = currentField();
    if (!field) {
        ui::warn(QStringLiteral("请选择查询字段！"), this);
        m_fieldList->setFocus();
        return;
    }
    // The values offered are the distinct values the database holds for the field; a cancel or an
    // empty choice leaves the text box as it is.
    QStringList values;
    if (!ui::attempt(this, [&] { values = distinctValues(m_ctx.db(), *field); }))
        return;
    const QString chosen = pickValue(values, field->label());
    if (chosen.isEmpty())
        return;
    m_textValue->setText(chosen);
    m_textValue->setFocus();
}

QString TfrmFindTy::pickValue(const QStringList &values, const QString &caption)
{
    // The picker opens under the text box, at least as wide as the box and its button together; an
    // empty string means nothing was chosen.
    TfrmFindTySel sel(this);
    sel.setValues(values, caption);
    sel.resize(qMax(sel.width(), m_textValue->width() + m_pickButton->width()), sel.height());
    sel.move(m_textValue->mapToGlobal(QPoint(0, m_textValue->height())));
    sel.exec();
    return sel.confirmed() ? sel.chosenValue() : QString();
}

void TfrmFindTy::confirm()
{
    // The editor's text is parsed, not m_rows, so hand edits and loaded conditions count; text
    // that will not parse keeps the dialog open with the focus in the editor.
    const QString text = m_editor->toPlainText();
    if (text.trimmed().isEmpty()) {
        ui::warn(QStringLiteral("查询条件不能为空！"), this);
        m_fieldList->setFocus();
        return;
    }
    Condition condition;
    if (!ui::attempt(this, [&] { condition = Condition::parse(m_tableText, text); })) {
        m_editor->setFocus();
        return;
    }
    m_condition = condition;
    m_confirmed = true;
    accept();
}

QString TfrmFindTy::askConditionName()
{
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("输入"),
        QStringLiteral("输入要保存的条件名称：　　　　　"), QLineEdit::Normal, QString(), &ok);
    return ok ? name : QString();
}

void TfrmFindTy::saveCondition()
{
    // Only text that parses is saved; a cancelled or blank name saves nothing, and the name is
    // trimmed before use.
    const QString text = m_editor->toPlainText();
    if (text.trimmed().isEmpty()) {
        ui::warn(QStringLiteral("查询条件不能为空！"), this);
        m_fieldList->setFocus();
        return;
    }
    Condition condition;
    if (!ui::attempt(this, [&] { condition = Condition::parse(m_tableText, text); })) {
        m_editor->setFocus();
        return;
    }
    const QString name = askConditionName().trimmed();
    if (name.isEmpty())
        return;
    if (ui::attempt(this, [&] { query::saveCondition(m_ctx.db(), m_tableText, name, condition); }))
        ui::info(QStringLiteral("查询条件保存成功！"), this);
}

// Opens the list of saved conditions for the same table text; empty unless one was confirmed.
QString TfrmFindTy::chooseSavedCondition()
{
    TfrmZhtj saved(m_ctx, this);
    saved.setTableText(m_tableText);
    saved.exec();
    return saved.confirmed() ? saved.chosenName() : QString();
}

void TfrmFindTy::loadCondition()
{
    const QString name = chooseSavedCondition();
    if (name.isEmpty())
        return;
    // Only the editor's text changes; the row list and m_rows stay as they were, so the next
    // addCondition rewrites the editor from those rows.
    ui::attempt(this, [&] { m_editor->setPlainText(loadSavedCondition(m_ctx.db(), m_tableText, name).text()); });
}

void TfrmFindTy::addSort()
{
    const int row = m_sortFields->currentRow();
    if (row < 0 || row >= m_fields.size()) {
        ui::warn(QStringLiteral("请选择要排序的字段！"), this);
        m_sortFields->setFocus();
        return;
    }
    // Index 0 of the direction box is 升序.
    const bool ascending = m_sortDirection->currentIndex() == 0;
    const QString entry = m_fields[row].label() + QLatin1Char(' ') + (ascending ? ascendingText() : descendingText());
    // A field sorts once: adding it again changes its direction.
    for (int i = 0; i < m_sort.size(); ++i) {
        if (m_sort[i].first == row) {
            m_sort[i].second = ascending;
            m_sortList->item(i)->setText(entry);
            m_sortList->setCurrentRow(i);
            return;
        }
    }
    m_sort.append({row, ascending});
    m_sortList->addItem(entry);
    m_sortList->setCurrentRow(m_sortList->count() - 1);
}

void TfrmFindTy::removeSort()
{
    const int row = m_sortList->currentRow();
    if (row < 0)
        return;
    delete m_sortList->takeItem(row);
    // m_sort and m_sortList are kept parallel by index, so the same row is removed from both.
    m_sort.removeAt(row);
}

} // namespace tushu::ui
