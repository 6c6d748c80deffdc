/*
 * Builds a grid of labelled inputs from field definitions and drives keyboard movement among them.
 * Each input is keyed by its column name. A Steps entry per input holds where Enter, Down and Up
 * lead, plus an optional Enter action. An event filter on each input and its inner widgets maps a
 * bare key press to its field, then runs the action or moves to the target, skipping disabled or
 * hidden inputs. Callers set the movement after construction with enterFlow, arrowFlow, setEnter,
 * setArrows, onEnter and onPick.
 */
#include "entry_form.h"

#include "screen_style.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>

namespace tushu::ui {

// As a target, kStay ends a move without leaving the current input; moveTo stops on it.
const QString EntryForm::kStay = QStringLiteral("\x01stay");

namespace {

QWidget *makeInput(const FieldDef &field, QWidget *screen)
{
    switch (field.kind) {
    case FieldKind::Line:
    case FieldKind::Count: {
        auto *line = new QLineEdit(screen);
        // Count inputs accept only whole numbers from 0 to 999999, still read back as text.
        if (field.kind == FieldKind::Count)
            line->setValidator(new QIntValidator(0, 999999, line));
        if (field.maxLength > 0)
            line->setMaxLength(field.maxLength);
        return line;
    }
    case FieldKind::PickList:
    case FieldKind::Choice: {
        auto *combo = new QComboBox(screen);
        // A PickList also takes typed values beyond its items, while a Choice only picks. NoInsert
        // keeps typed values out of the item list.
        combo->setEditable(field.kind == FieldKind::PickList);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(field.items);
        // Only the editable kind has a line edit, so the length limit reaches PickList inputs
        // alone.
        if (field.maxLength > 0 && combo->lineEdit())
            combo->lineEdit()->setMaxLength(field.maxLength);
        return combo;
    }
    case FieldKind::Date:
        return makeDateEdit(field.column, screen);
    case FieldKind::Text: {
        auto *text = new QPlainTextEdit(screen);
        text->setTabChangesFocus(true);
        text->setFixedHeight(field.height);
        return text;
    }
    }
    // Reached only for a kind the switch does not list.
    return nullptr;
}

} // namespace

EntryForm::EntryForm(QWidget *screen, const QList<FieldDef> &fields)
    : QObject(screen), m_screen(screen), m_grid(new QGridLayout)
{
    for (const FieldDef &field : fields) {
        QWidget *input = makeInput(field, screen);
        input->setObjectName(field.column);
        if (field.required)
            markRequired(input);
        m_inputs.insert(field.column, input);
        m_order << input;
        // Every input gets an entry, even an empty one, because fieldOf recognises an input by its
        // entry.
        m_steps.insert(input, {});
        watch(input);
        auto *label = new QLabel(field.caption, screen);
        const Qt::Alignment top = field.kind == FieldKind::Text ? Qt::AlignTop : Qt::Alignment();
        m_grid->addWidget(label, field.row, field.pair * 2, top);
        // Each pair takes two grid columns, label then input, and an input spanning n pairs covers
        // 2n-1 columns. For example, span 2 at pair 0 puts the label in column 0 and the input
        // across columns 1 to 3.
        m_grid->addWidget(input, field.row, field.pair * 2 + 1, 1, field.span * 2 - 1);
    }
    // Tab follows the order in which the fields were given.
    for (int i = 1; i < m_order.size(); ++i)
        QWidget::setTabOrder(m_order.at(i - 1), m_order.at(i));
}

QLineEdit *EntryForm::line(const QString &column) const
{
    return qobject_cast<QLineEdit *>(m_inputs.value(column));
}

QComboBox *EntryForm::combo(const QString &column) const
{
    return qobject_cast<QComboBox *>(m_inputs.value(column));
}

void EntryForm::addBeside(const QString &column, QWidget *widget)
{
    // The first call swaps the input's grid cell for a horizontal layout at the same position,
    // with the input stretched. Later calls append to that layout.
    QHBoxLayout *cell = m_cells.value(column);
    if (!cell) {
        QWidget *input = m_inputs.value(column);
        const int at = m_grid->indexOf(input);
        int row = 0, col = 0, rows = 1, cols = 1;
        m_grid->getItemPosition(at, &row, &col, &rows, &cols);
        // takeAt removes only the layout item; the input widget survives and is placed in the new
        // cell.
        delete m_grid->takeAt(at);
        cell = new QHBoxLayout;
        cell->setSpacing(2);
        cell->addWidget(input, 1);
        m_grid->addLayout(cell, row, col, rows, cols);
        m_cells.insert(column, cell);
    }
    cell->addWidget(widget);
}

void EntryForm::enterFlow(const QStringList &columns)
{
    // Enter wraps from the last column to the first: columns A, B, C give A to B, B to C and C to
    // A. Multi-line text inputs keep Enter for new lines.
    for (int i = 0; i < columns.size(); ++i) {
        if (!keepsKeys(columns.at(i)))
            setEnter(columns.at(i), columns.at((i + 1) % columns.size()));
    }
}

void EntryForm::arrowFlow(const QStringList &columns)
{
    // Arrows do not wrap: Down on the last column and Up on the first lead to kStay.
    for (int i = 0; i < columns.size(); ++i) {
        if (!keepsKeys(columns.at(i)))
            setArrows(
                columns.at(i), i + 1 < columns.size() ? columns.at(i + 1) : kStay, i > 0 ? columns.at(i - 1) : kStay);
    }
}

bool EntryForm::keepsKeys(const QString &column) const
{
    return qobject_cast<QPlainTextEdit *>(m_inputs.value(column)) != nullptr;
}

void EntryForm::setEnter(const QString &column, const QString &to)
{
    m_steps[m_inputs.value(column)].to[Enter] = to;
}

void EntryForm::setArrows(const QString &column, const QString &down, const QString &up)
{
    Steps &steps = m_steps[m_inputs.value(column)];
    steps.to[Down] = down;
    steps.to[Up] = up;
}

void EntryForm::onEnter(const QString &column, std::function<void()> action)
{
    m_steps[m_inputs.value(column)].action = std::move(action);
}

void EntryForm::onPick(const QString &column, const QString &to)
{
    QComboBox *box = combo(column);
    // Picking an item moves on as Enter would, so any skipping follows the Enter targets.
    connect(box, &QComboBox::activated, this, [this, to] { moveTo(to, Enter); });
}

void EntryForm::watch(QWidget *input)
{
    input->installEventFilter(this);
    // Drop-down lists that take typing and dates type into an inner line.
    for (QWidget *inner : input->findChildren<QWidget *>())
        inner->installEventFilter(this);
}

QWidget *EntryForm::fieldOf(QObject *watched) const
{
    // Walks up from the widget that got the key to the registered input. For example, the inner
    // line of an editable combo resolves to the combo.
    for (QObject *o = watched; o; o = o->parent()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && m_steps.contains(w))
            return w;
    }
    return nullptr;
}

