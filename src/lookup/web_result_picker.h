// 选择搜索到的信息: the records a look-up found, for the operator to choose one.
#pragma once

#include "lookup_record.h"
#include "screen_dialog.h"

#include <optional>

class QLabel;
class QTableWidget;

namespace tushu::ui {

class AppContext;

// The result picker of the book and periodical look-ups: "共搜索到本数：" with the count, one row
// per record (名称, 出版社, 作者, 出版地, 出版年, 价格, 页码, 开本, 语种, 版次, 分类号, 分类名, 简介,
// 卷册号). The select button and a double click choose the selected row ("请选中一条记录！" when
// there is none); the other button closes without a choice.
class TfrmSelWebBook : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmSelWebBook(AppContext &ctx, QWidget *parent = nullptr);

    void setRecords(const QList<tushu::lookup::LookupRecord> &records, tushu::lookup::LookupKey key);
    // Whether a row was chosen the last time the picker was shown, and which.
    bool selected() const { return m_selected >= 0; }
    int selectedRow() const { return m_selected; }
    QTableWidget *table() const { return m_table; }
    // The select button.
    void choose();

    // Shows the picker modally at the top left corner of the screen; the chosen row.
    static std::optional<int> pick(AppContext &ctx, const QList<tushu::lookup::LookupRecord> &records,
        tushu::lookup::LookupKey key, QWidget *parent);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_count;
    QTableWidget *m_table;
    int m_selected = -1;
};

} // namespace tushu::ui
