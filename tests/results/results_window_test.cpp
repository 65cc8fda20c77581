// The results window: the table of a step in scores or dates, its averages, the step and
// toggle buttons, the way back to the earlier mode, and how the cells are drawn.
#include "app/record.h"
#include "app/results_window.h"
#include "support/fixture.h"
#include "text/codec.h"

#include <QPainter>
#include <QTest>
#include <QWindow>

using namespace lumina;
using namespace testing_support;

namespace {

using Row = std::vector<std::string>; // Try1 .. Try10, then Ave.

class ResultsWindowTest : public ProgramTest {
protected:
    // Timer2 is switched off once the program has started, so that it does not fire between the
    // clicks of a test.
    void SetUp() override {
        start();
        form().Timer2->setEnabled(false);
    }
    ResultsWindow& results() { return *program->resultsWindow; }
    void click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
    void openResults() { click(form().Lbl_seiseki); }
    // The try and average cells of a chapter's row.
    Row row(int chapter) {
        // Column 0 holds the chapter's name and is skipped, so index 0 is Try1 and index 10 the
        // average.
        Row cells;
        for (int col = 1; col <= 11; ++col)
            cells.push_back(results().StringGrid1->cell(col, chapter));
        return cells;
    }
    // Stores scores as the next tries of a chapter, dated "10/<try>".
    void storeTries(int step, int chapter, const std::vector<int>& scores) {
        // The date is worked out before the score is stored, while the try is still free. Three
        // scores in an empty chapter are therefore dated 10/1, 10/2 and 10/3.
        const int entry = resultEntry(step, chapter);
        for (int score : scores)
            storeResult(state().saveData, entry, score,
                        dateText(10, firstFreeTry(state().saveData, entry)));
    }
    void expectHeaders(int step) {
        const tk::StringGrid& grid = *results().StringGrid1;
        EXPECT_EQ(grid.cell(0, 0), "Step" + std::to_string(step));
        for (int t = 1; t <= 10; ++t)
            EXPECT_EQ(grid.cell(t, 0), "Try" + std::to_string(t));
        EXPECT_EQ(grid.cell(11, 0), "Ave.");
        for (int r = 1; r <= 10; ++r)
            EXPECT_EQ(grid.cell(0, r), "Chapter" + std::to_string(r));
    }
    // The toggle's caption names the view a click would lead to, not the one on show: view 1, the
    // scores, goes with "DAY", and view 0, the dates, with "POINT".
    void expectView(int step, int view, const char* toggle) {
        expectHeaders(step);
        EXPECT_EQ(state().resultStep, step);
        EXPECT_EQ(state().resultView, view);
        EXPECT_EQ(results().SpeedButton6->caption(), toggle);
    }
};

// Eleven empty texts, the average's among them: a chapter without tries shows no "0.0".
const Row kEmptyRow(11);

} // namespace

TEST_F(ResultsWindowTest, WithoutResultsOnlyTheHeadersShowInBothViews) {
    openResults();
    ASSERT_TRUE(results().isVisible());
    EXPECT_EQ(state().mode, kMode_Results);
    EXPECT_EQ(state().activeWindow, 3);
    // The window opens on view 1, and the click that ends the first round brings up view 0, so the
    // order of this list matters.
    for (int view : {1, 0}) {
        SCOPED_TRACE(view);
        expectView(1, view, view == 1 ? "DAY" : "POINT");
        for (int r = 1; r <= 10; ++r)
            EXPECT_EQ(row(r), kEmptyRow) << "chapter " << r;
        click(results().SpeedButton6);
    }
}

TEST_F(ResultsWindowTest, EachStepShowsItsOwnScoresDatesAndAverages) {
    storeTries(2, 3, {4, 5, 5});
    storeTries(5, 10, {10});
    // A score of 0 counts; an empty try between scores is left out.
    const int entry = resultEntry(4, 1);
    // The first index is the try counted from 0, so these are Try1 and Try3. Written directly,
    // they get no dates: the date row stays empty while the average is still (0 + 6) / 2 = 3.0.
    // Counting the empty Try2 would give 2.0, and dropping the 0 would give 6.0.
    state().saveData.scores[0][entry] = 0;
    state().saveData.scores[2][entry] = 6;
    struct Case {
        tk::SpeedButton* step;
        int chapter;
        Row scores, dates;
    };
    // Averages show one decimal, rounded: 14 / 3 gives "4.7". The button pointers are taken before
    // the window is opened, so its controls must exist while it is still hidden.
    const Case cases[] = {
        {results().SpeedButton2,
         3,
         {"4", "5", "5", "", "", "", "", "", "", "", "4.7"},
         {"10/1", "10/2", "10/3", "", "", "", "", "", "", "", "4.7"}},
        {results().SpeedButton5,
         10,
         {"10", "", "", "", "", "", "", "", "", "", "10.0"},
         {"10/1", "", "", "", "", "", "", "", "", "", "10.0"}},
        {results().SpeedButton4,
         1,
         {"0", "", "6", "", "", "", "", "", "", "", "3.0"},
         {"", "", "", "", "", "", "", "", "", "", "3.0"}},
    };
    openResults();
    for (const Case& c : cases) {
        click(c.step);
        // The step's number is read from the fifth character of the button's caption on, as in
        // "Step2"; stoi throws if no number stands there.
        const int step = std::stoi(c.step->caption().substr(4));
        SCOPED_TRACE(step);
        EXPECT_EQ(row(c.chapter), c.scores);
        click(results().SpeedButton6);
        EXPECT_EQ(row(c.chapter), c.dates);
        // Back to scores, because a step button keeps the current view and the next case checks
        // its scores first.
        click(results().SpeedButton6);
        for (int r = 1; r <= 10; ++r) {
            if (r != c.chapter) {
                EXPECT_EQ(row(r), kEmptyRow) << "chapter " << r;
            }
        }
    }
    // Step 1 holds none of them.
    click(results().SpeedButton1);
    for (int r = 1; r <= 10; ++r)
        EXPECT_EQ(row(r), kEmptyRow) << "chapter " << r;
}

