// 读者充押金: the journal of deposits and deductions.
#pragma once

#include "screen_dialog.h"

#include <QDialog>

class QAction;

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

class AppContext;

// 读者充押金: the journal of deposits and deductions. From 读者充扣押金管理 it books and
// deletes rows; from 读者充押扣金查询 it only shows them (hideEditing()).
class TfrmReaderCzMan : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmReaderCzMan(AppContext &ctx, QWidget *parent = nullptr);

    // Hides "充押金" and "删除记录".
    void hideEditing();
    bool editingVisible() const;

    tushu::query::ListGrid *grid() const { return m_grid; }

    // 显示全部: every row, newest first.
    void showAll();
    // 充押金: the deposit dialog, then 显示全部.
    void charge();
    // 删除记录: the current row after a question; the balance stays.
    void deleteEntry();
    // 高级查询
    void advancedQuery();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    tushu::query::ListGrid *m_grid;
    QAction *m_chargeAction;
    QAction *m_deleteAction;
};

} // namespace tushu::ui
