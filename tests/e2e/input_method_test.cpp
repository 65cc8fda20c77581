// The built trainer under a real input method, switched on as a Japanese learner leaves it:
// IBus with Mozc in Japanese input and with a table engine that composes from the first
// key, and Fcitx 5 with Mozc. The keys of the sentence and Enter reach the answer box as
// typed, and the answer is checked.
#include "input_method.h"
#include "support/built_course.h"
#include "support/temporary_folder.h"
#include "x_desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using testing_support::InputMethod;
using testing_support::InputMethodSession;
using testing_support::XDesktop;

struct Setting {
    const char* name;
    InputMethod method;
    const char* engine;
};

class UnderAnInputMethod : public ::testing::TestWithParam<Setting>, protected XDesktop {};

// "Very Good !" stands in red across the main window, its text 19 pixels high at top 150,
// for the 2.5 seconds before the next sentence; looked for until `wait` has passed.
bool veryGoodShown(const XDesktop& desktop, const QString& window, int wait) {
    QElapsedTimer waited;
    waited.start();
    do {
        if (desktop.redPixels(window, 150, 150 + 19) > 30) return true;
    } while (waited.elapsed() < wait);
    return false;
}

} // namespace

TEST_P(UnderAnInputMethod, TheAnswerBoxTakesTheKeysAsTyped) {
    ASSERT_FALSE(x.name().isEmpty()) << "Xvfb did not start";
    InputMethodSession session(GetParam().method, GetParam().engine, x.name());
    ASSERT_TRUE(session.failure().isEmpty()) << session.failure().toStdString();
    testing_support::TemporaryFolder data;
    ASSERT_TRUE(testing_support::copyBuiltCourseWithoutVoices(LUMINA_DATA_DIR, QDir(data.path())));
    // The trainer runs as the session's user, who may not reach the build folder (a clone
    // in root's home): it goes along with its data folder.
    const QString program = data.filePath(QStringLiteral("lumina"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LUMINA_EXECUTABLE), program));
    QFile(program).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    session.handOver(data.path());

    QProcess trainer;
    session.prepare(trainer);
    trainer.setWorkingDirectory(data.path());
    // Named from the folder it starts in: the session's user may not follow this process's
    // own name of the folder.
    trainer.start(QStringLiteral("./lumina"), {});
    ASSERT_TRUE(trainer.waitForStarted());
    const QString window = waitForWindow("ルミナ");
    ASSERT_FALSE(window.isEmpty());
    QThread::msleep(5000); // the splash holds the keyboard for its four seconds
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "ctrl+2"}); // test study: the answer box takes the keyboard
    ASSERT_FALSE(veryGoodShown(*this, window, 500));

    xdotool({"type", "--delay", "50", "This is my bag."}); // the first sentence
    xdotool({"key", "Return"});
    EXPECT_TRUE(veryGoodShown(*this, window, 10000))
        << "one Enter after the sentence typed checks the answer";
    trainer.kill();
    trainer.waitForFinished(10000);
}

INSTANTIATE_TEST_SUITE_P(
    , UnderAnInputMethod,
    ::testing::Values(Setting{"IBusMozcInJapaneseInput", InputMethod::IBus, "mozc-jp"},
                      Setting{"IBusTableComposingFromTheFirstKey", InputMethod::IBus,
                              "table:cangjie5"},
                      Setting{"Fcitx5Mozc", InputMethod::Fcitx5, "mozc"}),
    [](const ::testing::TestParamInfo<Setting>& info) { return std::string(info.param.name); });
