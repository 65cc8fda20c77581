// The settings window: its layout, loading the boxes, applying, the reset, cancelling,
// the font buttons and a save that fails.
#include "app/message_dialog.h"
#include "app/record.h"
#include "app/settings_window.h"
#include "support/fixture.h"
#include "text/codec.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace lumina;
using namespace testing_support;

namespace {

// Drives the settings window by real mouse clicks on a running program and reads the effect in
// three places: the live state, the main window's labels and the files in the data folder. The
// helpers put ticks, switches and saved records into the same order, so they can be compared as
// plain vectors.
class SettingsWindowTest : public ProgramTest {
protected:
    void SetUp() override {
        // The question before a wipe is answered YES unless a test says otherwise.
        errors.answer = true;
        startShown();
    }
    // Timer2 leads to the splash window, so it is stopped before the main window shows; otherwise
    // the splash could take the keyboard in the middle of a test.
    void startShown() {
        start();
        form().Timer2->setEnabled(false);
        form().show();
    }
    // The old program is destroyed before the new one starts, while the data folder stays. What
    // was saved is therefore read back, and a test that wants the defaults must remove the files
    // first. References to the old windows or their fonts are dead after this.
    void restart() {
        program.reset();
        startShown();
    }
    SettingsWindow& settings() { return *program->settingsWindow; }
    // Works only while no test is running, as the main window then shows a message instead. A
    // failed wait ends this helper but not the calling test.
    void open() {
        QTest::mouseClick(form().img_setting, Qt::LeftButton);
        // Loading the boxes waits for the window to become the active one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return settings().isActiveWindow(); }));
    }
    // Clicks the box itself, as the learner ticks it.
    static void tick(tk::CheckBox* box, bool on) {
        // A click toggles, so a box already in the wanted state is left alone. The point lies 8
        // pixels from the left edge at half height, on the mark itself.
        if (box->isChecked() != on)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        ASSERT_EQ(box->isChecked(), on) << box->objectName().toStdString();
    }
    void click(tk::SpeedButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Index 0 to 2 are the actions (reset, clear the results, clear the checklist) and 3 to 6 the
    // switches, in the order of switches(). Tests that index ticks() depend on this order.
    std::vector<tk::CheckBox*> boxes() {
        SettingsWindow& w = settings();
        return {w.CheckBox1, w.CheckBox2, w.CheckBox3, w.CheckBox4,
                w.CheckBox5, w.CheckBox6, w.CheckBox7};
    }
    std::vector<bool> ticks() {
        std::vector<bool> on;
        for (tk::CheckBox* box : boxes())
            on.push_back(box->isChecked());
        return on;
    }
    // random, showShortcut, showWabun, showPoint: the four switches.
    std::vector<int> switches() {
        return {state().sentence.random, state().showShortcut, state().showWabun,
                state().showPoint};
    }
    // The same four values in the same order, taken from a decoded save file, so that memory and
    // disk can be held against one expected vector.
    static std::vector<int> switches(const SaveData& record) {
        return {record.random, record.showShortcut, record.showWabun, record.showPoint};
    }
    bool savedFileExists(const char* name) {
        return QFile::exists(data.file(QStringLiteral("savedata/") + QLatin1String(name)));
    }
    // Reads the file afresh at each call, so it shows what the latest save wrote. A missing or
    // short file is reported as a failure here, but the function must still return a record, which
    // is why it uses EXPECT and not ASSERT.
    SaveData savedRecord() {
        QFile file(data.file("savedata/save.dat"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(std::size_t(bytes.size()), kRecordSize);
        return decodeRecord(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    }
    // One hidden label is enough for false, so false does not prove that all five are hidden.
    // isHidden() asks about the label's own setting and does not depend on whether its window is
    // on screen.
    bool shortcutLabelsShown() {
        const MainWindow& f = form();
        for (const tk::Label* hint : {f.lbl_f1, f.lbl_f2, f.lbl_f3, f.lbl_f4, f.lbl_f5})
            if (hint->isHidden()) return false;
        return true;
    }
    // -1 marks a test never taken. A score of 0 is a real result and makes this false.
    bool noResults() {
        for (const auto& tries : state().saveData.scores)
            for (std::int32_t score : tries)
                if (score != -1) return false;
        return true;
    }
    // Sentence numbers start at 1, so 0 marks a free place in the list.
    bool checklistEmpty() {
        for (std::int32_t number : state().sentence.checklist)
            if (number != 0) return false;
        return true;
    }
    // The reference follows later changes to the label's font. Copy it to compare the font before
    // and after a step.
    const tk::Font& englishFont() { return form().Lbl_eibun->textFont(); }
};

const tk::Color red = tk::rgb(255, 0, 0);

} // namespace

TEST_F(SettingsWindowTest, ControlsSitAtTheirPlacesAndScaleWithTheScreen) {
    struct Control {
        const char* name;
        QRect bounds; // at 96 pixels per inch; the font buttons within GroupBox3
    };
    const Control layout[] = {
        {"Label1", {35, 16, 72, 12}},         {"GroupBox1", {32, 32, 337, 89}},
        {"CheckBox1", {48, 50, 129, 25}},     {"CheckBox2", {48, 82, 129, 25}},
        {"CheckBox3", {208, 50, 129, 25}},    {"Label2", {35, 148, 84, 12}},
        {"GroupBox2", {32, 164, 337, 89}},    {"CheckBox6", {48, 186, 129, 17}},
        {"CheckBox7", {208, 184, 153, 21}},   {"CheckBox5", {48, 214, 129, 25}},
        {"CheckBox4", {208, 214, 129, 25}},   {"Label3", {35, 276, 50, 12}},
        {"GroupBox3", {32, 293, 337, 89}},    {"SpeedButton3", {50, 37, 87, 22}},
        {"SpeedButton4", {190, 37, 87, 22}},  {"SpeedButton1", {82, 410, 87, 22}},
        {"SpeedButton2", {222, 410, 87, 22}},
    };
    // The second pass needs a fresh program, because the windows take their scale from
    // pixelsPerInch when they are built.
    for (int factor : {1, 2}) {
        if (factor != 1) {
            pixelsPerInch = 96 * factor;
            restart();
        }
        const auto scaled = [factor](QRect r) {
            // Corner and size are scaled separately, as QRect's right and bottom edges are
            // inclusive and would come out one off. Label1 at 35, 16 sized 72 by 12 must land at
            // 70, 32 sized 144 by 24.
            return QRect(r.topLeft() * factor, r.size() * factor);
        };
        EXPECT_EQ(settings().size(), QSize(397, 463) * factor);
        for (const Control& control : layout) {
            // The lookup goes by object name and searches nested children too, so it also finds
            // the font buttons inside GroupBox3. Their geometry is relative to that box, as the
            // table's is.
            const auto* widget = settings().findChild<QWidget*>(control.name);
            ASSERT_NE(widget, nullptr) << control.name;
            EXPECT_EQ(widget->geometry(), scaled(control.bounds))
                << control.name << " at " << pixelsPerInch;
        }
        EXPECT_EQ(settings().SpeedButton3->parentWidget(), settings().GroupBox3);
        EXPECT_EQ(settings().SpeedButton4->parentWidget(), settings().GroupBox3);
        const tk::FontHolder* const texts[] = {settings().Label1, settings().CheckBox7,
                                               settings().SpeedButton1};
        for (const tk::FontHolder* control : texts) {
            EXPECT_EQ(control->textFont().name, tk::sjis("ＭＳ Ｐゴシック"));
            EXPECT_EQ(control->textFont().height, -12 * factor);
        }
    }
}

TEST_F(SettingsWindowTest, TheKeyboardGoesToTheFirstBoxAndBackToTheAnswerBox) {
    // The test study is the view where the answer box holds the keyboard. Without it there would
    // be nothing for the settings window to hand the keyboard back to.
    QTest::mouseClick(form().Lbl_testgakusyuu, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == form().Edit1; }));
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"実行", [&] { click(settings().SpeedButton1); }},
        {"キャンセル", [&] { click(settings().SpeedButton2); }},
        {"close box", [&] { settings().close(); }},
    };
    for (const auto& [way, closeWindow] : ways) {
        open();
        EXPECT_EQ(QApplication::focusWidget(), settings().CheckBox1) << way;
        // Its mark shows from the first moment, before any Tab.
        const QImage marked = settings().CheckBox1->grab().toImage();
        // Moving the keyboard away takes the focus mark off the first box. If the picture did not
        // change, the mark was missing when the window opened.
        settings().CheckBox2->setFocus();
        EXPECT_NE(settings().CheckBox1->grab().toImage(), marked) << way;
        settings().CheckBox1->setFocus();
        closeWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == form().Edit1; }))
            << way;
    }
}

