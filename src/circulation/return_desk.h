// 书籍归还: takes books back, with rent and overdue fines.
#pragma once

#include "loans.h"
#include "circulation_desk.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tushu::ui {

// The return desk, for books, periodicals or items. Each open loan is listed with its days,
// rent, overdue days and fine worked out for today at the reader type's rates for the
// kind; the ticked loans are returned in one go. With 还书 = 1 a reader lookup (or a
// scan, which finds the holder) lists all the reader's loans ticked; with 还书 = 0 the
// reader is looked up first and each copy scanned adds its loan. The list belongs to
// the reader looked up.
class ReturnDesk : public CirculationDesk {
    Q_OBJECT
public:
    ReturnDesk(AppContext &ctx, const tushu::circulation::HoldingKind &kind, QWidget *parent);

    enum Column {
        NumberColumn,
        TitleColumn,
        ClassColumn,
        PriceColumn,
        PublisherColumn,
        LentColumn,
        DueColumn,
        DaysColumn,
        RentColumn,
        OverdueColumn,
        FineColumn,
        IdColumn
    };

    QLineEdit *bookBox() const { return m_book; }
    QTreeWidget *loanList() const { return m_list; }
    QLabel *fineTotal() const { return m_fineTotal; }
    QLabel *rentTotal() const { return m_rentTotal; }
    QLabel *total() const { return m_total; }
    // The loans listed (序号), in list order, and those ticked.
    QList<qint64> listedLoans() const;
    QList<qint64> tickedLoans() const;
    tushu::Money totalDue() const;

    // Enter in the reader box.
    bool lookupReader() override;
    // Enter in the book box.
    bool scanBook();
    // 选中全部 / 取消选中
    void tickAll(bool ticked);
    // 归还【F5】; true when the loans were returned.
    bool returnBooks();
    // 清空【F7】
    void clearScreen();
    // 从押金里扣
    void deductFromDeposit();

protected:
    void showEvent(QShowEvent *event) override;
    void readerEdited() override;

private:
    int returnMode() const;
    void clearReaderPanel();
    void addLoan(const tushu::circulation::OpenLoan &loan, bool ticked);
    // Selects the row of a loan and scrolls it into view.
    void showLoanRow(qint64 serial);
    void updateTotals();
    std::optional<tushu::circulation::OpenLoan> chooseHolder(const QList<tushu::circulation::OpenLoan> &loans);

    const tushu::circulation::HoldingKind &m_kind;
    QLineEdit *m_book;
    QTreeWidget *m_list;
    QLabel *m_fineTotal;
    QLabel *m_rentTotal;
    QLabel *m_total;
};

// 书籍归还: the return desk for books.
class Tfrmbookreturn : public ReturnDesk {
    Q_OBJECT
public:
    explicit Tfrmbookreturn(AppContext &ctx, QWidget *parent = nullptr);
};

} // namespace tushu::ui
