// 丢失罚款管理: the list of loss fines, with its searches.
#pragma once

#include "circulation_list.h"

class QDateEdit;
class QLineEdit;

namespace tushu::query {
class ListGrid;
struct RecordQuery;
} // namespace tushu::query

namespace tushu::ui {

class AppContext;

// 丢失罚款管理: every loss fine, the newest first; searches by reader number, by a part of
// the reader's name and by a range of days (both ends included); add, delete, print and
// export.
class Tfrmfk : public CirculationList {
    Q_OBJECT
public:
    explicit Tfrmfk(AppContext &ctx, QWidget *parent = nullptr);

    QLineEdit *numberSearch() const { return m_number; }
    QLineEdit *nameSearch() const { return m_name; }
    QDateEdit *fromDate() const { return m_from; }
    QDateEdit *toDate() const { return m_to; }

    void showAll();
    void searchNumber();
    void searchName();
    void searchDates();
    // 添加(F3): the loss-fine dialog, then the list again.
    void addFine();
    // 删除(F6): the current fine, after "是否确定删除？".
    void deleteFine();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_number;
    QLineEdit *m_name;
    QDateEdit *m_from;
    QDateEdit *m_to;
};

} // namespace tushu::ui
