// The whole program driven by a seeded stream of random events: clicks and double-clicks
// on the named controls of every open window, keys (pressed once, twice or held down with
// auto-repeat, marked or not), typed answers, activations, close requests from outside to
// every window, windows minimised on their own, timer ticks on hand-turned
// time, and now and then the keys that lead home. After every event the program's
// invariants must hold. A failure names the seed and the last events,
// so that it can be replayed.
//
//   MONKEY_SEED=<n> MONKEY_EVENTS=<count> build/tests/monkey/monkey_test
//
// runs another seed or a longer stream; by default one fixed seed and 20 000 events.

// Clicks go through the window system's path, as a learner's do: press, release and the
// double-click that the toolkit makes of a quick second press.
#define QTEST_QPA_MOUSE_HANDLING

#include "app/message_dialog.h"
#include "app/record.h"
#include "app/results_window.h"
#include "app/settings_window.h"
#include "app/splash_window.h"
#include "storage/single_copy.h"
#include "support/fixture.h"
#include "support/keyboard.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <deque>
#include <future>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <sys/inotify.h>
#include <unistd.h>

using namespace lumina;
using namespace testing_support;

namespace {

unsigned long long fromEnvironment(const char* name, unsigned long long fallback) {
    const QByteArray value = qgetenv(name);
    bool ok = false;
    const unsigned long long number = value.toULongLong(&ok);
    return ok ? number : fallback;
}

// Tells whether the program replaced save.dat since it was last asked: the save writes a
// new file beside the old one and renames it over it.
class SaveWatch {
public:
    explicit SaveWatch(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_MOVED_TO);
    }
    ~SaveWatch() { ::close(fd_); }
    SaveWatch(const SaveWatch&) = delete;
    SaveWatch& operator=(const SaveWatch&) = delete;

    bool saved() {
        bool saved = false;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && std::string_view(event->name) == "save.dat") saved = true;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return saved;
    }

private:
    int fd_;
};

// A rule that must hold after every event: empty when it holds, else what is wrong.
struct Invariant {
    const char* name;
    std::function<std::string()> check;
};

class Monkey : public ProgramTest {
protected:
    void SetUp() override {
        ticks = &manualTicks;
        fontChooser.answer = [this](const tk::Font& initial) { return fontChoice(initial); };
        startProgram();
    }

    // The program as it starts from the desktop: it claims its data folder, and a later
    // start on the folder brings it to the front.
    void startProgram() {
        start();
        claim = std::make_unique<tk::DataFolderClaim>(*data.open());
        claim->onAskedToFront([this] { form().comeToFront(); });
        form().show();
        settle();
    }

    // The learner starts the program again on the same folder. That start blocks while it
    // waits for the running copy, so it runs beside the event loop that answers it.
    std::string secondStart() {
        auto later = std::async(std::launch::async, [folder = data.open()] {
            return tk::DataFolderClaim(*folder).outcome();
        });
        while (later.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            settle();
        secondCopyOutcome = later.get();
        return "second start on the folder";
    }

    // What the window system does between two inputs: activations, focus, painting.
    static void settle() { QCoreApplication::processEvents(); }

    // A number in 0..n-1.
    int pick(int n) { return int(random() % unsigned(n)); }
    bool chance(int percent) { return pick(100) < percent; }

    std::vector<tk::Form*> openWindows() {
        std::vector<tk::Form*> open;
        for (tk::Form* window : windows())
            if (window->isVisible()) open.push_back(window);
        return open;
    }
    std::vector<tk::Form*> windows() {
        return {program->mainWindow.get(), program->messageDialog.get(),
                program->resultsWindow.get(), program->settingsWindow.get(),
                program->splashWindow.get()};
    }
    // The controls of a window that carry a name of the layout (not those of the windows
    // that belong to it).
    static std::vector<QWidget*> controls(tk::Form* window) {
        std::vector<QWidget*> named;
        for (QWidget* child : window->findChildren<QWidget*>()) {
            const QString name = child->objectName();
            if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")) &&
                child->window() == window)
                named.push_back(child);
        }
        return named;
    }
    static std::string nameOf(const QObject* object) { return object->objectName().toStdString(); }

    // A window the learner clicks comes to the front with the keyboard first, as the
    // window manager brings it.
    static void bringToFront(tk::Form* window) {
        if (window->isActiveWindow()) return;
        window->activateWindow();
        settle();
    }

