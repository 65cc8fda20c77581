// The main window on a screen at a fractional or double scale, as the program starts it on
// an X server of the screen's size: whole screen pixels for the fixed 800 × 600 window, which
// stays inside the screen's free area, and fonts by the pixel-size rule at the resolution
// the screen is left with; and the program started once, whatever the screen.
#include "app/desktop.h"
#include "app/main_window.h"
#include "support/built_course.h"
#include "support/temporary_folder.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

// Pixel sizes of fonts asked for as 24, 16, 13 and 12 pixels: round(px · 72 / dpi) points,
// shown at points · dpi / 72 pixels, rounded.
struct Fonts {
    int englishPx, translationPx, modeLabelPx, keyHintPx;
};
constexpr Fonts k125{23, 17, 13, 12}; // 14, 10, 8 and 7 points at 120 dpi
constexpr Fonts k150{24, 16, 12, 12}; // 12, 8, 6 (6.5 to even) and 6 points at 144 dpi
constexpr Fonts k96{24, 16, 13, 12};  // the sizes themselves

// A screen: the desktop's resolution for text (96 is 100 %), its size, and Qt's scale
// variable as some desktops set it; then what the window is drawn at; and where the desktop
// keeps its resolution and how tall a panel it shows at the top.
struct Case {
    const char* name;
    int dpi;
    QSize screen;
    const char* setting;
    qreal pixelRatio; // screen pixels per window pixel
    Fonts fonts;
    bool dpiInDesktopSettings = false; // XSETTINGS' Xft/DPI over a resource Xft.dpi of 96
    int panel = 0;
    // Whether the program may start itself again: where it cannot choose the scale before
    // Qt connects, it fits the scale once Qt has.
    bool startsAgain = false;
};