// 実行 with a box ticked that wipes something asks first, naming what will be lost; NO
// leaves the window open with its ticks and everything kept.
TEST_F(SettingsWindowTest, AWipeIsAskedForFirstAndNoKeepsEverything) {
    using Box = tk::CheckBox* SettingsWindow::*;
    struct Case {
        std::vector<Box> ticked;
        const char* question;
    };
    const Case cases[] = {
        {{&SettingsWindow::CheckBox1},
         "学習の位置、チェックリスト、成績と設定をすべて初期状態に戻します。よろしいですか？"},
        {{&SettingsWindow::CheckBox2, &SettingsWindow::CheckBox3},
         "成績とチェックリストをすべて消します。よろしいですか？"},
        {{&SettingsWindow::CheckBox2}, "成績をすべて消します。よろしいですか？"},
        {{&SettingsWindow::CheckBox3}, "チェックリストをすべて消します。よろしいですか？"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        // A fresh program for each case, so that ticks and values of the one before cannot answer
        // for this one.
        restart();
        // One entry in the checklist and one result give every wipe something to lose, and both
        // must still be there after NO.
        state().sentence.checklist[0] = 7;
        state().saveData.scores[0][0] = 5;
        open();
        for (Box box : c.ticked)
            tick(settings().*box, true);
        // Only questions asked by the click below may count, and exactly one is expected even when
        // two boxes are ticked.
        errors.questions.clear();
        errors.answer = false;
        const std::vector<bool> before = ticks();
        click(settings().SpeedButton1);
        EXPECT_EQ(errors.questions, QStringList{QString::fromUtf8(c.question)});
        EXPECT_TRUE(settings().isVisible());
        EXPECT_EQ(ticks(), before);
        EXPECT_EQ(state().sentence.checklist[0], 7);
        EXPECT_EQ(state().saveData.scores[0][0], 5);
    }
    // Nothing to wipe: no question.
    restart();
    open();
    errors.questions.clear();
    click(settings().SpeedButton1);
    // The answer is still set to NO here, which does not matter as long as nothing is asked.
    EXPECT_TRUE(errors.questions.isEmpty());
}

TEST_F(SettingsWindowTest, OpeningLoadsTheBoxesFromTheSettingsAndClearsTheActions) {
    // random, showShortcut, showWabun, showPoint
    const std::vector<int> cases[] = {{1, 0, 1, 0}, {0, 1, 0, 1}};
    QTest::mouseClick(form().Lbl_testgakusyuu, Qt::LeftButton);
    for (const std::vector<int>& settingsNow : cases) {
        state().sentence.random = std::uint8_t(settingsNow[0]);
        state().showShortcut = std::uint8_t(settingsNow[1]);
        state().showWabun = std::uint8_t(settingsNow[2]);
        state().showPoint = std::uint8_t(settingsNow[3]);
        // Ticks left over from an earlier opening.
        for (tk::CheckBox* box : boxes())
            box->setChecked(true);
        open();
        // 4 stands for the settings window, 2 for the message dialog and 0 for neither. Opening
        // must not change the view underneath, so the mode is checked too.
        EXPECT_EQ(state().activeWindow, 4);
        EXPECT_EQ(state().mode, kMode_TestStudy);
        const std::vector<bool> expected = {false,
                                            false,
                                            false,
                                            settingsNow[0] == 1,
                                            settingsNow[1] == 1,
                                            settingsNow[2] == 1,
                                            settingsNow[3] == 1};
        EXPECT_EQ(ticks(), expected);
        // Closing lets the next pass open the window anew, and it is the opening that loads the
        // boxes.
        click(settings().SpeedButton2);
    }
}

TEST_F(SettingsWindowTest, TicksStayWhenTheLearnerComesBackAndReloadWhenTheMainWindowHandsBack) {
    open();
    // One action and one switch, both off by default, so a reload in the wrong place would visibly
    // clear them.
    tick(settings().CheckBox2, true);
    tick(settings().CheckBox4, true);
    const std::vector<bool> ticked = ticks();
    // Another application's window, or the font dialog, takes the keyboard and gives it
    // back.
    auto comeBackFrom = [&](QWidget& elsewhere) {
        elsewhere.show();
        elsewhere.activateWindow();
        // The other window must really have become active first; otherwise giving the keyboard
        // back would raise no activation and the test would prove nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return elsewhere.isActiveWindow(); }));
        elsewhere.hide();
        settings().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return settings().isActiveWindow(); }));
    };
    QWidget otherApplication;
    comeBackFrom(otherApplication);
    EXPECT_EQ(ticks(), ticked);
    // The chooser's answer opens a window of its own, takes the keyboard and returns it, then
    // cancels. The settings window thus goes through the same loss and return of focus as with a
    // real font dialog.
    fontChooser.answer = [&](const tk::Font&) -> std::optional<tk::Font> {
        QWidget fontDialog;
        comeBackFrom(fontDialog);
        return std::nullopt;
    };
    click(settings().SpeedButton4);
    EXPECT_EQ(ticks(), ticked);

    // A click on the main window hands the keyboard back, and the boxes show the settings.
    form().activateWindow();
    // Index 1 is CheckBox2, ticked above. Its tick going away is the sign that the boxes were
    // reloaded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks()[1] == false; }));
    // The switches at their defaults: random and the shortcut labels off, the two views on.
    EXPECT_EQ(ticks(), std::vector<bool>({false, false, false, false, false, true, true}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings().isActiveWindow(); }));
}

