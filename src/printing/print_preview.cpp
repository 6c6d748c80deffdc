/*
 * TfrmYulan adds its own tool bar to the shared preview: a zoom button with a drop-down, page
 * width, page movement, open, save, find, printer setup, print and close. Each zoom method sets
 * the preview widget's view mode and zoom, then writes the chosen setting as the zoom button's
 * text. Searching goes through the function given to setFindFunction. findText gets the text from
 * askFindText, and findNext calls the function, shows any Error as a warning, and goes to the next
 * page after the current one that holds the text, wrapping round to the first. Without a find
 * function, 查找 only shows a notice.
 */
#include "print_preview.h"

#include "error.h"
#include "messages.h"

#include <algorithm>

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QToolButton>

namespace tushu::ui {

TfrmYulan::TfrmYulan(tushu::printing::RenderFn render, QWidget *parent)
    : PreviewDialog(std::move(render), QStringLiteral("打印预览"), parent)
{
    setObjectName(QStringLiteral("frmYulan"));

    // The zoom button's text also shows the current zoom, and every zoom method below rewrites it,
    // for example to "75%", "一页" or "页宽".
    m_zoom = addAction(QStringLiteral("zoom"), QStringLiteral("100%"));
    auto *zoomMenu = new QMenu(this);
    zoomMenu->setObjectName(QStringLiteral("zoomMenu"));
    // Each lambda captures its own percentage by value, so the "75%" entry calls
    // setZoomPercent(75), which sets a zoom factor of 0.75.
    for (int percent : {200, 150, 100, 75, 50, 25, 10}) {
        QAction *a = zoomMenu->addAction(QStringLiteral("%1%").arg(percent));
        connect(a, &QAction::triggered, this, [this, percent] { setZoomPercent(percent); });
    }
    zoomMenu->addSeparator();
    connect(zoomMenu->addAction(QStringLiteral("一页")), &QAction::triggered, this, &TfrmYulan::showOnePage);
    connect(zoomMenu->addAction(QStringLiteral("双页")), &QAction::triggered, this, &TfrmYulan::showTwoPages);
    m_zoom->setMenu(zoomMenu);
    // MenuButtonPopup splits the button: its main part triggers m_zoom, which goes back to 100%,
    // and its arrow opens the menu. The cast is checked because widgetForAction may not give a
    // QToolButton.
    if (auto *button = qobject_cast<QToolButton *>(toolBar()->widgetForAction(m_zoom)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    connect(m_zoom, &QAction::triggered, this, [this] { setZoomPercent(100); });

    connect(addAction(QStringLiteral("pageWidth"), QStringLiteral("页宽")), &QAction::triggered, this,
        &TfrmYulan::fitWidth);
    toolBar()->addSeparator();
    connect(
        addAction(QStringLiteral("first"), QStringLiteral("首页")), &QAction::triggered, this, &TfrmYulan::firstPage);
    connect(addAction(QStringLiteral("previous"), QStringLiteral("上页")), &QAction::triggered, this,
        &TfrmYulan::previousPage);
    connect(addAction(QStringLiteral("next"), QStringLiteral("下页")), &QAction::triggered, this, &TfrmYulan::nextPage);
    connect(addAction(QStringLiteral("last"), QStringLiteral("末页")), &QAction::triggered, this, &TfrmYulan::lastPage);
    toolBar()->addSeparator();
    connect(
        addAction(QStringLiteral("open"), QStringLiteral("打开")), &QAction::triggered, this, &TfrmYulan::openReport);
    connect(addAction(QStringLiteral("save"), QStringLiteral("保存"),
                QStringLiteral("保存报表到文本文件｜网页文件｜ＥＸＣＥＬ")),
        &QAction::triggered, this, &TfrmYulan::savePdfAs);
    connect(addAction(QStringLiteral("find"), QStringLiteral("查找")), &QAction::triggered, this, &TfrmYulan::findText);
    toolBar()->addSeparator();
    connect(addAction(QStringLiteral("setup"), QStringLiteral("设置"), QStringLiteral("设置打印机")),
        &QAction::triggered, this, &TfrmYulan::setupPrinter);
    connect(addAction(QStringLiteral("print"), QStringLiteral("打印"), QStringLiteral("开始打印")), &QAction::triggered,
        this, &TfrmYulan::printDocument);
    toolBar()->addSeparator();
    // Close goes through reject, which PreviewDialog overrides, rather than closing the window
    // directly.
    connect(addAction(QStringLiteral("close"), QStringLiteral("关闭")), &QAction::triggered, this, &TfrmYulan::reject);
}

void TfrmYulan::setZoomPercent(int percent)
{
    // A custom percentage always returns the preview to a single page, which also leaves two-page
    // view.
    previewWidget()->setViewMode(QPrintPreviewWidget::SinglePageView);
    previewWidget()->setZoomMode(QPrintPreviewWidget::CustomZoom);
    previewWidget()->setZoomFactor(percent / 100.0);
    m_zoom->setText(QStringLiteral("%1%").arg(percent));
}

void TfrmYulan::showOnePage()
{
    previewWidget()->setViewMode(QPrintPreviewWidget::SinglePageView);
    // fitInView comes after the view mode is set, so the fit is worked out for the new layout of
    // one page.
    previewWidget()->fitInView();
    m_zoom->setText(QStringLiteral("一页"));
}

void TfrmYulan::showTwoPages()
{
    previewWidget()->setViewMode(QPrintPreviewWidget::FacingPagesView);
    previewWidget()->fitInView();
    m_zoom->setText(QStringLiteral("双页"));
}

void TfrmYulan::fitWidth()
{
    previewWidget()->setViewMode(QPrintPreviewWidget::SinglePageView);
    previewWidget()->fitToWidth();
    m_zoom->setText(QStringLiteral("页宽"));
}

void TfrmYulan::openReport()
{
    tushu::ui::info(QStringLiteral("本报表直接由系统数据生成，不能打开报表文件。"), this);
}

QString TfrmYulan::askFindText()
{
    bool ok = false;
    // The last text searched for is offered again as the default.
    const QString text = QInputDialog::getText(
        this, QStringLiteral("查找"), QStringLiteral("查找内容："), QLineEdit::Normal, m_lastFind, &ok);
    // Cancel gives an empty string, the same as a blank entry. The text is trimmed, so "  " is
    // also empty, and findText does nothing with an empty string.
    return ok ? text.trimmed() : QString();
}

bool TfrmYulan::findNext(const QString &text)
{
    // With no function or no text, this returns false without calling the function, and m_lastFind
    // keeps its old value.
    if (!m_find || text.isEmpty())
        return false;
    // The text is remembered before the search, so the next ask offers it even when nothing is
    // found.
    m_lastFind = text;
    QList<int> pages;
    try {
        pages = m_find(text);
    } catch (const Error &e) {
        tushu::ui::warn(e.message(), this);
        return false;
    }
    if (pages.isEmpty())
        return false;
    const int current = currentPage();
    // This takes the first page in the list's order that lies after the current one. For pages {2,
    // 5, 9} with the current page 5 it gives 9; with the current page 9 no later page exists, so
    // it wraps round to 2.
    auto next = std::find_if(pages.begin(), pages.end(), [current](int p) { return p > current; });
    showPage(next != pages.end() ? *next : pages.first());
    return true;
}

void TfrmYulan::findText()
{
    if (!m_find) {
        tushu::ui::info(QStringLiteral("报表预览暂不提供查找功能，请在列表中查找。"), this);
        return;
    }
    const QString text = askFindText();
    if (text.isEmpty())
        return;
    // False covers both an empty page list and a failed search.
    if (!findNext(text))
        tushu::ui::info(QStringLiteral("没有找到“%1”！").arg(text), this);
}

} // namespace tushu::ui
