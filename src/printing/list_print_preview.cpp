/*
 * Builds the list preview on PreviewDialog. It adds the toolbar buttons in this order: page back
 * and forward, stop, printer setup, print, save as PDF, then close, with separators between the
 * groups. Each button is wired to the base class's slot. The object names given here are the ones
 * action() looks up.
 */
#include "list_print_preview.h"

#include <QAction>
#include <QToolBar>

namespace tushu::ui {

TfrmYulan2::TfrmYulan2(tushu::printing::RenderFn render, QWidget *parent)
    : PreviewDialog(std::move(render), QStringLiteral("预览"), parent)
{
    setObjectName(QStringLiteral("frmYulan2"));
    connect(addAction(QStringLiteral("previous"), QStringLiteral("上页")), &QAction::triggered, this,
        &TfrmYulan2::previousPage);
    connect(
        addAction(QStringLiteral("next"), QStringLiteral("下页")), &QAction::triggered, this, &TfrmYulan2::nextPage);
    connect(addAction(QStringLiteral("stop"), QStringLiteral("停止")), &QAction::triggered, this, &TfrmYulan2::stop);
    toolBar()->addSeparator();
    connect(addAction(QStringLiteral("setup"), QStringLiteral("设置"), QStringLiteral("设置打印机")),
        &QAction::triggered, this, &TfrmYulan2::setupPrinter);
    connect(addAction(QStringLiteral("print"), QStringLiteral("打印"), QStringLiteral("开始打印")), &QAction::triggered,
        this, &TfrmYulan2::printDocument);
    connect(addAction(QStringLiteral("savePdf"), QStringLiteral("保存PDF"), QStringLiteral("保存为PDF文件")),
        &QAction::triggered, this, &TfrmYulan2::savePdfAs);
    toolBar()->addSeparator();
    // Goes through reject, so a close asked for during a rendering waits until the rendering ends.
    connect(addAction(QStringLiteral("close"), QStringLiteral("关闭")), &QAction::triggered, this, &TfrmYulan2::reject);
    // Off until a rendering starts; updateActions turns it on only while one runs.
    action(QStringLiteral("stop"))->setEnabled(false);
}

} // namespace tushu::ui
