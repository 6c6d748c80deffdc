/*
 * Wraps Qt Multimedia's capture pipeline as a FrameSource. The constructor reads the list of video
 * inputs once and connects a capture session to a video sink. start() attaches a QCamera for the
 * chosen index, and each frame the sink reports is turned into a QImage and passed to deliver().
 * stop() detaches and destroys the camera and clears the last frame. Cameras plugged in after
 * construction are not offered.
 */
#include "camera_frame_source.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace tushu::devices {

CameraFrameSource::CameraFrameSource(QObject *parent)
    : FrameSource(parent),
      m_devices(QMediaDevices::videoInputs()),
      m_session(std::make_unique<QMediaCaptureSession>()),
      m_sink(std::make_unique<QVideoSink>())
{
    m_session->setVideoSink(m_sink.get());
    // The sink stays attached to the session for the object's whole life, and only the camera is
    // swapped. So this one connection serves every camera that start() attaches.
    connect(m_sink.get(), &QVideoSink::videoFrameChanged, this, &CameraFrameSource::frameChanged);
}

CameraFrameSource::~CameraFrameSource()
{
    stop();
}

QStringList CameraFrameSource::cameras() const
{
    QStringList names;
    for (const QCameraDevice &d : m_devices)
        names << d.description();
    return names;
}

bool CameraFrameSource::start(int camera)
{
    stop();
    if (camera < 0 || camera >= m_devices.size()) {
        emit failed(QStringLiteral("没有找到摄像头！"));
        return false;
    }
    m_camera = std::make_unique<QCamera>(m_devices.at(camera));
    connect(m_camera.get(), &QCamera::errorOccurred, this,
        [this](QCamera::Error, const QString &text) { emit failed(QStringLiteral("摄像头出错：") + text); });
    m_session->setCamera(m_camera.get());
    m_camera->start();
    if (m_camera->error() != QCamera::NoError) {
        const QString text = m_camera->errorString();
        stop();
        emit failed(QStringLiteral("摄像头出错：") + text);
        return false;
    }
    return true;
}

void CameraFrameSource::stop()
{
    if (m_camera) {
        m_camera->stop();
        m_session->setCamera(nullptr);
        m_camera.reset();
    }
    forgetFrame();
}

bool CameraFrameSource::isActive() const
{
    return m_camera && m_camera->isActive();
}

void CameraFrameSource::frameChanged(const QVideoFrame &frame)
{
    // Frames the sink reports after stop() are dropped because m_camera is null then, so
    // lastFrame() stays null once stopped.
    if (m_camera)
        deliver(frame.toImage());
}

} // namespace tushu::devices
