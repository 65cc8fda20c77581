// The trainer's windows on a real X server under a real window manager, in this process:
// a tour opens every window the program can show, takes the windows it shows at each stop
// from Qt's own list of top-level windows, and has another X client close, minimise,
// destroy, move off the screen, and minimise then destroy each one the stop opened. The
// program ends in a state it knows, a few documented keys lead back to an idle 学習 view,
// nothing stored changes without a Y, and a window no rule below knows fails by name. A key
// held down with the machine busy acts as one press, except where it types.
#include "app/main_window.h"
#include "app/message_dialog.h"
#include "app/record.h"
#include "app/results_window.h"
#include "app/settings_window.h"
#include "app/splash_window.h"
#include "support/fixture.h"
#include "support/keyboard.h"
#include "text/codec.h"
#include "toolkit/errors.h"
#include "toolkit/font.h"
#include "toolkit/fontdialog.h"
#include "x_desktop.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <xcb/xcb.h>

using namespace lumina;
using namespace testing_support;

namespace {

// Another client of the X server, doing to the trainer's windows what a window manager, a
// task bar or a stray program may do.
class OtherClient {
public:
    OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~OtherClient() { xcb_disconnect(connection_); }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    // What a close box sends.
    void closeRequest(WId window) {
        message(window, window, atom("WM_PROTOCOLS"), atom("WM_DELETE_WINDOW"), 0);
    }
    // What a task bar sends to minimise a window.
    void minimise(WId window) {
        message(root_, window, atom("WM_CHANGE_STATE"), 3 /* IconicState */,
                XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    }
    void destroy(WId window) {
        xcb_destroy_window(connection_, xcb_window_t(window));
        xcb_flush(connection_);
    }
    void moveOffScreen(WId window) {
        const std::uint32_t place[] = {4000, 3000};
        xcb_configure_window(connection_, xcb_window_t(window),
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        xcb_flush(connection_);
    }
    // Whether a window manager runs on the screen and manages a window mapped now: a window
    // mapped while openbox still starts was seen never to be mapped at all.
    bool windowManagerManagesNewWindows() {
        const xcb_window_t probe = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(connection_, probe);
        xcb_flush(connection_);
        const bool managed = QTest::qWaitFor([&] { return hasProperty(probe, "WM_STATE"); }, 1000);
        xcb_destroy_window(connection_, probe);
        xcb_flush(connection_);
        return managed;
    }

private:
    bool hasProperty(xcb_window_t window, const char* name) {
        auto* reply = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
            nullptr);
        const bool present = reply && reply->type != XCB_NONE;
        free(reply);
        return present;
    }
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, std::uint16_t(strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        free(reply);
        return atom;
    }
    void message(xcb_window_t to, WId window, xcb_atom_t type, std::uint32_t data,
                 std::uint32_t mask) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = xcb_window_t(window);
        event.type = type;
        event.data.data32[0] = data;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, to, mask, reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
};

enum class Outside { CloseRequest, Minimise, Destroy, MoveOffScreen, MinimiseThenDestroy };

const std::pair<Outside, const char*> kOutsides[] = {
    {Outside::CloseRequest, "close request"},
    {Outside::Minimise, "minimised"},
    {Outside::Destroy, "destroyed"},
    {Outside::MoveOffScreen, "moved off the screen"},
    {Outside::MinimiseThenDestroy, "minimised, then destroyed"},
};

// The windows the program shows now, as Qt lists them. Tooltips and menus are no windows the
// window manager keeps: nothing outside can close or minimise them.
std::vector<QWidget*> shownWindows() {
    std::vector<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget->isVisible() && type != Qt::ToolTip && type != Qt::Popup)
            shown.push_back(widget);
    }
    return shown;
}

std::string describe(const QWidget* window) {
    return std::string(window->metaObject()->className()) + " \"" +
           window->objectName().toStdString() + "\" 「" + window->windowTitle().toStdString() +
           "」";
}

// The windows the tour knows: each ends the learner's way (N under a question, Esc in any
// other window or box) in a state the program knows, which the tour checks.
struct Rule {
    const char* window;
    std::function<bool(const QWidget&)> covers;
};

