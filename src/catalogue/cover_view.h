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
    // While the mouse is over the cover, it shows enlarged beside the label (the
    // catalogue list); the enlarged view goes when the mouse leaves.
    void setEnlargeOnHover(bool on) { m_enlargeOnHover = on; }
    // The enlarged view while it shows, else nullptr.
    QLabel *enlargedView() const;

signals:
    void clicked();
    void hovered();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rescale();
    void showEnlarged();
    void hideEnlarged();
    QByteArray m_bytes;
    QPixmap m_pixmap;
    bool m_enlargeOnHover = false;
    QLabel *m_enlarged = nullptr;
};

// The picture viewer: a cover in its own size (up to the screen), closed by a click or Esc.
void showCoverPicture(const QByteArray &bytes, QWidget *parent);

// The bytes of a picture file as JPEG: a JPEG file as it is, any other picture re-encoded.
// Empty when the file is no picture.
QByteArray pictureFileAsJpeg(const QString &path);

} // namespace tushu::catalogue