TEST_F(SettingsWindowTest, OpeningDuringATestShowsMessage7Instead) {
    // The flag alone is set, without going through a whole test, since it is what the main window
    // looks at before it opens the settings.
    state().testing = 1;
    QTest::mouseClick(form().img_setting, Qt::LeftButton);
    EXPECT_TRUE(program->messageDialog->isVisible());
    EXPECT_EQ(program->messageDialog->Label1->caption(),
              tk::sjis("テスト中は他の操作はできません！"));
    EXPECT_TRUE(settings().isHidden());
    EXPECT_EQ(state().activeWindow, 2);
}

TEST_F(SettingsWindowTest, CancelAndTheCloseBoxApplyNothing) {
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"キャンセル", [&] { click(settings().SpeedButton2); }},
        {"close box", [&] { EXPECT_TRUE(settings().close()); }},
    };
    // Values that the clearing actions would wipe, so an action carried out by mistake is noticed.
    state().sentence.checklist[0] = 5;
    state().saveData.scores[0][0] = 8;
    const std::vector<int> before = switches();
    for (const auto& [way, closeWindow] : ways) {
        open();
        // Flips all seven boxes, reset included, so that each of them has something it could
        // wrongly apply.
        for (tk::CheckBox* box : boxes())
            tick(box, !box->isChecked());
        closeWindow();
        EXPECT_TRUE(settings().isHidden()) << way;
        EXPECT_EQ(state().activeWindow, 0) << way;
        EXPECT_EQ(switches(), before) << way;
        EXPECT_TRUE(shortcutLabelsShown() == (before[1] == 1)) << way;
        EXPECT_EQ(state().sentence.checklist[0], 5) << way;
        EXPECT_EQ(state().saveData.scores[0][0], 8) << way;
        EXPECT_EQ(state().step, 1) << way;
        // No save at all may have happened, neither on opening nor on closing.
        EXPECT_FALSE(savedFileExists("save.dat")) << way;

        // Opened again, the boxes show the settings in force and not the ticks that were given up.
        open();
        EXPECT_EQ(ticks(), std::vector<bool>({false, false, false, false, false, true, true}))
            << way;
        click(settings().SpeedButton2);
    }
}

