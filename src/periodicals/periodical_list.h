// 期刊资料管理: the periodical catalogue by class, with its searches, totals, pages, loans and entry.
#pragma once

#include "catalogue_list_screen.h"
#include "periodical_catalogue.h"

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
class TfrmqiKan : public CatalogueListScreen {
    Q_OBJECT
public:
    explicit TfrmqiKan(AppContext &ctx, QWidget *parent = nullptr);
    ~TfrmqiKan() override;

    SearchBar *searchBar() const { return m_search; }
    // The text a figure shows: "总行数", "馆藏总量", "借出数量", "剩余数量", "页数", "期刊总价".
    QString figure(const QString &name) const;

    // The list for a condition: totals, pages, first page.
    void showCondition(const QList<tushu::query::SqlFragment> &condition) override;
    // The quick search as the search button runs it; false when the text was blank.
    bool search(const QString &text, tushu::periodicals::PeriodicalSearch field, bool fuzzy);
    // 【只显示选中记录】: every marked periodical on one page, in number order.
    void showMarked() override;

    // The tool bar's actions of this list.
    bool deleteCurrent() override;
    bool deleteMarked() override;
    // 期刊目录, and the grid's 添加目录 and 目录管理 for the current periodical.
    void showContents();
    void addContents();
    void manageContents();

protected:
    void showPage(const tushu::query::RecordQuery &q) override;
    void showEvent(QShowEvent *event) override;
    void ownTool(const QString &name) override;
    QList<tushu::query::SqlFragment> shownCondition() const override;
    void followCurrent() override;
    void recordChanged() override;

private:
    bool refreshTotals();
    void updatePageButtons();
    void setFigure(const QString &name, const QString &text);

    tushu::catalogue::CatalogueTotals m_totals;

    SearchBar *m_search;
    QHash<QString, QLabel *> m_figures;
    QList<QPushButton *> m_pageButtons;
    QTabWidget *m_tabs;
    tushu::query::ListGrid *m_loans;
    tushu::query::ListGrid *m_history;
    tushu::catalogue::CoverLabel *m_cover;
};

} // namespace tushu::ui
