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
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

bool CoverLabel::setPicture(const QByteArray &bytes)
{
    QPixmap p;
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
    m_bytes.clear();
    m_pixmap = QPixmap();
    QLabel::clear();
}

void CoverLabel::rescale()
{
    if (m_pixmap.isNull())
        return;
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
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void CoverLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    emit hovered();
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
