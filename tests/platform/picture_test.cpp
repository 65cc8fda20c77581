// A picture whose canvas is drawn later is drawn once, when it is first painted or its
// canvas is asked for, and never while it stays hidden.
#include "platform/picture.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

QImage plate(QColor colour) {
    QImage image(8, 6, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

TEST(Picture, ACanvasDrawnLaterIsDrawnOnceWhenFirstNeeded) {
    QWidget window;
    window.resize(40, 30);
    auto* picture = new tk::Picture(&window, "picture");
    picture->setGeometry(0, 0, 8, 6);
    int drawn = 0;
    picture->setCanvasLater([&] {
        ++drawn;
        return plate(Qt::red);
    });

    picture->hide();
    window.grab();
    EXPECT_EQ(drawn, 0) << "drawn while hidden";

    picture->show();
    const QImage shown = window.grab().toImage();
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(shown.pixelColor(4, 3), QColor(Qt::red));
    EXPECT_EQ(picture->canvas().pixelColor(0, 0), QColor(Qt::red));
    window.grab();
    EXPECT_EQ(drawn, 1) << "drawn again";
}

TEST(Picture, ACanvasAskedForDrawsWhatIsPendingFirst) {
    QWidget window;
    auto* picture = new tk::Picture(&window, "picture");
    picture->setGeometry(0, 0, 8, 6);
    picture->setCanvasLater([] { return plate(Qt::blue); });
    EXPECT_EQ(picture->canvas().pixelColor(7, 5), QColor(Qt::blue));

    // A canvas set outright replaces one still waiting to be drawn.
    picture->setCanvasLater([] { return plate(Qt::blue); });
    picture->setCanvas(plate(Qt::green));
    EXPECT_EQ(picture->canvas().pixelColor(7, 5), QColor(Qt::green));
}

} // namespace
