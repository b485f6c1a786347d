/*
 * Implements the framed picture of the company screen and two free helpers. The frame keeps the
 * full image in image_ and shows only a copy shrunk to fit its contents, which refresh redraws on
 * each setImage, clearImage and resize. bitmapValue turns the kept image into BMP bytes for the
 * database, and setBitmapData reads stored bytes back into the frame. placeholderLogo paints a
 * fixed 200x100 bitmap, and digitsOf filters a text down to its digits.
 */
#include "framework/CompanyFields.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>

namespace framework {

PictureFrame::PictureFrame(const QString& name, QWidget* parent) : QLabel(parent) {
    setObjectName(name);
    setFrameShape(QFrame::Box);
    setAlignment(Qt::AlignCenter);
    setMinimumSize(220, 110);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PictureFrame::setImage(const QImage& image) {
    image_ = image;
    refresh();
}

void PictureFrame::clearImage() {
    image_ = QImage();
    refresh();
}

// Encodes the kept image, not the scaled copy on screen, so the stored data keeps its full size; a
// failed encode gives a null value, the same as an empty frame.
QVariant PictureFrame::bitmapValue() const {
    if (image_.isNull()) return QVariant();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image_.save(&buffer, "BMP")) return QVariant();
    return bytes;
}

void PictureFrame::setBitmapData(const QByteArray& data) {
    QImage img;
    // An empty array skips loading and leaves img null, so setImage empties the frame; unreadable
    // bytes also leave img null.
    if (!data.isEmpty()) img.loadFromData(data);
    setImage(img);
}

void PictureFrame::mouseDoubleClickEvent(QMouseEvent* e) {
    QLabel::mouseDoubleClickEvent(e);
    emit doubleClicked();
}

void PictureFrame::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    refresh();
}

void PictureFrame::refresh() {
    if (image_.isNull()) {
        clear();
        return;
    }
    // Leaves a 2-pixel margin on each side of the contents; when the contents are under 4 pixels
    // wide or high the size goes negative, is invalid, and the image is shown unscaled.
    const QSize room = contentsRect().size() - QSize(4, 4);
    QImage shown = image_;
    // Only shrinks: a 200x100 image in a 300x200 room keeps its size, while in a 100x100 room it
    // becomes 100x50 to keep its aspect.
    if (room.isValid() && (shown.width() > room.width() || shown.height() > room.height()))
        shown = shown.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    setPixmap(QPixmap::fromImage(shown));
}

QImage placeholderLogo() {
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter p(&img);
    p.setPen(QPen(QColor(0x80, 0x80, 0x40), 3));
    p.drawRect(img.rect().adjusted(2, 2, -3, -3));
    p.setPen(QColor(0x80, 0x80, 0x40));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("LOGO"));
    p.end();
    return img;
}

// Compares code points against ASCII '0' to '9', so "12.345-678" gives "12345678" and digits of
// other scripts are dropped.
QString digitsOf(const QString& text) {
    QString d;
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d += c;
    return d;
}

}  // namespace framework
