// 综合查询条件: the saved conditions of a table, to open or delete one.
#pragma once

#include "screen_dialog.h"

#include <QDialog>

class QListWidget;

namespace tushu::ui {

class AppContext;

// 综合查询条件: the conditions saved for a table text, to open one or delete it.
class TfrmZhtj : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmZhtj(AppContext &ctx, QWidget *parent = nullptr);

    // Lists the conditions saved for this table text.
    void setTableText(const QString &tableText);
    bool confirmed() const { return m_confirmed; }
    QString chosenName() const { return m_chosen; }

private:
    void refresh(int row);
    void open();
    void remove();

    AppContext &m_ctx;
    QString m_tableText;
    QListWidget *m_names;
    bool m_confirmed = false;
    QString m_chosen;
};

} // namespace tushu::ui