TEST_F(SettingsWindowTest, ResetTickedWithEverythingElsePerformsOnlyTheReset) {
    // From here to the save, the position, the data, the views, the labels, the mode and the font
    // are moved off their defaults, so that each check after the reset sees a real change.
    state().step = 3;
    state().chapter = 4;
    state().sentence.checklist[0] = 5;
    state().saveData.scores[3][23] = 9;
    state().showWabun = 0;
    state().showPoint = 0;
    form().SetShortcutLabels(1);
    form().BuildOrder(3, 4);
    state().sentence.pos = 5;
    // Leaves the study view, so that the return to it can be seen below.
    QTest::mouseClick(form().Lbl_testgakusyuu, Qt::LeftButton);
    tk::Font chosen = englishFont();
    chosen.name = tk::sjis("ＭＳ 明朝");
    chosen.style = tk::FontStyle{.italic = true};
    form().Lbl_eibun->setTextFont(chosen);
    // Puts the altered state on disk first. The saved record read at the end then proves that the
    // reset overwrote it, and not merely that nothing was ever saved.
    form().SaveState();

    open();
    // Applied alone, each of these would leave a mark the reset does not.
    const std::vector<bool> on = {true, true, true, true, true, false, false};
    // The reset wants the switches at 0, 0, 1, 1, while these ticks ask for 1, 1, 0, 0. If the
    // boxes were applied after the reset, all four would come out wrong.
    for (std::size_t i = 0; i < on.size(); ++i)
        tick(boxes()[i], on[i]);
    click(settings().SpeedButton1);

    EXPECT_TRUE(settings().isHidden());
    EXPECT_EQ(state().activeWindow, 0);
    EXPECT_EQ(state().mode, kMode_Study);
    EXPECT_EQ(state().step, 1);
    EXPECT_EQ(state().chapter, 1);
    EXPECT_EQ(state().sentence.pos, 1);
    EXPECT_EQ(form().lbl_step->caption(), "1");
    EXPECT_EQ(form().Lbl_counter->caption(), "1");
    EXPECT_EQ(form().Lbl_eibun->caption(), fixtureEnglish(1));
    EXPECT_TRUE(noResults());
    EXPECT_TRUE(checklistEmpty());
    EXPECT_EQ(switches(), std::vector<int>({0, 0, 1, 1}));
    EXPECT_FALSE(shortcutLabelsShown());
    EXPECT_TRUE(form().lbl_f1->isHidden());

    tk::Font standard = englishFont();
    // Setting the standard font once more must change nothing, which shows that the reset had
    // already set it in full.
    form().SetStandardFont();
    EXPECT_EQ(englishFont(), standard);
    EXPECT_EQ(standard.name, tk::sjis("MS Pゴシック"));
    EXPECT_EQ(form().Lbl_eibun->width(), 800);

    const SaveData saved = savedRecord();
    EXPECT_EQ(saved.step, 1);
    EXPECT_EQ(saved.chapter, 1);
    EXPECT_EQ(saved.checklist[0], 0);
    EXPECT_EQ(saved.scores[3][23], -1);
    EXPECT_EQ(switches(saved), std::vector<int>({0, 0, 1, 1}));
    EXPECT_EQ(errors.reports, QStringList());

    // The font file holds the standard font: a restart shows it.
    restart();
    EXPECT_EQ(englishFont(), standard);
}

