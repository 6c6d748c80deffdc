#pragma once

#include <QImage>
#include <QObject>
#include <QStringList>

namespace tushu::devices {

// Where the camera window gets its pictures: a camera of the workstation (CameraFrameSource)
// or, in tests and demonstrations, pictures handed over (StillFrameSource). A source offers
// the cameras it knows, starts one, and reports every frame as it arrives.
class FrameSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The cameras to choose from, by name; empty when there is none.
    virtual QStringList cameras() const = 0;
    // Starts the camera of that index; false (and failed() with the reason) when it cannot.
    virtual bool start(int camera) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    // The frame that arrived last since the camera started; null before the first and
    // after stop(). Only a frame actually taken is ever handed out.
    const QImage &lastFrame() const { return m_last; }

signals:
    void frameArrived(const QImage &frame);
    void failed(const QString &message);

protected:
    void deliver(const QImage &frame);
    void forgetFrame() { m_last = QImage(); }

private:
    QImage m_last;
};

// A source that shows given pictures as if a camera took them: start() delivers the
// current picture at once, showFrame() delivers another one while started. Without
// cameras it behaves as a workstation without one.
class StillFrameSource : public FrameSource {
    Q_OBJECT
public:
    explicit StillFrameSource(QStringList cameras, QImage frame = {}, QObject *parent = nullptr);

    QStringList cameras() const override { return m_cameras; }
    bool start(int camera) override;
    void stop() override;
    bool isActive() const override { return m_started >= 0; }

    int startedCamera() const { return m_started; }
    void showFrame(const QImage &frame);

private:
    QStringList m_cameras;
    QImage m_frame;
    int m_started = -1;
};

} // namespace tushu::devices