constexpr Case kCases[] = {
    {"125", 120, {1366, 768}, nullptr, 1, k125},
    {"150", 144, {1366, 768}, nullptr, 1, k150},
    {"200", 192, {2560, 1600}, nullptr, 2, k96},
    // At double size the window and its frame would not fit: drawn at its own size, its
    // fonts as at 150 %.
    {"200_on_1920x1080", 192, {1920, 1080}, nullptr, 1, k150},
    {"200_from_desktop_settings", 192, {1920, 1080}, nullptr, 1, k150, true},
    {"200_from_desktop_settings_fits", 192, {2560, 1600}, nullptr, 2, k96, true},
    // The window at double size fits the screen, not what its panel leaves free.
    {"200_on_2560x1440_with_panel", 192, {2560, 1440}, nullptr, 1, k150, false, 200},
    {"200_on_2560x1440", 192, {2560, 1440}, nullptr, 2, k96},
    {"QT_SCALE_FACTOR_1_25", 96, {1366, 768}, "QT_SCALE_FACTOR=1.25", 1, k125},
    {"QT_SCALE_FACTOR_1_5", 96, {1366, 768}, "QT_SCALE_FACTOR=1.5", 1, k150},
    {"QT_SCALE_FACTOR_2", 96, {2560, 1600}, "QT_SCALE_FACTOR=2", 2, k96},
    {"QT_SCALE_FACTOR_2_on_1366x768", 96, {1366, 768}, "QT_SCALE_FACTOR=2", 1, k150},
    {"QT_SCREEN_SCALE_FACTORS_1_5", 96, {1366, 768}, "QT_SCREEN_SCALE_FACTORS=1.5", 1, k150},
    // A factor of 1 leaves the screen at the desktop's 200 %, too large for it.
    {"QT_SCREEN_SCALE_FACTORS_1_on_200", 192, {1920, 1080}, "QT_SCREEN_SCALE_FACTORS=1", 1, k150},
    // A variable of Qt's scale the choice before the start does not follow.
    {"QT_ENABLE_HIGHDPI_SCALING_on_200",
     192,
     {1920, 1080},
     "QT_ENABLE_HIGHDPI_SCALING=1",
     1,
     k150,
     false,
     0,
     true},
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

// A private X server with the case's screen, and the desktop's settings on it: its
// resolution for text in the resource database or in XSETTINGS, and the free area its panel
// leaves in _NET_WORKAREA.
class CaseDisplay {
public:
    explicit CaseDisplay(const Case& c) {
        int ready[2];
        if (pipe(ready) != 0) return;
        const std::string size =
            std::to_string(c.screen.width()) + "x" + std::to_string(c.screen.height()) + "x24";
        const std::string readyFd = std::to_string(ready[1]);
        server_ = fork();
        if (server_ == 0) {
            close(ready[0]);
            execlp("Xvfb", "Xvfb", "-screen", "0", size.c_str(), "-displayfd", readyFd.c_str(),
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        char byte = 0;
        while (read(ready[0], &byte, 1) == 1 && byte != '\n')
            number += byte;
        close(ready[0]);
        if (number.empty()) return;
        name = ":" + number;
        desktop_ = xcb_connect(name.c_str(), nullptr);
        if (xcb_connection_has_error(desktop_)) return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(desktop_)).data->root;
        const std::string resources =
            "Xft.dpi:\t" + std::to_string(c.dpiInDesktopSettings ? 96 : c.dpi) + "\n";
        xcb_change_property(desktop_, XCB_PROP_MODE_REPLACE, root, XCB_ATOM_RESOURCE_MANAGER,
                            XCB_ATOM_STRING, 8, resources.size(), resources.data());
        if (c.dpiInDesktopSettings) ownDesktopSettings(root, c.dpi);
        if (c.panel) {
            const std::uint32_t free[] = {0, std::uint32_t(c.panel),
                                          std::uint32_t(c.screen.width()),
                                          std::uint32_t(c.screen.height() - c.panel)};
            xcb_change_property(desktop_, XCB_PROP_MODE_REPLACE, root, atom("_NET_WORKAREA"),
                                XCB_ATOM_CARDINAL, 32, 4, free);
        }
        xcb_aux_sync();
    }
    ~CaseDisplay() {
        if (desktop_) xcb_disconnect(desktop_);
        if (server_ <= 0) return;
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
    pid_t server() const { return server_; }

    std::string name; // empty when no server started

private:
    xcb_atom_t atom(std::string_view atomName) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            desktop_, xcb_intern_atom(desktop_, false, atomName.size(), atomName.data()), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return atom;
    }
    // Answers the reply of a request, so that everything asked before has been done.
    void xcb_aux_sync() {
        free(xcb_get_input_focus_reply(desktop_, xcb_get_input_focus(desktop_), nullptr));
    }
    // Stands for the desktop's settings manager, which holds its settings on a window of its
    // own as long as its connection lasts: one integer setting, Xft/DPI in 1024ths.
    void ownDesktopSettings(xcb_window_t root, int dpi) {
        const xcb_window_t window = xcb_generate_id(desktop_);
        xcb_create_window(desktop_, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const auto le32 = [](std::vector<char>& to, std::uint32_t value) {
            for (int i = 0; i < 4; ++i)
                to.push_back(char(value >> (8 * i)));
        };
        std::vector<char> settings{0, 0, 0, 0};        // least significant byte first
        le32(settings, 0);                             // serial
        le32(settings, 1);                             // one setting
        settings.insert(settings.end(), {0, 0, 7, 0}); // an integer, its name 7 bytes long
        settings.insert(settings.end(), {'X', 'f', 't', '/', 'D', 'P', 'I', 0});
        le32(settings, 0); // its serial
        le32(settings, std::uint32_t(dpi * 1024));
        const xcb_atom_t type = atom("_XSETTINGS_SETTINGS");
        xcb_change_property(desktop_, XCB_PROP_MODE_REPLACE, window, type, type, 8, settings.size(),
                            settings.data());
        xcb_set_selection_owner(desktop_, window, atom("_XSETTINGS_S0"), XCB_CURRENT_TIME);
    }

    pid_t server_ = -1;
    xcb_connection_t* desktop_ = nullptr;
};

// Set once the case's display stands: a process that finds it set is the program started a
// second time.
const char* const kStarted = "SCALING_TEST_SERVER";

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
    // Started again by the program: on the display of the first start, whose server it kills
    // at the end, as that start would have.
    const char* const firstServer = std::getenv(kStarted);
    if (firstServer && !theCase->startsAgain) {
        std::fprintf(stderr, "scaling_test: the program started itself again\n");
        kill(std::atoi(firstServer), SIGTERM);
        return 1;
    }
    std::optional<CaseDisplay> display;
    if (!firstServer) {
        // Set as a desktop sets it.
        if (const char* setting = theCase->setting) {
            const QByteArray text(setting);
            const QByteArray variable = text.left(text.indexOf('='));
            qputenv(variable.constData(), text.mid(variable.size() + 1));
        }
        display.emplace(*theCase);
        if (display->name.empty()) {
            std::fprintf(stderr, "scaling_test: no X server started\n");
            return 1;
        }
        qputenv("DISPLAY", QByteArray::fromStdString(display->name));
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv(kStarted, QByteArray::number(display->server()));
    }
    lumina::useWholeNumberScaling();
    QApplication application(argc, argv);
    lumina::fitScaleToScreen(argv);
    const int failed = RUN_ALL_TESTS();
    if (firstServer) kill(std::atoi(firstServer), SIGTERM);
    return failed;
}
