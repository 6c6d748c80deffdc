/*
 * Holds the frame bookkeeping shared by all sources and the still-picture source. deliver() is the
 * only place that sets lastFrame() and emits frameArrived().
 */
#include "frame_source.h"

namespace tushu::devices {

void FrameSource::deliver(const QImage &frame)
{
    // A null frame neither replaces the last one nor is announced, so a StillFrameSource without a
    // picture starts with lastFrame() still null.
    if (frame.isNull())
        return;
    m_last = frame;
    emit frameArrived(frame);
}

StillFrameSource::StillFrameSource(QStringList cameras, QImage frame, QObject *parent)
    : FrameSource(parent), m_cameras(std::move(cameras)), m_frame(std::move(frame))
{
}

bool StillFrameSource::start(int camera)
{
    if (camera < 0 || camera >= m_cameras.size()) {
        emit failed(QStringLiteral("没有找到摄像头！"));
        return false;
    }
    m_started = camera;
    deliver(m_frame);
    return true;
}

void StillFrameSource::stop()
{
    m_started = -1;
    forgetFrame();
}

void StillFrameSource::showFrame(const QImage &frame)
{
    m_frame = frame;
    if (isActive())
        deliver(frame);
}

} // namespace tushu::devices
