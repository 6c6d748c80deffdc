// (caption from its design, e.g. 书籍资料查询): one query screen of the 系统查询 menu.
#pragma once

#include "grid_column.h"
#include "record_query.h"

#include <QColor>
#include "screen_dialog.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace tushu::query {
class ListGrid;

// Which of the nine read-only query screens; they differ only in their design.
enum class QueryScreenKind {
    Books,
    Periodicals,
    Readers,
    BookLoans,
    BookReturns,
    PeriodicalLoans,
    PeriodicalReturns,
    ItemLoans,
    ItemReturns
};

// A quick-search choice of a record screen: the radio button's caption and its column.
struct SearchOption {
    QString label;
    QString column; // SQL, quoted
    bool caseless = false;
};

// The design of one query screen: its source and columns, its searches, buttons, tree and colours.
struct QueryScreenDesign {
    QueryScreenKind kind = QueryScreenKind::Books;
    QString caption;
    QString layoutName; // empty: no column layout file
    QString reportTitle;
    QString tableText; // for the query builder
    RecordQuery base; // columns, source (joins included) and key
    GridColumns columns;
    bool rowNumbers = true;
    bool wholeRows = false;
    QColor footerColour;
    QString showAllOrder;
    // Record screens: radio choices; loan screens: the two boxes.
    QList<SearchOption> options;
    QString itemLabel, itemColumn, itemEmptyMessage;
    QString readerColumn;
    enum class Tree { None, Classes, ReaderTypes } tree = Tree::None;
    QString classColumn;
    QString dueColumn; // open-loan screens: 应还日期, for 显示超期
    // 今日信息: the date column that is today and the caption's words ("入库书籍").
    QString todayColumn;
    QString todayWhat;
    bool expiryButton = false;
    bool cardButton = false;
    bool paintLent = false;
    bool paintAll = false;

    bool isRecordScreen() const { return !options.isEmpty(); }
};

const QueryScreenDesign &queryScreenDesign(QueryScreenKind kind);

} // namespace tushu::query

namespace tushu::ui {

class AppContext;

// One query screen: a quick-search bar, a tool bar, a tree for the record screens, and
// the shared list grid. Read only.
class TfrmRecordFind : public ScreenDialog {
    Q_OBJECT
public:
    TfrmRecordFind(AppContext &ctx, tushu::query::QueryScreenKind kind, QWidget *parent = nullptr);

    const tushu::query::QueryScreenDesign &design() const { return m_design; }
    tushu::query::ListGrid *grid() const { return m_grid; }

    // Shows the rows of the screen's source that pass a filter, in an order, under a caption
    // (the entries of 今日信息, 读者借阅证到期查询).
    void presetQuery(const QString &caption, const tushu::query::SqlFragment &filter, const QString &order);
    // The quick searches, as the search buttons run them; false when the box was empty.
    bool searchRecords(const QString &text);
    bool searchItem(const QString &number);
    bool searchReader(const QString &number);
    void showAll();
    void showOverdue();
    void showExpiredCards();
    // The entries of 今日信息 and 读者借阅证到期查询, with their captions.
    void showToday();
    void showExpiredCardsList();
    void readCard();
    // Runs the screen's query with one more filter (the tree, the builder).
    void runFiltered(const tushu::query::SqlFragment &filter, const QString &order = QString());

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildTree();
    void treeClicked(QTreeWidgetItem *item);
    void advancedQuery();
    void run(const tushu::query::RecordQuery &q);

    AppContext &m_ctx;
    const tushu::query::QueryScreenDesign &m_design;
    tushu::query::ListGrid *m_grid = nullptr;
    QLineEdit *m_box = nullptr; // record screens; loan screens: the item box
    QLineEdit *m_readerBox = nullptr; // loan screens
    QButtonGroup *m_options = nullptr;
    QCheckBox *m_fuzzy = nullptr;
    QTreeWidget *m_tree = nullptr;
};

// The members, under the names the rest of the program knows them by.
#define TUSHU_QUERY_SCREEN(Name, Kind)                                                                                 \
    class Name : public TfrmRecordFind {                                                                               \
    public:                                                                                                            \
        explicit Name(AppContext &ctx, QWidget *parent = nullptr)                                                      \
            : TfrmRecordFind(ctx, tushu::query::QueryScreenKind::Kind, parent)                                         \
        {                                                                                                              \
        }                                                                                                              \
    };
TUSHU_QUERY_SCREEN(Tfrmbookfind, Books)
TUSHU_QUERY_SCREEN(Tfrmqikanfind, Periodicals)
TUSHU_QUERY_SCREEN(Tfrmreaderfind, Readers)
TUSHU_QUERY_SCREEN(TfrmbooklendFind, BookLoans)
TUSHU_QUERY_SCREEN(Tfrmbookreturnfind, BookReturns)
TUSHU_QUERY_SCREEN(Tfrmqikanlendfind, PeriodicalLoans)
TUSHU_QUERY_SCREEN(Tfrmqikanreturnfind, PeriodicalReturns)
TUSHU_QUERY_SCREEN(TfrmYinxiangLendFind, ItemLoans)
TUSHU_QUERY_SCREEN(TfrmYinXiangReturnFind, ItemReturns)
#undef TUSHU_QUERY_SCREEN

} // namespace tushu::ui
