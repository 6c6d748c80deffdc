/*
 * Provides the borderless, stay-on-top progress window and runBatch, which drives it. Each setter
 * updates its widget and then calls refresh. refresh repaints and runs pending events, so the
 * window stays drawn while the caller's work holds the thread. While the 取消 button is shown, the
 * window is application modal and user input is handled too. That lets the click set the flag the
 * work polls. runBatch asks first, shows the window, runs the work with a progress callback,
 * closes the window and reports the count.
 */
#include "export_progress.h"

#include "messages.h"
#include "screen_style.h"

#include <QApplication>
#include <climits>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tushu::ui {

// The default window carries the please-wait text and a progress bar.
TfrmDaoChu::TfrmDaoChu(QWidget *parent) : TfrmDaoChu(QStringLiteral("系统正在执行操作,请稍后......"), true, parent)
{
}

TfrmDaoChu::TfrmDaoChu(const QString &text, bool withBar, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmDaoChu"));
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(2);

    m_text = new QLabel(text, frame);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setMinimumWidth(340);

    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(18, 16, 18, 16);
    inner->setSpacing(10);
    inner->addWidget(m_text);
    // Without a bar m_bar stays null, and the bar setters and getters then do nothing or give 0.
    if (withBar) {
        m_bar = new QProgressBar(frame);
        m_bar->setObjectName(QStringLiteral("progress"));
        m_bar->setRange(0, 100);
        m_bar->setValue(0);
        inner->addWidget(m_bar);
    }
    m_cancelButton = new QPushButton(QStringLiteral("取消"), frame);
    m_cancelButton->setObjectName(QStringLiteral("cancel"));
    m_cancelButton->setAutoDefault(false);
    m_cancelButton->hide();
    // Disabling the button after the first click keeps cancelClicked from being emitted twice.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        m_cancel = true;
        m_cancelButton->setEnabled(false);
        emit cancelClicked();
    });
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_cancelButton);
    buttonRow->addStretch();
    inner->addLayout(buttonRow);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
}

void TfrmDaoChu::setText(const QString &text)
{
    m_text->setText(text);
    refresh();
}

QString TfrmDaoChu::text() const
{
    return m_text->text();
}

void TfrmDaoChu::setMaximum(int maximum)
{
    if (!m_bar)
        return;
    // A negative maximum becomes 0.
    m_bar->setMaximum(qMax(0, maximum));
    refresh();
}

void TfrmDaoChu::setPosition(int position)
{
    if (!m_bar)
        return;
    // The position is clamped into the bar's range: with maximum 50, position 70 shows as 50.
    m_bar->setValue(qBound(m_bar->minimum(), position, m_bar->maximum()));
    refresh();
}

int TfrmDaoChu::maximum() const
{
    return m_bar ? m_bar->maximum() : 0;
}

int TfrmDaoChu::position() const
{
    return m_bar ? m_bar->value() : 0;
}

void TfrmDaoChu::setCancelVisible(bool visible)
{
    m_cancelButton->setVisible(visible);
    m_cancelButton->setEnabled(true);
    // Every call clears an earlier cancel, so one window can be reused for the next run.
    m_cancel = false;
    // Input reaches only this window while the work runs, so the button can be pressed
    // and nothing else can.
    setWindowModality(visible ? Qt::ApplicationModal : Qt::NonModal);
}

void TfrmDaoChu::showCentred()
{
    adjustSize();
    QRect area;
    // The window is top-level, so the parent's rectangle is taken in global coordinates. With no
    // visible parent, the primary screen's free area is used.
    if (QWidget *owner = parentWidget(); owner && owner->isVisible())
        area = QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With neither a parent nor a screen, the area stays invalid and the window keeps its
    // position.
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    refresh();
}

void TfrmDaoChu::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // A window that can be cancelled stays until its work ends or 取消 is pressed.
    if (!m_cancelButton->isVisible())
        hide();
}

void TfrmDaoChu::refresh()
{
    // A hidden window neither repaints nor runs pending events.
    if (!isVisible())
        return;
    repaint();
    const bool cancellable = m_cancelButton->isVisible();
    // User input is excluded unless the window can be cancelled; then it is modal, so only its own
    // input gets through.
    QCoreApplication::processEvents(cancellable ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

void runBatch(QWidget *parent, const QString &question, const QString &text,
    const std::function<qint64(const BatchProgress &)> &work)
{
    if (!ui::ask(QStringLiteral("提示"), question, parent, false, ui::MessageKind::InformationQuestion))
        return;
    // The window lives on the stack only for this run and is closed before it goes.
    TfrmDaoChu progress(parent);
    progress.setCancelVisible(true);
    progress.setText(text);
    progress.showCentred();
    qint64 changed = 0;
    // ok tells whether the work ended without a refusal, and only then is the total announced.
    const bool ok = ui::attempt(parent, [&] {
        changed = work([&](qint64 done, qint64 total) {
            // The bar takes int, so counts over INT_MAX are clamped. The maximum is set before the
            // position, so the position is clamped against the new range.
            progress.setMaximum(int(qMin<qint64>(total, INT_MAX)));
            progress.setPosition(int(qMin<qint64>(done, INT_MAX)));
            // The running count is appended to the caller's text each time.
            progress.setText(text + QString::number(done));
            // The callback returns false once 取消 was pressed, so the work can stop between
            // batches. Rows already changed are still reported.
            return !progress.cancelRequested();
        });
    });
    // The window is closed before the final message; as a stay-on-top window it could otherwise
    // cover it.
    progress.close();
    if (ok)
        ui::info(QStringLiteral("操作完成！共修改【%1】条记录！").arg(changed), parent);
}

} // namespace tushu::ui
