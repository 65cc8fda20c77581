// The windows as a learner sees them, rendered offscreen and compared pixel for pixel with
// reference images: the main window in each view, the splash, the message dialog, and the
// results and settings windows. The data folder holds the fixture course and the bitmaps
// the data-folder builder draws. A screen that differs, or has no reference yet, is written
// to the build folder for a look.
#include "app/message_dialog.h"
#include "app/results_window.h"
#include "app/settings_window.h"
#include "app/splash_window.h"
#include "support/fixture.h"
#include "support/keyboard.h"
#include "tools/bitmaps.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <functional>

using namespace lumina;
using namespace testing_support;

namespace {

struct Screen {
    const char* name;
    // Without its background bitmap, the main window opens in its design state.
    bool withoutBackground;
    // With a save file that cannot be read, nothing of the session is kept.
    bool savingOff;
    // Brings the program to the screen and returns the window that shows it.
    std::function<QWidget*(Program&)> reach;
};

void key(Program& program, Qt::Key code) {
    testing_support::strokeKey(program.mainWindow->windowHandle(), code);
}

void type(Program& program, const char* text) {
    program.mainWindow->Edit1->setText(text);
}

void answer(Program& program, const std::string& text) {
    type(program, text.c_str());
    char enter = 13;
    program.mainWindow->Edit1KeyPress(enter);
}

// A test of the first chapter, answered right on the first seven and wrong on the rest.
void finishTest(Program& program) {
    QTest::mouseClick(program.mainWindow->Lbl_test, Qt::LeftButton);
    key(program, Qt::Key_F3);
    for (int right = 7; program.state.sentence.pos <= 10; --right) {
        const int n = program.state.sentence.order[program.state.sentence.pos];
        answer(program, right > 0 ? fixtureEnglish(n) : "Wrong.");
    }
}

// A wrong answer with a capital, a doubled blank, a mark and an extra word in it.
std::string markedAnswer(int sentence) {
    return "sentence  " + std::to_string(sentence) + " now!";
}

// A test with its eighth answer marked, its review walked to it by the keyboard.
QWidget* reviewOfMarkedAnswer(Program& program) {
    QTest::mouseClick(program.mainWindow->Lbl_test, Qt::LeftButton);
    key(program, Qt::Key_F3);
    while (program.state.sentence.pos <= 10) {
        const int n = program.state.sentence.order[program.state.sentence.pos];
        answer(program, program.state.sentence.pos == 8 ? markedAnswer(n) : fixtureEnglish(n));
    }
    QTest::mouseClick(program.messageDialog->SpeedButton2, Qt::LeftButton);
    for (int pos = 1; pos < 8; ++pos)
        key(program, Qt::Key_F2);
    return program.mainWindow.get();
}

QWidget* testStudyHint(Program& program) {
    QTest::mouseClick(program.mainWindow->Lbl_testgakusyuu, Qt::LeftButton);
    answer(program, markedAnswer(1));
    return program.mainWindow.get();
}

// The answer box of each typed answer below the one before, marked as the review marks it,
// or as a hint.
QWidget* answerBoxes(Program& program, bool hint) {
    const std::pair<const char*, const char*> answers[] = {
        {"I like green tee.", "I like green tea."},
        {"This is pen.", "This is a pen."},
        {"I like the green tea.", "I like green tea."},
        {"I green like tea.", "I like green tea."},
        {"i like green tea.", "I like green tea."},
        {"I like green tea", "I like green tea."},
        {"It is mine.", "It's mine."},
        {"I  like tea.", "I like tea."},
        {"  I like tea.", "I like tea."},
        {"It is my note book.", "It is my notebook."},
        {"It is a notebook.", "It is a note book."},
        {"", "I like tea."},
        {".", "I like tea."},
        // Longer than the box: scrolled to its end, the marks stay on their words.
        {"I think that the green tea in this shop is the best tea in the whole town!",
         "I think the green tea in this shop is the best tea in the whole town."},
    };
    tk::Edit* box = program.mainWindow->Edit1;
    QTest::mouseClick(program.mainWindow->Lbl_testgakusyuu, Qt::LeftButton);
    QImage boxes(box->width(), box->height() * int(std::size(answers)), QImage::Format_RGB32);
    QPainter painter(&boxes);
    int top = 0;
    for (const auto& [typed, sentence] : answers) {
        box->setText(typed);
        const std::vector<AnswerMark> marks = compareAnswer(typed, sentence);
        program.mainWindow->showAnswerMarks(hint ? hintMarks(marks) : marks);
        painter.drawPixmap(0, top, box->grab());
        top += box->height();
    }
    painter.end();
    auto* shown = new QLabel(program.mainWindow.get(), Qt::Window);
    shown->setPixmap(QPixmap::fromImage(boxes));
    shown->show();
    return shown;
}

QWidget* scoreQuestion(Program& program) {
    finishTest(program);
    return program.messageDialog.get();
}

const Screen kScreens[] = {
    {"study", false, false, [](Program& p) -> QWidget* { return p.mainWindow.get(); }},
    {"design_state", true, false, [](Program& p) -> QWidget* { return p.mainWindow.get(); }},
    {"test_study_typing", false, false,
     [](Program& p) -> QWidget* {
         QTest::mouseClick(p.mainWindow->Lbl_testgakusyuu, Qt::LeftButton);
         type(p, "Sentence 1");
         return p.mainWindow.get();
     }},
    {"test_study_very_good", false, false,
     [](Program& p) -> QWidget* {
         QTest::mouseClick(p.mainWindow->Lbl_testgakusyuu, Qt::LeftButton);
         answer(p, fixtureEnglish(1));
         return p.mainWindow.get();
     }},
    {"test_ready", false, false,
     [](Program& p) -> QWidget* {
         QTest::mouseClick(p.mainWindow->Lbl_test, Qt::LeftButton);
         return p.mainWindow.get();
     }},
    {"test_running", false, false,
     [](Program& p) -> QWidget* {
         QTest::mouseClick(p.mainWindow->Lbl_test, Qt::LeftButton);
         key(p, Qt::Key_F3);
         key(p, Qt::Key_Return);
         return p.mainWindow.get();
     }},
    {"score_question", false, false, scoreQuestion},
    {"review", false, false,
     [](Program& p) -> QWidget* {
         finishTest(p);
         QTest::mouseClick(p.messageDialog->SpeedButton2, Qt::LeftButton);
         return p.mainWindow.get();
     }},
    {"review_marked", false, false, reviewOfMarkedAnswer},
    {"test_study_hint", false, false, testStudyHint},
    {"test_study_given_up", false, false,
     [](Program& p) -> QWidget* {
         testStudyHint(p);
         key(p, Qt::Key_F4);
         return p.mainWindow.get();
     }},
    {"answer_marks", false, false, [](Program& p) { return answerBoxes(p, false); }},
    {"answer_hints", false, false, [](Program& p) { return answerBoxes(p, true); }},
    {"splash", false, false,
     [](Program& p) -> QWidget* {
         p.mainWindow->Timer2Timer();
         return p.splashWindow.get();
     }},
    {"results", false, false,
     [](Program& p) -> QWidget* {
         finishTest(p);
         QTest::mouseClick(p.messageDialog->SpeedButton1, Qt::LeftButton);
         QTest::mouseClick(p.mainWindow->Lbl_seiseki, Qt::LeftButton);
         return p.resultsWindow.get();
     }},
    {"settings", false, false,
     [](Program& p) -> QWidget* {
         p.mainWindow->img_settingClick();
         return p.settingsWindow.get();
     }},
    {"check_unsaved", false, true,
     [](Program& p) -> QWidget* {
         p.mainWindow->img_checkClick();
         return p.messageDialog.get();
     }},
    {"score_question_unsaved", false, true, scoreQuestion},
    {"settings_unsaved", false, true,
     [](Program& p) -> QWidget* {
         p.mainWindow->img_settingClick();
         QTest::qWaitFor([&] { return p.settingsWindow->isActiveWindow(); });
         return p.settingsWindow.get();
     }},
};

class ScreensTest : public ProgramTest, public ::testing::WithParamInterface<Screen> {
protected:
    void writeBuilderBitmaps() {
        for (const data::NamedImage& bitmap : data::renderBitmaps())
            data.writeFile(QStringLiteral("bmp/") + bitmap.fileName, data::bmpBytes(bitmap.image));
    }

