// Draws the layout pictures with words and writes them to the file the program stores them
// from (see src/app/artwork_stored.cpp): drawing text needs a font of its own for each size,
// which every start of the program would otherwise pay for. Each picture is drawn at the
// window's own size and at double size, so that a screen at 200 % shows its words as sharp as
// the text of the labels beside it. Run when the program is built; needs the interface face.
#include "app/artwork.h"
#include "toolkit/font.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cstdio>

namespace {

QFont boldFont(int pixels) {
    QFont font(QFont::substitute(QStringLiteral("ＭＳ Ｐゴシック")));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

// A transparent canvas of `width` × `height` window pixels, `scale` image pixels to each.
QImage canvas(int width, int height, int scale) {
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

// A command picture (Check, Delete, Setting, Exit): a word in white on a coloured plate.
QImage commandButton(const char* word, QColor plate, int scale) {
    QImage image = canvas(86, 20, scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, 20);
    shade.setColorAt(0, plate.lighter(140));
    shade.setColorAt(1, plate);
    painter.setBrush(shade);
    painter.setPen(QPen(plate.darker(150), 1));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 85, 19), 4, 4);
    painter.setFont(boldFont(13));
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 86, 20), Qt::AlignCenter, QString::fromLatin1(word));
    return image;
}

// A replay mark: a green square with a white digit.
QImage replayMark(int digit, int scale) {
    QImage image = canvas(30, 30, scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(30, 150, 60));
    painter.setPen(QPen(QColor(15, 90, 35), 2));
    painter.drawRoundedRect(QRectF(1, 1, 28, 28), 5, 5);
    painter.setFont(boldFont(20));
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 30, 30), Qt::AlignCenter, QString::number(digit));
    return image;
}

// The point frame: a beige panel with a red Point tag at its top left.
QImage pointFrame(int scale) {
    QImage image = canvas(370, 70, scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(245, 232, 200));
    painter.setPen(QPen(QColor(180, 150, 100), 2));
    painter.drawRoundedRect(QRectF(1, 1, 368, 68), 8, 8);
    QPainterPath tag;
    tag.addRoundedRect(QRectF(4, 3, 52, 17), 4, 4);
    painter.fillPath(tag, QColor(200, 30, 30));
    painter.setFont(boldFont(12));
    painter.setPen(Qt::white);
    painter.drawText(QRect(4, 3, 52, 17), Qt::AlignCenter, QStringLiteral("Point"));
    return image;
}

// The splash picture.
QImage splash(int scale) {
    QImage image = canvas(476, 359, scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 359);
    sky.setColorAt(0, QColor(40, 120, 60));
    sky.setColorAt(1, QColor(250, 244, 225));
    painter.fillRect(QRect(0, 0, 476, 359), sky);
    painter.setPen(QPen(Qt::white, 3));
    painter.drawRect(QRectF(6, 6, 464, 347));
    painter.setFont(boldFont(44));
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 90, 476, 60), Qt::AlignCenter, QStringLiteral("ルミナ！"));
    painter.setFont(boldFont(24));
    painter.setPen(QColor(120, 0, 0));
    painter.drawText(QRect(0, 160, 476, 40), Qt::AlignCenter, QStringLiteral("ビギナー編"));
    painter.setFont(boldFont(16));
    painter.setPen(QColor(40, 80, 40));
    painter.drawText(QRect(0, 250, 476, 30), Qt::AlignCenter,
                     QStringLiteral("読む・聞く・書く 英語の基本 500文"));
    return image;
}

QImage draw(lumina::artwork::Stored picture, int scale) {
    const QColor blue(30, 80, 190), darkRed(150, 20, 30);
    switch (picture) {
    case lumina::artwork::Stored::Check:
        return commandButton("Check", blue, scale);
    case lumina::artwork::Stored::Delete:
        return commandButton("Delete", darkRed, scale);
    case lumina::artwork::Stored::Setting:
        return commandButton("Setting", blue, scale);
    case lumina::artwork::Stored::Exit:
        return commandButton("Exit", darkRed, scale);
    case lumina::artwork::Stored::Replay1:
        return replayMark(1, scale);
    case lumina::artwork::Stored::Replay2:
        return replayMark(2, scale);
    case lumina::artwork::Stored::Replay3:
        return replayMark(3, scale);
    case lumina::artwork::Stored::Point:
        return pointFrame(scale);
    case lumina::artwork::Stored::Splash:
        return splash(scale);
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    tk::installFontSubstitutes();
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    QByteArray bytes;
    for (int scale = 1; scale <= lumina::artwork::kStoredScales; ++scale)
        for (int index = 0; index < lumina::artwork::kStoredCount; ++index) {
            const QImage image = draw(lumina::artwork::Stored(index), scale)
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
