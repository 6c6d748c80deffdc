/*
 * Provides the preview window and the file-safe print path it uses. PreviewDialog wraps a
 * QPrintPreviewWidget that asks renderInto to draw each time it refreshes. Every drawing, whether
 * for the screen, the printer or a PDF, goes through runRendering, which calls the caller's
 * RenderFn and turns its exceptions into a message; through m_rendering it also disables every
 * action but 停止. Printing to a file and saving a PDF both end in writePdfFile. A close or reject
 * asked for during a rendering is held in m_closePending and carried out when renderInto finishes.
 */
#include "preview_base.h"

#include "error.h"
#include "pdf_output.h"
#include "messages.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <new>

namespace tushu::printing {

bool confirmPdfTarget(const QString &path, const QStringList &libraryHomes, QWidget *parent)
{
    // True when the place holds no PDF yet or the user agrees to replace it; an Error from
    // checkPdfTarget reaches the caller.
    return !checkPdfTarget(path, libraryHomes)
        || ui::ask(QStringLiteral("提示"),
            QStringLiteral("文件已存在，是否替换？\n%1").arg(QDir::toNativeSeparators(path)), parent, false);
}

bool printThroughFile(
    QPrinter *printer, const QStringList &libraryHomes, const std::function<void()> &print, QWidget *parent)
{
    const QString target = printer->outputFileName();
    // No output file: the printer prints to a device and is drawn on directly.
    if (target.isEmpty()) {
        print();
        return true;
    }
    // The only way to return false: the user declined to replace an existing PDF.
    if (!confirmPdfTarget(target, libraryHomes, parent))
        return false;
    // The printer's file name points at the temporary file only while print runs and is put back
    // after it, on success or on a throw, so the printer keeps naming the user's target.
    writePdfFile(target, libraryHomes, [&](const QString &temp) {
        printer->setOutputFileName(temp);
        try {
            print();
        } catch (...) {
            printer->setOutputFileName(target);
            throw;
        }
        printer->setOutputFileName(target);
    });
    return true;
}

PreviewDialog::PreviewDialog(RenderFn render, const QString &caption, QWidget *parent)
    : QDialog(parent,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
            | Qt::WindowCloseButtonHint),
      m_render(std::move(render)),
      m_printer(new QPrinter(QPrinter::HighResolution))
{
    setWindowTitle(caption);
    setModal(true);
    setWindowState(Qt::WindowMaximized);
    resize(1000, 760);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->setMovable(false);

    // The preview draws on m_printer, so that printer's page layout is the one shown; the printer
    // has no parent and the destructor deletes it.
    m_preview = new QPrintPreviewWidget(m_printer, this);
    m_preview->setObjectName(QStringLiteral("preview"));
    // Each refresh draws through renderInto; previewChanged keeps the page label current.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *p) { renderInto(p); });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, [this] { pagesChanged(); });

    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
    m_pageLabel->setContentsMargins(6, 2, 6, 2);

    m_noteLabel = new QLabel(this);
    m_noteLabel->setObjectName(QStringLiteral("noteLabel"));
    m_noteLabel->setContentsMargins(6, 2, 6, 2);
    m_noteLabel->setStyleSheet(QStringLiteral("color: #a00000;"));
    m_noteLabel->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_preview, 1);
    auto *footer = new QHBoxLayout;
    footer->addWidget(m_pageLabel);
    footer->addWidget(m_noteLabel, 1);
    layout->addLayout(footer);
}

PreviewDialog::~PreviewDialog()
{
    // The preview widget draws on the printer while it lives.
    delete m_preview;
    delete m_printer;
}

QAction *PreviewDialog::addAction(const QString &name, const QString &text, const QString &hint)
{
    // The new action is a child of the toolbar, which is how action() finds it by object name;
    // action() gives nullptr for an unknown name.
    QAction *a = m_toolBar->addAction(text);
    a->setObjectName(name);
    if (!hint.isEmpty()) {
        a->setToolTip(hint);
        a->setStatusTip(hint);
    }
    return a;
}

QAction *PreviewDialog::action(const QString &name) const
{
    return m_toolBar->findChild<QAction *>(name);
}

void PreviewDialog::setNote(const QString &note)
{
    m_noteLabel->setText(note);
    m_noteLabel->setVisible(!note.isEmpty());
}

QString PreviewDialog::note() const
{
    return m_noteLabel->text();
}

void PreviewDialog::showPage(int page)
{
    // Clamped to the pages there are: with 10 pages, 0 shows page 1 and 12 shows page 10; with no
    // pages it asks for page 1.
    m_preview->setCurrentPage(qBound(1, page, qMax(1, m_preview->pageCount())));
    pagesChanged();
}

int PreviewDialog::pageCount() const
{
    return m_preview->pageCount();
}

int PreviewDialog::currentPage() const
{
    return m_preview->currentPage();
}

void PreviewDialog::firstPage()
{
    m_preview->setCurrentPage(1);
    pagesChanged();
}

void PreviewDialog::previousPage()
{
    m_preview->setCurrentPage(qMax(1, m_preview->currentPage() - 1));
    pagesChanged();
}

void PreviewDialog::nextPage()
{
    m_preview->setCurrentPage(qMin(m_preview->pageCount(), m_preview->currentPage() + 1));
    pagesChanged();
}

void PreviewDialog::lastPage()
{
    m_preview->setCurrentPage(m_preview->pageCount());
    pagesChanged();
}

void PreviewDialog::stop()
{
    // Only raises the flag; runRendering clears it when the next rendering starts, and savePdf
    // reads it after a rendering ends.
    if (m_rendering)
        m_stop = true;
}

