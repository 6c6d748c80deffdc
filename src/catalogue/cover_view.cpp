/*
 * Shows cover pictures: CoverLabel keeps the raw bytes and the decoded pixmap, scales the pixmap
 * to its size on every resize, and on hover can show a larger copy in a frameless tool-tip window
 * beside it. showCoverPicture opens a modal viewer bounded to 90% of the screen that closes on a
 * click. pictureFileAsJpeg reads a picture file and returns it unchanged when it is already JPEG,
 * otherwise re-encodes it as JPEG at quality 85.
 */
#include "cover_view.h"

#include "book_records.h"

#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace tushu::catalogue {

CoverLabel::CoverLabel(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(120, 150);
    // Ignored size policy stops the pixmap's size from driving the label's size; the picture is
    // scaled to fit the label instead.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

bool CoverLabel::setPicture(const QByteArray &bytes)
{
    QPixmap p;
    // Empty or undecodable bytes clear the label, dropping any earlier picture, and give false.
    if (bytes.isEmpty() || !p.loadFromData(bytes)) {
        clearPicture();
        return false;
    }
    m_bytes = bytes;
    m_pixmap = p;
    rescale();
    return true;
}

void CoverLabel::clearPicture()
{
    hideEnlarged();
    m_bytes.clear();
    m_pixmap = QPixmap();
    QLabel::clear();
}

void CoverLabel::rescale()
{
    if (m_pixmap.isNull())
        return;
    // Scaling always starts from the kept original, so repeated resizes lose no quality.
    setPixmap(m_pixmap.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void CoverLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    rescale();
}

void CoverLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    // Only a left click emits clicked.
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void CoverLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    if (m_enlargeOnHover)
        showEnlarged();
    emit hovered();
}

void CoverLabel::leaveEvent(QEvent *event)
{
    // The enlarged window is hidden on leave and on hide, so it never stays behind after the
    // pointer goes or the label disappears.
    hideEnlarged();
    QLabel::leaveEvent(event);
}

void CoverLabel::hideEvent(QHideEvent *event)
{
    hideEnlarged();
    QLabel::hideEvent(event);
}

QLabel *CoverLabel::enlargedView() const
{
    // Gives nullptr when the enlarged window was never made or is hidden.
    return m_enlarged && m_enlarged->isVisible() ? m_enlarged : nullptr;
}

void CoverLabel::showEnlarged()
{
    if (m_pixmap.isNull())
        return;
    if (!m_enlarged) {
        // A window of its own that takes no focus, like a tool tip.
        m_enlarged = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
        m_enlarged->setObjectName(QStringLiteral("enlargedCover"));
        m_enlarged->setFrameShape(QFrame::Box);
        m_enlarged->setAlignment(Qt::AlignCenter);
        m_enlarged->setAttribute(Qt::WA_ShowWithoutActivating);
        m_enlarged->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // 480 pixels high (or the screen's height), at most half the screen wide.
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect room = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    // Width is at least the label's, otherwise half the screen; height is at least the label's,
    // otherwise 480 or the screen height less 8. On a 1920x1040 room with a 120x150 label the
    // limit is 960x480, and a 600x900 cover scales to 320x480.
    const QSize limit(qMax(width(), room.width() / 2), qMax(height(), qMin(480, room.height() - 8)));
    const QPixmap big = m_pixmap.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_enlarged->setPixmap(big);
    m_enlarged->resize(big.size() + QSize(2, 2));
    // Beside the label, on the side with room, and within the screen.
    QPoint at = mapToGlobal(QPoint(width() + 4, 0));
    if (at.x() + m_enlarged->width() > room.right())
        at.setX(mapToGlobal(QPoint(0, 0)).x() - m_enlarged->width() - 4);
    at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - m_enlarged->width())));
    at.setY(qBound(room.top(), at.y(), qMax(room.top(), room.bottom() - m_enlarged->height())));
    m_enlarged->move(at);
    m_enlarged->show();
}

void CoverLabel::hideEnlarged()
{
    if (m_enlarged)
        m_enlarged->hide();
}

namespace {

class CoverViewer : public QDialog {
public:
    CoverViewer(const QPixmap &p, QWidget *parent) : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("查看图片"));
        auto *label = new QLabel(this);
        QSize limit = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize() * 0.9
                                                       : QSize(1000, 800);
        label->setPixmap(
            p.size().boundedTo(limit) == p.size() ? p : p.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(label);
    }

protected:
    // Any mouse press closes the viewer.
    void mousePressEvent(QMouseEvent *) override { accept(); }
};

} // namespace

void showCoverPicture(const QByteArray &bytes, QWidget *parent)
{
    QPixmap p;
    if (bytes.isEmpty() || !p.loadFromData(bytes))
        return;
    CoverViewer viewer(p, parent);
    viewer.exec();
}

QByteArray pictureFileAsJpeg(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    QImage image;
    if (!image.loadFromData(bytes))
        return {};
    // An empty array means the file could not be opened, decoded or encoded; non-JPEG pictures are
    // converted to RGB32 before saving as JPEG.
    if (isJpeg(bytes))
        return bytes;
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 85))
        return {};
    return out;
}

} // namespace tushu::catalogue