TEST_F(SettingsWindowTest, ApplyingWithNothingChangedStillWritesBothFiles) {
    // The save must come from the click below, so no file may exist yet.
    ASSERT_FALSE(savedFileExists("save.dat"));
    open();
    click(settings().SpeedButton1);
    EXPECT_TRUE(settings().isHidden());
    EXPECT_EQ(state().activeWindow, 0);
    EXPECT_EQ(switches(savedRecord()), std::vector<int>({0, 0, 1, 1}));
    EXPECT_TRUE(savedFileExists("fs.dat"));
}

TEST_F(SettingsWindowTest, EachSwitchActsAloneAndIsSaved) {
    // The switches in the order of switches(): random, showShortcut, showWabun, showPoint.
    const char* const names[] = {"CheckBox4", "CheckBox5", "CheckBox6", "CheckBox7"};
    const std::vector<int> defaults = {0, 0, 1, 1};
    for (std::size_t flipped = 0; flipped < std::size(names); ++flipped) {
        // Without the files the restart begins from the defaults; otherwise the switch flipped in
        // the pass before would still be flipped.
        data.removeFile("savedata/save.dat");
        data.removeFile("savedata/fs.dat");
        restart();
        open();
        auto* box = settings().findChild<tk::CheckBox*>(names[flipped]);
        // The box is set to the opposite of its default: a switch at 0 is ticked, one at 1 is
        // unticked.
        tick(box, defaults[flipped] == 0);
        click(settings().SpeedButton1);
        std::vector<int> expected = defaults;
        // For CheckBox6, at index 2, the expected vector turns from 0, 0, 1, 1 into 0, 0, 0, 1.
        expected[flipped] = 1 - expected[flipped];
        EXPECT_EQ(switches(), expected) << names[flipped];
        EXPECT_EQ(switches(savedRecord()), expected) << names[flipped];
        // The F-key labels follow their switch at once.
        EXPECT_EQ(shortcutLabelsShown(), expected[1] == 1) << names[flipped];
    }
}

