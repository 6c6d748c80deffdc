// (no caption of its own): builds the inputs of an entry screen from a description of its fields.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QWidget;

namespace tushu::ui {

// What kind of input a field gets.
enum class FieldKind {
    Line, // a line of text
    Count, // a line that takes a whole number from 0 to 999999
    PickList, // a drop-down list that also takes what is typed
    Choice, // a drop-down list of its items only
    Date, // a date as yyyy-MM-dd with a calendar to drop down
    Text, // several lines: Tab leaves it, Enter and the arrows stay its own
};

// One field of an entry screen: its caption, its input, the column it shows, where it sits
// and what it takes.
struct FieldDef {
    QString column; // the column it shows; also its input's objectName
    QString caption; // the label in front of it
    FieldKind kind = FieldKind::Line;
    int row = 0; // the grid row, and the label-and-input pair of that row it starts in
    int pair = 0;
    int span = 1; // how many pairs the input reaches over
    QStringList items = {}; // the fixed items of a drop-down list
    bool required = false; // painted as a field the operator has to fill
    int maxLength = 0; // the longest text a line takes; 0 for the line's own limit
    int height = 60; // the height of several lines
};

// The inputs of an entry screen, built from the description of its fields in a grid of
// label-and-input pairs (grid() is placed by the screen), and the keys that move between
// them. Inputs are made in the order of the description, which is their Tab order.
//
// The keys: enterFlow() and arrowFlow() lead Enter and the Down and Up arrows along a
// sequence of fields; setEnter() and setArrows() change single steps afterwards. A step to
// an input that is disabled or hidden goes on along that input's own step. With Alt or
// another modifier a key is the input's own (Alt+Down opens a drop-down list).
class EntryForm : public QObject {
public:
    // A step that goes nowhere: the key is taken and the focus stays.
    static const QString kStay;

    EntryForm(QWidget *screen, const QList<FieldDef> &fields);

    QGridLayout *grid() const { return m_grid; }
    QWidget *input(const QString &column) const { return m_inputs.value(column); }
    QLineEdit *line(const QString &column) const;
    QComboBox *combo(const QString &column) const;
    const QList<QWidget *> &inputs() const { return m_order; }

    // Puts a widget (a button, a hint) to the right of a field's input, in its cell.
    void addBeside(const QString &column, QWidget *widget);

    // Enter moves along these fields, from the last round to the first; several lines keep
    // their own Enter and arrows (setEnter() and setArrows() still give them steps).
    void enterFlow(const QStringList &columns);
    // Down moves along these fields and Up back, stopping at either end.
    void arrowFlow(const QStringList &columns);
    // One field's steps; an empty target leaves the key to the input.
    void setEnter(const QString &column, const QString &to);
    void setArrows(const QString &column, const QString &down, const QString &up);
    // Enter in the field runs `action` instead of moving on.
    void onEnter(const QString &column, std::function<void()> action);
    // Choosing an item of the field's drop-down list moves to `to`.
    void onPick(const QString &column, const QString &to);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum Key { Enter, Down, Up };
    struct Steps {
        QString to[3];
        std::function<void()> action;
    };
    QWidget *fieldOf(QObject *watched) const;
    // Several lines: the flows lead into them but not on from them.
    bool keepsKeys(const QString &column) const;
    void watch(QWidget *input);
    bool step(QWidget *from, Key key);
    // Focuses the field `to`, or when it is disabled or hidden the next one along its steps.
    void moveTo(QString to, Key key);

    QWidget *m_screen;
    QGridLayout *m_grid;
    QList<QWidget *> m_order;
    QHash<QString, QWidget *> m_inputs;
    QHash<QString, QHBoxLayout *> m_cells;
    QHash<QWidget *, Steps> m_steps;
};

} // namespace tushu::ui
