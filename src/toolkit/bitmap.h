// A bitmap loaded from a file, whose areas are copied onto pictures.
#pragma once

#include "storage/file_reader.h"

#include <QImage>
#include <QRect>
#include <QString>

namespace tk {

class Picture;

// The image that the bytes of a bitmap file hold; a null image when they hold none.
QImage decodeBitmap(QByteArray bytes);

class Bitmap {
public:
    // Throws an Error naming the file and the reason when it is missing or not an image.
    void loadFromFile(const files::Place& path);
    const QImage& image() const { return image_; }
    // Copies `area` of the bitmap unscaled onto the same area of `target`'s canvas.
    void copyTo(Picture& target, const QRect& area) const;

private:
    QImage image_;
};

} // namespace tk
