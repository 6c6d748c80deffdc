// 书籍借阅: lends books to a reader (LendDesk: the lending desk of either kind).
#pragma once

#include "loans.h"
#include "circulation_desk.h"

#include <QList>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tushu::ui {

class TfrmbookLendOk;

// The lending desk, for books, periodicals or items: lends to one reader. The reader is looked
// up first; books (periodicals) are then added one by one to a pending list, each checked
// and given its due date; "借阅【F5】" writes the loans in one go. Nothing is written
// before that, and the pending list belongs to the reader it was made for: changing the
// reader box lets it go.
class LendDesk : public CirculationDesk {
    Q_OBJECT
public:
    LendDesk(AppContext &ctx, const tushu::circulation::HoldingKind &kind, QWidget *parent);

    const tushu::circulation::HoldingKind &kind() const { return m_kind; }

    // The columns of the pending list.
    enum Column {
        NumberColumn,
        TitleColumn,
        ClassColumn,
        PriceColumn,
        PublisherColumn,
        DueColumn,
        IdColumn,
        SecrecyColumn
    };

    const QList<tushu::circulation::PendingLoan> &pending() const { return m_pending; }
    QTreeWidget *pendingList() const { return m_list; }
    QComboBox *nameBox() const { return m_name; }
    QLineEdit *bookBox(tushu::circulation::BookSearch by) const;
    QLabel *photo() const { return m_photo; }
    // Beside a refusal of a book that is not on the shelf: who has it and when it is due.
    QLabel *holderLabel() const { return m_holder; }
    TfrmbookLendOk *loansView() const { return m_loansView; }

    // Enter in the reader box.
    bool lookupReader() override;
    // A name chosen in the name list (or Enter in it): the first reader of that name.
    void lookupByName(const QString &name);
    // Enter in one of the three book boxes; true when a row was added.
    bool addBook(tushu::circulation::BookSearch by);
    // The book (periodical) picker button.
    void pickBook();
    // 借阅【F5】; true when the loans were written.
    bool lend();
    // 删除【F6】: removes the selected pending row.
    void removeSelected();
    // 清空【F7】
    void clearScreen();
    // The loans button: the reader's open loans.
    void showLoans();

protected:
    void showEvent(QShowEvent *event) override;
    void readerEdited() override;

private:
    void clearReaderPanel();
    void showReader(const tushu::circulation::DeskReader &reader);
    // Reads every reader's name into the name list, once per showing of the desk.
    void fillNames();
    void showHolders(const tushu::circulation::DeskBook &book);
    // Enter in an empty box: books move on to the next box, periodicals and items ask for it.
    void emptyBox(tushu::circulation::BookSearch by);

    const tushu::circulation::HoldingKind &m_kind;
    QComboBox *m_name;
    QLabel *m_photo;
    QLabel *m_holder;
    QLineEdit *m_bookNumber;
    QLineEdit *m_isbn;
    QLineEdit *m_title;
    QTreeWidget *m_list;
    TfrmbookLendOk *m_loansView = nullptr;
    QList<tushu::circulation::PendingLoan> m_pending;
    bool m_inNameLookup = false;
    bool m_namesLoaded = false;
};

// 书籍借阅: the lending desk for books.
class TfrmbookLend : public LendDesk {
    Q_OBJECT
public:
    explicit TfrmbookLend(AppContext &ctx, QWidget *parent = nullptr);
};

} // namespace tushu::ui
