/*
 * Helpers that give entry screens their look and keyboard handling. markRequired sets a dynamic
 * property that the style sheet from applyInputStyle matches, so a widget is repolished whenever
 * that property changes. chainEnter and chainArrows attach an EnterChain filter, owned by the
 * screen, to each input of an order and to the widgets inside it; the filter moves the focus with
 * stepInto. inputText and setInputText read and write the common input kinds as text. attempt runs
 * an action and turns what it throws into a warning, and for a field error also into focus on that
 * field.
 */
#include "screen_style.h"

#include "error.h"
#include "messages.h"

#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace tushu::ui {

namespace {

// The dynamic property that applyInputStyle's [required="true"] selector matches; markRequired
// writes it.
const char kRequired[] = "required";

// Watches the inputs of one screen for Enter (or for the Up and Down arrows).
class EnterChain : public QObject {
public:
    // Parented to the screen, so the filter is destroyed with it and the caller keeps no pointer
    // to it.
    EnterChain(QWidget *screen, const QList<QWidget *> &order, bool arrows = false) : QObject(screen), m_arrows(arrows)
    {
        for (QWidget *w : order) {
            m_order.append(w);
            w->installEventFilter(this);
            // Spin boxes and editable combo boxes type into an inner line edit.
            for (QWidget *inner : w->findChildren<QWidget *>())
                inner->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool arrow = key->key() == Qt::Key_Down || key->key() == Qt::Key_Up;
        // In arrow mode only Up and Down act, otherwise only Return and Enter; every other key
        // passes on to the input.
        if (m_arrows ? !arrow : !enter)
            return false;
        // Any modifier except the keypad's lets the key through: keypad Enter counts, but
        // Ctrl+Enter or Alt+Down (which opens a drop-down list) does not.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        // The watched object may be an inner line edit of a spin box or combo box; indexOf maps it
        // to its input's place in the order.
        const int at = indexOf(watched);
        if (at < 0)
            return false;
        // Enter goes round to the first input; the arrows stop at either end.
        const int direction = key->key() == Qt::Key_Up ? -1 : 1;
        // Tries at most size-1 other inputs and skips disabled or hidden ones. Example with 4
        // inputs and Enter in the last one (at 3): to = 4 wraps to (4+4)%4 = 0, while arrow mode
        // would stop there instead.
        for (int step = 1; step < m_order.size(); ++step) {
            const int to = at + direction * step;
            if (m_arrows && (to < 0 || to >= m_order.size()))
                break;
            QWidget *next = m_order[(to + m_order.size()) % m_order.size()];
            // An entry is null once its widget has been deleted, because m_order holds QPointers.
            if (next && next->isEnabled() && next->isVisibleTo(next->window())) {
                stepInto(next);
                break;
            }
        }
        // The key is consumed even when no other input can take the focus, so the input itself
        // never receives it.
        return true;
    }

private:
    int indexOf(QObject *watched) const
    {
        for (int i = 0; i < m_order.size(); ++i) {
            const QWidget *w = m_order[i];
            // Matches the input itself or any widget inside it, such as a spin box's line edit.
            if (w && (w == watched || w->isAncestorOf(qobject_cast<QWidget *>(watched))))
                return i;
        }
        return -1;
    }

    // QPointer entries turn null if an input is deleted before the screen, so the filter never
    // touches a destroyed widget.
    QList<QPointer<QWidget>> m_order;
    bool m_arrows;
};

} // namespace

void markRequired(QWidget *input, bool required)
{
    // An unchanged value returns early and skips a needless repolish.
    if (input->property(kRequired).toBool() == required)
        return;
    input->setProperty(kRequired, required);
    // A style sheet reads properties when it polishes a widget.
    input->style()->unpolish(input);
    input->style()->polish(input);
}

// Required inputs pale yellow, the one with the focus aqua, read-only ones grey.
void applyInputStyle(QWidget *screen)
{
    // %1 is filled three times, so each rule covers all five input kinds; for example ":focus"
    // gives "QLineEdit:focus, QAbstractSpinBox:focus, …".
    const QString inputs
        = QStringLiteral("QLineEdit%1, QAbstractSpinBox%1, QComboBox%1, QPlainTextEdit%1, QTextEdit%1");
    // Set on the screen itself, so the rules reach every input inside it and replace any style
    // sheet the screen had before.
    screen->setStyleSheet(inputs.arg(QStringLiteral("[required=\"true\"]"))
        + QStringLiteral(" { background-color: #FFFFE1; }\n") + inputs.arg(QStringLiteral(":focus"))
        + QStringLiteral(" { background-color: aqua; }\n")
        // Last, so that it wins: an input the operator cannot change looks like it.
        + inputs.arg(QStringLiteral(":read-only"))
        + QStringLiteral(" { background-color: #F0F0F0; color: #505050; }\n"));
}

void chainEnter(QWidget *screen, const QList<QWidget *> &order)
{
    // The chain is owned by the screen through its QObject parent.
    new EnterChain(screen, order);
}

void chainArrows(QWidget *screen, const QList<QWidget *> &order)
{
    new EnterChain(screen, order, true);
}

void stepInto(QWidget *input)
{
    input->setFocus(Qt::TabFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(input))
        edit->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(input))
        spin->selectAll();
}

