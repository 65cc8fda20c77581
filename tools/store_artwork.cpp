// Draws the pictures with words and writes them to the file the program stores them from
// (see artwork_stored.cpp). Run when the program is built; needs the interface face.
#include "app/artwork.h"
#include "platform/font.h"

#include <QFile>
#include <QGuiApplication>
#include <QtEndian>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    tk::installFontSubstitutes();
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    QByteArray bytes;
    for (int index = 0; index < lumina::artwork::kStoredCount; ++index) {
        const QImage image = lumina::artwork::draw(lumina::artwork::Stored(index))
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (const int extent : {image.width(), image.height()}) {
            const quint32 little = qToLittleEndian(quint32(extent));
            bytes.append(reinterpret_cast<const char*>(&little), 4);
        }
        for (int y = 0; y < image.height(); ++y)
            bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)),
                         qsizetype(image.width()) * 4);
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
