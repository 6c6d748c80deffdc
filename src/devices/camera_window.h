// 照相机: the live picture of a camera, with snapshots for a reader's photo, a book's or a
// periodical's cover, or a file the operator chooses.
#pragma once

#include "camera_snapshot.h"
#include "frame_source.h"
#include "screen_dialog.h"

#include <functional>
#include <memory>

class QComboBox;
class QDialog;
class QLabel;
class QPushButton;

namespace tushu::ui {

class AppContext;

// TfrmZhaoxiang: opened from the main menu (save button "保存图像") or by the "视频照相"
// button of the reader, book and periodical entry screens (each with its own save button).
// The video starts when the window shows. A snapshot is only ever made from a frame the
// camera delivered: without a camera the window says "没有找到摄像头！" and saves nothing.
// A record's snapshot is written as bookpic/NUMBER.jpg (JPEG quality 75) and handed to the
// calling screen, whose pending record takes it; the record itself is stored by that
// screen's save.
class TfrmZhaoxiang : public ScreenDialog {
    Q_OBJECT
public:
    enum class Purpose { General, Reader, Book, Periodical };
    // The calling entry screen: what it photographs, its number as typed now, how to send
    // the operator back to the number, and what to do with a snapshot.
    struct Target {
        Purpose purpose = Purpose::General;
        std::function<QString()> number;
        std::function<void()> focusNumber;
        std::function<void(const tushu::devices::Snapshot &)> take;
    };

    // Makes the frame source of each new window: the workstation's cameras unless a test
    // (or a demonstration) sets another. Returns the factory it replaces.
    using SourceFactory = std::function<std::unique_ptr<tushu::devices::FrameSource>()>;
    static SourceFactory setSourceFactory(SourceFactory factory);

    explicit TfrmZhaoxiang(AppContext &ctx, QWidget *parent = nullptr);
    ~TfrmZhaoxiang() override;

    // The program has one camera window at most (a camera serves one window): the one
    // there is, or nullptr.
    static TfrmZhaoxiang *current();
    // 视频照相 of the main menu: the window there is, brought to the front as it is, or a
    // new one for saving to a file, made by `make` (which shows it).
    static TfrmZhaoxiang *openGeneral(const std::function<TfrmZhaoxiang *()> &make);

    // The "视频照相" button of an entry screen: asks for the number first (the message of
    // the purpose, the focus back to the number), then shows the caller's camera window,
    // made on first use and closed with the caller. The program's one camera window, when
    // it is already open for another screen, turns to this caller. nullptr when the
    // number is missing.
    static TfrmZhaoxiang *openFor(AppContext &ctx, QDialog *caller, Target target);
    // "请先输入读者编号！" and the others; empty for General.
    static QString numberMissingMessage(Purpose purpose);

    void setTarget(Target target);
    Purpose purpose() const { return m_target.purpose; }
    tushu::devices::FrameSource &source() { return *m_source; }
    // The line under the picture: what the window is doing or why it is not.
    QString status() const;

    // 启动视频: the chosen camera; false (with the message) when there is none or it fails.
    bool startVideo();
    // 停止视频
    void stopVideo();
    // 保存读者图像 / 保存书籍图像 / 保存期刊图像: false (with the message) when refused.
    bool saveForRecord();
    // 保存图像: asks where, then saveImageTo().
    bool saveImage();
    bool saveImageTo(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showFrame(const QImage &frame);
    void sourceFailed(const QString &message);
    void setStatus(const QString &text);
    // The frame a snapshot is made from; null (with the message) when there is none.
    QImage frameForSnapshot();

    AppContext &m_ctx;
    std::unique_ptr<tushu::devices::FrameSource> m_source;
    Target m_target;
    QMetaObject::Connection m_closeWithCaller;
    QLabel *m_panel;
    QLabel *m_status;
    QComboBox *m_cameras;
    QPushButton *m_saveReader;
    QPushButton *m_saveImage;
    QPushButton *m_saveBook;
    QPushButton *m_savePeriodical;
};

} // namespace tushu::ui
