#include "app/desktop.h"

#include "app/fonts.h"
#include "app/main_window.h"
#include "display/x_screen.h"
#include "environment/environment.h"
#include "toolkit/font.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace lumina {

namespace {

// What a scale set through Qt's variables leaves over once rounded to a whole number: it
// raises the screen's resolution instead, as what is left of a desktop's own scale does.
double leftoverScale = 1.0;

// The resolution the fonts take at a scale brought down to fit the screen; a program
// started again at that scale is given it in LUMINA_FITTED_RESOLUTION.
const char* const kFittedResolution = "LUMINA_FITTED_RESOLUTION";
int fittedPixelsPerInch = 0;
// The resolutions a fitted start is given: what is left of the desktop's scale, at most
// what 150 % leaves (144), and no less than half of 96, the resolution at 100 %.
constexpr environment::Range kFittedResolutions{48, 144, true};
// The scale a fitted start is given: the desktop's scale brought down to fit, as far as
// eight times down.
constexpr environment::Range kFittedScaleFactors{0.125, 8};

// The resolutions QT_FONT_DPI may set, which Qt alone reads and takes the screens' scale
// from: 96, the resolution at 100 %, times the scales Qt's scale variables may set.
constexpr environment::Range kFontResolutions{96 * environment::kScaleFactors.low,
                                              96 * environment::kScaleFactors.high, true};

// The largest part of a desktop's scale that goes to the resolution: what 150 % leaves.
constexpr double kLargestLeftover = 1.5;
constexpr QSize kMainWindowSize{800, 600};
// What a desktop's frame adds around a window at scale 1: borders and a title bar.
constexpr QSize kFrameRoom{16, 48};

// A scale rounded to a whole number, a half down, and at least 1.
double wholeScale(double scale) {
    return std::max(1.0, std::ceil(scale - 0.5));
}

// Sets the variable `name` to `scales` with each factor rounded to a whole number, a half
// down; what the first leaves over goes to the resolution.
void roundScales(const char* name, const std::vector<environment::ScreenScale>& scales) {
    leftoverScale *= scales.front().factor / wholeScale(scales.front().factor);
    std::string rounded;
    for (const auto& [screen, factor] : scales) {
        if (!rounded.empty()) rounded += ';';
        if (!screen.empty()) rounded += screen + '=';
        rounded += std::to_string(int(wholeScale(factor)));
    }
    setenv(name, rounded.c_str(), 1);
}

int screenPixelsPerInch() {
    if (fittedPixelsPerInch) return fittedPixelsPerInch;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return int(std::lround((screen ? screen->logicalDotsPerInchY() : 96) * leftoverScale));
}

// The largest whole scale, up to `ratio`, at which the main window with its frame fits
// `available` screen pixels.
int fittingScale(qreal ratio, QSize available) {
    int scale = int(std::lround(ratio));
    while (scale > 1 && !QRect(QPoint(), available)
                             .contains(QRect(QPoint(), (kMainWindowSize + kFrameRoom) * scale)))
        --scale;
    return scale;
}

// When the main window at `ratio` screen pixels to its own would not fit `available` screen
// pixels, sets the program to the largest whole scale at which it does, with its fonts at
// the resolution of the desktop's scale brought down as far (`pixelsPerInch` at `ratio`),
// no larger than at 150 %. False when it fits as it is.
bool fitScale(qreal ratio, QSize available, int pixelsPerInch) {
    const int scale = fittingScale(ratio, available);
    if (scale >= ratio) return false;
    const double desktopScale = ratio * pixelsPerInch / 96.0;
    // Within the range the fitted start accepts, which would otherwise fit again.
    fittedPixelsPerInch =
        std::max(int(kFittedResolutions.low),
                 int(std::lround(96 * std::min(desktopScale / scale, kLargestLeftover))));
    const double factor =
        environment::number("QT_SCALE_FACTOR", environment::kScaleFactors).value_or(1.0);
    qputenv("QT_SCALE_FACTOR", QByteArray::number(factor * scale / ratio));
    return true;
}

// Qt's scale rounding, as the program sets it: up from three quarters on, and at least 1.
double roundedAsQtDoes(double scale) {
    return std::max(1.0, scale - std::floor(scale) < 0.75 ? std::floor(scale) : std::ceil(scale));
}

// The factor QT_SCREEN_SCALE_FACTORS sets for the primary screen, named `name`, which Qt
// lists first: the first factor given by position, or one given by its name; the last of
// them counts. Qt passes over a factor of 1, which leaves the screen at the desktop's scale.
std::optional<double> primaryScreenFactor(const std::string& name) {
    const auto scales =
        environment::screenScales("QT_SCREEN_SCALE_FACTORS", environment::kScaleFactors);
    std::optional<double> factor;
    for (std::size_t i = 0; scales && i < scales->size(); ++i) {
        const auto& [screen, value] = (*scales)[i];
        if (value != 1 && (screen.empty() ? i == 0 : screen == name)) factor = value;
    }
    return factor;
}

// Qt's variables that change its scale in ways the choice before the start does not follow:
// with any of them set, the scale is checked once Qt stands.
constexpr const char* kUnfollowedScaleVariables[] = {
    "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI",
    "QT_DPI_ADJUSTMENT_POLICY", "QT_XCB_NO_XRANDR"};

// On X11, where the screen can be read before Qt connects: fits the scale to the primary
// screen as Qt's X11 platform will take it, with the scale Qt will give it, so that the
// program starts once. Elsewhere, and with Qt's other scale variables set, the check waits
// for Qt (fitScaleToScreen).
void fitScaleBeforeStart() {
    if (environment::text("QT_QPA_PLATFORM") != "xcb") return;
    for (const char* variable : kUnfollowedScaleVariables)
        if (environment::text(variable)) return;
    const std::optional<display::XScreen> screen = display::readPrimaryXScreen();
    if (!screen) return;
    const double dotsPerInch =
        environment::number("QT_FONT_DPI", kFontResolutions).value_or(screen->dotsPerInch);
    const double platformScale = roundedAsQtDoes(dotsPerInch / 96);
    const double ratio =
        environment::number("QT_SCALE_FACTOR", environment::kScaleFactors).value_or(1.0) *
        primaryScreenFactor(screen->name).value_or(platformScale);
    // What Qt leaves of the desktop's scale in the screen's logical resolution.
    const int pixelsPerInch = int(std::lround(dotsPerInch / platformScale * leftoverScale));
    fitScale(ratio, {screen->availableWidth, screen->availableHeight}, pixelsPerInch);
}

} // namespace

