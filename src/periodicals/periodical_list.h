// 期刊资料管理: the periodical catalogue by class, with its searches, totals, pages, loans and entry.
#pragma once

#include "periodical_catalogue.h"

#include "screen_dialog.h"

#include <QDialog>
#include <QHash>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tushu::query {
class ListGrid;
}
namespace tushu::catalogue {
class CoverLabel;
}

namespace tushu::ui {

class AppContext;
class SearchBar;

// Deleted periodicals are written off into 期刊注销; a periodical with open loans is never
// deleted. The figures of the totals and paging bars are labels named after their captions.
class TfrmqiKan : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmqiKan(AppContext &ctx, QWidget *parent = nullptr);
    ~TfrmqiKan() override;

    tushu::query::ListGrid *grid() const { return m_grid; }
    QTreeWidget *tree() const { return m_tree; }
    SearchBar *searchBar() const { return m_search; }
    const tushu::catalogue::CataloguePages *pages() const { return m_pages.get(); }
    const QList<tushu::query::SqlFragment> &condition() const { return m_condition; }
    // The text a figure shows: "总行数", "馆藏总量", "借出数量", "剩余数量", "页数", "期刊总价".
    QString figure(const QString &name) const;

    // The list for a condition: totals, pages, first page.
    void elseFind(const QList<tushu::query::SqlFragment> &condition);
    void showAll();
    // The quick search as the search button runs it; false when the text was blank.
    bool search(const QString &text, tushu::periodicals::PeriodicalSearch field, bool fuzzy);
    void showClass(const QString &code);
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    // 【只显示选中记录】: every marked periodical on one page, in number order.
    void showMarked();

    // The tool bar's actions.
    void addPeriodical();
    void editPeriodical();
    bool deleteCurrent();
    bool deleteMarked();
    void markAll();
    void clearMarks();
    void toggleMark();
    void refreshPinyin();
    void advancedQuery();
    // 期刊目录, and the grid's 添加目录 and 目录管理 for the current periodical.
    void showContents();
    void addContents();
    void manageContents();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void treeClicked(QTreeWidgetItem *item);
    void showPage(const tushu::query::RecordQuery &q);
    bool refreshTotals();
    void updatePageButtons();
    void followCurrent();
    qint64 currentId() const;
    void setFigure(const QString &name, const QString &text);

    AppContext &m_ctx;
    QList<tushu::query::SqlFragment> m_condition;
    std::unique_ptr<tushu::catalogue::CataloguePages> m_pages;
    tushu::catalogue::CatalogueTotals m_totals;
    bool m_markedView = false;

    QTreeWidget *m_tree;
    SearchBar *m_search;
    tushu::query::ListGrid *m_grid;
    QHash<QString, QLabel *> m_figures;
    QList<QPushButton *> m_pageButtons;
    QTabWidget *m_tabs;
    tushu::query::ListGrid *m_loans;
    tushu::query::ListGrid *m_history;
    tushu::catalogue::CoverLabel *m_cover;
};

} // namespace tushu::ui
