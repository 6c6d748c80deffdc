/*
 * Implements the single camera window that entry screens and the main menu share. A file-static
 * QPointer records the first window made, and current(), openFor() and openGeneral() reuse it.
 * openFor() moves that window under whichever dialog calls it and re-targets it. The Target
 * decides which save button is visible. It also decides where saveForRecord() reads the number and
 * hands the snapshot. Frames arrive from a FrameSource through signals: showFrame() paints each
 * one scaled, and every save takes the source's lastFrame() after frameForSnapshot() has refused
 * the cases without a camera, video or frame.
 */
#include "camera_window.h"

#include "app_context.h"
#include "camera_frame_source.h"
#include "error.h"
#include "messages.h"
#include "screen_style.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <utility>

namespace tushu::ui {

using namespace tushu::devices;

namespace {

const QString kNoCamera = QStringLiteral("没有找到摄像头！");
const QSize kPanelSize(320, 240);

// Empty until setSourceFactory() is called; an empty factory means each window gets a
// CameraFrameSource.
TfrmZhaoxiang::SourceFactory &sourceFactory()
{
    static TfrmZhaoxiang::SourceFactory factory;
    return factory;
}

// QPointer turns null by itself when the window is destroyed, so current() never returns a deleted
// window.
QPointer<TfrmZhaoxiang> &theWindow()
{
    static QPointer<TfrmZhaoxiang> window;
    return window;
}

void bringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

std::unique_ptr<FrameSource> makeSource()
{
    if (const auto &factory = sourceFactory())
        return factory();
    return std::make_unique<CameraFrameSource>();
}

} // namespace

TfrmZhaoxiang::SourceFactory TfrmZhaoxiang::setSourceFactory(SourceFactory factory)
{
    // Returning the previous factory lets a test put it back when it is done.
    return std::exchange(sourceFactory(), std::move(factory));
}

TfrmZhaoxiang::TfrmZhaoxiang(AppContext &ctx, QWidget *parent)
    : ScreenDialog(ctx, {}, parent), m_ctx(ctx), m_source(makeSource())
{
    setWindowTitle(QStringLiteral("照相机"));
    // Only the first window made while none exists becomes current(); windows constructed later
    // are not registered.
    if (!theWindow())
        theWindow() = this;
    connect(m_source.get(), &FrameSource::frameArrived, this, &TfrmZhaoxiang::showFrame);
    connect(m_source.get(), &FrameSource::failed, this, &TfrmZhaoxiang::sourceFailed);

    m_panel = new QLabel(this);
    m_panel->setObjectName(QStringLiteral("panel"));
    m_panel->setFixedSize(kPanelSize);
    m_panel->setAlignment(Qt::AlignCenter);
    m_panel->setStyleSheet(QStringLiteral("QLabel { background: black; color: white; }"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);

    m_cameras = new QComboBox(this);
    m_cameras->setObjectName(QStringLiteral("cameras"));
    m_cameras->addItems(m_source->cameras());
    // The choice is shown only with two or more cameras; with zero or one there is nothing to
    // pick.
    m_cameras->setVisible(m_cameras->count() > 1);
    // A new choice restarts only running video; otherwise it is used at the next start.
    connect(m_cameras, &QComboBox::activated, this, [this] {
        if (m_source->isActive())
            startVideo();
    });

    auto button = [this](const QString &text, const QString &name) {
        QPushButton *b = ui::makeButton(text, this);
        b->setObjectName(name);
        return b;
    };
    QPushButton *start = button(QStringLiteral("启动视频"), QStringLiteral("startVideo"));
    QPushButton *stop = button(QStringLiteral("停止视频"), QStringLiteral("stopVideo"));
    m_saveReader = button(QStringLiteral("保存读者图像"), QStringLiteral("saveReader"));
    m_saveImage = button(QStringLiteral("保存图像"), QStringLiteral("saveImage"));
    m_saveBook = button(QStringLiteral("保存书籍图像"), QStringLiteral("saveBook"));
    m_savePeriodical = button(QStringLiteral("保存期刊图像"), QStringLiteral("savePeriodical"));
    connect(start, &QPushButton::clicked, this, [this] { startVideo(); });
    connect(stop, &QPushButton::clicked, this, &TfrmZhaoxiang::stopVideo);
    // The three record buttons share saveForRecord(), which works from m_target.purpose;
    // setTarget() makes only the matching button visible.
    for (QPushButton *b : {m_saveReader, m_saveBook, m_savePeriodical})
        connect(b, &QPushButton::clicked, this, [this] { saveForRecord(); });
    connect(m_saveImage, &QPushButton::clicked, this, [this] { saveImage(); });

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {start, stop, m_saveReader, m_saveImage, m_saveBook, m_savePeriodical})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_cameras);
    layout->addWidget(m_panel, 0, Qt::AlignHCenter);
    layout->addWidget(m_status);
    layout->addLayout(buttons);
    // An empty Target is General purpose, so at first only the file-saving button shows.
    setTarget({});
    setStatus(m_source->cameras().isEmpty() ? kNoCamera : QStringLiteral("请按“启动视频”。"));
}