void useWholeNumberScaling() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
    fittedPixelsPerInch =
        int(environment::number(kFittedResolution, kFittedResolutions).value_or(0));
    unsetenv(kFittedResolution);
    // Started again to fit: the scale variable holds the fitting scale, already worked out,
    // which only Qt reads; the reader still takes away a value out of its range.
    if (fittedPixelsPerInch)
        environment::number("QT_SCALE_FACTOR", kFittedScaleFactors);
    else if (const auto scale = environment::number("QT_SCALE_FACTOR", environment::kScaleFactors))
        roundScales("QT_SCALE_FACTOR", {{{}, *scale}});
    if (const auto scales =
            environment::screenScales("QT_SCREEN_SCALE_FACTORS", environment::kScaleFactors))
        roundScales("QT_SCREEN_SCALE_FACTORS", *scales);
    environment::number("QT_FONT_DPI", kFontResolutions);
    if (!fittedPixelsPerInch) fitScaleBeforeStart();
}

void fitScaleToScreen(char** argv) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (fittedPixelsPerInch || !screen || QGuiApplication::platformName() == u"wayland") return;
    const qreal ratio = screen->devicePixelRatio();
    // At its own size the window is as small as it gets: the common start asks no more.
    if (ratio <= 1) return;
    if (!fitScale(ratio, (screen->availableGeometry().size() * ratio), screenPixelsPerInch()))
        return;
    qputenv(kFittedResolution, QByteArray::number(fittedPixelsPerInch));
    execv("/proc/self/exe", argv);
    // Not started again: the program goes on at the desktop's scale.
    fittedPixelsPerInch = 0;
}

DesktopProgram::DesktopProgram(std::shared_ptr<const tk::files::Folder> dataFolder)
    : claim_(*dataFolder) {
    tk::installFontSubstitutes();
    if (qtTexts_.load(QStringLiteral("qtbase_ja"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts_);
    if (claim_.outcome() == tk::DataFolderClaim::Outcome::Unreachable)
        errors_.report(QStringLiteral("このフォルダーのルミナはすでに起動しています。\n%1")
                           .arg(dataFolder->shown()));
    if (claim_.outcome() != tk::DataFolderClaim::Outcome::Ours) return;
    // The sound server is contacted now, on the player's own thread, while the window is
    // made: the first frame waits for none of it, and no sound waits for it.
    sound_ = std::make_unique<tk::PulseSoundPlayer>();
    Services services;
    services.dataFolder = std::move(dataFolder);
    services.sound = sound_.get();
    services.clock = &clock_;
    services.errors = &errors_;
    services.fontChooser = &fontChooser_;
    services.pixelsPerInch = screenPixelsPerInch();
    // Qt's default font in the interface face: a control made before its own font is set,
    // such as the answer box, then loads no face that the program does not show.
    QApplication::setFont(uiFont(12, false, tk::clWindowText, services.pixelsPerInch).toQFont());
    program_ = std::make_unique<Program>(services);
    claim_.onAskedToFront([this] { program_->mainWindow->comeToFront(); });
}

DesktopProgram::~DesktopProgram() = default;

bool DesktopProgram::showMainWindow() {
    if (!program_) return false;
    // A start-up that cannot go on reports alone, over no window.
    if (program_->mainWindow->started()) errors_.setOwner(program_->mainWindow.get());
    return program_->showMainWindow();
}

} // namespace lumina
