#include "toolkit/bitmap.h"

#include "storage/files.h"
#include "toolkit/errors.h"
#include "toolkit/picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <cstring>
#include <optional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// A row of a file's blue, green, red bytes to opaque 32-bit pixels. Four pixels are three
// little-endian words, which shifts take apart; the byte above a pixel's 0xRRGGBB becomes
// its opaque alpha. The last pixels of a row, which may end the file, are read byte by
// byte.
void convertRow(const uchar* source, QRgb* pixels, qint32 width) {
    constexpr quint32 opaque = 0xFF000000u;
    qint32 x = 0;
    for (; x + 4 <= width; x += 4, source += 12) {
        const quint32 a = qFromLittleEndian<quint32>(source);
        const quint32 b = qFromLittleEndian<quint32>(source + 4);
        const quint32 c = qFromLittleEndian<quint32>(source + 8);
        pixels[x] = a | opaque;
        pixels[x + 1] = a >> 24 | b << 8 | opaque;
        pixels[x + 2] = b >> 16 | c << 16 | opaque;
        pixels[x + 3] = c >> 8 | opaque;
    }
    for (; x < width; ++x, source += 3)
        pixels[x] = qRgb(source[2], source[1], source[0]);
}

#if defined(__x86_64__)
// The same with one byte shuffle for four pixels, on processors that have it: the
// background alone is half a million pixels.
__attribute__((target("ssse3"))) void convertRowShuffled(const uchar* source, QRgb* pixels,
                                                         qint32 width) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    qint32 x = 0;
    // Each step reads sixteen bytes and uses twelve: it stops while sixteen are left.
    for (; 3 * x + 16 <= 3 * width; x += 4, source += 12) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + x),
                         _mm_or_si128(_mm_shuffle_epi8(bytes, spread), opaque));
    }
    convertRow(source, pixels + x, width - x);
}

#endif

void convertRows(const uchar* source, QRgb* pixels, qint32 width) {
#if defined(__x86_64__)
    static const auto convert =
        (__builtin_cpu_init(), __builtin_cpu_supports("ssse3")) ? convertRowShuffled : convertRow;
    convert(source, pixels, width);
#else
    convertRow(source, pixels, width);
#endif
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
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return std::nullopt;
    // Rows missing at the end: no picture, rather than Qt's reader's black bands.
    if (offset + stride * height > bytes.size()) return QImage();
    // Straight into the 32-bit layout the pictures' canvases take, so that copying a face
    // onto one is a plain copy of rows rather than a conversion.
    QImage image(width, int(height), QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const qint64 row = bottomUp ? height - 1 - y : y;
        convertRows(reinterpret_cast<const uchar*>(bytes.constData() + offset + row * stride),
                    reinterpret_cast<QRgb*>(image.scanLine(y)), width);
    }
    return image;
}

// Whether the file ends before the size its header gives it, as a copy or a download that
// was cut short does.
bool cutShort(const QByteArray& bytes) {
    return bytes.size() >= 6 && bytes.startsWith("BM") &&
           little32(bytes, 2) > quint32(bytes.size());
}

} // namespace

QImage decodeBitmap(QByteArray bytes) {
    if (std::optional<QImage> plain = readPlain24BitBmp(bytes)) return *plain;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "bmp");
    return reader.read();
}

void Bitmap::loadFromFile(const files::Place& path) {
    const QByteArray bytes = files::readAll(path, files::limits::kBitmap);
    QImage image = cutShort(bytes) ? QImage() : decodeBitmap(bytes);
    if (image.isNull())
        throw Error(
            QStringLiteral("ビットマップを読み込むことができませんでした。\n%1\n%2")
                .arg(path.shown, cutShort(bytes)
                                     ? QStringLiteral("ファイルが途中で切れています。")
                                     : QStringLiteral("ビットマップ画像として正しくありません。")));
    image_ = image;
}

void Bitmap::copyTo(Picture& target, const QRect& area) const {
    // The whole bitmap onto the whole canvas, as the background is copied: the canvas takes
    // the bitmap's pixels as they are, without a second image or a copy.
    if (area == QRect(QPoint(0, 0), target.size()) && image_.size() == area.size() &&
        image_.format() == QImage::Format_RGB32) {
        target.setCanvas(image_);
        return;
    }
    QPainter painter(&target.canvas());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), image_, area);
}

} // namespace tk
