// 打印预览: the preview of a report, with zoom, pages and the printer.
#pragma once

#include "preview_base.h"

class QActionGroup;

namespace tushu::ui {

// 打印预览: the preview of a report, with zoom, page movement and the printer. The
// caller's function draws the pages. Opens maximised and modal.
class TfrmYulan : public tushu::printing::PreviewDialog {
    Q_OBJECT
public:
    explicit TfrmYulan(tushu::printing::RenderFn render, QWidget *parent = nullptr);

    // A zoom of the drop-down: 200, 150, 100, 75, 50, 25 or 10 per cent.
    void setZoomPercent(int percent);
    void showOnePage();
    void showTwoPages();
    void fitWidth();

    // The pages (from 1) that show a text; what 查找 asks. Without one 查找 says that this
    // report cannot be searched.
    using FindFn = std::function<QList<int>(const QString &text)>;
    void setFindFunction(FindFn find) { m_find = std::move(find); }
    // Goes to the first page after the current one (round to the first) that shows the
    // text; false when no page does.
    bool findNext(const QString &text);

protected:
    // The text to look for; empty when the operator gives none.
    virtual QString askFindText();

private:
    void openReport();
    void findText();

    QAction *m_zoom;
    FindFn m_find;
    QString m_lastFind;
};

} // namespace tushu::ui