    std::string click() {
        const auto open = openWindows();
        tk::Form* window = open[size_t(pick(int(open.size())))];
        const auto named = controls(window);
        QWidget* control = named[size_t(pick(int(named.size())))];
        const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::LeftButton,  Qt::LeftButton,
                                           Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
        const Qt::MouseButton button = buttons[pick(6)];
        const bool twice = button == Qt::LeftButton && chance(20);
        bringToFront(window);
        if (control == program->messageDialog->SpeedButton1) yesGiven = true;
        if (twice)
            QTest::mouseDClick(control, button);
        else
            QTest::mouseClick(control, button);
        const char* how = twice                       ? "double-click"
                          : button == Qt::LeftButton  ? "click"
                          : button == Qt::RightButton ? "right-click"
                                                      : "middle-click";
        return std::string(how) + " " + nameOf(window) + "." + nameOf(control);
    }

    // The window the keyboard is with, or the main window when none has it.
    QWindow* keyboardWindow() {
        QWindow* focus = QGuiApplication::focusWindow();
        return focus ? focus : form().windowHandle();
    }

    // One press or release to the window that has the keyboard at its moment: a press may
    // bring up a window that takes the keyboard before the release.
    void send(QEvent::Type type, Qt::Key code, Qt::KeyboardModifiers held, bool repeat = false) {
        if (code == Qt::Key_Y && !(held & (Qt::ControlModifier | Qt::AltModifier))) yesGiven = true;
        sendKey(keyboardWindow(), type, code, held, repeat);
    }

    std::string key() {
        struct Key {
            Qt::Key code;
            Qt::KeyboardModifiers held;
            const char* name;
        };
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
        static const Key keys[] = {
            {Qt::Key_F1, {}, "F1"},
            {Qt::Key_F2, {}, "F2"},
            {Qt::Key_F3, {}, "F3"},
            {Qt::Key_F4, {}, "F4"},
            {Qt::Key_F5, {}, "F5"},
            {Qt::Key_Return, {}, "Enter"},
            {Qt::Key_Escape, {}, "Esc"},
            {Qt::Key_Period, {}, "."},
            {Qt::Key_Question, {}, "?"},
            {Qt::Key_Exclam, {}, "!"},
            {Qt::Key_Space, {}, "Space"},
            {Qt::Key_Backspace, {}, "Backspace"},
            {Qt::Key_Tab, {}, "Tab"},
            {Qt::Key_Y, {}, "Y"},
            {Qt::Key_N, {}, "N"},
            {Qt::Key_1, ctrl, "Ctrl+1"},
            {Qt::Key_2, ctrl, "Ctrl+2"},
            {Qt::Key_3, ctrl, "Ctrl+3"},
            {Qt::Key_4, ctrl, "Ctrl+4"},
            {Qt::Key_PageUp, {}, "Page Up"},
            {Qt::Key_PageDown, {}, "Page Down"},
            {Qt::Key_PageUp, ctrl, "Ctrl+Page Up"},
            {Qt::Key_PageDown, ctrl, "Ctrl+Page Down"},
            {Qt::Key_C, alt, "Alt+C"},
            {Qt::Key_D, alt, "Alt+D"},
            {Qt::Key_S, alt, "Alt+S"},
            {Qt::Key_X, alt, "Alt+X"},
            {Qt::Key_Q, ctrl, "Ctrl+Q"},
            {Qt::Key_1, {}, "1"},
            {Qt::Key_3, {}, "3"},
            {Qt::Key_5, {}, "5"},
            {Qt::Key_D, {}, "D"},
        };
        // The lesson's keys (the F-keys and Enter, first in the table) come as often as all
        // the others together, so that tests still start and end as often as they did.
        Key k = keys[chance(40) ? pick(6) : pick(int(std::size(keys)))];
        std::string name = k.name;
        if (chance(25)) {
            const int letter = pick(26);
            const bool capital = chance(50);
            k = {Qt::Key(Qt::Key_A + letter), capital ? Qt::ShiftModifier : Qt::NoModifier, ""};
            name = std::string(1, char((capital ? 'A' : 'a') + letter));
        }
        const std::string where = " to " + nameOf(keyboardWindow());
        const int how = pick(10);
        if (how < 7) {
            send(QEvent::KeyPress, k.code, k.held);
            send(QEvent::KeyRelease, k.code, k.held);
            return "key " + name + where;
        }
        if (how < 9) {
            for (int i = 0; i < 2; ++i) {
                send(QEvent::KeyPress, k.code, k.held);
                send(QEvent::KeyRelease, k.code, k.held);
            }
            return "key " + name + " twice" + where;
        }
        // Held, each repeat marked or, as a busy machine reads some, unmarked.
        const int repeats = 1 + pick(30);
        if (k.code == Qt::Key_Y && !(k.held & (Qt::ControlModifier | Qt::AltModifier)))
            yesGiven = true;
        holdKey(keyboardWindow(), k.code, repeats, k.held, 2 + pick(3));
        return "key " + name + " held for " + std::to_string(repeats) + " repeats" + where;
    }

