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

private:
    void openReport();
    void findText();

    QAction *m_zoom;
};

} // namespace tushu::ui
