// 设置数据字典: the values of the drop-down lists.
#pragma once

#include "screen_dialog.h"

#include <QDialog>

class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tushu::ui {

class AppContext;

// 设置数据字典: the values of the nine drop-down lists (馆藏地, 存放位置, ...).
class TfrmSetZd : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmSetZd(AppContext &ctx, QWidget *parent = nullptr);

    // Stores a pending row before the screen goes; a row that cannot be stored is dropped.
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void listChosen(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    // Takes over what the open editor holds into its row.
    void commitEditor();
    void showList(const QString &list, const QString &select = QString());
    // Stores the new and edited rows. Implicitly (switching lists, adding, closing) a new
    // row left empty is dropped without a word; saving explicitly refuses it.
    bool storePending(bool explicitSave);
    void addRow();
    void deleteRow();

    AppContext &m_ctx;
    QString m_list; // the list shown; empty for none
    QTreeWidget *m_tree;
    QTableWidget *m_grid;
};

} // namespace tushu::ui
