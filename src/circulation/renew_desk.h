// 书籍续借: lends a reader's loans again from today.
#pragma once

#include "loans.h"
#include "circulation_desk.h"

#include <optional>

class QLineEdit;
class QTreeWidget;

namespace tushu::ui {

// The renewal desk, for books or periodicals: lends a reader's ticked loans again from
// today, for the reader type's full loan period of the kind. Nothing but the loans
// changes. The list belongs to the reader looked up.
class RenewDesk : public CirculationDesk {
    Q_OBJECT
public:
    RenewDesk(AppContext &ctx, const tushu::circulation::HoldingKind &kind, QWidget *parent);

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

    const tushu::circulation::HoldingKind &m_kind;
    QTreeWidget *m_list;
};

// 书籍续借: the renewal desk for books.
class Tfrmbookxulend : public RenewDesk {
    Q_OBJECT
public:
    explicit Tfrmbookxulend(AppContext &ctx, QWidget *parent = nullptr);
};

} // namespace tushu::ui