TEST_F(ResultsWindowTest, StepButtonsKeepTheViewTheToggleChose) {
    storeTries(3, 1, {7, 8});
    openResults();
    click(results().SpeedButton6);
    click(results().SpeedButton3);
    expectView(3, 0, "POINT");
    // The average of 7 and 8 stays in the last column when the tries show dates.
    EXPECT_EQ(row(1), (Row{"10/1", "10/2", "", "", "", "", "", "", "", "", "7.5"}));

    click(results().SpeedButton6);
    expectView(3, 1, "DAY");
    EXPECT_EQ(row(1), (Row{"7", "8", "", "", "", "", "", "", "", "", "7.5"}));
    click(results().SpeedButton1);
    expectView(1, 1, "DAY");
}

TEST_F(ResultsWindowTest, ReopeningShowsStepOneScoresAgain) {
    storeTries(1, 2, {9});
    openResults();
    // Leaves both the step and the view away from their opening values, so the reopening has to
    // reset each of them.
    click(results().SpeedButton4);
    click(results().SpeedButton6);
    expectView(4, 0, "POINT");
    click(results().SpeedButton7);
    ASSERT_FALSE(results().isVisible());

    openResults();
    expectView(1, 1, "DAY");
    EXPECT_EQ(row(2), (Row{"9", "", "", "", "", "", "", "", "", "", "9.0"}));
}

TEST_F(ResultsWindowTest, ClosingReturnsToTheEarlierModeAndRebuildsItsView) {
    const QColor yellow(255, 255, 0), white(255, 255, 255);
    // Yellow marks the label of the current mode, white the others.
    auto colour = [](tk::Label* label) { return tk::toQColor(label->textFont().color); };
    struct Mode {
        tk::Label* label;
        int mode;
        // In the order left, right, start, give up, repeat, as they are compared below.
        std::vector<int> buttons; // the control buttons its view enables
    };
    const Mode modes[] = {
        {form().Lbl_gakusyuu, kMode_Study, {1, 1, 1, 0, 1}},
        {form().Lbl_testgakusyuu, kMode_TestStudy, {1, 1, 1, 1, 1}},
        {form().Lbl_test, kMode_Test, {0, 0, 1, 0, 0}},
    };
    // The window handle is looked up when the closing runs, not here, because a widget may have no
    // native window before it is first shown.
    const std::pair<const char*, std::function<void()>> closings[] = {
        {"EXIT", [&] { click(results().SpeedButton7); }},
        {"close box", [&] { results().windowHandle()->close(); }},
    };
    for (const Mode& m : modes) {
        for (const auto& [how, closeWindow] : closings) {
            SCOPED_TRACE(std::to_string(m.mode) + " " + how);
            // Each round sets its own mode first, so the mode to come back to does not depend on
            // the round before.
            click(m.label);
            openResults();
            ASSERT_TRUE(results().isVisible());
            EXPECT_EQ(colour(form().Lbl_seiseki), yellow);
            EXPECT_EQ(colour(m.label), white);
            // The results window leaves the view alone; only the return rebuilds it.
            form().SetButtons(0, 0, 0, 0, 0);

            closeWindow();
            EXPECT_FALSE(results().isVisible());
            EXPECT_EQ(state().mode, m.mode);
            EXPECT_EQ(state().activeWindow, 0);
            EXPECT_EQ(colour(m.label), yellow);
            EXPECT_EQ(colour(form().Lbl_seiseki), white);
            // All five were set to 0 before the closing, and each mode expects at least the start
            // button on, so a view that was not rebuilt fails here.
            EXPECT_EQ(
                (std::vector<int>{state().leftEnabled, state().rightEnabled, state().startEnabled,
                                  state().giveupEnabled, state().repeatEnabled}),
                m.buttons);
        }
    }
}

