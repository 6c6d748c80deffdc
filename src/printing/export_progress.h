// (no caption): the small "please wait" window of long work, with a progress bar.
#pragma once

#include <QWidget>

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

} // namespace tushu::ui
