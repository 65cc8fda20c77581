// The main window on a screen at a fractional or double scale, as the program starts it:
// whole screen pixels for the fixed 800 × 600 window, fonts by the pixel-size rule at the
// resolution the screen is left with.
//
// scaling_test <dpi> [<variable>=<scale>]: the offscreen screen reports <dpi> logical dots
// per inch (96 is 100 %), which a QApplication reads once, and Qt's scale variable, when
// given, scales it further, as some desktops do; so each scale runs in a process of its own.
#include "app/desktop.h"
#include "app/main_window.h"
#include "support/built_course.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The resolution and scale the process was started with, as one resolution: 96 dpi with a
// scale variable of 1.5 is met as 144 dpi is.
int screenDpi = 0;

struct Scale {
    int dpi;
    qreal pixelRatio; // screen pixels per window pixel
    // Pixel sizes of fonts asked for as 24, 16, 13 and 12 pixels.
    int englishPx, translationPx, modeLabelPx, keyHintPx;
};

// Round(px · 72 / dpi) points, shown at points · dpi / 72 pixels, rounded.
constexpr Scale kScales[] = {
    {120, 1, 23, 17, 13, 12}, // 125 %: 14, 10, 8 and 7 points
    {144, 1, 24, 16, 12, 12}, // 150 %: 12, 8, 6 (6.5 to even) and 6 points
    {192, 2, 24, 16, 13, 12}, // 200 %: the 96-dpi sizes, drawn at double size
};

class Scaling : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            testing_support::copyBuiltCourseWithoutVoices(LUMINA_DATA_DIR, QDir(data.path())));
    }

    QTemporaryDir data;
};

} // namespace

TEST_F(Scaling, TheWindowIsWholeScreenPixelsAndItsFontsFollowTheScreensResolution) {
    const auto scale = std::ranges::find(kScales, screenDpi, &Scale::dpi);
    ASSERT_NE(scale, std::end(kScales)) << "no expectations for " << screenDpi << " dpi";

    lumina::DesktopProgram trainer(data.path());
    ASSERT_TRUE(trainer.showMainWindow());
    lumina::MainWindow& window = *trainer.program().mainWindow;

    EXPECT_EQ(window.size(), QSize(800, 600));
    EXPECT_EQ(window.devicePixelRatioF(), scale->pixelRatio);
    EXPECT_EQ(window.grab().size(), QSize(800, 600) * scale->pixelRatio);
    // The fonts the labels draw their text in.
    const auto drawnPx = [](const tk::Label* label) {
        return label->textFont().toQFont().pixelSize();
    };
    EXPECT_EQ(drawnPx(window.Lbl_eibun), scale->englishPx);
    EXPECT_EQ(drawnPx(window.Lbl_wabun), scale->translationPx);
    EXPECT_EQ(drawnPx(window.Lbl_gakusyuu), scale->modeLabelPx);
    EXPECT_EQ(drawnPx(window.lbl_f1), scale->keyHintPx);
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: scaling_test <dpi> [<variable>=<scale>]\n");
        return 2;
    }
    screenDpi = std::atoi(argv[1]);
    if (argc == 3) {
        const QByteArray setting(argv[2]);
        const qsizetype equals = setting.indexOf('=');
        qputenv(setting.left(equals).constData(), setting.mid(equals + 1));
        screenDpi =
            int(std::lround(screenDpi * setting.mid(setting.lastIndexOf('=') + 1).toDouble()));
    }
    QTemporaryDir configFolder;
    const QString config = configFolder.filePath("screen.json");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return 2;
    file.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1366,
        "height": 768, "logicalDpi": %1, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(std::atoi(argv[1]))
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    lumina::useWholeNumberScaling();
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
