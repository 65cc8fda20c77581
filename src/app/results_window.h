// Results window.
#pragma once

#include "app/program.h"
#include "toolkit/form.h"
#include "toolkit/speedbutton.h"
#include "toolkit/stringgrid.h"

#include <functional>
#include <string>

namespace lumina {

class ResultsWindow : public tk::Form {
    Q_OBJECT
public:
    explicit ResultsWindow(Program& program);
    // Draws the window's characters ahead, in idle time before its first opening, in the
    // fonts it shows them in on `screen`.
    static void prepareGlyphs(const Program& program, const QPaintDevice* screen);
    // Draws the buttons' faces ahead, in the style's cache.
    static void prepareButtonFaces(const QPaintDevice* screen);
    // Lays out ahead the texts of the table the window opens on.
    static void prepareFirstTable(const Program& program);

    tk::StringGrid* StringGrid1;
    tk::SpeedButton* SpeedButton1;
    tk::SpeedButton* SpeedButton2;
    tk::SpeedButton* SpeedButton3;
    tk::SpeedButton* SpeedButton4;
    tk::SpeedButton* SpeedButton5;
    tk::SpeedButton* SpeedButton6;
    tk::SpeedButton* SpeedButton7;

    void FormCreate();
    // The table of step s (1..5): its headers, the scores or the dates of the tries, and
    // the chapters' averages.
    void ShowResultHeader(int s);
    void ShowResultScores(int s);
    void ShowResultDates(int s);
    void ShowResultAverages(int s);
    void StringGrid1DrawCell(int col, int row, const QRect& rect, QPainter& canvas);
    void SpeedButton1Click(tk::SpeedButton* sender);
    void SpeedButton6Click();
    void SpeedButton7Click();
    void FormCloseQuery(bool& canClose);
    // Esc is EXIT, 1 to 5 the steps, D the toggle, each as a key pressed here.
    void FormDeliberateKey(int key, tk::Shift shift);

private:
    void createControls();
    // Writes each try cell (t, r) of step s: the text of try t of chapter r's entry.
    void fillTries(int s, const std::function<std::string(int t, int entry)>& text);

    Program& app;
    State& st;
};

} // namespace lumina