    // Types an answer and Enter: the sentence at the current place, right or with a slip,
    // so that tests and the answer check are finished as often as they are abandoned.
    std::string answer() {
        const State& st = state();
        const int pos = st.sentence.pos;
        std::string text = pos >= 1 && pos <= 10 ? fixtureEnglish(st.sentence.order[pos]) : "";
        if (chance(30)) text = text.empty() ? "Wrong." : text.substr(1);
        // Each key goes where the keyboard is at its moment: a key may close the window that
        // had it (the answer box's context menu goes away when it closes).
        const std::string where = nameOf(keyboardWindow());
        for (const char letter : text) {
            yesGiven = yesGiven || letter == 'y' || letter == 'Y';
            QTest::keyClick(keyboardWindow(), letter);
        }
        send(QEvent::KeyPress, Qt::Key_Return, {});
        send(QEvent::KeyRelease, Qt::Key_Return, {});
        return "answer \"" + text + "\" and Enter, first to " + where;
    }

    std::string tick() {
        const long long next = manualTicks.untilNextTick();
        const int steps[] = {10, 1000, 2500, 2700, 4000};
        const int ms = next > 0 && chance(40) ? int(next)
                       : chance(50)           ? steps[pick(5)]
                                              : 1 + pick(3000);
        manualTicks.advance(ms);
        return "time +" + std::to_string(ms) + " ms";
    }

    // The learner comes back to a window from elsewhere (another program, the desktop).
    std::string activate() {
        const auto open = openWindows();
        tk::Form* window = open[size_t(pick(int(open.size())))];
        window->activateWindow();
        return "activate " + nameOf(window);
    }

    // A window over the main one minimised on its own, as a task bar or the window manager's
    // key may do. (Its window destroyed by another program is tested on a real X server.)
    std::string minimise() {
        auto open = openWindows();
        open.erase(open.begin());
        if (open.empty()) return closeFromOutside();
        tk::Form* window = open[size_t(pick(int(open.size())))];
        asksNothing = true;
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
        return "minimise " + nameOf(window);
    }

    // A close request from outside (a close box, a window manager's key, a task bar's
    // Close) to any open window, framed or not.
    std::string closeFromOutside() {
        auto open = openWindows();
        // Mostly a window over the main one, when one is open: closing the main window ends
        // the program, and that would cut short most of what the others are doing.
        if (open.size() > 1 && chance(85)) open.erase(open.begin());
        tk::Form* window = open[size_t(pick(int(open.size())))];
        asksNothing = true;
        window->windowHandle()->close();
        return "close request to " + nameOf(window);
    }

    bool idleStudyView() {
        const MainWindow& main = form();
        return state().mode == kMode_Study && state().testing == 0 &&
               openWindows() == std::vector<tk::Form*>{program->mainWindow.get()} &&
               main.Lbl_eibun->isVisibleTo(&main) && !main.Edit1->isVisibleTo(&main);
    }