void PreviewDialog::setupPrinter()
{
    // Refused during a rendering, like printing and saving, since each of them would start another
    // rendering.
    if (m_rendering)
        return;
    QPageSetupDialog dialog(m_printer, this);
    dialog.setWindowTitle(QStringLiteral("设置打印机"));
    // A changed page layout redraws the preview on the new pages.
    if (dialog.exec() == QDialog::Accepted)
        m_preview->updatePreview();
}

void PreviewDialog::printDocument()
{
    if (m_rendering)
        return;
    QPrintDialog dialog(m_printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        // print() redraws through renderInto, which reports rendering errors itself, so an Error
        // caught here comes from the target checks or the file writing.
        printThroughFile(
            m_printer, m_libraryHomes, [this] { m_preview->print(); }, this);
    } catch (const Error &e) {
        ui::warn(e.message(), this);
    }
}

void PreviewDialog::savePdfAs()
{
    if (m_rendering)
        return;
    // Replacing a file is asked below, after ".pdf" is added and the place is checked.
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存PDF"), QDir::homePath(),
        QStringLiteral("PDF文件(*.pdf)"), nullptr, QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty())
        savePdfTo(path);
}

bool PreviewDialog::savePdfTo(QString path)
{
    if (m_rendering)
        return false;
    // The suffix test ignores case: "list" becomes "list.pdf", and "LIST.PDF" stays as it is.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    try {
        if (!confirmPdfTarget(path, m_libraryHomes, this))
            return false;
        savePdf(path);
    } catch (const Error &e) {
        ui::warn(e.message(), this);
        return false;
    }
    ui::info(QStringLiteral("已保存为PDF文件：%1").arg(QDir::toNativeSeparators(path)), this);
    return true;
}

void PreviewDialog::savePdf(const QString &path)
{
    writePdfFile(path, m_libraryHomes, [this, &path](const QString &temp) {
        // A separate PDF printer copies the screen printer's page layout, document name and
        // creator, so the file has the pages the preview shows.
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setPageLayout(m_printer->pageLayout());
        pdf.setDocName(m_printer->docName());
        pdf.setCreator(m_printer->creator());
        pdf.setOutputFileName(temp);
        const QString error = runRendering(&pdf);
        // Throwing inside the callback makes writePdfFile remove the temporary file and keep any
        // old PDF.
        if (!error.isEmpty())
            throw Error(error);
        // A stopped rendering may have ended early, so its output is thrown away rather than
        // saved.
        if (m_stop)
            throw Error(QStringLiteral("已停止，没有保存：%1").arg(QDir::toNativeSeparators(path)));
    });
}

QString PreviewDialog::runRendering(QPrinter *printer)
{
    // Cleared first so a stop left over from an earlier rendering does not end this one.
    m_stop = false;
    m_rendering = true;
    updateActions();
    QString error;
    try {
        // An Error keeps its own message and other standard exceptions get a fixed text; an empty
        // result means success.
        m_render(printer);
    } catch (const Error &e) {
        error = e.message();
    } catch (const std::bad_alloc &) {
        error = QStringLiteral("内存不足，无法完成打印。");
    } catch (const std::exception &) {
        // The library's own text is not for the librarian.
        error = QStringLiteral("打印时发生意外错误，无法完成打印。");
    }
    m_rendering = false;
    updateActions();
    return error;
}

void PreviewDialog::renderInto(QPrinter *printer)
{
    // A refresh requested while a rendering runs draws nothing, so no second rendering is nested
    // in the first.
    if (m_rendering)
        return;
    const QString error = runRendering(printer);
    if (!error.isEmpty()) {
        // Not from inside the preview's own painting.
        QTimer::singleShot(0, this, [this, error] { ui::warn(error, this); });
    }
    // A close asked for during the rendering is done now, queued so it runs after the preview's
    // paint handling returns.
    if (m_closePending) {
        m_closePending = false;
        QTimer::singleShot(0, this, &QDialog::reject);
    }
}

void PreviewDialog::updateActions()
{
    // While a rendering runs only 停止 answers: everything else would start another one.
    const auto actions = m_toolBar->actions();
    for (QAction *a : actions) {
        if (a->objectName() == QLatin1String("stop"))
            a->setEnabled(m_rendering);
        else if (!a->isSeparator())
            a->setEnabled(!m_rendering);
    }
}

void PreviewDialog::pagesChanged()
{
    const int count = m_preview->pageCount();
    // Empty when there are no pages; otherwise the label reads like "第 3 页 / 共 10 页".
    if (count <= 0)
        m_pageLabel->setText(QString());
    else
        m_pageLabel->setText(QStringLiteral("第 %1 页 / 共 %2 页").arg(m_preview->currentPage()).arg(count));
}

void PreviewDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        nextPage();
        return;
    case Qt::Key_PageUp:
        previousPage();
        return;
    default:
        // Every other key, Escape among them, keeps the dialog's own handling.
        QDialog::keyPressEvent(event);
    }
}

void PreviewDialog::closeEvent(QCloseEvent *event)
{
    // The window stays open while a rendering runs; renderInto closes it later through
    // m_closePending.
    if (m_rendering) {
        m_stop = true;
        m_closePending = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void PreviewDialog::reject()
{
    // Does the same as closeEvent for Escape and the 关闭 button, which reach reject rather than
    // closeEvent.
    if (m_rendering) {
        m_stop = true;
        m_closePending = true;
        return;
    }
    QDialog::reject();
}

} // namespace tushu::printing
