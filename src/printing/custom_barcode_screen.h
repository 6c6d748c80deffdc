// 自定义条码打印: free bar codes from a number range, kept in the barcode table and printed.
#pragma once

#include "screen_dialog.h"

class QLineEdit;

namespace tushu::query {
class ListGrid;
}

namespace tushu::ui {

class AppContext;

// 自定义条码打印: the three steps "第一步：设计条码" (width, first number, prefix, suffix, the
// titles above and below, how many), "第二步：产生条码" ("立即产生" into the barcode table) and
// "第三步：打印条码" (the zdy template over the table). Needs 报表打印.
class TfrmpSelf : public ScreenDialog {
    Q_OBJECT
public:
    explicit TfrmpSelf(AppContext &ctx, QWidget *parent = nullptr);

    // 立即产生
    void generate();
    // 清空数据: asks first.
    void clear();
    // 打印条码: the preview of the labels.
    void printCodes();
    // 打印设计: the designer on the template.
    void design();
    tushu::query::ListGrid *grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *box(const QString &name) const;
    void reload();

    AppContext &m_ctx;
    QLineEdit *m_width;
    QLineEdit *m_start;
    QLineEdit *m_prefix;
    QLineEdit *m_suffix;
    QLineEdit *m_top;
    QLineEdit *m_bottom;
    QLineEdit *m_count;
    tushu::query::ListGrid *m_grid;
};

} // namespace tushu::ui
