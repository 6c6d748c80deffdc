/*
 * Computes and applies a window's size and place within its screen's available area. fitToScreen
 * measures the window's frame, using a usual frame when the window is not framed yet, and passes
 * its place only when the program has moved it. fittedGeometry does the arithmetic: it shrinks the
 * inside to the room left after the frame but never below the minimum.
 */
#include "window_fit.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace tushu::ui {

namespace {

// The frame of a window the window system has not framed yet: a title bar and thin borders.
const QSize kUsualFrame(8, 34);

} // namespace

QRect fittedGeometry(
    const QSize &size, const QSize &minimum, const QRect &available, const QSize &frame, const QPoint *placed)
{
    const QPoint end = available.bottomRight() + QPoint(1, 1);
    const QPoint from = placed ? *placed : available.topLeft();
    const QSize room = QSize(end.x() - from.x(), end.y() - from.y()) - frame;
    // Example: available 1024x768 at 0,0 with frame 8x34 gives room 1016x734; size 1200x900 with
    // minimum 800x600 becomes 1016x734. The room is held at 1x1 or more before the minimum wins.
    const QSize fitted = size.boundedTo(room.expandedTo(QSize(1, 1))).expandedTo(minimum);
    const QSize outer = fitted + frame;
    if (!placed) {
        const QPoint at = available.topLeft()
            + QPoint(std::max(0, (available.width() - outer.width()) / 2),
                std::max(0, (available.height() - outer.height()) / 2));
        return QRect(at, fitted);
    }
    const QPoint at(std::clamp(placed->x(), available.left(), std::max(available.left(), end.x() - outer.width())),
        std::clamp(placed->y(), available.top(), std::max(available.top(), end.y() - outer.height())));
    return QRect(at, fitted);
}

void fitToScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    QSize frame = window->frameGeometry().size() - window->geometry().size();
    if (!window->testAttribute(Qt::WA_WState_Created) || frame.isEmpty())
        frame = kUsualFrame;
    const QPoint placed = window->pos();
    const bool moved = window->testAttribute(Qt::WA_Moved);
    const QRect r = fittedGeometry(window->size(), window->minimumSizeHint().expandedTo(window->minimumSize()),
        screen->availableGeometry(), frame, moved ? &placed : nullptr);
    window->resize(r.size());
    window->move(r.topLeft());
}

} // namespace tushu::ui