TEST_F(SettingsWindowTest, EachClearingActionClearsOnlyItsOwnPart) {
    struct Case {
        const char* box;
        bool resultsCleared, checklistCleared;
    } cases[] = {{"CheckBox2", true, false}, {"CheckBox3", false, true}};
    for (const Case& c : cases) {
        // Both parts are filled again in each pass, as the pass before cleared one of them and the
        // program is not restarted. The result sits in the last place of the table, so clearing
        // must reach the end.
        state().saveData.scores[9][49] = 10;
        state().sentence.checklist[0] = 7;
        open();
        tick(settings().findChild<tk::CheckBox*>(c.box), true);
        click(settings().SpeedButton1);
        EXPECT_EQ(noResults(), c.resultsCleared) << c.box;
        EXPECT_EQ(checklistEmpty(), c.checklistCleared) << c.box;
        EXPECT_EQ(savedRecord().scores[9][49], c.resultsCleared ? -1 : 10) << c.box;
        EXPECT_EQ(savedRecord().checklist[0], c.checklistCleared ? 0 : 7) << c.box;
    }
}

TEST_F(SettingsWindowTest, ClearingTheCheckListInStepCRebuildsTheViewAtOnce) {
    // These two entries are what step C has to show, and the first of them is its opening
    // sentence.
    state().sentence.checklist[0] = 121;
    state().sentence.checklist[1] = 122;
    form().btn_s_downClick(); // step C
    ASSERT_EQ(form().Lbl_eibun->caption(), fixtureEnglish(121));
    open();
    tick(settings().CheckBox3, true);
    click(settings().SpeedButton1);
    // Positions count from 1 to 10. A 0 in the order means that there is no sentence at that
    // position.
    for (int pos = 1; pos <= 10; ++pos)
        EXPECT_EQ(state().sentence.order[pos], 0) << pos;
    EXPECT_EQ(form().Lbl_eibun->caption(), "no sentence");
    EXPECT_EQ(savedRecord().checklist[0], 0);
}

TEST_F(SettingsWindowTest, AViewSwitchedOffStaysOnScreenUntilTheNextSentence) {
    struct Case {
        const char* box;
        // A pointer to the member rather than to the label, because each restart builds a new main
        // window with new labels.
        tk::Label* MainWindow::*label;
        std::string second; // what the label shows for sentence 2 when switched on
    } cases[] = {{"CheckBox6", &MainWindow::Lbl_wabun, tk::sjis("和訳2")},
                 {"CheckBox7", &MainWindow::Lbl_point, tk::sjis("要点2A")}};
    for (const Case& c : cases) {
        restart();
        tk::Label* label = form().*c.label;
        ASSERT_TRUE(label->isVisible()) << c.box;
        // A copy, as the caption has to be compared after the settings were applied.
        const std::string first = label->caption();
        open();
        tick(settings().findChild<tk::CheckBox*>(c.box), false);
        click(settings().SpeedButton1);
        EXPECT_TRUE(label->isVisible()) << c.box;
        EXPECT_EQ(label->caption(), first) << c.box;
        form().GoNext();
        EXPECT_FALSE(label->isVisible()) << c.box;
        // The label is not only hidden but also left without the new sentence's text, so showing
        // it again by accident would not reveal that text.
        EXPECT_NE(label->caption(), c.second) << c.box;
    }
}

