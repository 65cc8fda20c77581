// Bitmaps read from files: the fast path for plain 24-bit files and Qt's reader for the
// rest must give the same pixels; a file that is no bitmap is reported.
#include "toolkit/bitmap.h"
#include "toolkit/errors.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A small picture whose every pixel differs, so that a row or byte order fault shows.
QImage pattern(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x * 40 % 256, y * 60 % 256, (x + y) * 25 % 256));
    return image;
}

QByteArray bmpBytes(const QImage& image, const char* format = "BMP") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The same picture stored top-down: a negative height and the rows in reading order.
QByteArray topDown(const QImage& image) {
    QByteArray bytes = bmpBytes(image);
    const qint32 height = -image.height();
    std::memcpy(bytes.data() + 22, &height, 4);
    const int offset = quint8(bytes[10]) | quint8(bytes[11]) << 8;
    const int stride = (image.width() * 3 + 3) & ~3;
    for (int y = 0; y < image.height() / 2; ++y) {
        QByteArray upper = bytes.mid(offset + y * stride, stride);
        const int lower = offset + (image.height() - 1 - y) * stride;
        bytes.replace(offset + y * stride, stride, bytes.mid(lower, stride));
        bytes.replace(lower, stride, upper);
    }
    return bytes;
}

QImage load(const QByteArray& bytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("face.bmp");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    tk::Bitmap bitmap;
    bitmap.loadFromFile(path);
    return bitmap.image().convertToFormat(QImage::Format_RGB888);
}

} // namespace

TEST(Bitmap, ReadsEveryLayoutToTheSamePixels) {
    // Widths of every remainder by four: rows are read four pixels at a time.
    for (QSize size : {QSize(5, 3), QSize(4, 4), QSize(1, 1), QSize(65, 27), QSize(6, 2),
                       QSize(7, 3), QSize(3, 2)}) {
        SCOPED_TRACE(size.width());
        const QImage source = pattern(size.width(), size.height());
        EXPECT_EQ(load(bmpBytes(source)), source) << "bottom-up";
        EXPECT_EQ(load(topDown(source)), source) << "top-down";
        const QImage indexed = source.convertToFormat(QImage::Format_Indexed8);
        EXPECT_EQ(load(bmpBytes(indexed)), indexed.convertToFormat(QImage::Format_RGB888))
            << "8-bit";
    }
}

// A file that is no bitmap, or one that cannot be read whole (cut short in its header or
// in its rows, which Qt's reader would show as black), is reported like a missing one.
TEST(Bitmap, ReportsAFileThatIsNoBitmapOrIsCutShort) {
    const QByteArray whole = bmpBytes(pattern(8, 8));
    QByteArray cutWithoutSize = whole.chopped(10);
    std::memset(cutWithoutSize.data() + 2, 0, 4); // a writer that leaves the size out
    for (const QByteArray& bytes :
         {QByteArray("not a bitmap"), whole.left(30), whole.chopped(10), cutWithoutSize}) {
        try {
            load(bytes);
            ADD_FAILURE() << "no error for " << bytes.size() << " bytes";
        } catch (const tk::Error& error) {
            EXPECT_TRUE(error.message().contains("face.bmp"));
        }
    }
}
