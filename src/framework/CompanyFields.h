#pragma once
// Pieces of the company screen: the picture frames of the logo and the
// signature.

#include <QImage>
#include <QLabel>

#include "framework/FieldValidators.h"

namespace framework {

// A framed picture: shows an image scaled into the frame and keeps the image
// itself, which is stored as Windows bitmap data. A double click asks for a
// file (doubleClicked).
class PictureFrame : public QLabel {
    Q_OBJECT
public:
    explicit PictureFrame(const QString& name, QWidget* parent = nullptr);

    const QImage& image() const { return image_; }
    bool hasImage() const { return !image_.isNull(); }
    void setImage(const QImage& image);
    void clearImage();

    // The picture as BMP data; a null value when the frame is empty.
    QVariant bitmapValue() const;
    // Shows picture data read back from the database (any format the toolkit
    // reads); an empty or unreadable value empties the frame.
    void setBitmapData(const QByteArray& data);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void refresh();
    QImage image_;
};

// The bitmap the logo frame holds when the screen opens.
QImage placeholderLogo();

// The digits of a text (a masked field's text without its punctuation).
QString digitsOf(const QString& text);

}  // namespace framework
