// 超强版查询图书数据库: the books of the extended catalogue, for the book entry dialog.
#pragma once

#include "catalogue_sources.h"
#include "screen_dialog.h"

#include <optional>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace tushu::ui {

class AppContext;

// Four criteria, one ticked at a time (ticking one selects its input's text and focuses it):
// "条 形 码：" (ticked at first), "书名拼音：", "书籍名称：", "ISBN："; and "模糊查询". "查询" (or Enter in an
// input) shows the rows and "共找到 N 条图书！"; "选中当前图书" or a double click closes with the row.
class TfrmFindCqbBook : public ScreenDialog {
    Q_OBJECT
public:
    TfrmFindCqbBook(AppContext &ctx, tushu::Database &catalogue, QWidget *parent = nullptr);

    void setCriterion(tushu::lookup::ExtendedBookKey key, const QString &text, bool fuzzy = false);
    void search();
    // 选中当前图书: false when there is no row.
    bool choose();
    QTableWidget *table() const { return m_table; }
    // The row chosen the last time the dialog closed, if any.
    const std::optional<tushu::lookup::LookupRecord> &chosen() const { return m_chosen; }

private:
    tushu::lookup::ExtendedBookKey key() const;
    QLineEdit *input(tushu::lookup::ExtendedBookKey key) const;

    tushu::Database &m_catalogue;
    QList<QRadioButton *> m_criteria;
    QList<QLineEdit *> m_inputs;
    QCheckBox *m_fuzzy;
    QTableWidget *m_table;
    QList<tushu::lookup::LookupRecord> m_rows;
    std::optional<tushu::lookup::LookupRecord> m_chosen;
};

} // namespace tushu::ui
