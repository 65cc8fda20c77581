// Settings window.
#pragma once

#include "app/program.h"
#include "toolkit/checkbox.h"
#include "toolkit/fontdialog.h"
#include "toolkit/form.h"
#include "toolkit/groupbox.h"
#include "toolkit/label.h"
#include "toolkit/speedbutton.h"

#include <functional>
#include <vector>

namespace lumina {

class SettingsWindow : public tk::Form {
    Q_OBJECT
public:
    explicit SettingsWindow(Program& program);
    // The steps that draw the window's captions ahead, one caption each, in idle time before
    // its first opening, in the font it shows them in on `screen`.
    static std::vector<std::function<void()>> glyphPreparations(const Program& program,
                                                                const QPaintDevice* screen);
    // Draws the buttons' faces ahead, in the style's cache.
    static void prepareButtonFaces(const Program& program, const QPaintDevice* screen);

    // Controls, named as in the window layout.
    tk::Label* Label1;
    tk::GroupBox* GroupBox1;
    tk::CheckBox* CheckBox1; // reset to the initial state
    tk::CheckBox* CheckBox2; // clear the results
    tk::CheckBox* CheckBox3; // clear the check list
    tk::Label* Label2;
    tk::GroupBox* GroupBox2;
    tk::CheckBox* CheckBox6; // showWabun
    tk::CheckBox* CheckBox7; // showPoint
    tk::CheckBox* CheckBox5; // showShortcut
    tk::CheckBox* CheckBox4; // sentence.random
    tk::Label* Label3;
    tk::GroupBox* GroupBox3;
    tk::SpeedButton* SpeedButton3; // standard font
    tk::SpeedButton* SpeedButton4; // change the font
    tk::SpeedButton* SpeedButton1; // 実行
    tk::SpeedButton* SpeedButton2; // キャンセル
    tk::FontDialog* FontDialog1;
    // Shown while this session's progress is not kept: what 実行 changes lasts until the
    // program ends.
    tk::Label* unsavedNote;

    void FormActivate();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void FormCloseQuery(bool& canClose);
    void SpeedButton3Click();
    void SpeedButton4Click();
    // Enter is 実行 (or the button that has the keyboard) and Esc キャンセル, each as a key
    // pressed here.
    void FormDeliberateKey(int key, tk::Shift shift);

private:
    void createControls();
    // The layout's rectangle at the screen's resolution: it is drawn at 96 pixels per inch.
    QRect scaled(int left, int top, int width, int height) const;
    int scaled(int pixels) const;
    // Whether 実行 may go on: with a box ticked that wipes something, one question names
    // what will be lost, and only YES goes on; NO leaves the window open with its ticks.
    bool wipeAgreed();
    void resetProgram();
    void applySettings();
    void closeWindow();

    Program& app;
};

} // namespace lumina
