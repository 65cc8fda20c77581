// The whole program driven by a seeded stream of random events: clicks and double-clicks
// on the named controls of every open window, keys, typed answers, activations, close
// boxes and timer ticks on hand-turned time. After every event the program's invariants
// must hold. A failure names the seed and the last events, so that it can be replayed.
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
#include "support/fixture.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <deque>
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

    void startProgram() {
        start();
        form().show();
        settle();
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
    // The controls of a window that carry a name of the layout.
    static std::vector<QWidget*> controls(tk::Form* window) {
        std::vector<QWidget*> named;
        for (QWidget* child : window->findChildren<QWidget*>()) {
            const QString name = child->objectName();
            if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) named.push_back(child);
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

    std::string key() {
        struct Key {
            Qt::Key code;
            char text;
            const char* name;
        };
        static const Key keys[] = {
            {Qt::Key_F1, 0, "F1"},         {Qt::Key_F2, 0, "F2"},
            {Qt::Key_F3, 0, "F3"},         {Qt::Key_F4, 0, "F4"},
            {Qt::Key_F5, 0, "F5"},         {Qt::Key_Return, '\r', "Enter"},
            {Qt::Key_Escape, 0, "Esc"},    {Qt::Key_Period, '.', "."},
            {Qt::Key_Question, '?', "?"},  {Qt::Key_Exclam, '!', "!"},
            {Qt::Key_Space, ' ', "Space"}, {Qt::Key_Backspace, 0, "Backspace"},
            {Qt::Key_Tab, 0, "Tab"},
        };
        QWindow* target = keyboardWindow();
        const std::string where = " to " + nameOf(target);
        if (chance(30)) {
            const char letter = char((chance(50) ? 'a' : 'A') + pick(26));
            QTest::keyClick(target, letter);
            return std::string("key ") + letter + where;
        }
        const Key& k = keys[pick(int(std::size(keys)))];
        if (k.text)
            QTest::keyClick(target, k.text);
        else
            QTest::keyClick(target, k.code);
        return std::string("key ") + k.name + where;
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
        for (const char letter : text)
            QTest::keyClick(keyboardWindow(), letter);
        QTest::keyClick(keyboardWindow(), Qt::Key_Return);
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

    std::string closeBox() {
        std::vector<tk::Form*> framed;
        for (tk::Form* window : {static_cast<tk::Form*>(program->mainWindow.get()),
                                 static_cast<tk::Form*>(program->resultsWindow.get()),
                                 static_cast<tk::Form*>(program->settingsWindow.get())})
            if (window->isVisible()) framed.push_back(window);
        tk::Form* window = framed[size_t(pick(int(framed.size())))];
        window->windowHandle()->close();
        return "close box of " + nameOf(window);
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
        if (roll < 98) return activate();
        return closeBox();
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

    std::mt19937_64 random;
    std::deque<std::string> history;
    bool savedNow = false;
};

} // namespace

TEST_F(Monkey, RandomEventsKeepEveryInvariant) {
    const unsigned long long seed = fromEnvironment("MONKEY_SEED", 20261215);
    const long long count = (long long)fromEnvironment("MONKEY_EVENTS", 20000);
    random.seed(seed);
    SaveWatch watch(data.file("savedata"));
    int restarts = 0, testsStarted = 0, testsFinished = 0;
    for (long long event = 1; event <= count; ++event) {
        const std::uint8_t wasTesting = state().testing;
        const std::string done = randomEvent();
        settle();
        history.push_back("#" + std::to_string(event) + " " + done);
        if (history.size() > 30) history.pop_front();
        savedNow = watch.saved();
        if (const std::string broken = brokenInvariant(); !broken.empty()) {
            FAIL() << failureReport(seed, event, broken);
        }
        testsStarted += !wasTesting && state().testing;
        testsFinished += wasTesting && !state().testing && state().reviewing;
        // The main window closed: the program has ended. The learner starts it again.
        if (!form().isVisible()) {
            program.reset();
            startProgram();
            ++restarts;
            history.push_back("   (program ended and started again)");
        }
    }
    std::cout << "monkey: seed " << seed << ", " << count << " events, " << restarts
              << " restarts, " << testsStarted << " tests started, " << testsFinished
              << " finished\n";
}
