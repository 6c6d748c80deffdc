// 书籍续借: lends a reader's loans again from today.
#pragma once

#include "loans.h"
#include "circulation_desk.h"

#include <optional>

class QLineEdit;
class QTreeWidget;

namespace tushu::ui {

// 书籍续借: lends a reader's ticked loans again from today, for the reader type's full
// loan period. Nothing but the loans changes. The list belongs to the reader looked up.
class Tfrmbookxulend : public CirculationDesk {
    Q_OBJECT
public:
    explicit Tfrmbookxulend(AppContext &ctx, QWidget *parent = nullptr);

    enum Column {
        NumberColumn,
        TitleColumn,
        ClassColumn,
        PriceColumn,
        PublisherColumn,
        DueColumn,
        IdColumn,
        LentColumn
    };

    QTreeWidget *loanList() const { return m_list; }
    QList<qint64> tickedLoans() const;

    // Enter in the reader box.
    bool lookupReader() override;
    // 选中全部 / 取消选中
    void tickAll(bool ticked);
    // 续借【F5】; true when the loans were renewed.
    bool renew();
    // 清空【F7】
    void clearScreen();

protected:
    void showEvent(QShowEvent *event) override;
    void readerEdited() override;

private:
    void clearReaderPanel();

    QTreeWidget *m_list;
};

} // namespace tushu::ui
