#include "platform/bitmap.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <cstring>
#include <optional>

namespace tk {

namespace {

quint32 little32(const QByteArray& bytes, int at) {
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

quint16 little16(const QByteArray& bytes, int at) {
    return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
}

// An uncompressed 24-bit bitmap, the kind the program's faces come in, read by copying
// its rows: start-up loads eleven of them. Anything else is left to Qt's reader.
std::optional<QImage> readPlain24BitBmp(const QByteArray& bytes) {
    constexpr int kHeaders = 14 + 40;
    if (bytes.size() < kHeaders || !bytes.startsWith("BM") || little32(bytes, 14) < 40 ||
        little16(bytes, 26) != 1 || little16(bytes, 28) != 24 || little32(bytes, 30) != 0)
        return std::nullopt;
    const qint64 offset = little32(bytes, 10);
    const qint32 width = qint32(little32(bytes, 18));
    const qint32 signedHeight = qint32(little32(bytes, 22));
    const bool bottomUp = signedHeight > 0;
    const qint64 height = bottomUp ? signedHeight : -qint64(signedHeight);
    const qint64 stride = (qint64(width) * 3 + 3) & ~qint64(3);
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
        offset + stride * height > bytes.size())
        return std::nullopt;
    // Straight into the 32-bit layout the pictures' canvases take, so that copying a face
    // onto one is a plain copy of rows rather than a conversion.
    QImage image(width, int(height), QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const qint64 row = bottomUp ? height - 1 - y : y;
        const auto* source =
            reinterpret_cast<const uchar*>(bytes.constData() + offset + row * stride);
        auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Blue, green, red in a file's row read as a little-endian word are the pixel's
        // 0xRRGGBB; the byte above them belongs to the next pixel and becomes opaque alpha.
        // The last pixel of a row, which may end the file, is read byte by byte.
        for (qint32 x = 0; x + 1 < width; ++x, source += 3) {
            quint32 word;
            std::memcpy(&word, source, 4);
            pixels[x] = qFromLittleEndian(word) | 0xFF000000u;
        }
        pixels[width - 1] = qRgb(source[2], source[1], source[0]);
    }
    return image;
}

} // namespace

QImage decodeBitmap(QByteArray bytes) {
    if (std::optional<QImage> plain = readPlain24BitBmp(bytes)) return *plain;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "bmp");
    return reader.read();
}

void Bitmap::loadFromFile(const QString& path) {
    QImage image = decodeBitmap(files::readAll(path));
    if (image.isNull())
        throw Error(QStringLiteral("ビットマップを読み込むことができませんでした。\n%1\n%2")
                        .arg(path, QStringLiteral("ビットマップ画像として正しくありません。")));
    image_ = image;
}

void Bitmap::copyTo(Picture& target, const QRect& area) const {
    QPainter painter(&target.canvas());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), image_, area);
}

} // namespace tk
