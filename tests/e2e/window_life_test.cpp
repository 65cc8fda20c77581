// The trainer's windows on a real X server under a real window manager, in this process:
// whatever the window manager or another program does to one of them (a close request,
// minimising it, destroying it, moving it off the screen), the program ends in a state it
// knows, a few documented keys lead back to an idle 学習 view, and nothing stored changes
// without a Y. A key held down with the machine busy acts as one press, except where it
// types.
#include "app/message_dialog.h"
#include "app/results_window.h"
#include "app/settings_window.h"
#include "app/splash_window.h"
#include "support/fixture.h"
#include "support/keyboard.h"
#include "text/codec.h"
#include "toolkit/font.h"
#include "x_desktop.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTest>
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

enum class Outside { CloseRequest, Minimise, Destroy, MoveOffScreen };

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
    static void waitUntil(const char* what, const std::function<bool()>& done) {
        EXPECT_TRUE(QTest::qWaitFor(done, 20000)) << what;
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
        return state().mode == kMode_Study && state().testing == 0 &&
               form().Lbl_eibun->isVisibleTo(&form());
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
    void doOutside(Outside what, tk::Form& window) {
        const WId id = window.winId();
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
        }
        // The window manager and the program's own check of a lost window take their time.
        QTest::qWait(700);
    }

    OtherClient other;
};

} // namespace

TEST_F(WindowLife, EveryWindowComesThroughWhateverIsDoneToItFromOutside) {
    struct Window {
        const char* name;
        std::function<tk::Form&()> open;
    };
    const Window windows[] = {
        {"notice",
         [&]() -> tk::Form& {
             click(form().img_check);
             return dialog();
         }},
        {"exit question",
         [&]() -> tk::Form& {
             click(form().img_exit);
             return dialog();
         }},
        {"score question",
         [&]() -> tk::Form& {
             scoreQuestion();
             return dialog();
         }},
        {"results window",
         [&]() -> tk::Form& {
             click(form().Lbl_seiseki);
             return *program->resultsWindow;
         }},
        {"settings window with every box ticked",
         [&]() -> tk::Form& {
             click(form().img_setting);
             SettingsWindow& settings = *program->settingsWindow;
             for (tk::CheckBox* box : {settings.CheckBox1, settings.CheckBox2, settings.CheckBox3,
                                       settings.CheckBox4, settings.CheckBox5})
                 box->setChecked(true);
             return settings;
         }},
        {"splash",
         [&]() -> tk::Form& {
             form().Timer2Timer();
             return *program->splashWindow;
         }},
    };
    const std::pair<Outside, const char*> outsides[] = {
        {Outside::CloseRequest, "close request"},
        {Outside::Minimise, "minimised"},
        {Outside::Destroy, "destroyed"},
        {Outside::MoveOffScreen, "moved off the screen"},
    };
    for (const Window& w : windows) {
        for (const auto& [outside, how] : outsides) {
            SCOPED_TRACE(std::string(w.name) + ", " + how);
            startShown();
            // Something stored that a wrong answer or a wrong setting would change.
            state().sentence.checklist[0] = 5;
            state().saveData.scores[0][0] = 7;
            form().SaveState();
            tk::Form& window = w.open();
            const QByteArray stored = saveFile();
            waitUntil("the window shows", [&] { return window.windowHandle()->isExposed(); });
            // Transient for the main window, so that the window manager keeps it with it.
            EXPECT_EQ(window.windowHandle()->transientParent(), form().windowHandle());
            doOutside(outside, window);
            if (outside == Outside::Minimise) {
                // A second start hands over: the minimised window comes back with the keyboard.
                form().comeToFront();
                waitUntil("the window comes back",
                          [&] { return window.windowHandle()->isExposed(); });
            }
            goHome();
            EXPECT_TRUE(idleStudyView())
                << "mode " << state().mode << ", testing " << int(state().testing) << ", question "
                << dialog().questionOpen() << ", window open " << window.open() << ", minimised "
                << window.isMinimized() << ", keyboard "
                << (QGuiApplication::focusWindow()
                        ? QGuiApplication::focusWindow()->objectName().toStdString()
                        : "none");
            EXPECT_FALSE(window.isVisible());
            EXPECT_EQ(state().sentence.checklist[0], 5);
            EXPECT_EQ(state().saveData.scores[0][0], 7);
            EXPECT_EQ(state().saveData.scores[0][1], -1) << "no result stored";
            EXPECT_EQ(saveFile(), stored);
        }
    }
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
