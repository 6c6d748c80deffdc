// 音像、资料、物品借阅: lends audio-visual and other items to a reader.
#pragma once

#include "circulation_desk.h"
#include "item_loans.h"

#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace tushu::ui {

// 音像、资料、物品借阅: lends items to one reader, on the frame of the book desks. Reader
// types play no part: every reader may borrow 1000 items for 1000 days. Items are added
// one by one to a pending list (an item scanned twice is listed once); "借阅【F5】" writes
// the loans in one go. The pending list belongs to the reader looked up.
class TfrmYinXiangLend : public CirculationDesk {
    Q_OBJECT
public:
    explicit TfrmYinXiangLend(AppContext &ctx, QWidget *parent = nullptr);

    enum Column { NumberColumn, NameColumn, ClassColumn, PriceColumn, PublisherColumn, DueColumn, IdColumn };

    const QList<tushu::items::PendingItemLoan> &pending() const { return m_pending; }
    QTreeWidget *pendingList() const { return m_list; }
    QLineEdit *itemBox() const { return m_item; }
    QComboBox *nameBox() const { return m_name; }
    QLabel *photo() const { return m_photo; }

    // Enter in the reader box.
    bool lookupReader() override;
    // A name chosen in the name list: the first reader of that name.
    void lookupByName(const QString &name);
    // Enter in the item box (or the add button); true when a line was added.
    bool addItem();
    // 借阅【F5】; true when the loans were written.
    bool lend();
    // 删除【F6】
    void removeSelected();
    // 清空【F7】
    void clearScreen();

protected:
    void showEvent(QShowEvent *event) override;
    void readerEdited() override;

private:
    void clearReaderPanel();
    void fillNames();

    QComboBox *m_name;
    QLabel *m_photo;
    QLineEdit *m_item;
    QTreeWidget *m_list;
    QList<tushu::items::PendingItemLoan> m_pending;
    bool m_inNameLookup = false;
    bool m_namesLoaded = false;
};

} // namespace tushu::ui