TEST_F(SettingsWindowTest, AChosenFontGivesTheEnglishSentenceItsFaceStyleAndColourAt24Pixels) {
    fontChooser.answer = [](tk::Font font) -> std::optional<tk::Font> {
        font.name = tk::sjis("ＭＳ 明朝");
        // 72 points would be 96 pixels. The sentence must still be drawn at 24, as only face,
        // style and colour are taken from the choice.
        font.setSize(72);
        font.style = tk::FontStyle{.italic = true};
        font.color = red;
        return font;
    };
    open();
    click(settings().SpeedButton4);
    const tk::Font& english = englishFont();
    EXPECT_EQ(english.name, tk::sjis("ＭＳ 明朝"));
    EXPECT_EQ(english.style, tk::FontStyle{.italic = true});
    EXPECT_EQ(english.color, red);
    EXPECT_EQ(english.height, -24);
    EXPECT_EQ(form().Lbl_eibun->width(), 800);
    // The font buttons save nothing, and キャンセル does not take the font back.
    EXPECT_FALSE(savedFileExists("fs.dat"));
    click(settings().SpeedButton2);
    EXPECT_EQ(englishFont().name, tk::sjis("ＭＳ 明朝"));

    open();
    // Goes back to the standard font: bold, dark red, again 24 pixels high. This button saves
    // nothing either.
    click(settings().SpeedButton3);
    EXPECT_EQ(englishFont().name, tk::sjis("MS Pゴシック"));
    EXPECT_EQ(englishFont().style, tk::FontStyle{.bold = true});
    EXPECT_EQ(englishFont().color, tk::rgb(120, 0, 0));
    EXPECT_EQ(englishFont().height, -24);
    EXPECT_FALSE(savedFileExists("fs.dat"));
}

TEST_F(SettingsWindowTest, TheFontDialogOpensOnItsLastChoiceNeverOnTheSentencesFont) {
    tk::Font choice;
    fontChooser.answer = [&](tk::Font font) -> std::optional<tk::Font> {
        // A size and a colour unlike both the dialog's first font and the sentence's, so that the
        // next opening shows which font it started from.
        font.setSize(40);
        font.color = red;
        choice = font;
        return font;
    };
    open();
    click(settings().SpeedButton4);
    fontChooser.answer = nullptr; // cancel from now on
    // A copy, because SpeedButton3 below replaces the label's font and the checks at the end need
    // the one set by the accepted choice.
    const tk::Font english = englishFont();
    click(settings().SpeedButton4);
    // Now the sentence's font and the last choice differ, which is the case that tells the two
    // apart at the third opening.
    click(settings().SpeedButton3);
    click(settings().SpeedButton4);
    EXPECT_EQ(englishFont().color, tk::rgb(120, 0, 0)) << "a cancelled dialog changed the font";

    // One entry for each of the three clicks on SpeedButton4. This must hold before the entries
    // are read by index.
    ASSERT_EQ(fontChooser.openedOn.size(), 3u);
    const tk::Font& first = fontChooser.openedOn[0];
    EXPECT_EQ(first.name, tk::sjis("ＭＳ Ｐゴシック"));
    EXPECT_EQ(first.height, -12);
    EXPECT_EQ(first.charset, tk::charset::ShiftJis);
    EXPECT_EQ(first.style, tk::FontStyle{});
    EXPECT_EQ(first.color, tk::clWindowText);
    // The choice is remembered at its full 40 points, although the sentence shows it at 24 pixels,
    // and a cancelled dialog does not replace it.
    EXPECT_EQ(fontChooser.openedOn[1], choice);
    EXPECT_EQ(fontChooser.openedOn[2], choice);
    EXPECT_EQ(english.color, red);
    EXPECT_EQ(english.height, -24);
}

TEST_F(SettingsWindowTest, AFailedSaveKeepsTheWindowOpenWithTheReport) {
    struct Case {
        const char* box;
        bool on;
        std::int32_t activeWindowAfter; // the reset's start-up sequence has set it to 0
    } cases[] = {{"CheckBox1", true, 0}, {"CheckBox7", false, 4}};
    for (const Case& c : cases) {
        restart();
        // Blocked only after the restart, and the reports are cleared after that, so the single
        // report counted below belongs to the click.
        data.blockSaves();
        errors.reports.clear();
        open();
        tick(settings().findChild<tk::CheckBox*>(c.box), c.on);
        click(settings().SpeedButton1);
        EXPECT_EQ(errors.reports.size(), 1) << c.box;
        EXPECT_TRUE(settings().isVisible()) << c.box;
        // With CheckBox7 alone no start-up sequence runs, so the value stays at the settings
        // window's 4.
        EXPECT_EQ(state().activeWindow, c.activeWindowAfter) << c.box;
        // Lifted again so that the restart of the next pass begins with a data folder that works.
        data.unblockSaves();
    }
    // What came before the save has taken effect.
    EXPECT_EQ(state().showPoint, 0);
}