    // The documented key a learner presses to get home from where the program is: N for a
    // question, Esc for another window that has the keyboard, an answer for each sentence
    // left in a running test, then Ctrl+1.
    std::string homeKey() {
        const MessageDialog& dialog = *program->messageDialog;
        QWindow* keyboard = keyboardWindow();
        auto stroke = [&](Qt::Key code, Qt::KeyboardModifiers held) {
            send(QEvent::KeyPress, code, held);
            send(QEvent::KeyRelease, code, held);
        };
        const bool question = dialog.isVisible() && dialog.SpeedButton2->isVisible();
        if (question && keyboard == dialog.windowHandle()) {
            stroke(Qt::Key_N, {});
            return "N";
        }
        // Another window has the keyboard: the splash, the results or settings window, a
        // notice.
        if (keyboard != form().windowHandle()) {
            stroke(Qt::Key_Escape, {});
            return "Esc";
        }
        if (question) {
            stroke(Qt::Key_N, {});
            return "N";
        }
        if (state().testing == 1) {
            typeText(keyboard, QStringLiteral("x."));
            stroke(Qt::Key_Return, {});
            return "answer";
        }
        stroke(Qt::Key_1, Qt::ControlModifier);
        return "Ctrl+1";
    }

    std::string goHome() {
        std::string pressed;
        for (int i = 0; i < 30 && !idleStudyView(); ++i) {
            pressed += " " + homeKey();
            settle();
        }
        wentHome = true;
        return "home by" + pressed;
    }

    std::string randomEvent() {
        // A learner in a test mostly answers; at the plain share of answers, a close box or
        // Exit would end nearly every test long before its tenth sentence.
        if (state().testing && chance(35)) return answer();
        const int roll = pick(100);
        if (roll < 45) return click();
        if (roll < 70) return key();
        if (roll < 76) return answer();
        if (roll < 94) return tick();
        if (roll < 96) return activate();
        if (roll < 97) return minimise();
        if (roll < 99) return chance(90) ? closeFromOutside() : secondStart();
        return chance(50) ? goHome() : closeFromOutside();
    }

    // The font dialog: キャンセル half of the time, else a face with random style and colour.
    std::optional<tk::Font> fontChoice(tk::Font font) {
        if (chance(50)) return std::nullopt;
        font.style.bold = chance(50);
        font.style.italic = chance(50);
        font.style.underline = chance(20);
        font.color = tk::rgb(pick(256), pick(256), pick(256));
        font.setSize(8 + pick(64));
        return font;
    }

