// The bitmaps of bmp/: the main window's background and the faces of its five buttons.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

namespace lumina::data {

struct NamedImage {
    QString fileName;
    QImage image;
};

// The eleven bitmaps, each at the size the main window shows it. Throws std::runtime_error
// when the interface face (IPA P Gothic) is missing, since the words would be drawn in a
// face of other widths. Needs tk::installFontSubstitutes() and a QGuiApplication.
std::vector<NamedImage> renderBitmaps();

// The image as a 24-bit BMP file.
QByteArray bmpBytes(const QImage& image);

} // namespace lumina::data