bool named(const QWidget& window, const char* name) {
    return window.objectName() == QLatin1String(name);
}
bool boxTitled(const QWidget& window, const QString& title) {
    return qobject_cast<const QMessageBox*>(&window) && window.windowTitle() == title;
}

const Rule kRules[] = {
    {"main window", [](const QWidget& w) { return named(w, "mainWindow"); }},
    {"notice or question", [](const QWidget& w) { return named(w, "messageDialog"); }},
    {"results window", [](const QWidget& w) { return named(w, "resultsWindow"); }},
    {"settings window", [](const QWidget& w) { return named(w, "settingsWindow"); }},
    {"opening picture", [](const QWidget& w) { return named(w, "splashWindow"); }},
    {"font dialog", [](const QWidget& w) { return named(w, "FontDialogWindow"); }},
    {"error report", [](const QWidget& w) { return boxTitled(w, QStringLiteral("エラー")); }},
    {"notice box", [](const QWidget& w) { return boxTitled(w, QStringLiteral("お知らせ")); }},
    {"question box", [](const QWidget& w) { return boxTitled(w, QStringLiteral("確認")); }},
};

const Rule* ruleFor(const QWidget& window) {
    for (const Rule& rule : kRules)
        if (rule.covers(window)) return &rule;
    return nullptr;
}

