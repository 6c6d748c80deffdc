// 书籍发放管理 / 书籍发放查询: the books handed out.
#pragma once

#include "circulation_list.h"

class QLineEdit;

namespace tushu::ui {

class AppContext;

// 书籍发放管理: every distribution row, searched by book or by recipient. In management
// mode it opens the distribution screen and deletes rows (the copies are not given back);
// in query mode (hideEditing) it only searches, prints and exports.
class TfrmBookFFman : public CirculationList {
    Q_OBJECT
public:
    explicit TfrmBookFFman(AppContext &ctx, QWidget *parent = nullptr);

    QLineEdit *bookSearch() const { return m_book; }
    QLineEdit *readerSearch() const { return m_reader; }

    void showAll();
    void searchBooks();
    void searchReaders();
    void advancedQuery();
    // 书籍发放: the distribution screen beside the list, then the list again.
    void openDistribution();
    // 删除记录
    void deleteCurrent();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_book;
    QLineEdit *m_reader;
};

} // namespace tushu::ui
