#pragma once

#include "loans.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace tushu::circulation {

// What the circulation desks borrow from the other subsystems: the reader picker, the
// catalogue's book picker and the deposit screen. The program sets them once at start
// (setCirculationHooks); a desk may be given hooks of its own (tests).
//
// Each member may stay empty. Then the desks manage on their own: without a reader
// picker its button is disabled, without a book chooser or a catalogue search the
// catalogue's book pickers (TfrmSelBook over the books found, TfrmSelBookLd for a
// search) are used, and without a deposit screen "从押金里扣" explains that it is not
// there.
struct CirculationHooks {
    // Lets the operator pick a reader; the picker opens below `anchor`. nullopt when
    // nothing was chosen, else the reader number.
    std::function<std::optional<QString>(QWidget *anchor)> pickReader;

    // Several books answer a box of the lending desk: lets the operator choose one
    // (opening below `anchor`). nullopt when closed without a choice, else the index
    // into `books`.
    std::function<std::optional<int>(QWidget *anchor, const QList<DeskBook> &books)> chooseBook;

    // The lending desk's book picker button: a search over the whole catalogue. nullopt
    // when nothing was chosen, else the 书籍编号.
    std::function<std::optional<QString>(QWidget *anchor)> pickBook;

    // A book scanned at the return desk is on loan to several readers (one-to-many
    // mode): lets the operator say whose copy came back. nullopt when cancelled, else
    // the index into `loans`.
    std::function<std::optional<int>(QWidget *anchor, const QList<OpenLoan> &loans)> chooseHolder;

    // Opens the deposit screen for a reader with "扣押金" chosen, the amount and the note
    // filled in; the screen makes the deduction itself when its operator saves.
    std::function<void(QWidget *parent, const QString &readerNumber, Money amount, const QString &note)> deductDeposit;
};

// The hooks of the run, as the program set them.
const CirculationHooks &circulationHooks();
void setCirculationHooks(const CirculationHooks &hooks);

} // namespace tushu::circulation
