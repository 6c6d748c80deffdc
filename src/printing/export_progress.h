// (no caption): the small "please wait" window of long work, with a progress bar.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tushu::ui {

// The small "please wait" window of long operations (exports, imports, searches): a
// line of text and a progress bar, borderless and above the other windows. Every
// change repaints at once and lets pending events through, so the program keeps
// painting while the work goes on. A click on the window hides it.
//
// With the 取消 button shown the window is application modal and lets input through
// to itself only; long work checks cancelRequested() between batches.
class TfrmDaoChu : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDaoChu(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    void setMaximum(int maximum);
    void setPosition(int position);
    int maximum() const;
    int position() const;

    // Shows or hides the 取消 button (hidden at first). Call before show().
    void setCancelVisible(bool visible);
    bool cancelRequested() const { return m_cancel; }
    void setCancelRequested(bool cancel) { m_cancel = cancel; }

    // Centres the window over its parent (or the screen), shows it and paints it.
    void showCentred();

signals:
    void cancelClicked();

protected:
    TfrmDaoChu(const QString &text, bool withBar, QWidget *parent);
    void mousePressEvent(QMouseEvent *event) override;
    // Repaints now and handles what is waiting: only painting and timers while the
    // work runs, and the window's own input too when it can be cancelled.
    void refresh();

private:
    QLabel *m_text;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancelButton;
    bool m_cancel = false;
};

// Runs a batch correction behind a progress window that can be cancelled, after asking
// `question` (title "提示"): work(progress) reports (done, total) to the window, which answers
// false once 取消 was pressed, and gives the rows changed. Ends with
// "操作完成！共修改【N】条记录！"; a refusal is shown instead.
using BatchProgress = std::function<bool(qint64 done, qint64 total)>;
void runBatch(QWidget *parent, const QString &question, const QString &text,
    const std::function<qint64(const BatchProgress &)> &work);

} // namespace tushu::ui
