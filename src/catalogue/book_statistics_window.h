// 书籍统计: the totals of the books the catalogue list shows.
#pragma once

#include "book_catalogue.h"

#include "screen_dialog.h"

#include <QDialog>
#include <QHash>

class QLabel;

namespace tushu::ui {

class AppContext;

// 书籍统计: the five totals of the books the catalogue list shows (its condition), titles
// counted by the 种类条件 columns.
class TfrmbookTj : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmbookTj(AppContext &ctx, QWidget *parent = nullptr);

    void setCondition(const QList<tushu::query::SqlFragment> &condition, const QString &titleColumns);
    // 开始统计
    void run();
    // The text a value shows: "剩余数量", "借出数量", "馆藏总量", "图书总价", "书籍种类".
    QString figure(const QString &name) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void clearFigures();

    AppContext &m_ctx;
    QList<tushu::query::SqlFragment> m_condition;
    QString m_titleColumns;
    QHash<QString, QLabel *> m_figures;
};

} // namespace tushu::ui