TEST_F(ResultsWindowTest, SecondClickWhileOpenChangesNothing) {
    click(form().Lbl_testgakusyuu);
    openResults();
    // Step 3 in dates differs from the step 1 scores of a fresh opening, so a second click that
    // opened the window anew would show.
    click(results().SpeedButton3);
    click(results().SpeedButton6);

    openResults();
    EXPECT_EQ(state().mode, kMode_Results);
    // Were the mode stored again on the second click, it would be the results mode itself, and
    // closing could not lead back to the test study.
    EXPECT_EQ(state().modeBeforeResults, kMode_TestStudy);
    expectView(3, 0, "POINT");

    click(results().SpeedButton7);
    EXPECT_EQ(state().mode, kMode_TestStudy);
    EXPECT_EQ(tk::toQColor(form().Lbl_testgakusyuu->textFont().color), QColor(255, 255, 0));
}

// Each cell is white with its text bold in its colour, centred by whole pixels on its
// column and row and one pixel low; column 0 is 80 wide, the others 50, rows 24, with a
// one-pixel line after each.
class ResultsCellsTest : public ResultsWindowTest, public ::testing::WithParamInterface<bool> {};

// The table the window opens on draws the same whether its texts were laid out ahead, in
// idle time before the first opening, or as it showed.
TEST_P(ResultsCellsTest, CellsAreDrawnCentredInTheirColours) {
    storeTries(1, 10, {4, 5, 5});
    // This has to come after the scores are stored and before the window opens, so that the table
    // prepared is the one shown.
    if (GetParam()) ResultsWindow::prepareFirstTable(*program);
    openResults();
    tk::StringGrid& grid = *results().StringGrid1;
    const QImage shot = grid.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Width: 81 for column 0 with its line, then 11 times 51, makes 642. Height: 11 rows of 25
    // make 275, and one more pixel remains below the last line.
    ASSERT_EQ(shot.size(), QSize(642, 276));

    struct Case {
        int col, row;
        QRect rect;
        QColor colour;
    };
    // Past column 0, column c starts at 81 + 51 * (c - 1), so column 10 is at 540; row r starts at
    // 25 * r, so row 10 is at 250.
    const Case cases[] = {
        {0, 0, {0, 0, 80, 24}, QColor(0, 0, 200)},       // Step1
        {10, 0, {540, 0, 50, 24}, QColor(0, 150, 0)},    // Try10
        {0, 10, {0, 250, 80, 24}, QColor(0, 150, 0)},    // Chapter10
        {1, 10, {81, 250, 50, 24}, QColor(200, 0, 0)},   // 4
        {11, 10, {591, 250, 50, 24}, QColor(200, 0, 0)}, // 4.7
        {5, 5, {285, 125, 50, 24}, QColor(200, 0, 0)},   // empty
    };
    QFont bold = grid.textFont().toQFont();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (const Case& c : cases) {
        SCOPED_TRACE(grid.cell(c.col, c.row));
        ASSERT_EQ(grid.cellRect(c.col, c.row), c.rect);
        const QString text = tk::fromCp932(grid.cell(c.col, c.row));
        // The same format as the shot, so that the two images compare pixel by pixel. The empty
        // cell has no text to draw and must come out plain white.
        QImage expected(c.rect.size(), QImage::Format_RGB32);
        expected.fill(Qt::white);
        QPainter painter(&expected);
        painter.setFont(bold);
        painter.setPen(c.colour);
        // Whole-number division drops the half pixel: a text 21 wide in a cell of 50 starts at 14.
        const int x = (c.rect.width() - metrics.horizontalAdvance(text)) / 2;
        const int y = (c.rect.height() - metrics.height()) / 2 + 1;
        // drawText takes the baseline, not the top of the text, hence the ascent added to y.
        painter.drawText(x, y + metrics.ascent(), text);
        painter.end();
        EXPECT_EQ(shot.copy(c.rect), expected);
    }
    // The lines after each cell, silver on the white background.
    const QColor line(192, 192, 192);
    // Column 0 covers x 0 to 79, so its line is at 80; column 11 ends at 640, so its line is the
    // last pixel column.
    EXPECT_EQ(shot.pixelColor(80, 5), line);
    EXPECT_EQ(shot.pixelColor(641, 5), line);
    EXPECT_EQ(shot.pixelColor(40, 24), line);
    // The line after row 10 is at y 274, so the last pixel row is background.
    EXPECT_EQ(shot.pixelColor(40, 275), QColor(Qt::white));
}

// The names replace the bare parameter index in the test's name: false runs as "WhenShown", true
// as "Ahead".
INSTANTIATE_TEST_SUITE_P(LaidOut, ResultsCellsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Ahead" : "WhenShown";
                         });
