// 书籍资料管理: the book catalogue by class, with its searches, totals and entry.
#pragma once

#include "catalogue_list_screen.h"

#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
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

// 书籍资料管理: the catalogue page by page (分页记录 rows a page), found by class, number,
// title, pinyin or ISBN, with its totals, each book's cover and loans, and the way into
// adding, changing and deleting books (deleted books are written off into 书籍注销).
// The configuration key pass = "0" gives the light list: fewer columns, only a row count,
// no totals, cover or loans.
class Tfrmbook : public CatalogueListScreen {
    Q_OBJECT
public:
    explicit Tfrmbook(AppContext &ctx, QWidget *parent = nullptr);
    ~Tfrmbook() override;

    bool isLightMode() const { return m_light; }
    const tushu::catalogue::CatalogueTotals &totals() const { return m_totals; }
    // The text a totals label shows: "总行数", "馆藏总量", "借出数量", "剩余数量", "书籍种类",
    // "图书总价", "页数".
    QString figure(const QString &name) const;

    // The list for a condition (empty: the whole catalogue): totals, pages, first page.
    void showCondition(const QList<tushu::query::SqlFragment> &condition) override;
    // The quick search as the button runs it; false when the text was empty.
    bool search(const QString &text, tushu::catalogue::SearchField field, bool fuzzy);
    // The marked books, all on one page, in number order.
    void showMarked() override;

    // The tool bar's actions of this list.
    bool deleteCurrent() override;
    bool deleteMarked() override;
    void showStatistics();
    void showBorrowers();
    void showHistory();
    void showPicture();

protected:
    void showPage(const tushu::query::RecordQuery &q) override;
    void showEvent(QShowEvent *event) override;

protected:
    QList<tushu::query::SqlFragment> shownCondition() const override;
    void followCurrent() override;
    void recordChanged() override;

private:
    // The totals panel (light mode: the row count); false when they could not be read.
    bool refreshTotals();
    void updatePageButtons();

    bool m_light;
    tushu::catalogue::CatalogueTotals m_totals;

    QLineEdit *m_searchBox;
    QButtonGroup *m_searchField;
    QCheckBox *m_fuzzy;
    QWidget *m_totalsPanel;
    QHash<QString, QLabel *> m_figures;
    QPushButton *m_first;
    QPushButton *m_previous;
    QPushButton *m_next;
    QPushButton *m_last;
    QWidget *m_detail;
    QTabWidget *m_tabs;
    tushu::query::ListGrid *m_loans;
    tushu::query::ListGrid *m_history;
    tushu::catalogue::CoverLabel *m_cover;
};

} // namespace tushu::ui
