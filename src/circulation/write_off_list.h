// 书籍注销管理 / 期刊注销管理: the written-off books or periodicals, with re-shelving.
#pragma once

#include "holding_kind.h"
#include "screen_dialog.h"

class QAction;
class QLineEdit;

namespace tushu::query {
class ListGrid;
struct RecordQuery;
} // namespace tushu::query

namespace tushu::ui {

class AppContext;

// The write-off list of books or periodicals. In management mode it writes off, deletes
// and re-shelves (one, or for books every row listed); in query mode (hideEditing) it
// only searches, prints and exports.
class WriteOffList : public ScreenDialog {
    Q_OBJECT
public:
    WriteOffList(AppContext &ctx, const tushu::circulation::HoldingKind &kind, QWidget *parent);

    tushu::query::ListGrid *grid() const { return m_grid; }
    QLineEdit *searchBox() const { return m_search; }
    // Query mode (系统查询 instead of 系统管理): no command that changes data.
    void hideEditing();
    bool editingVisible() const;

    void showAll();
    void search();
    void advancedQuery();
    // 书籍注销 / 期刊注销: the write-off dialog, then every row again.
    void writeOffMore();
    // 删除记录
    void deleteCurrent();
    // 单个上架 / 期刊上架
    void reshelveCurrent();
    // 批量上架 (books)
    void reshelveListed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load(const tushu::query::RecordQuery &query);

    AppContext &m_ctx;
    const tushu::circulation::HoldingKind &m_kind;
    tushu::query::ListGrid *m_grid;
    QLineEdit *m_search;
    QList<QAction *> m_editing;
};

// 书籍注销管理
class TfrmBookZxMan : public WriteOffList {
    Q_OBJECT
public:
    explicit TfrmBookZxMan(AppContext &ctx, QWidget *parent = nullptr);
};

// 期刊注销管理
class TfrmQikanZxMan : public WriteOffList {
    Q_OBJECT
public:
    explicit TfrmQikanZxMan(AppContext &ctx, QWidget *parent = nullptr);
};

} // namespace tushu::ui
