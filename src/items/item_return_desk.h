// 音像、资料、物品归还: takes back audio-visual and other items.
#pragma once

#include "circulation_desk.h"
#include "item_loans.h"

class QLineEdit;
class QTreeWidget;

namespace tushu::ui {

// 音像、资料、物品归还: takes items back, on the frame of the book desks. Items carry no
// rent and no fine. With 还书 = 1 a reader lookup (or an item scan, which finds the
// holder) lists all the reader's item loans ticked; with 还书 = 0 the reader is looked up
// first and each item scanned adds its loans. The list belongs to the reader looked up;
// the ticked loans are returned by their 序号 in one go.
class TfrmYinXiangReturn : public CirculationDesk {
    Q_OBJECT
public:
    explicit TfrmYinXiangReturn(AppContext &ctx, QWidget *parent = nullptr);

    enum Column {
        NumberColumn,
        NameColumn,
        ClassColumn,
        PriceColumn,
        PublisherColumn,
        LentColumn,
        DueColumn,
        DaysColumn,
        OverdueColumn,
        IdColumn
    };

    QLineEdit *itemBox() const { return m_item; }
    QTreeWidget *loanList() const { return m_list; }
    QList<qint64> tickedLoans() const;

    // Enter in the reader box.
    bool lookupReader() override;
    // Enter in the item box.
    bool scanItem();
    // Tick all / untick all.
    void tickAll(bool ticked);
    // 归还【F5】; true when the loans were returned.
    bool returnItems();
    // 清空【F7】
    void clearScreen();

protected:
    void showEvent(QShowEvent *event) override;
    void readerEdited() override;

private:
    int returnMode() const;
    void clearReaderPanel();
    void addLoan(const tushu::items::OpenItemLoan &loan);

    QLineEdit *m_item;
    QTreeWidget *m_list;
};

} // namespace tushu::ui
