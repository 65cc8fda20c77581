// The main window on a screen at a fractional or double scale, as the program starts it:
// whole screen pixels for the fixed 800 × 600 window, which stays inside the screen, and
// fonts by the pixel-size rule at the resolution the screen is left with.
#include "app/desktop.h"
#include "app/main_window.h"
#include "support/built_course.h"
#include "support/temporary_folder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <gtest/gtest.h>
#include <string_view>
#include <unistd.h>

namespace {

// Pixel sizes of fonts asked for as 24, 16, 13 and 12 pixels: round(px · 72 / dpi) points,
// shown at points · dpi / 72 pixels, rounded.
struct Fonts {
    int englishPx, translationPx, modeLabelPx, keyHintPx;
};
constexpr Fonts k125{23, 17, 13, 12}; // 14, 10, 8 and 7 points at 120 dpi
constexpr Fonts k150{24, 16, 12, 12}; // 12, 8, 6 (6.5 to even) and 6 points at 144 dpi
constexpr Fonts k96{24, 16, 13, 12};  // the sizes themselves

// A screen: its logical resolution (96 is 100 %), its size, and Qt's scale variable as some
// desktops set it; then what the window is drawn at.
struct Case {
    const char* name;
    int dpi;
    QSize screen;
    const char* setting;
    qreal pixelRatio; // screen pixels per window pixel
    Fonts fonts;
};

constexpr Case kCases[] = {
    {"125", 120, {1366, 768}, nullptr, 1, k125},
    {"150", 144, {1366, 768}, nullptr, 1, k150},
    {"200", 192, {2560, 1600}, nullptr, 2, k96},
    // At double size the window and its frame would not fit: drawn at its own size, its
    // fonts as at 150 %.
    {"200_on_1920x1080", 192, {1920, 1080}, nullptr, 1, k150},
    {"QT_SCALE_FACTOR_1_25", 96, {1366, 768}, "QT_SCALE_FACTOR=1.25", 1, k125},
    {"QT_SCALE_FACTOR_1_5", 96, {1366, 768}, "QT_SCALE_FACTOR=1.5", 1, k150},
    {"QT_SCALE_FACTOR_2", 96, {2560, 1600}, "QT_SCALE_FACTOR=2", 2, k96},
    {"QT_SCALE_FACTOR_2_on_1366x768", 96, {1366, 768}, "QT_SCALE_FACTOR=2", 1, k150},
    {"QT_SCREEN_SCALE_FACTORS_1_5", 96, {1366, 768}, "QT_SCREEN_SCALE_FACTORS=1.5", 1, k150},
    {"QT_SCREEN_SCALE_FACTORS_screen_1_25",
     96,
     {1366, 768},
     "QT_SCREEN_SCALE_FACTORS=screen=1.25",
     1,
     k125},
    // Values no desktop sets are ignored: the window as without them.
    {"QT_SCALE_FACTOR_0", 96, {1366, 768}, "QT_SCALE_FACTOR=0", 1, k96},
    {"QT_SCALE_FACTOR_minus_1", 96, {1366, 768}, "QT_SCALE_FACTOR=-1", 1, k96},
    {"QT_SCALE_FACTOR_1e300", 96, {1366, 768}, "QT_SCALE_FACTOR=1e300", 1, k96},
    {"QT_SCALE_FACTOR_1e9", 96, {1366, 768}, "QT_SCALE_FACTOR=1e9", 1, k96},
    {"QT_FONT_DPI_99999", 96, {1366, 768}, "QT_FONT_DPI=99999", 1, k96},
    {"LUMINA_FITTED_RESOLUTION_99999", 96, {1366, 768}, "LUMINA_FITTED_RESOLUTION=99999", 1, k96},
};

const Case* theCase = nullptr;

class Scaling : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            testing_support::copyBuiltCourseWithoutVoices(LUMINA_DATA_DIR, QDir(data.path())));
    }

    testing_support::TemporaryFolder data;
};

