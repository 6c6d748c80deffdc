// 书籍注销管理 / 期刊注销管理: the written-off books or periodicals, with re-shelving.
#pragma once

#include "holding_kind.h"
#include "circulation_list.h"

class QLineEdit;

namespace tushu::ui {

class AppContext;

// The write-off list of books or periodicals. In management mode it writes off, deletes
// and re-shelves (one, or for books every row listed); in query mode (hideEditing) it
// only searches, prints and exports.
class WriteOffList : public CirculationList {
    Q_OBJECT
public:
    WriteOffList(AppContext &ctx, const tushu::circulation::HoldingKind &kind, QWidget *parent);

    QLineEdit *searchBox() const { return m_search; }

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
    const tushu::circulation::HoldingKind &m_kind;
    QLineEdit *m_search;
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
