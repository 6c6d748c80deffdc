#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class QBoxLayout;
class QDateEdit;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tushu::ui {

// Marks an input the operator has to fill (or no longer has to); applyInputStyle() paints
// it pale yellow.
void markRequired(QWidget *input, bool required = true);
// Gives a screen the colours of its inputs: required ones pale yellow, the one with the
// focus aqua. Call after the inputs are made and marked.
void applyInputStyle(QWidget *screen);
// Enter in one of the inputs moves the focus to the next enabled one, in this order
// (after the last: the first).
void chainEnter(QWidget *screen, const QList<QWidget *> &order);
// Down moves the focus to the next enabled input of the order and Up to the previous one,
// stopping at either end (a drop-down list then opens only with Alt+Down).
void chainArrows(QWidget *screen, const QList<QWidget *> &order);
// Moves the focus to an input as a key that moves on does, selecting its text.
void stepInto(QWidget *input);
// A push button that Enter never presses by default; screens wire Enter themselves.
QPushButton *makeButton(const QString &text, QWidget *parent);
// A button (as makeButton) named for tests, added to a row of buttons.
QPushButton *addRowButton(QBoxLayout *row, const QString &name, const QString &text, QWidget *parent);
// A required password input (its typing not shown) named for tests, added to a form with its caption.
QLineEdit *addPasswordRow(QFormLayout *form, const QString &name, const QString &caption, QWidget *parent);
// A date input as the screens show dates: yyyy-MM-dd with a calendar to drop down.
QDateEdit *makeDateEdit(const QString &name, QWidget *parent, const QDate &date = QDate());

// The text of an input as the entry screens read it: a line, a drop-down list's text, a
// multi-line text, a date as yyyy-MM-dd. setInputText() is the reverse; both leave other
// widgets alone (inputText gives "", setInputText false).
QString inputText(const QWidget *input);
bool setInputText(QWidget *input, const QString &text);

// Puts the focus on the screen's input called `name` (its objectName) and selects its text.
void focusInput(QWidget *screen, const QString &name);
// Runs one action of a screen. A refusal (tushu::Error) is shown as a warning titled "提示";
// a FieldError then puts the focus on the input whose objectName is its field. Returns
// false when the action was refused.
bool attempt(QWidget *screen, const std::function<void()> &action);

} // namespace tushu::ui