    // Compares the window with its reference; writes what it showed when they differ.
    void expectLooksAsBefore(const char* name, QWidget& window) {
        const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString reference = QStringLiteral(LUMINA_SCREENS_DIR "/%1.png").arg(name);
        const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB32);
        if (shown == expected) return;
        const QString written =
            QDir(QStringLiteral(LUMINA_SCREENS_OUT)).filePath(name + QString(".png"));
        QDir().mkpath(QStringLiteral(LUMINA_SCREENS_OUT));
        shown.save(written);
        ADD_FAILURE() << name << " differs from " << reference.toStdString() << "; it showed "
                      << written.toStdString();
    }
};

TEST_P(ScreensTest, LooksAsBefore) {
    writeBuilderBitmaps();
    if (GetParam().withoutBackground) data.removeFile(QStringLiteral("bmp/bg.bmp"));
    if (GetParam().savingOff) {
        QDir().mkpath(data.file(QStringLiteral("savedata")));
        ASSERT_TRUE(QFile::link("/proc/self/mem", data.file(QStringLiteral("savedata/save.dat"))));
    }
    start();
    program->mainWindow->Timer2->setEnabled(false);
    program->mainWindow->show();
    QWidget* window = GetParam().reach(*program);
    ASSERT_TRUE(window->isVisible());
    expectLooksAsBefore(GetParam().name, *window);
}

INSTANTIATE_TEST_SUITE_P(Windows, ScreensTest, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
