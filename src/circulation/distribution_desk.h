// 书籍发放: hands copies of books out for good, to a reader or a named recipient.
#pragma once

#include "circulation_desk.h"
#include "distribution.h"

class QLineEdit;
class QTreeWidget;

namespace tushu::ui {

// 书籍发放: the recipient is a reader looked up (or picked), or just a typed name and
// type; books are listed by number with a quantity each, checked against the shelf
// count; "发放【F5】" records every line and lowers the shelf counts in one go.
class TfrmBookFF : public CirculationDesk {
    Q_OBJECT
public:
    explicit TfrmBookFF(AppContext &ctx, QWidget *parent = nullptr);

    enum Column { NumberColumn, TitleColumn, QuantityColumn, ClassColumn, PriceColumn, PublisherColumn, IdColumn };

    QLineEdit *nameBox() const { return m_name; }
    QLineEdit *typeBox() const { return m_type; }
    QLineEdit *quantityBox() const { return m_quantity; }
    QLineEdit *bookBox() const { return m_book; }
    QTreeWidget *lineList() const { return m_list; }
    const QList<tushu::circulation::DistributionLine> &lines() const { return m_lines; }

    // Enter in the reader box: fills the name and type of a reader found.
    bool lookupReader() override;
    // Enter in the book box (or its button); true when a line was added.
    bool addLine();
    // 高级查询(&E): the catalogue search; a chosen book is added.
    void pickBook();
    // 发放【F5】; true when the books were handed out.
    bool distributeBooks();
    // 删除【F6】
    void removeSelected();
    // 清空【F7】
    void clearScreen();

protected:
    void showEvent(QShowEvent *event) override;
    void readerEdited() override;

private:
    QLineEdit *m_name;
    QLineEdit *m_type;
    QLineEdit *m_quantity;
    QLineEdit *m_book;
    QTreeWidget *m_list;
    QList<tushu::circulation::DistributionLine> m_lines;
};

} // namespace tushu::ui