bool EntryForm::step(QWidget *from, Key key)
{
    const Steps &steps = m_steps.value(from);
    // An Enter action takes the place of the move, and the key is consumed.
    if (key == Enter && steps.action) {
        steps.action();
        return true;
    }
    // With no target the key is not consumed, so the input handles it as usual.
    if (steps.to[key].isEmpty())
        return false;
    moveTo(steps.to[key], key);
    return true;
}

void EntryForm::moveTo(QString to, Key key)
{
    // The passed set ends the walk when the targets lead back to an input already skipped.
    QSet<QWidget *> passed;
    while (to != kStay && !to.isEmpty()) {
        QWidget *next = m_inputs.value(to);
        if (!next || passed.contains(next))
            break;
        // A disabled or hidden input is passed over by following its own target for the same key.
        if (next->isEnabled() && next->isVisibleTo(next->window())) {
            stepInto(next);
            break;
        }
        passed.insert(next);
        to = m_steps.value(next).to[key];
    }
}

bool EntryForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Any modifier other than the keypad one, such as Shift or Ctrl, leaves the key to the input.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    QWidget *field = fieldOf(watched);
    if (!field)
        return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return step(field, Enter);
    case Qt::Key_Down:
        return step(field, Down);
    case Qt::Key_Up:
        return step(field, Up);
    default:
        return false;
    }
}

} // namespace tushu::ui