TfrmZhaoxiang::~TfrmZhaoxiang()
{
    m_source->stop();
}

QString TfrmZhaoxiang::numberMissingMessage(Purpose purpose)
{
    switch (purpose) {
    case Purpose::Reader:
        return QStringLiteral("请先输入读者编号！");
    case Purpose::Book:
        return QStringLiteral("请先输入书籍编号！");
    case Purpose::Periodical:
        return QStringLiteral("请先输入期刊编号！");
    case Purpose::General:
        break;
    }
    return {};
}

TfrmZhaoxiang *TfrmZhaoxiang::openFor(AppContext &ctx, QDialog *caller, Target target)
{
    // The number is checked before any window is made or moved, so a missing number leaves an open
    // camera window untouched.
    if (target.number().trimmed().isEmpty()) {
        ui::info(numberMissingMessage(target.purpose), caller);
        if (target.focusNumber)
            target.focusNumber();
        return nullptr;
    }
    TfrmZhaoxiang *camera = current();
    if (!camera)
        camera = new TfrmZhaoxiang(ctx, caller);
    // Passing the current window flags to setParent keeps the window top-level under its new
    // parent. Clearing WA_DeleteOnClose keeps it alive after close(), and it is deleted together
    // with its parent.
    if (camera->parentWidget() != caller) {
        // Another screen's window turns to this caller, and goes with it.
        camera->setParent(caller, camera->windowFlags());
        camera->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    // Only the latest caller's finished() closes the window. On the first use the stored
    // connection is empty and nothing is disconnected.
    disconnect(camera->m_closeWithCaller);
    camera->m_closeWithCaller = connect(caller, &QDialog::finished, camera, &QWidget::close);
    camera->setTarget(std::move(target));
    // Places the window at the top-left of the caller's screen's usable area.
    if (const QScreen *screen = caller->screen())
        camera->move(screen->availableGeometry().topLeft());
    bringToFront(camera);
    return camera;
}

TfrmZhaoxiang *TfrmZhaoxiang::current()
{
    return theWindow();
}

TfrmZhaoxiang *TfrmZhaoxiang::openGeneral(const std::function<TfrmZhaoxiang *()> &make)
{
    // An existing window keeps its current target, so a window opened for a record still shows
    // that record's save button.
    if (TfrmZhaoxiang *camera = current()) {
        bringToFront(camera);
        return camera;
    }
    return make();
}

void TfrmZhaoxiang::setTarget(Target target)
{
    m_target = std::move(target);
    m_saveReader->setVisible(m_target.purpose == Purpose::Reader);
    m_saveImage->setVisible(m_target.purpose == Purpose::General);
    m_saveBook->setVisible(m_target.purpose == Purpose::Book);
    m_savePeriodical->setVisible(m_target.purpose == Purpose::Periodical);
}

QString TfrmZhaoxiang::status() const
{
    return m_status->text();
}

void TfrmZhaoxiang::setStatus(const QString &text)
{
    m_status->setText(text);
}

void TfrmZhaoxiang::showEvent(QShowEvent *event)
{
    ScreenDialog::showEvent(event);
    // Only non-spontaneous shows start video, which excludes events from the window system such as
    // restoring a minimized window. Running video is not restarted, and without cameras no warning
    // is raised here.
    if (!event->spontaneous() && !m_source->isActive() && !m_source->cameras().isEmpty())
        startVideo();
}

void TfrmZhaoxiang::closeEvent(QCloseEvent *event)
{
    stopVideo();
    ScreenDialog::closeEvent(event);
}

bool TfrmZhaoxiang::startVideo()
{
    if (m_source->cameras().isEmpty()) {
        setStatus(kNoCamera);
        ui::warn(kNoCamera, this);
        return false;
    }
    // Clears the previous picture so a stopped or other camera's last frame is not left on the
    // panel.
    m_panel->setPixmap(QPixmap());
    // currentIndex() is -1 when the box has no current item; qMax maps that to camera 0.
    const int camera = qMax(0, m_cameras->currentIndex());
    if (!m_source->start(camera))
        return false;
    setStatus(QStringLiteral("视频：") + m_source->cameras().value(camera));
    return true;
}

void TfrmZhaoxiang::stopVideo()
{
    m_source->stop();
    m_panel->setPixmap(QPixmap());
    // Without cameras the status keeps its no-camera message instead of saying the video stopped.
    if (!m_source->cameras().isEmpty())
        setStatus(QStringLiteral("视频已停止。"));
}

void TfrmZhaoxiang::showFrame(const QImage &frame)
{
    // KeepAspectRatio fits the frame inside 320x240; for example, a 1280x720 frame becomes
    // 320x180.
    m_panel->setPixmap(QPixmap::fromImage(frame.scaled(kPanelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfrmZhaoxiang::sourceFailed(const QString &message)
{
    setStatus(message);
    ui::warn(message, this);
}

QImage TfrmZhaoxiang::frameForSnapshot()
{
    QString refusal;
    // The checks run in this order and the first failing one gives the message. For example, no
    // cameras wins over stopped video.
    if (m_source->cameras().isEmpty())
        refusal = kNoCamera;
    else if (!m_source->isActive())
        refusal = QStringLiteral("请先启动视频！");
    else if (m_source->lastFrame().isNull())
        refusal = QStringLiteral("没有拍到图像，请稍候再试！");
    if (!refusal.isEmpty()) {
        setStatus(refusal);
        ui::warn(refusal, this);
        return {};
    }
    return m_source->lastFrame();
}

bool TfrmZhaoxiang::saveForRecord()
{
    // General purpose and a Target without a number callback are refused silently.
    if (m_target.purpose == Purpose::General || !m_target.number)
        return false;
    // The number is read again at save time because the operator may have changed it since the
    // window opened.
    const QString number = m_target.number().trimmed();
    if (number.isEmpty()) {
        ui::info(numberMissingMessage(m_target.purpose), this);
        if (m_target.focusNumber)
            m_target.focusNumber();
        return false;
    }
    const QImage frame = frameForSnapshot();
    if (frame.isNull())
        return false;
    Snapshot snapshot;
    try {
        // The file goes to the library's bookpic folder as NUMBER.jpg and replaces an earlier
        // picture of the same number once the write is complete.
        snapshot = saveSnapshot(frame, m_ctx.dm().library().path(QStringLiteral("bookpic")), number);
    } catch (const Error &e) {
        setStatus(e.message());
        ui::warn(e.message(), this);
        return false;
    }
    // The calling screen receives the snapshot only after the file was written.
    if (m_target.take)
        m_target.take(snapshot);
    setStatus(QStringLiteral("已保存：") + snapshot.fileName);
    return true;
}

bool TfrmZhaoxiang::saveImage()
{
    // The frame is checked first so no file dialog opens without a picture. saveImageTo() checks
    // again, because the video may have stopped while the dialog was open.
    if (frameForSnapshot().isNull())
        return false;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存图像"),
        m_ctx.dm().library().path(QStringLiteral("bookpic")), QStringLiteral("JPEG 图像 (*.jpg)"));
    if (path.isEmpty())
        return false;
    return saveImageTo(path);
}

bool TfrmZhaoxiang::saveImageTo(const QString &path)
{
    const QImage frame = frameForSnapshot();
    if (frame.isNull())
        return false;
    try {
        // The returned JPEG bytes are not needed here; only success or the thrown message matters.
        writeSnapshot(frame, path);
    } catch (const Error &e) {
        setStatus(e.message());
        ui::warn(e.message(), this);
        return false;
    }
    setStatus(QStringLiteral("已保存：") + QDir::toNativeSeparators(path));
    return true;
}

} // namespace tushu::ui
