// (no caption of its own): windows sized to the screen they show on.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace tushu::ui {

// Where a window of `size` (its inside, without the frame) belongs within `available` (the
// screen less its panels) when its frame adds `frame`: the result's top left is the place
// of the frame (as QWidget::move() takes it), its size that of the inside (as resize()
// takes it). The window is no larger than the area allows, nor smaller than `minimum`, and
// centred; a window already placed with its frame at `placed` keeps that place and is
// made small enough to end inside the area, and is moved only when even its minimum would
// not fit from there.
QRect fittedGeometry(const QSize &size, const QSize &minimum, const QRect &available, const QSize &frame,
    const QPoint *placed = nullptr);

// Fits a window to the available geometry of its screen as fittedGeometry() does; a window
// the program has already moved keeps its place as far as the screen allows. Call when
// the window is about to show (ScreenDialog does it for every screen).
void fitToScreen(QWidget *window);

} // namespace tushu::ui
