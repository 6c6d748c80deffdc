#pragma once

#include <QByteArray>
#include <QLabel>

namespace tushu::catalogue {

// A cover picture, scaled into the label; emits clicked() and hovered().
class CoverLabel : public QLabel {
    Q_OBJECT
public:
    explicit CoverLabel(QWidget *parent = nullptr);
    // Shows JPEG (or other picture) bytes; false (and empty) when they are no picture.
    bool setPicture(const QByteArray &bytes);
    void clearPicture();
    const QByteArray &picture() const { return m_bytes; }
    bool hasPicture() const { return !m_bytes.isEmpty(); }

signals:
    void clicked();
    void hovered();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rescale();
    QByteArray m_bytes;
    QPixmap m_pixmap;
};

// The picture viewer: a cover in its own size (up to the screen), closed by a click or Esc.
void showCoverPicture(const QByteArray &bytes, QWidget *parent);

// The bytes of a picture file as JPEG: a JPEG file as it is, any other picture re-encoded.
// Empty when the file is no picture.
QByteArray pictureFileAsJpeg(const QString &path);

} // namespace tushu::catalogue