class WindowLife : public ProgramTest {
protected:
    void SetUp() override {
        ticks = &manualTicks;
        ASSERT_TRUE(QTest::qWaitFor([&] { return other.windowManagerManagesNewWindows(); }, 15000))
            << "the window manager did not start";
    }
    void startShown() {
        data.removeFile("savedata/save.dat");
        start();
        // The opening picture comes only where a case brings it: the hand-turned clock would
        // otherwise bring it over the main window at its first turn, with the keyboard.
        form().Timer2->setEnabled(false);
        form().show();
        waitUntil("the main window shows", [&] { return form().windowHandle()->isExposed(); });
    }
    // Waits as long as a loaded machine may need to map a window: once in a whole run of
    // the suite, 5 s were not enough for one of them.
    static bool waitUntil(const char* what, const std::function<bool()>& done) {
        const bool happened = QTest::qWaitFor(done, 20000);
        EXPECT_TRUE(happened) << what;
        return happened;
    }
    QByteArray saveFile() const {
        QFile file(data.file("savedata/save.dat"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    MessageDialog& dialog() { return *program->messageDialog; }
    void click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
    // The window that has the keyboard now: the X server gives no key to a window it does
    // not show.
    QWindow* keyboard() {
        QWindow* focus = QGuiApplication::focusWindow();
        return focus && focus->isVisible() ? focus : form().windowHandle();
    }
    void stroke(Qt::Key key, Qt::KeyboardModifiers held = {}) { strokeKey(keyboard(), key, held); }
    bool idleStudyView() {
        const std::vector<tk::Form*> others = {
            program->messageDialog.ifMade(), program->resultsWindow.ifMade(),
            program->settingsWindow.ifMade(), program->splashWindow.get()};
        for (const tk::Form* window : others)
            if (window && window->open()) return false;
        const tk::Color white = tk::rgb(255, 255, 255);
        return state().mode == kMode_Study && state().testing == 0 &&
               form().Lbl_eibun->isVisibleTo(&form()) &&
               form().Lbl_seiseki->textFont().color == white;
    }
    // The documented way home: N under a question, Esc in another window, then Ctrl+1; a
    // window the learner cannot see is brought back by the first key.
    void goHome() {
        for (int i = 0; i < 8 && !idleStudyView(); ++i) {
            if (dialog().questionOpen())
                stroke(Qt::Key_N);
            else if (keyboard() != form().windowHandle())
                stroke(Qt::Key_Escape);
            else
                stroke(Qt::Key_1, Qt::ControlModifier);
            QTest::qWait(100);
        }
    }
    // Gives a window the keyboard as the desktop does when the learner clicks it.
    void activateFromOutside(tk::Form& window) {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"),
                   {"windowactivate", "--sync", QString::number(window.winId())});
        // --sync returns once the window manager made it the active window.
        QTest::qWaitFor([&] { return tool.state() == QProcess::NotRunning; }, 10000);
        QTest::qWait(300);
    }
    void doOutside(Outside what, QWidget& window) {
        const WId id = window.windowHandle()->winId();
        switch (what) {
        case Outside::CloseRequest:
            other.closeRequest(id);
            break;
        case Outside::Minimise:
            other.minimise(id);
            break;
        case Outside::Destroy:
            other.destroy(id);
            break;
        case Outside::MoveOffScreen:
            other.moveOffScreen(id);
            break;
        case Outside::MinimiseThenDestroy:
            other.minimise(id);
            QTest::qWait(700);
            other.destroy(id);
            break;
        }
        // The window manager and the program take their time.
        QTest::qWait(700);
    }

    OtherClient other;
};

// One stop of the tour: the window it is for, as a rule names it, and whether that window is
// a box that waits for its answer, in which case the rest of the visit runs inside the box's
// own loop. A start-up stop finds its window as the program starts on the folder it prepared.
struct Stop {
    const char* name;
    const char* window;
    bool modal = false;
    std::function<void(DataFolder&)> startUp;
};

void PrintTo(const Stop& stop, std::ostream* out) {
    *out << stop.name;
}

class WindowTour : public WindowLife, public ::testing::WithParamInterface<Stop> {
protected:
    // Starts the program as the desktop does, with the real error box and font dialog; false
    // when its start-up ended it.
    bool launch() {
        data.writeBitmaps();
        data.unblockSaves();
        data.removeFile("savedata/save.dat");
        if (GetParam().startUp) GetParam().startUp(data);
        program.reset();
        reporter = std::make_unique<tk::MessageBoxReporter>();
        lumina::Services services;
        services.dataFolder = data.open();
        services.sound = &sound;
        services.clock = &clock;
        services.errors = reporter.get();
        services.fontChooser = &systemFonts;
        services.ticks = &manualTicks;
        program = std::make_unique<lumina::Program>(services);
        // A start-up that cannot go on reports over no window, as on the desktop.
        if (form().started()) reporter->setOwner(&form());
        const bool started = program->showMainWindow();
        form().Timer2->setEnabled(false);
        return started && waitUntil("the main window shows",
                                    [&] { return form().windowHandle()->isExposed(); });
    }
    // The windows a stop opened: every window of its kind that Qt lists now and did not list
    // `before`.
    std::vector<QWidget*> opened(const std::vector<QWidget*>& before) {
        std::vector<QWidget*> found;
        for (QWidget* window : shownWindows()) {
            const Rule* rule = ruleFor(*window);
            if (std::find(before.begin(), before.end(), window) == before.end() && rule &&
                std::string_view(rule->window) == GetParam().window)
                found.push_back(window);
        }
        return found;
    }
    bool allExposed(const std::vector<QWidget*>& windows) {
        return !windows.empty() && std::all_of(windows.begin(), windows.end(), [](QWidget* w) {
            return w->windowHandle() && w->windowHandle()->isExposed();
        });
    }
    // The program's windows back, as a later start on the folder brings them.
    void bringBack() {
        form().comeToFront();
        QTest::qWait(300);
    }
    void checkEveryWindowHasARule() {
        for (const QWidget* window : shownWindows())
            EXPECT_TRUE(ruleFor(*window)) << "no rule for the window " << describe(window);
    }
    // What the other client did, and what comes of it, for each window the stop opened.
    void actOn(const std::vector<QWidget*>& windows, Outside outside) {
        checkEveryWindowHasARule();
        for (QWidget* window : windows) {
            SCOPED_TRACE(describe(window));
            doOutside(outside, *window);
            switch (outside) {
            case Outside::Minimise:
                bringBack();
                waitUntil("the window comes back", [&] {
                    return window->windowHandle()->isExposed() && !window->isMinimized();
                });
                break;
            case Outside::MoveOffScreen: {
                // A key that does nothing else: the window comes back before any key acts.
                sendKey(window->windowHandle(), QEvent::KeyPress, Qt::Key_Shift);
                sendKey(window->windowHandle(), QEvent::KeyRelease, Qt::Key_Shift);
                waitUntil("the window comes back on the screen", [&] {
                    return QGuiApplication::screenAt(window->frameGeometry().center());
                });
                break;
            }
            default:
                if (!waitUntil("the window ends", [&] { return !window->isVisible(); }))
                    window->hide(); // the test goes on
                if (outside == Outside::MinimiseThenDestroy) bringBack();
            }
        }
        // A box still open waits for its answer: Esc is NO, OK or cancel in every box.
        for (int i = 0; i < 4 && QApplication::activeModalWidget(); ++i) {
            strokeKey(QApplication::activeModalWidget()->windowHandle(), Qt::Key_Escape);
            QTest::qWait(200);
        }
    }
    // Runs `visit` once the windows the stop opens have shown, from whatever event loop
    // runs then: a box's own loop too.
    void whenOpened(const std::vector<QWidget*>& before, const std::function<void()>& visit) {
        poll_.disconnect();
        poll_.setInterval(50);
        QObject::connect(&poll_, &QTimer::timeout, [this, before, visit] {
            const std::vector<QWidget*> windows = opened(before);
            const bool boxUp = !GetParam().modal || QApplication::activeModalWidget();
            if (!boxUp || !allExposed(windows)) return;
            poll_.stop();
            visit();
        });
        poll_.start();
    }

    // Answers every error report with OK as it comes: for a stop whose window comes after one.
    void answerReports() {
        QObject::connect(&answerer_, &QTimer::timeout, [] {
            for (QWidget* window : shownWindows())
                if (boxTitled(*window, QStringLiteral("エラー")) &&
                    window->windowHandle()->isExposed())
                    static_cast<QMessageBox*>(window)->button(QMessageBox::Ok)->click();
        });
        answerer_.start(50);
    }
    // Brings the windows of the stop named `stop` on a program that has started.
    void openStop(std::string_view stop) {
        if (stop == "notice") click(form().img_check);
        if (stop == "exit question") click(form().img_exit);
        if (stop == "score question") scoreQuestion();
        if (stop == "results window") click(form().Lbl_seiseki);
        if (stop == "settings window" || stop == "font dialog") {
            click(form().img_setting);
            SettingsWindow& settings = *program->settingsWindow;
            for (tk::CheckBox* box : {settings.CheckBox1, settings.CheckBox2, settings.CheckBox3,
                                      settings.CheckBox4, settings.CheckBox5})
                box->setChecked(true);
            if (stop == "font dialog") click(settings.SpeedButton4);
        }
        if (stop == "opening picture") form().Timer2Timer();
        if (stop == "report of a failed save") {
            data.blockSaves();
            click(form().img_check);
        }
        if (stop == "notice of a merged save") {
            // Another copy of the trainer, on another computer, stored a score meanwhile.
            const QByteArray saved = saveFile();
            lumina::SaveData other =
                lumina::decodeRecord(std::string_view(saved.constData(), size_t(saved.size())));
            other.scores[1][0] = 9;
            data.writeFile("savedata/save.dat",
                           QByteArray::fromStdString(lumina::encodeRecord(other)));
            click(form().img_check);
        }
        if (stop == "question after a failed save") {
            data.blockSaves();
            answerReports();
            click(form().img_exit);
            waitUntil("the exit question shows", [&] { return dialog().questionOpen(); });
            strokeKey(dialog().windowHandle(), Qt::Key_Y);
        }
        answerer_.stop();
        answerer_.disconnect();
    }

    std::unique_ptr<tk::MessageBoxReporter> reporter;
    tk::SystemFontChooser systemFonts;
    QTimer poll_;
    QTimer answerer_;
};

} // namespace

TEST_P(WindowTour, EveryWindowComesThroughWhateverIsDoneToItFromOutside) {
    const Stop& stop = GetParam();
    const bool mainWindowStop = stop.name == std::string_view("main window");
    for (const auto& [outsideAct, how] : kOutsides) {
        SCOPED_TRACE(std::string(stop.name) + ", " + how);
        // A copy for the lambdas below: the sanitized build's compiler lets no lambda take a
        // structured binding.
        const Outside outside = outsideAct;
        bool visited = false;
        std::vector<QWidget*> before;
        // What is stored once the stop has opened its windows, before anything is done to them.
        QByteArray stored;
        auto visit = [&] {
            stored = saveFile();
            actOn(opened(before), outside);
            visited = true;
        };
        if (stop.startUp) whenOpened(before, visit);
        const bool started = launch();
        poll_.stop();
        if (stop.startUp) {
            EXPECT_TRUE(visited) << "the start-up showed no report";
            // A start-up that cannot go on ends as its report's OK ends it: nothing shown.
            if (!started) {
                EXPECT_TRUE(shownWindows().empty());
            }
        } else {
            ASSERT_TRUE(started);
            // Something stored that a wrong answer or a wrong setting would change.
            state().sentence.checklist[0] = 5;
            state().saveData.scores[0][0] = 7;
            form().SaveState();
            if (!mainWindowStop) before = shownWindows();
            whenOpened(before, visit);
            openStop(stop.name);
            waitUntil("the stop is visited", [&] { return visited; });
            poll_.stop();
            if (mainWindowStop && outside != Outside::Minimise &&
                outside != Outside::MoveOffScreen) {
                // Its close ends the program, with everything saved.
                EXPECT_FALSE(form().isVisible());
                EXPECT_EQ(saveFile(), stored);
                continue;
            }
            if (QFileInfo(data.file("savedata")).isDir()) {
                EXPECT_EQ(saveFile(), stored);
            }
        }
        if (started) {
            goHome();
            EXPECT_TRUE(idleStudyView())
                << "mode " << state().mode << ", testing " << int(state().testing) << ", question "
                << dialog().questionOpen() << ", keyboard "
                << (QGuiApplication::focusWindow()
                        ? QGuiApplication::focusWindow()->objectName().toStdString()
                        : "none");
        }
        if (started) {
            // The main window's keys act again: Ctrl+2 is テスト学習.
            strokeKey(form().windowHandle(), Qt::Key_2, Qt::ControlModifier);
            EXPECT_EQ(state().mode, kMode_TestStudy) << "the main window takes keys";
            strokeKey(form().windowHandle(), Qt::Key_1, Qt::ControlModifier);
        }
        if (started && !stop.startUp) {
            EXPECT_EQ(state().sentence.checklist[0], 5);
            EXPECT_EQ(state().saveData.scores[0][0], 7);
            EXPECT_EQ(state().saveData.scores[0][1], -1) << "no result stored";
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

const Stop kStops[] = {
    {"main window", "main window", false, {}},
    {"notice", "notice or question", false, {}},
    {"exit question", "notice or question", false, {}},
    {"score question", "notice or question", false, {}},
    {"results window", "results window", false, {}},
    {"settings window", "settings window", false, {}},
    {"font dialog", "font dialog", true, {}},
    {"opening picture", "opening picture", false, {}},
    {"report of a failed save", "error report", true, {}},
    {"question after a failed save", "question box", true, {}},
    {"notice of a merged save", "notice box", true, {}},
    // Start-up reports: the one that ends the start, over no window, and one over the main
    // window, after which the program goes on.
    {"start-up that cannot go on", "error report", true,
     [](DataFolder& folder) {
         QFile background(folder.file("bmp/bg.bmp"));
         if (background.open(QIODevice::ReadWrite)) background.resize(100);
     }},
    {"start-up with a damaged save file", "error report", true,
     [](DataFolder& folder) { folder.writeFile("savedata/save.dat", "damaged"); }},
};

INSTANTIATE_TEST_SUITE_P(Stops, WindowTour, testing::ValuesIn(kStops),
                         [](const testing::TestParamInfo<Stop>& info) {
                             std::string name;
                             for (const char c : std::string_view(info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

// A window whose close query keeps it open (the main window when the learner answers NO to
// leaving unsaved) comes back when another program destroys it, with a new window.
TEST_F(WindowLife, AWindowThatRefusesToCloseComesBackWhenDestroyed) {
    tk::Form window(&errors, "keptOpen");
    window.setClientSize(200, 100);
    window.onCloseQuery = [](bool& canClose) { canClose = false; };
    window.show();
    waitUntil("the window shows", [&] { return window.windowHandle()->isExposed(); });
    const WId first = window.windowHandle()->winId();
    doOutside(Outside::Destroy, window);
    EXPECT_TRUE(waitUntil("the window comes back", [&] {
        return window.isVisible() && window.windowHandle()->isExposed();
    }));
    EXPECT_NE(window.windowHandle()->winId(), first);
}

// Keys held down with xdotool on the X server, the machine kept busy beside them: the X
// server's repeats reach the program as a busy program reads them, partly unmarked.
TEST_F(WindowLife, AKeyHeldOnABusyMachineActsAsOnePress) {
    std::vector<std::unique_ptr<QProcess>> hogs;
    for (int i = 0; i < 2; ++i) {
        hogs.push_back(std::make_unique<QProcess>());
        hogs.back()->start(QStringLiteral("sh"), {"-c", "while :; do :; done"});
    }
    auto xdotool = [](const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), arguments);
        QTest::qWaitFor([&] { return tool.state() == QProcess::NotRunning; }, 10000);
    };
    auto holdFor = [&](const char* keys, int ms) {
        xdotool({"keydown", keys});
        QTest::qWait(ms);
        xdotool({"keyup", keys});
        QTest::qWait(300);
    };
    startShown();
    activateFromOutside(form());

    // Alt+D held in step C: one entry of the check list goes, not one per repeat.
    for (int slot = 0; slot < 5; ++slot)
        state().sentence.checklist[size_t(slot)] = 11 + slot;
    click(form().btn_s_down);
    ASSERT_EQ(form().lbl_step->caption(), "C");
    holdFor("alt+d", 1500);
    int left = 0;
    for (int n : state().sentence.checklist)
        left += n != 0;
    EXPECT_EQ(left, 4);
    manualTicks.advance(3000);

    // Y held since before the exit question appeared answers nothing, however long.
    activateFromOutside(form());
    xdotool({"keydown", "y"});
    QTest::qWait(200);
    click(form().img_exit);
    ASSERT_TRUE(dialog().questionOpen());
    QTest::qWait(1500);
    xdotool({"keyup", "y"});
    QTest::qWait(300);
    EXPECT_TRUE(dialog().questionOpen());
    EXPECT_TRUE(form().isVisible());
    stroke(Qt::Key_N);

    // In the answer box a held letter types at each repeat, and Backspace held clears it.
    activateFromOutside(form());
    stroke(Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), form().Edit1);
    holdFor("a", 1500);
    EXPECT_GE(form().Edit1->text().size(), 5u) << form().Edit1->text();
    holdFor("BackSpace", 3000);
    EXPECT_EQ(form().Edit1->text(), "");

    for (auto& hog : hogs) {
        hog->kill();
        hog->waitForFinished();
    }
}

int main(int argc, char** argv) {
    // Listing the tests needs no desktop.
    const bool listing = std::any_of(argv, argv + argc, [](const char* argument) {
        return std::string_view(argument).starts_with("--gtest_list_tests");
    });
    std::optional<XServer> x;
    QProcess windowManager;
    qputenv("QT_QPA_PLATFORM", listing ? "offscreen" : "xcb");
    if (!listing) {
        x.emplace();
        if (x->name().isEmpty()) return 1;
        qputenv("DISPLAY", x->name().toLatin1());
        windowManager.start(QStringLiteral("openbox"), {"--sm-disable"});
    }
    QApplication application(argc, argv);
    tk::installFontSubstitutes();
    testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    windowManager.terminate();
    windowManager.waitForFinished(5000);
    return failed;
}
