// Results window.
#include "app/results_window.h"

#include "app/fonts.h"
#include "app/main_window.h"
#include "app/record.h"
#include "text/codec.h"
#include "toolkit/accessible.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <tuple>
#include <vector>

namespace lumina {

namespace {

// Column 0 and row 0 hold the headers, columns 1 to 10 the tries and rows 1 to 10 the chapters, so
// a try or chapter number is its own grid index.
constexpr int kCols = 12;
constexpr int kRows = 11;
constexpr int kAverageCol = 11;

const QColor kHeaderColour(0, 150, 0);
const QColor kResultColour(200, 0, 0);
const QColor kCornerColour(0, 0, 200);

// Every character the window shows: its buttons' captions (STEP1 to STEP5, DAY, POINT,
// EXIT) in its font, and its grid's headers, scores, averages and dates in bold.
const char* const kButtonCharacters = "STEP12345DAYOINX";
const char* const kGridCharacters = "StepTryAve.Chapter0123456789/";

// Shared by prepareButtonFaces and FormCreate, so that the faces prepared ahead have the size the
// buttons really take.
const QSize kButtonSize(65, 20);
// The window's colours: the buttons' face behind everything.
QPalette windowPalette() {
    QPalette face = QApplication::palette();
    face.setColor(QPalette::Window, tk::toQColor(tk::clBtnFace));
    return face;
}

// The font of the window's buttons and grid.
tk::Font windowFont(const Program& program) {
    // The pixel size must stay the one FormCreate sets on the buttons and grid; otherwise the
    // glyphs and texts prepared ahead are not those drawn later.
    tk::Font font = uiFont(12, false, tk::clWindowText, program.services.pixelsPerInch);
    SetPixelFontSize(font, 12);
    return font;
}

// The texts of step s's headers, cell by cell.
std::vector<std::tuple<int, int, std::string>> headerCells(int s) {
    // Both ShowResultHeader and prepareFirstTable take their headers from here, so the texts
    // prepared ahead match those shown. There are 22 cells: the corner, ten tries, the average and
    // ten chapters.
    std::vector<std::tuple<int, int, std::string>> cells{{0, 0, "Step" + std::to_string(s)}};
    for (int t = 1; t <= kTries; ++t)
        cells.emplace_back(t, 0, "Try" + std::to_string(t));
    cells.emplace_back(kAverageCol, 0, "Ave.");
    for (int r = 1; r <= 10; ++r)
        cells.emplace_back(0, r, "Chapter" + std::to_string(r));
    return cells;
}

// A try's score as the table shows it: nothing for a try not taken.
std::string scoreText(const SaveData& record, int t, int entry) {
    // Tries count from 1 and the table from 0. A score of 0 is shown as "0"; only -1 leaves the
    // cell blank.
    const std::int32_t score = record.scores.at(size_t(t - 1)).at(size_t(entry));
    return score == -1 ? std::string() : std::to_string(score);
}

} // namespace

void ResultsWindow::prepareGlyphs(const Program& program, const QPaintDevice* screen) {
    tk::Font font = windowFont(program);
    tk::prepareGlyphs(font.toQFont(), QString::fromLatin1(kButtonCharacters), screen);
    // Bold because StringGrid1DrawCell draws every cell in bold, whatever the grid's own font
    // says.
    font.style.bold = true;
    tk::prepareGlyphs(font.toQFont(), QString::fromLatin1(kGridCharacters), screen);
}

void ResultsWindow::prepareButtonFaces(const QPaintDevice* screen) {
    tk::SpeedButton::prepareFaces(windowPalette(), tk::clWindowText, kButtonSize,
                                  screen->devicePixelRatioF());
}

// Lays out the texts of the first table before a window exists: it works from the saved record and
// the shared helpers and touches no grid. The font has to match the one StringGrid1DrawCell asks
// laidOut for.
void ResultsWindow::prepareFirstTable(const Program& program) {
    tk::Font font = windowFont(program);
    font.style.bold = true;
    const QFont bold = font.toQFont();
    // The window opens on step 1's scores.
    const SaveData& record = program.state.saveData;
    auto prepare = [&](const std::string& text) {
        // Untaken tries and averages of empty rows give empty texts, which need no layout.
        if (!text.empty()) tk::StringGrid::prepareText(tk::fromCp932(text), bold);
    };
    for (const auto& [col, row, text] : headerCells(1))
        prepare(text);
    // Follows the cells that ShowResultScores(1) fills, scores and averages alike; dates are not
    // prepared.
    for (int r = 1; r <= 10; ++r) {
        for (int t = 1; t <= kTries; ++t)
            prepare(scoreText(record, t, resultEntry(1, r)));
        prepare(averageText(record, resultEntry(1, r)));
    }
}

ResultsWindow::ResultsWindow(Program& program)
    : tk::Form(program.services.errors, "resultsWindow", program.mainWindow.get()), app(program),
      st(program.state) {
    setCaption(tk::sjis(" ◆ 成績"));
    setFrame(Frame::Dialog, true);
    setPalette(windowPalette());
    setTextFont(uiFont(12, false, tk::clWindowText, app.services.pixelsPerInch));
    createControls();
    // Must follow createControls, since it sizes and places the grid and buttons made there.
    guardEvent(this, [this] { FormCreate(); });
}

void ResultsWindow::createControls() {
    StringGrid1 = new tk::StringGrid(this, "StringGrid1");
    StringGrid1->setColCount(kCols);
    StringGrid1->setRowCount(kRows);
    StringGrid1->setDefaultColWidth(50);
    StringGrid1->setTextFont(textFont());
    StringGrid1->setAccessibleName(QStringLiteral("成績表"));
    // The grid leaves the painting of its cells to this window, which chooses the colours and
    // centres the text.
    StringGrid1->onDrawCell = [this](int col, int row, const QRect& rect, QPainter& canvas) {
        StringGrid1DrawCell(col, row, rect, canvas);
    };

    // Tab walks the buttons from left to right, and Space works the one with the keyboard.
    QWidget* previous = nullptr;
    // Each call links the new button after the one made before it, so the order of the calls below
    // is the Tab order. The first button has nothing to follow.
    auto button = [&](const char* name, const char* caption, const char* hint) {
        auto* speedButton = new tk::SpeedButton(this, name);
        speedButton->setCaption(caption);
        speedButton->setTextFont(textFont());
        tk::accessible::setKeyHint(speedButton, QString::fromUtf8(hint));
        speedButton->setTakesFocus(true);
        if (previous) setTabOrder(previous, speedButton);
        previous = speedButton;
        return speedButton;
    };
    SpeedButton1 = button("SpeedButton1", "STEP1", "ステップ1 (1)");
    SpeedButton2 = button("SpeedButton2", "STEP2", "ステップ2 (2)");
    SpeedButton3 = button("SpeedButton3", "STEP3", "ステップ3 (3)");
    SpeedButton4 = button("SpeedButton4", "STEP4", "ステップ4 (4)");
    SpeedButton5 = button("SpeedButton5", "STEP5", "ステップ5 (5)");
    SpeedButton6 = button("SpeedButton6", "DAY", "日付と得点の切り替え (D)");
    SpeedButton7 = button("SpeedButton7", "EXIT", "閉じる (Esc)");
    // The five step buttons share one handler, which finds the step from the button passed to it.
    for (tk::SpeedButton* step :
         {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5})
        step->onClick = [this, step] { SpeedButton1Click(step); };
    SpeedButton6->onClick = [this] { SpeedButton6Click(); };
    SpeedButton7->onClick = [this] { SpeedButton7Click(); };
    onCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    setKeyPreview(true);
    // Key presses go on to the main window's commands, while this window's own keys are handled in
    // FormDeliberateKey.
    onKeyDown = [this](int& key, tk::Shift shift) { app.mainWindow->commandKey(key, shift); };
    onDeliberateKey = [this](int key, tk::Shift shift) { FormDeliberateKey(key, shift); };
}

void ResultsWindow::FormCreate() {
    setClientSize(690, 348);
    // The grid keeps 24 pixels on both sides: 24 + 642 + 24 = 690. Its columns take 80 + 11 * 50 =
    // 630 of the 642, so a wider column needs a wider grid and window.
    StringGrid1->setGeometry(24, 49, 642, 276);
    StringGrid1->setColWidth(0, 80);
    // The step buttons stand 75 apart, 65 of width and a gap of 10. EXIT ends at 598 + 65 = 663,
    // just inside the grid's right edge at 666.
    const std::pair<tk::SpeedButton*, int> buttons[] = {
        {SpeedButton1, 24},  {SpeedButton2, 99},  {SpeedButton3, 174}, {SpeedButton4, 249},
        {SpeedButton5, 324}, {SpeedButton6, 523}, {SpeedButton7, 598},
    };
    for (const auto& [button, left] : buttons) {
        button->setGeometry(QRect(QPoint(left, 16), kButtonSize));
        button->changeFont([](tk::Font& font) { SetPixelFontSize(font, 12); });
    }
    StringGrid1->changeFont([](tk::Font& font) { SetPixelFontSize(font, 12); });
}

void ResultsWindow::ShowResultHeader(int s) {
    // Remembered so that SpeedButton6Click can switch views without being told the step. The body
    // of the table is not touched here; the caller fills it next.
    st.resultStep = s;
    for (const auto& [col, row, text] : headerCells(s))
        StringGrid1->setCell(col, row, text);
}

// Writes all 100 try cells, asking `text` for each with the try counted from 1 and the entry as
// resultEntry gives it. Empty texts are written too, which clears what another step or view left
// there.
void ResultsWindow::fillTries(int s, const std::function<std::string(int t, int entry)>& text) {
    for (int r = 1; r <= 10; ++r) {
        for (int t = 1; t <= kTries; ++t)
            StringGrid1->setCell(t, r, text(t, resultEntry(s, r)));
    }
}

void ResultsWindow::ShowResultScores(int s) {
    st.resultView = 1;
    // The caption names the view a click leads to, not the one on screen: DAY over scores, POINT
    // over dates.
    SpeedButton6->setCaption("DAY");
    fillTries(s, [this](int t, int entry) { return scoreText(st.saveData, t, entry); });
    ShowResultAverages(s);
}

void ResultsWindow::ShowResultDates(int s) {
    st.resultView = 0;
    SpeedButton6->setCaption("POINT");
    fillTries(s, [this](int t, int entry) {
        const DateCell& date = st.saveData.dates.at(size_t(t - 1)).at(size_t(entry));
        // The length decides where the date ends, as a cleared cell still holds its old text
        // bytes. The bound keeps the read within the cell whatever length the record carries.
        return std::string(date.text.data(), std::min<size_t>(date.length, date.text.size()));
    });
    // The averages come from the scores in this view too, so the last column reads the same beside
    // dates.
    ShowResultAverages(s);
}

void ResultsWindow::ShowResultAverages(int s) {
    for (int r = 1; r <= 10; ++r)
        StringGrid1->setCell(kAverageCol, r, averageText(st.saveData, resultEntry(s, r)));
}

void ResultsWindow::StringGrid1DrawCell(int col, int row, const QRect& rect, QPainter& canvas) {
    canvas.fillRect(rect, canvas.brush());
    QFont font = canvas.font();
    font.setBold(true);
    canvas.setFont(font);
    QColor colour = row == 0 || col == 0 ? kHeaderColour : kResultColour;
    // The corner also meets the header test above, so its own colour has to be set afterwards.
    if (col == 0 && row == 0) colour = kCornerColour;
    canvas.setPen(colour);
    const tk::StringGrid::LaidOutText& text = StringGrid1->laidOut(col, row, font);
    const QFontMetrics metrics(font);
    // The text's top edge, centred by whole pixels on the column and row and one pixel low.
    // The laid-out text hangs from its exact ascent, the whole-pixel baseline from the
    // rounded one.
    const int x = rect.left() + (StringGrid1->colWidth(col) - text.advance) / 2;
    const int y = rect.top() + (StringGrid1->rowHeight(row) - metrics.height()) / 2;
    // With a rounded ascent of 11 and an exact one of 10.6, the text is drawn at y + 1.4, which
    // puts its baseline on the whole pixel y + 12.
    canvas.drawStaticText(QPointF(x, y + 1 + text.ascent - text.exactAscent), text.text);
}

void ResultsWindow::SpeedButton1Click(tk::SpeedButton* sender) {
    const tk::SpeedButton* const steps[] = {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4,
                                            SpeedButton5};
    // The position in the list plus one is the step. A sender that is not in the list gives 6 and
    // is ignored below.
    const int s =
        int(std::find(std::begin(steps), std::end(steps), sender) - std::begin(steps)) + 1;
    if (s > 5) return;
    ShowResultHeader(s);
    // The view carries over from step to step: STEP2 pressed while dates are shown brings up the
    // dates of step 2.
    if (st.resultView == 1)
        ShowResultScores(s);
    else
        ShowResultDates(s);
}

void ResultsWindow::SpeedButton6Click() {
    if (st.resultView == 1)
        ShowResultDates(st.resultStep);
    else
        ShowResultScores(st.resultStep);
}

void ResultsWindow::SpeedButton7Click() {
    // Closing the window leads through FormCloseQuery, which puts the main window's mode back;
    // merely hiding it would leave the mode as it was.
    close();
}

void ResultsWindow::FormDeliberateKey(int key, tk::Shift shift) {
    if (!shift.plain()) return;
    tk::SpeedButton* const steps[] = {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4,
                                      SpeedButton5};
    // The keyboard's mark moves to the button a key works, as Tab would take it there.
    auto work = [](tk::SpeedButton* button) {
        button->setFocus(Qt::ShortcutFocusReason);
        tk::clickByKey(button);
    };
    // The key codes of the digits run in sequence, so '4' - '1' = 3 picks SpeedButton4.
    if (key >= '1' && key <= '5')
        work(steps[key - '1']);
    else if (key == 'D')
        work(SpeedButton6);
    else if (key == tk::vk::Escape)
        tk::clickByKey(SpeedButton7);
}

void ResultsWindow::FormCloseQuery(bool& canClose) {
    app.mainWindow->secondaryWindowClosed(this);
    // Relies on modeBeforeResults having been set when the window was opened. It must come before
    // the loop, which looks for the label of the restored mode.
    st.mode = st.modeBeforeResults;
    MainWindow& main = *app.mainWindow;
    const std::pair<int, tk::Label*> modeLabels[] = {
        {kMode_Study, main.Lbl_gakusyuu},
        {kMode_TestStudy, main.Lbl_testgakusyuu},
        {kMode_Test, main.Lbl_test},
    };
    for (const auto& [mode, label] : modeLabels) {
        if (mode != st.mode) continue;
        // Yellow marks the label of the current mode. If the restored mode is not among the three,
        // no label is marked and RefreshMode is not called.
        label->changeFont([](tk::Font& font) { font.color = tk::rgb(255, 255, 0); });
        main.RefreshMode();
    }
    // The results label loses its mark whatever mode was restored, so that two labels are not lit
    // at once.
    main.Lbl_seiseki->changeFont([](tk::Font& font) { font.color = tk::rgb(255, 255, 255); });
    // Closing is never refused here; the query serves as the place to restore the main window.
    canClose = true;
}

} // namespace lumina