QPushButton *makeButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // With autoDefault off, a focused button does not become the dialog's default, so Enter stays
    // with the Enter chain.
    button->setAutoDefault(false);
    return button;
}

QPushButton *addRowButton(QBoxLayout *row, const QString &name, const QString &text, QWidget *parent)
{
    QPushButton *button = makeButton(text, parent);
    button->setObjectName(name);
    row->addWidget(button);
    return button;
}

QLineEdit *addPasswordRow(QFormLayout *form, const QString &name, const QString &caption, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    markRequired(edit);
    form->addRow(caption, edit);
    return edit;
}

QDateEdit *makeDateEdit(const QString &name, QWidget *parent, const QDate &date)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // An invalid date, which is the default argument, leaves the edit at QDateEdit's own starting
    // date.
    if (date.isValid())
        edit->setDate(date);
    return edit;
}

QString inputText(const QWidget *input)
{
    if (auto *e = qobject_cast<const QLineEdit *>(input))
        return e->text();
    if (auto *c = qobject_cast<const QComboBox *>(input))
        return c->currentText();
    if (auto *t = qobject_cast<const QPlainTextEdit *>(input))
        return t->toPlainText();
    if (auto *d = qobject_cast<const QDateEdit *>(input))
        return d->date().toString(QStringLiteral("yyyy-MM-dd"));
    // Plain spin boxes, QTextEdit and every other widget give an empty string.
    return {};
}

bool setInputText(QWidget *input, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(input))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(input))
        c->setCurrentText(text);
    else if (auto *t = qobject_cast<QPlainTextEdit *>(input))
        t->setPlainText(text);
    else if (auto *d = qobject_cast<QDateEdit *>(input))
        d->setDate(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")));
    else
        return false;
    // The result depends only on the widget kind; for a date input, text that is not yyyy-MM-dd is
    // still reported as true.
    return true;
}

void focusInput(QWidget *screen, const QString &name)
{
    // An error without a field name moves no focus.
    if (name.isEmpty())
        return;
    auto *input = screen->findChild<QWidget *>(name);
    // A missing or disabled input leaves the focus where it was.
    if (!input || !input->isEnabled())
        return;
    input->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(input))
        edit->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(input))
        spin->selectAll();
}

bool attempt(QWidget *screen, const std::function<void()> &action)
{
    // FieldError is matched first, so it gets the focus move before the broader handlers are
    // tried.
    try {
        action();
        return true;
    } catch (const FieldError &e) {
        warn(e.message(), screen);
        focusInput(screen, e.field());
    } catch (const Error &e) {
        warn(e.message(), screen);
    } catch (const std::exception &e) {
        // Any other standard exception shows its what() text, decoded as UTF-8.
        warn(QString::fromUtf8(e.what()), screen);
    }
    // Exceptions of other types are not caught here and leave attempt.
    return false;
}

} // namespace tushu::ui
