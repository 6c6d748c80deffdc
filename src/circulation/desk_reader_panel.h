#pragma once

// 读者信息: the reader panel of the lending, return and renewal desks.

#include "desk_reader.h"

#include <QGroupBox>
#include <QList>
#include <utility>

class QGridLayout;
class QLabel;
class QLineEdit;

namespace tushu::ui {

class CirculationDesk;

// The reader panel of a desk: the reader number box with the desk's picker and card
// buttons first, then the boxes the desk adds, `perRow` captioned boxes to a row in the
// order they are added. The reader's fields show the reader the desk looked up.
class DeskReaderPanel : public QGroupBox {
    Q_OBJECT
public:
    // What a read-only field of the panel shows of the reader.
    enum class Field { Name, Type, Sex, Limit, Days, Open, Count };

    DeskReaderPanel(CirculationDesk &desk, int perRow);

    // Adds a read-only box showing this field of the reader.
    QLineEdit *addField(Field field);
    // Adds a box of the desk's own under a caption (none for an empty text), `span` boxes wide.
    void addBox(const QString &caption, QWidget *box, int span = 1);
    // Puts a widget to the right of the rows added so far, over their full height.
    void addAside(QWidget *widget);
    // How much each box of a row grows against the others (all alike unless set).
    void setStretches(const QList<int> &stretches);

    // Fills the reader's fields; clear() empties them.
    void showReader(const circulation::DeskReader &reader);
    void clear();
    // True while a reader's field shows anything.
    bool showsReader() const;

private:
    // The grid cell of the next box, `span` boxes wide, and moves past it.
    std::pair<int, int> take(int span);

    QGridLayout *m_grid;
    int m_perRow;
    int m_next = 0; // the place of the next box, counted in boxes from the top left
    QList<std::pair<Field, QLineEdit *>> m_fields;
};

// A caption of a desk's box, set against the box on its right.
QLabel *deskCaption(const QString &text, QWidget *parent);

} // namespace tushu::ui
