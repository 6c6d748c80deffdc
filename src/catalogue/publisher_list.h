// 出版社设置: the publishers, to add, change, delete or pick one.
#pragma once

#include "publishers.h"

#include "screen_dialog.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

class AppContext;

// 出版社设置: the publisher list with its search inputs, adding, changing and deleting
// (系统设置). As the publisher picker of the entry dialogs it shows 选中出版社(&S):
//
//     Tfrmchubanshe picker(ctx, this);
//     picker.setPickMode(true);
//     picker.exec();
//     if (picker.selected()) use(picker.selectedPublisher());
// or: if (auto p = Tfrmchubanshe::pick(ctx, this)) ...
class Tfrmchubanshe : public ScreenDialog {
    Q_OBJECT
public:
    explicit Tfrmchubanshe(AppContext &ctx, QWidget *parent = nullptr);

    static std::optional<tushu::catalogue::Publisher> pick(AppContext &ctx, QWidget *parent = nullptr);

    void setPickMode(bool pick);
    bool selected() const { return m_selected; }
    tushu::catalogue::Publisher selectedPublisher() const { return m_choice; }
    tushu::query::ListGrid *grid() const { return m_grid; }

    // The list for the two search texts (search as you type).
    void search();
    // 选中出版社(&S) (and a double click in pick mode).
    bool choose();
    // 删除出版社(&D) after the question.
    bool deleteCurrent();
    tushu::catalogue::Publisher currentPublisher() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void edit(bool add);

    AppContext &m_ctx;
    tushu::query::ListGrid *m_grid;
    QLineEdit *m_isbnSearch;
    QLineEdit *m_nameSearch;
    QPushButton *m_select;
    QPushButton *m_add;
    QPushButton *m_modify;
    QPushButton *m_delete;
    bool m_pickMode = false;
    bool m_selected = false;
    tushu::catalogue::Publisher m_choice;
};

} // namespace tushu::ui
