// The pickers of records found by a look-up: 选择搜索到的信息 (the online services) and
// 选择查询到的书籍 (the remote catalogue), for the operator to choose one.
#pragma once

#include "lookup_record.h"
#include "screen_dialog.h"

#include <optional>

class QHBoxLayout;
class QLabel;
class QTableWidget;

namespace tushu::ui {

class AppContext;

// One row per record, a column per value; the select button and a double click choose the
// selected row ("请选中一条记录！" when there is none); the other button closes without a choice.
class LookupResultPicker : public ScreenDialog {
    Q_OBJECT
public:
    // Whether a row was chosen the last time the picker was shown, and which.
    bool selected() const { return m_selected >= 0; }
    int selectedRow() const { return m_selected; }
    QTableWidget *table() const { return m_table; }
    // The select button.
    void choose();

protected:
    LookupResultPicker(AppContext &ctx, const QString &caption, const QStringList &headers, QWidget *parent);
    // The rows: for each record the values named by columns, in the order of the headers.
    void fill(const QList<tushu::lookup::LookupRecord> &records, const QStringList &columns);
    // Shows the picker modally at the top left corner of the screen; the chosen row.
    std::optional<int> pickRow();
    void showEvent(QShowEvent *event) override;
    QHBoxLayout *buttonRow() const { return m_buttons; }

private:
    QTableWidget *m_table;
    QHBoxLayout *m_buttons;
    int m_selected = -1;
};

// The result picker of the book and periodical look-ups: "共搜索到本数：" with the count, one row
// per record (名称, 出版社, 作者, 出版地, 出版年, 价格, 页码, 开本, 语种, 版次, 分类号, 分类名, 简介,
// 卷册号).
class TfrmSelWebBook : public LookupResultPicker {
    Q_OBJECT
public:
    explicit TfrmSelWebBook(AppContext &ctx, QWidget *parent = nullptr);

    void setRecords(const QList<tushu::lookup::LookupRecord> &records, tushu::lookup::LookupKey key);

    static std::optional<int> pick(AppContext &ctx, const QList<tushu::lookup::LookupRecord> &records,
        tushu::lookup::LookupKey key, QWidget *parent);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_count;
};

// The books the remote catalogue found by ISBN or by title, with what tells editions apart:
// ISBN, 书籍名称, 卷册号, 分类号, 分类名称, 价格, 作者, 出版社名, 出版地点, 出版日期, 页码, 开本, 语种,
// 所属丛书, 印刷版面.
class TfrmSelBookYc : public LookupResultPicker {
    Q_OBJECT
public:
    explicit TfrmSelBookYc(AppContext &ctx, QWidget *parent = nullptr);

    void setRecords(const QList<tushu::lookup::LookupRecord> &records);

    static std::optional<int> pick(AppContext &ctx, const QList<tushu::lookup::LookupRecord> &records, QWidget *parent);
};

} // namespace tushu::ui
