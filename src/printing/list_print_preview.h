// 预览: the preview of a printed list.
#pragma once

#include "preview_base.h"

namespace tushu::ui {

// 预览: the preview of a printed list. The caller's function draws the pages; the
// window shows them and prints them or saves them as PDF. Opens maximised and modal.
class TfrmYulan2 : public tushu::printing::PreviewDialog {
    Q_OBJECT
public:
    explicit TfrmYulan2(tushu::printing::RenderFn render, QWidget *parent = nullptr);
};

} // namespace tushu::ui
