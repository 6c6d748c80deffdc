// (no caption of its own): what both print previews share.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QAction;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QToolBar;
class QVBoxLayout;

namespace tushu::printing {

// Draws the pages of a document on a printer (the preview's, a real printer's or a PDF
// file's). It starts its own QPainter on the printer and ends it when done; it may
// throw tushu::Error.
using RenderFn = std::function<void(QPrinter *printer)>;

// Before a PDF is written over the file: checks the place as checkPdfTarget does (throws
// Error) and, when a PDF is there, asks whether to replace it. False when the answer is No.
bool confirmPdfTarget(const QString &path, const QStringList &libraryHomes, QWidget *parent);

// Prints after the printer dialog. When the dialog set the printer to print into a file,
// the file is confirmed as confirmPdfTarget does and written through a temporary file as
// writePdfFile writes. False when nothing was printed; throws Error when the file may not
// or cannot be written.
bool printThroughFile(
    QPrinter *printer, const QStringList &libraryHomes, const std::function<void()> &print, QWidget *parent);

// What both previews share: a printer, the preview widget over it, the rendering
// through the caller's function, page movement, printer setup, printing and saving
// as PDF. The two preview windows add their own tool bars.
class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    ~PreviewDialog() override;

    QPrinter *printer() const { return m_printer; }
    QPrintPreviewWidget *previewWidget() const { return m_preview; }
    int pageCount() const;
    int currentPage() const;

    // Renders the document into a PDF file with the preview's page layout, as writePdfFile
    // writes it. Throws tushu::Error when the file may not or cannot be written.
    void savePdf(const QString &path);
    // The library folders whose own folders a PDF may not be saved in (any folder that holds
    // a library's settings or database is refused without being named here).
    void setLibraryHomes(const QStringList &homes) { m_libraryHomes = homes; }
    // True after 停止 was pressed during the current rendering; a long rendering
    // checks it now and then (after letting events through).
    bool stopRequested() const { return m_stop; }
    bool isRendering() const { return m_rendering; }

    // The tool bar actions by the objectName given to them ("next", "print", ...).
    QAction *action(const QString &name) const;

    // A line under the pages beside the page number (what the rendering has to say).
    void setNote(const QString &note);
    QString note() const;
    // Goes to a page (from 1) and shows it.
    void showPage(int page);

public slots:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void stop();
    // Page setup of the printer, then a new rendering.
    void setupPrinter();
    // The printer dialog, then the document on the printer.
    void printDocument();
    // Asks for a file name and saves the document there as PDF.
    void savePdfAs();
    // Saves the document as PDF under the file name (".pdf" added when missing) and says so:
    // asks before replacing a PDF, refuses any other file and the library's own folders.
    // False when nothing was saved.
    bool savePdfTo(QString path);

protected:
    PreviewDialog(RenderFn render, const QString &caption, QWidget *parent);
    QToolBar *toolBar() const { return m_toolBar; }
    QAction *addAction(const QString &name, const QString &text, const QString &hint = QString());
    // Called whenever the page or the page count may have changed.
    virtual void pagesChanged();
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void renderInto(QPrinter *printer);
    // Runs the rendering with the tool bar off; the message of what stopped it, or empty.
    QString runRendering(QPrinter *printer);
    void updateActions();

    RenderFn m_render;
    QStringList m_libraryHomes;
    QPrinter *m_printer;
    QPrintPreviewWidget *m_preview;
    QToolBar *m_toolBar;
    QLabel *m_pageLabel;
    QLabel *m_noteLabel;
    bool m_rendering = false;
    bool m_stop = false;
    bool m_closePending = false;
};

} // namespace tushu::printing
