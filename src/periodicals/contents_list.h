// 期刊目录管理: the contents catalogue of the issues, one row per article, with search, entry, print and export.
#pragma once

#include "periodical_contents.h"

#include "screen_dialog.h"

#include <QDialog>

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

class AppContext;
class SearchBar;

// The periodical list opens it on the whole catalogue or on one issue; showing it keeps the
// rows the caller loaded and clears the search text.
class TfrmqikanMulu : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmqikanMulu(AppContext &ctx, QWidget *parent = nullptr);

    tushu::query::ListGrid *grid() const { return m_grid; }
    SearchBar *searchBar() const { return m_search; }

    // The rows of a statement (the callers' three ways in and the searches).
    void setList(const tushu::query::RecordQuery &query);
    // 显示全部: the whole catalogue in periodical and issue order.
    void showAll();
    // The quick search as the search button runs it; false when the text was blank.
    bool search(const QString &text, tushu::periodicals::ContentsSearch field, bool fuzzy);
    void advancedQuery();
    // 添加目录 and 修改资料 (a double click): the entry dialog, then the list again.
    void addEntry();
    void editEntry();
    // 删除目录: after the question; false when nothing was deleted.
    bool deleteCurrent();

protected:
    void showEvent(QShowEvent *event) override;

private:
    qint64 currentId() const;

    AppContext &m_ctx;
    SearchBar *m_search;
    tushu::query::ListGrid *m_grid;
};

} // namespace tushu::ui
