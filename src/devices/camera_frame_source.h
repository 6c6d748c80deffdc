#pragma once

#include "frame_source.h"

#include <QCameraDevice>
#include <QList>
#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace tushu::devices {

// The cameras of the workstation through Qt Multimedia: every frame of the chosen one
// arrives as a picture.
class CameraFrameSource : public FrameSource {
    Q_OBJECT
public:
    explicit CameraFrameSource(QObject *parent = nullptr);
    ~CameraFrameSource() override;

    QStringList cameras() const override;
    bool start(int camera) override;
    void stop() override;
    bool isActive() const override;

private:
    void frameChanged(const QVideoFrame &frame);

    QList<QCameraDevice> m_devices;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QVideoSink> m_sink;
    std::unique_ptr<QCamera> m_camera;
};

} // namespace tushu::devices