    QByteArray saveFile() const {
        QFile file(data.file("savedata/save.dat"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray recordOfState() {
        State copy = state();
        copyIntoRecord(copy);
        return QByteArray::fromStdString(encodeRecord(copy.saveData));
    }

    std::vector<Invariant> invariants() {
        const State& st = state();
        MainWindow& main = form();
        return {
            {"a second start on the folder hands over to the running copy",
             [&]() -> std::string {
                 using Outcome = tk::DataFolderClaim::Outcome;
                 if (!secondCopyOutcome || *secondCopyOutcome == Outcome::HandedOver) return "";
                 return *secondCopyOutcome == Outcome::Ours ? "a second copy runs"
                                                            : "the running copy did not answer";
             }},
            {"no report reached the error box",
             [&] { return errors.reports.isEmpty() ? "" : errors.reports.first().toStdString(); }},
            {"a running test is in mode 30, in the test view, with neither the results nor the "
             "settings window open",
             [&]() -> std::string {
                 if (st.testing != 1) return "";
                 std::ostringstream wrong;
                 if (st.mode != kMode_Test) wrong << "mode " << st.mode << "; ";
                 if (!main.Edit1->isVisibleTo(&main)) wrong << "answer box hidden; ";
                 if (main.Lbl_eibun->isVisibleTo(&main)) wrong << "English shown; ";
                 if (st.leftEnabled || st.rightEnabled || st.startEnabled || st.repeatEnabled)
                     wrong << "a button besides give-up enabled; ";
                 if (program->resultsWindow->isVisible()) wrong << "results window open; ";
                 if (program->settingsWindow->isVisible()) wrong << "settings window open; ";
                 return wrong.str();
             }},
            {"the results window is open exactly while the mode is 50",
             [&]() -> std::string {
                 const bool open = program->resultsWindow->isVisible();
                 if (open == (st.mode == kMode_Results)) return "";
                 return "mode " + std::to_string(st.mode) + ", results window " +
                        (open ? "open" : "closed");
             }},
            {"at most one mode label is highlighted",
             [&]() -> std::string {
                 int yellow = 0;
                 for (tk::Label* label :
                      {main.Lbl_gakusyuu, main.Lbl_testgakusyuu, main.Lbl_test, main.Lbl_seiseki})
                     yellow += label->textFont().color == tk::rgb(255, 255, 0);
                 return yellow <= 1 ? "" : std::to_string(yellow) + " yellow";
             }},
            {"activeWindow names a window that is open",
             [&]() -> std::string {
                 const std::map<int, tk::Form*> named = {{2, program->messageDialog.get()},
                                                         {3, program->resultsWindow.get()},
                                                         {4, program->settingsWindow.get()},
                                                         {6, program->splashWindow.get()}};
                 if (st.activeWindow == 0) return "";
                 const auto window = named.find(st.activeWindow);
                 if (window == named.end()) return "value " + std::to_string(st.activeWindow);
                 return window->second->isVisible() ? "" : nameOf(window->second) + " is hidden";
             }},
            {"the check list holds sentences once each, from its first slot without gaps",
             [&]() -> std::string {
                 std::set<int> seen;
                 bool ended = false;
                 for (int slot = 0; slot < kChecklistSlots; ++slot) {
                     const int n = st.sentence.checklist[slot];
                     if (n == 0) {
                         ended = true;
                         continue;
                     }
                     if (ended) return "slot " + std::to_string(slot) + " after a gap";
                     if (n < 1 || n > kSentences) return "sentence " + std::to_string(n);
                     if (!seen.insert(n).second) return std::to_string(n) + " twice";
                 }
                 return "";
             }},
            {"the order belongs to the step and chapter shown",
             [&]() -> std::string {
                 Tsentence expected = st.sentence;
                 fillOrder(expected, st.step, st.chapter, 0);
                 std::vector<int> order(st.sentence.order.begin(), st.sentence.order.end());
                 std::vector<int> wanted(expected.order.begin(), expected.order.end());
                 // Steps 1 to 5 may be shuffled; the check list's chapters never are.
                 if (st.step != kCheckStep) {
                     std::sort(order.begin(), order.end());
                     std::sort(wanted.begin(), wanted.end());
                 }
                 if (order != wanted) return "order";
                 const std::string step = st.step == kCheckStep ? "C" : std::to_string(st.step);
                 if (main.lbl_step->caption() != step) return "step label";
                 if (main.lbl_chapter->caption() != std::to_string(st.chapter))
                     return "chapter label";
                 return "";
             }},
            {"the keys that lead home reach an idle 学習 view",
             [&]() -> std::string {
                 if (!wentHome || idleStudyView()) return "";
                 std::ostringstream wrong;
                 wrong << "mode " << st.mode << ", testing " << int(st.testing) << ", open:";
                 for (tk::Form* window : openWindows())
                     wrong << " " << nameOf(window);
                 return wrong.str();
             }},
            {"nothing stored changes on what asks for nothing (a close request, a minimise)",
             [&]() -> std::string {
                 if (!asksNothing) return "";
                 State now = state();
                 copyIntoRecord(now);
                 const SaveData& after = now.saveData;
                 if (after.checklist != keptBefore.checklist) return "check list";
                 if (after.scores != keptBefore.scores || !(after.dates == keptBefore.dates))
                     return "results";
                 if (after.random != keptBefore.random || after.showWabun != keptBefore.showWabun ||
                     after.showPoint != keptBefore.showPoint ||
                     after.showShortcut != keptBefore.showShortcut)
                     return "settings";
                 return "";
             }},
            {"no result is stored without a Y or a YES click",
             [&]() -> std::string {
                 if (yesGiven) return "";
                 for (int entry = 0; entry < kLessonFiles; ++entry) {
                     bool changed = false, empty = true;
                     for (int t = 0; t < kTries; ++t) {
                         const size_t ti = size_t(t), e = size_t(entry);
                         changed = changed ||
                                   st.saveData.scores[ti][e] != resultsBefore.scores[ti][e] ||
                                   !(st.saveData.dates[ti][e] == resultsBefore.dates[ti][e]);
                         empty = empty && st.saveData.scores[ti][e] == -1;
                     }
                     // A change that leaves the chapter with no try is a clearing.
                     if (changed && !empty) return "entry " + std::to_string(entry);
                 }
                 return "";
             }},
            {"save.dat is a whole record",
             [&]() -> std::string {
                 const QByteArray file = saveFile();
                 return file.isEmpty() || file.size() == qsizetype(kRecordSize)
                            ? ""
                            : std::to_string(file.size()) + " bytes";
             }},
            {"right after a save, save.dat is the record of the state",
             [&]() -> std::string {
                 if (!savedNow) return "";
                 const QByteArray file = saveFile();
                 if (file == recordOfState()) return "";
                 const SaveData stored =
                     decodeRecord(std::string_view(file.constData(), size_t(file.size())));
                 State copy = state();
                 copyIntoRecord(copy);
                 std::ostringstream differ;
                 const SaveData& live = copy.saveData;
                 if (stored.step != live.step || stored.chapter != live.chapter) differ << "place ";
                 if (stored.order != live.order) differ << "order ";
                 if (stored.checklist != live.checklist) differ << "check list ";
                 if (stored.scores != live.scores || stored.dates != live.dates)
                     differ << "results ";
                 return "differs in: " + differ.str();
             }},
        };
    }

    // The first invariant that does not hold, as "name: what".
    std::string brokenInvariant() {
        for (const Invariant& invariant : invariants()) {
            const std::string wrong = invariant.check();
            if (!wrong.empty()) return std::string(invariant.name) + ": " + wrong;
        }
        return "";
    }

    std::string failureReport(unsigned long long seed, long long event, const std::string& broken) {
        std::ostringstream report;
        report << "seed " << seed << ", event " << event << ": " << broken << "\nstate: mode "
               << state().mode << ", step " << state().step << ", chapter " << state().chapter
               << ", pos " << state().sentence.pos << ", testing " << int(state().testing)
               << ", reviewing " << int(state().reviewing) << ", activeWindow "
               << state().activeWindow << "\nlast events:\n";
        for (const std::string& line : history)
            report << "  " << line << "\n";
        report << "replay: MONKEY_SEED=" << seed << " MONKEY_EVENTS=" << event
               << " build/tests/monkey/monkey_test";
        return report.str();
    }

    // Keeps the last 30 lines of what happened.
    void remember(const std::string& line) {
        history.push_back(line);
        if (history.size() > 30) history.pop_front();
    }

    std::mt19937_64 random;
    std::deque<std::string> history;
    bool savedNow = false;
    // Whether the event gave a Y key or a click on YES, which alone may store a result.
    bool yesGiven = false;
    // Whether the event was the keys that lead home.
    bool wentHome = false;
    // Whether the event asks for no change of anything stored, and what was stored before.
    bool asksNothing = false;
    SaveData keptBefore;
    SaveData resultsBefore;
    std::unique_ptr<tk::DataFolderClaim> claim;
    // What the event's second start on the folder came to, if it made one.
    std::optional<tk::DataFolderClaim::Outcome> secondCopyOutcome;
};

} // namespace

TEST_F(Monkey, RandomEventsKeepEveryInvariant) {
    const unsigned long long seed = fromEnvironment("MONKEY_SEED", 20261215);
    const long long count = (long long)fromEnvironment("MONKEY_EVENTS", 20000);
    random.seed(seed);
    SaveWatch watch(data.file("savedata"));
    int restarts = 0, testsStarted = 0, testsFinished = 0, homes = 0, secondStarts = 0;
    for (long long event = 1; event <= count; ++event) {
        const std::uint8_t wasTesting = state().testing;
        resultsBefore = state().saveData;
        yesGiven = false;
        wentHome = false;
        asksNothing = false;
        {
            State before = state();
            copyIntoRecord(before);
            keptBefore = before.saveData;
        }
        secondCopyOutcome.reset();
        const std::string done = randomEvent();
        settle();
        remember("#" + std::to_string(event) + " " + done);
        savedNow = watch.saved();
        if (const std::string broken = brokenInvariant(); !broken.empty()) {
            FAIL() << failureReport(seed, event, broken);
        }
        homes += wentHome;
        secondStarts += secondCopyOutcome.has_value();
        testsStarted += !wasTesting && state().testing;
        testsFinished += wasTesting && !state().testing && state().reviewing;
        // The main window closed: the program has ended. The learner starts it again.
        if (!form().isVisible()) {
            claim.reset();
            program.reset();
            startProgram();
            ++restarts;
            remember("   (program ended and started again)");
        }
    }
    std::cout << "monkey: seed " << seed << ", " << count << " events, " << restarts
              << " restarts, " << testsStarted << " tests started, " << testsFinished
              << " finished, " << homes << " times home by keys, " << secondStarts
              << " second starts\n";
}