// The offscreen screen of the case, described in a file named after the process, which
// stays the same when the program starts itself again at another scale.
QString screenConfig(const Case& c) {
    const QString path =
        QDir::temp().filePath(QStringLiteral("scaling_test_%1.json").arg(::getpid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1,
        "height": %2, "logicalDpi": %3, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(c.screen.width())
                   .arg(c.screen.height())
                   .arg(c.dpi)
                   .toUtf8());
    return path;
}

} // namespace

TEST_F(Scaling, TheWindowIsWholeScreenPixelsInsideTheScreenAndItsFontsFollowItsResolution) {
    lumina::DesktopProgram trainer(tk::files::Folder::open(data.systemPath(), data.shownPath()));
    ASSERT_TRUE(trainer.showMainWindow());
    lumina::MainWindow& window = *trainer.program().mainWindow;

    EXPECT_EQ(window.size(), QSize(800, 600));
    EXPECT_EQ(window.devicePixelRatioF(), theCase->pixelRatio);
    EXPECT_EQ(window.grab().size(), QSize(800, 600) * theCase->pixelRatio);
    EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()))
        << "the window reaches beyond the screen";
    // The fonts the labels draw their text in.
    const auto drawnPx = [](const tk::Label* label) {
        return label->textFont().toQFont().pixelSize();
    };
    EXPECT_EQ(drawnPx(window.Lbl_eibun), theCase->fonts.englishPx);
    EXPECT_EQ(drawnPx(window.Lbl_wabun), theCase->fonts.translationPx);
    EXPECT_EQ(drawnPx(window.Lbl_gakusyuu), theCase->fonts.modeLabelPx);
    EXPECT_EQ(drawnPx(window.lbl_f1), theCase->fonts.keyHintPx);
}

// Whether every 2 × 2 block of the image holds one colour: a picture blown up from its
// window-sized drawing, rather than drawn at the screen's pixels.
bool pixelDoubled(const QImage& image) {
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb first = image.pixel(x, y);
            if (image.pixel(x + 1, y) != first || image.pixel(x, y + 1) != first ||
                image.pixel(x + 1, y + 1) != first)
                return false;
        }
    return true;
}

TEST_F(Scaling, PicturesWithWordsAreDrawnAtTheScreensOwnPixels) {
    if (theCase->pixelRatio < 2) GTEST_SKIP() << "one screen pixel to each window pixel";
    lumina::DesktopProgram trainer(tk::files::Folder::open(data.systemPath(), data.shownPath()));
    ASSERT_TRUE(trainer.showMainWindow());
    lumina::MainWindow& window = *trainer.program().mainWindow;
    for (tk::Picture* picture : {window.img_check, window.img_delete, window.img_setting,
                                 window.img_exit, window.Img_point, window.img_n1}) {
        const QImage drawn = picture->grab().toImage();
        ASSERT_EQ(drawn.size(), picture->size() * 2);
        EXPECT_FALSE(pixelDoubled(drawn)) << qPrintable(picture->objectName());
    }
}

// scaling_test <case>: each case in a process of its own, since a QApplication reads its
// screen and Qt's scale variables once.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc == 2) theCase = std::ranges::find(kCases, std::string_view(argv[1]), &Case::name);
    if (!theCase || theCase == std::end(kCases)) {
        std::fprintf(stderr, "usage: scaling_test <case>\n");
        return 2;
    }
    // Set as a desktop sets it, once: the program started again at a scale that fits keeps
    // the value it was given.
    if (const char* setting = theCase->setting) {
        const QByteArray text(setting);
        const QByteArray variable = text.left(text.indexOf('='));
        if (!qEnvironmentVariableIsSet(variable.constData()))
            qputenv(variable.constData(), text.mid(variable.size() + 1));
    }
    const QString config = screenConfig(*theCase);
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    lumina::useWholeNumberScaling();
    QApplication application(argc, argv);
    lumina::fitScaleToScreen(argv);
    const int failed = RUN_ALL_TESTS();
    QFile::remove(config);
    return failed;
}
