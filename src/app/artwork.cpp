#include "app/artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace lumina::artwork {

namespace {

QFont boldFont(int pixels) {
    QFont font(QFont::substitute(QStringLiteral("ＭＳ Ｐゴシック")));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

QImage canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QImage designBackground() {
    QImage image = canvas(800, 600);
    QPainter painter(&image);
    painter.fillRect(0, 0, 800, 31, QColor(40, 120, 60));
    painter.fillRect(0, 31, 800, 31, QColor(190, 180, 120));
    painter.fillRect(0, 62, 800, 349, QColor(250, 244, 225));
    painter.fillRect(0, 411, 800, 189, QColor(40, 120, 60));
    return image;
}

// A command picture (Check, Delete, Setting, Exit): a word in white on a coloured plate.
static QImage commandButton(const char* word, QColor plate) {
    QImage image = canvas(86, 20);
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
static QImage replayMark(int digit) {
    QImage image = canvas(30, 30);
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
static QImage pointFrame() {
    QImage image = canvas(370, 70);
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

QColor dialogPanelColour() {
    return QColor(0, 73, 148);
}

QImage dialogPanel() {
    QImage image = canvas(330, 110);
    QPainter painter(&image);
    painter.fillRect(image.rect(), dialogPanelColour());
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(QRectF(3, 3, 324, 104));
    return image;
}

// The splash picture.
static QImage splash() {
    QImage image = canvas(476, 359);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 359);
    sky.setColorAt(0, QColor(40, 120, 60));
    sky.setColorAt(1, QColor(250, 244, 225));
    painter.fillRect(image.rect(), sky);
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

QImage draw(Stored picture) {
    const QColor blue(30, 80, 190), darkRed(150, 20, 30);
    switch (picture) {
    case Stored::Check:
        return commandButton("Check", blue);
    case Stored::Delete:
        return commandButton("Delete", darkRed);
    case Stored::Setting:
        return commandButton("Setting", blue);
    case Stored::Exit:
        return commandButton("Exit", darkRed);
    case Stored::Replay1:
        return replayMark(1);
    case Stored::Replay2:
        return replayMark(2);
    case Stored::Replay3:
        return replayMark(3);
    case Stored::Point:
        return pointFrame();
    case Stored::Splash:
        return splash();
    }
    return {};
}

} // namespace lumina::artwork
