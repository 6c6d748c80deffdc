// 书籍发放管理 / 书籍发放查询: the books handed out.
#pragma once

#include "screen_dialog.h"

class QAction;
class QLineEdit;

namespace tushu::query {
class ListGrid;
struct RecordQuery;
} // namespace tushu::query

namespace tushu::ui {

class AppContext;

// 书籍发放管理: every distribution row, searched by book or by recipient. In management
// mode it opens the distribution screen and deletes rows (the copies are not given back);
// in query mode (hideEditing) it only searches, prints and exports.
class TfrmBookFFman : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmBookFFman(AppContext &ctx, QWidget *parent = nullptr);

    tushu::query::ListGrid *grid() const { return m_grid; }
    QLineEdit *bookSearch() const { return m_book; }
    QLineEdit *readerSearch() const { return m_reader; }
    // Query mode (系统查询 instead of 系统管理): no command that changes data.
    void hideEditing();
    bool editingVisible() const;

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
    void load(const tushu::query::RecordQuery &query);

    AppContext &m_ctx;
    tushu::query::ListGrid *m_grid;
    QLineEdit *m_book;
    QLineEdit *m_reader;
    QList<QAction *> m_editing;
};

} // namespace tushu::ui
