// Settings window.
#include "app/settings_window.h"

#include "app/fonts.h"
#include "app/main_window.h"
#include "app/message_dialog.h"
#include "app/results_window.h"
#include "storage/files.h"
#include "text/codec.h"
#include "toolkit/accessible.h"

#include <QApplication>

namespace lumina {

namespace {

// Every caption of the window, all in its one font: the controls take theirs from here, and
// glyphPreparations draws them ahead.
enum Caption {
    ResetHeading,
    Reset,
    ClearResults,
    ClearCheckList,
    StudyHeading,
    ShowWabun,
    ShowPoint,
    ShowShortcut,
    RandomOrder,
    FontHeading,
    StandardFont,
    ChangeFont,
    Apply,
    Cancel,
    NotKept,
    // Stays last, since its value is the size of kCaptions.
    CaptionCount
};
// Indexed by Caption, so both lists must keep the same order. A string left out here still
// compiles, but shifts the later captions and leaves a null pointer at the end.
constexpr const char* kCaptions[CaptionCount] = {
    "■初期化関連",
    "初期状態に戻す",
    "成績をクリアする",
    "チェックリストのクリア",
    "■学習時の設定",
    "和訳を表示する",
    "ポイントを表示する",
    "ショートカットの表示",
    "文順をランダムにする",
    "■フォント",
    "標準フォント",
    "フォント変更",
    "実行",
    "キャンセル",
    "今回の記録は保存されません",
};

// The buttons' places at 96 dpi, the font frame's two in that frame.
const QRect kStandardFontPlace(50, 37, 87, 22);
const QRect kChangeFontPlace(190, 37, 87, 22);
const QRect kApplyPlace(82, 410, 87, 22);
const QRect kCancelPlace(222, 410, 87, 22);

// A place at 96 dpi scaled to `pixelsPerInch`. Edges scale, not sizes, so that controls that
// meet in the layout still meet.
QRect scaledPlace(const QRect& place, int pixelsPerInch) {
    // QRect takes its corners inclusively, hence the - 1 on the far edges. At 192 dpi the place
    // (50, 37, 87, 22) runs from 100 to 273 across and from 74 to 117 down, so it is 174 by 44.
    auto scale = [&](int pixels) { return tk::mulDiv(pixels, pixelsPerInch, 96); };
    return QRect(
        QPoint(scale(place.left()), scale(place.top())),
        QPoint(scale(place.left() + place.width()) - 1, scale(place.top() + place.height()) - 1));
}

} // namespace

// Draws nothing itself: each returned step draws one caption when called, so the caller can spread
// the work over several idle moments.
std::vector<std::function<void()>> SettingsWindow::glyphPreparations(const Program& program,
                                                                     const QPaintDevice* screen) {
    // Size, weight and colour must match the font the constructor sets, or the glyphs drawn ahead
    // are not the ones the window shows. At 144 dpi the 12 pixels become 18.
    const int px = tk::mulDiv(12, program.services.pixelsPerInch, 96);
    const QFont font =
        uiFont(px, false, tk::clWindowText, program.services.pixelsPerInch).toQFont();
    std::vector<std::function<void()>> steps;
    // The font is copied into each step and the caption is a string literal, but `screen` is kept
    // as a bare pointer, so it must live until the last step has run.
    for (const char* caption : kCaptions)
        steps.push_back([font, caption, screen] {
            tk::prepareGlyphs(font, QString::fromUtf8(caption), screen);
        });
    return steps;
}

// Uses the same place constants as createControls, so the faces get the sizes of the real buttons.
// Each place is scaled by itself because rounding depends on its edges: equal 87 by 22 places can
// come out a pixel apart.
void SettingsWindow::prepareButtonFaces(const Program& program, const QPaintDevice* screen) {
    for (const QRect& place : {kStandardFontPlace, kChangeFontPlace, kApplyPlace, kCancelPlace})
        tk::SpeedButton::prepareFaces(QApplication::palette(), tk::clWindowText,
                                      scaledPlace(place, program.services.pixelsPerInch).size(),
                                      screen->devicePixelRatioF());
}

// The main window must already exist, as it is passed to the form here and called by the handlers.
// The text font is set before createControls, which reads it back for the controls.
SettingsWindow::SettingsWindow(Program& program)
    : tk::Form(program.services.errors, "settingsWindow", program.mainWindow.get()), app(program) {
    setCaption(tk::sjis(" ◆ Setting"));
    setFrame(Frame::Dialog, true);
    setClientSize(scaled(397), scaled(463));
    setTextFont(uiFont(scaled(12), false, tk::clWindowText, app.services.pixelsPerInch));
    createControls();
    onActivate = [this] { FormActivate(); };
    onCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    setKeyPreview(true);
    onKeyDown = [this](int& key, tk::Shift shift) { app.mainWindow->commandKey(key, shift); };
    onDeliberateKey = [this](int key, tk::Shift shift) { FormDeliberateKey(key, shift); };
}

int SettingsWindow::scaled(int pixels) const {
    return tk::mulDiv(pixels, app.services.pixelsPerInch, 96);
}

QRect SettingsWindow::scaled(int left, int top, int width, int height) const {
    return scaledPlace(QRect(left, top, width, height), app.services.pixelsPerInch);
}

// Labels, frames and check boxes are children of the window, so their places are in window
// coordinates even where a box lies inside a frame. Each frame is created before its boxes, which
// therefore stack above it.
void SettingsWindow::createControls() {
    const tk::Font font = textFont();
    auto heading = [&](const char* name, QRect bounds, const char* caption) {
        auto* label = new tk::Label(this, name);
        label->setAutoSize(false);
        label->setTextFont(font);
        label->setCaption(tk::sjis(caption));
        label->setGeometry(bounds);
        return label;
    };
    // A frame is named for a screen reader by the heading above it.
    auto frame = [&](const char* name, QRect bounds, const char* heading) {
        auto* group = new tk::GroupBox(this, name);
        group->setGeometry(bounds);
        group->setAccessibleName(QString::fromUtf8(heading));
        return group;
    };
    auto box = [&](const char* name, QRect bounds, const char* caption) {
        auto* check = new tk::CheckBox(this, name);
        check->setTextFont(font);
        check->setCaption(tk::sjis(caption));
        check->setGeometry(bounds);
        return check;
    };
    auto button = [&](QWidget* parent, const char* name, QRect bounds, const char* caption,
                      const char* hint) {
        auto* speed = new tk::SpeedButton(parent, name);
        speed->setTextFont(font);
        speed->setCaption(tk::sjis(caption));
        speed->setGeometry(bounds);
        if (hint) tk::accessible::setKeyHint(speed, QString::fromUtf8(hint));
        // Puts the button within reach of Tab, and lets FormDeliberateKey find it as the focused
        // widget.
        speed->setTakesFocus(true);
        return speed;
    };

    Label1 = heading("Label1", scaled(35, 16, 72, 12), kCaptions[ResetHeading]);
    GroupBox1 = frame("GroupBox1", scaled(32, 32, 337, 89), "初期化関連");
    CheckBox1 = box("CheckBox1", scaled(48, 50, 129, 25), kCaptions[Reset]);
    CheckBox2 = box("CheckBox2", scaled(48, 82, 129, 25), kCaptions[ClearResults]);
    CheckBox3 = box("CheckBox3", scaled(208, 50, 129, 25), kCaptions[ClearCheckList]);
    Label2 = heading("Label2", scaled(35, 148, 84, 12), kCaptions[StudyHeading]);
    GroupBox2 = frame("GroupBox2", scaled(32, 164, 337, 89), "学習時の設定");
    CheckBox6 = box("CheckBox6", scaled(48, 186, 129, 17), kCaptions[ShowWabun]);
    CheckBox7 = box("CheckBox7", scaled(208, 184, 153, 21), kCaptions[ShowPoint]);
    CheckBox5 = box("CheckBox5", scaled(48, 214, 129, 25), kCaptions[ShowShortcut]);
    CheckBox4 = box("CheckBox4", scaled(208, 214, 129, 25), kCaptions[RandomOrder]);
    Label3 = heading("Label3", scaled(35, 276, 50, 12), kCaptions[FontHeading]);
    GroupBox3 = frame("GroupBox3", scaled(32, 293, 337, 89), "フォント");
    // The two font buttons are children of GroupBox3, so their places count from its corner: (50,
    // 37) in a frame at (32, 293) is (82, 330) in the window at 96 dpi.
    SpeedButton3 = button(GroupBox3, "SpeedButton3",
                          scaledPlace(kStandardFontPlace, app.services.pixelsPerInch),
                          kCaptions[StandardFont], nullptr);
    SpeedButton4 =
        button(GroupBox3, "SpeedButton4", scaledPlace(kChangeFontPlace, app.services.pixelsPerInch),
               kCaptions[ChangeFont], nullptr);
    SpeedButton1 =
        button(this, "SpeedButton1", scaledPlace(kApplyPlace, app.services.pixelsPerInch),
               kCaptions[Apply], "実行 (Enter)");
    SpeedButton2 =
        button(this, "SpeedButton2", scaledPlace(kCancelPlace, app.services.pixelsPerInch),
               kCaptions[Cancel], "キャンセル (Esc)");
    unsavedNote = heading("unsavedNote", scaled(32, 388, 337, 14), kCaptions[NotKept]);
    unsavedNote->changeFont([](tk::Font& font) { font.color = kWarningRed; });
    unsavedNote->setAlignment(tk::Alignment::Center);
    // Stays hidden until FormActivate asks the main window whether saving is off.
    unsavedNote->hide();

    // Tab walks the boxes in the order of their names, then the buttons: the font's, then
    // 実行 and キャンセル.
    QWidget* const tabOrder[] = {CheckBox1,    CheckBox2,    CheckBox3,   CheckBox4,
                                 CheckBox5,    CheckBox6,    CheckBox7,   SpeedButton3,
                                 SpeedButton4, SpeedButton1, SpeedButton2};
    // Each call puts one control right after the one before it, so the pairs have to be linked
    // from first to last to form a single chain.
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // The first box has the keyboard when the window first opens.
    CheckBox1->setFocus();

    SpeedButton1->onClick = [this] { SpeedButton1Click(); };
    SpeedButton2->onClick = [this] { SpeedButton2Click(); };
    SpeedButton3->onClick = [this] { SpeedButton3Click(); };
    SpeedButton4->onClick = [this] { SpeedButton4Click(); };

    // The dialog opens on this font until the learner chooses another; it never takes
    // the English sentence's font.
    FontDialog1 =
        new tk::FontDialog(this, "FontDialog1", app.services.fontChooser,
                           uiFont(12, false, tk::clWindowText, app.services.pixelsPerInch));
}

// Loads the controls from the current state, so ticks left by a cancelled visit do not survive.
// The three wiping boxes start empty because they are actions, not settings; a switch is ticked
// only when its value is exactly 1.
void SettingsWindow::FormActivate() {
    const State& st = app.state;
    unsavedNote->setVisible(app.mainWindow->savingOff());
    for (tk::CheckBox* action : {CheckBox1, CheckBox2, CheckBox3})
        action->setChecked(false);
    CheckBox4->setChecked(st.sentence.random == 1);
    CheckBox5->setChecked(st.showShortcut == 1);
    CheckBox6->setChecked(st.showWabun == 1);
    CheckBox7->setChecked(st.showPoint == 1);
}

// The question comes before any change, and a NO returns with the window still open. A reset takes
// the place of applySettings, so the other boxes and the switches are then ignored.
void SettingsWindow::SpeedButton1Click() {
    if (!wipeAgreed()) return;
    if (CheckBox1->isChecked())
        resetProgram();
    else
        applySettings();
    closeWindow();
}

// The widest loss is tested first, so one question covers everything: a ticked reset hides the
// other two, and results with check list get a joint text. With none of the three ticked `lost` is
// null and the answer is true without asking.
bool SettingsWindow::wipeAgreed() {
    const bool results = CheckBox2->isChecked(), checkList = CheckBox3->isChecked();
    const char* lost = CheckBox1->isChecked()
                           ? "学習の位置、チェックリスト、成績と設定をすべて初期状態に戻します。"
                       : results && checkList ? "成績とチェックリストをすべて消します。"
                       : results              ? "成績をすべて消します。"
                       : checkList            ? "チェックリストをすべて消します。"
                                              : nullptr;
    return !lost ||
           app.services.errors->ask(QString::fromUtf8(lost) + QStringLiteral("よろしいですか？"));
}

void SettingsWindow::resetProgram() {
    MainWindow& main = *app.mainWindow;
    // The reset starts over in study mode: the results window does not stay open over it.
    if (app.resultsWindow.shown()) app.resultsWindow->close();
    // A save file that cannot be deleted is loaded again below, as at start-up.
    tk::files::remove(app.path("\\savedata\\save.dat"));
    // Has to follow the deletion, since it loads a save file that is still there. SaveState comes
    // last to write out the state that results.
    main.InitState();
    main.SetStandardFont();
    main.SaveState();
}

void SettingsWindow::applySettings() {
    MainWindow& main = *app.mainWindow;
    State& st = app.state;
    if (CheckBox2->isChecked()) main.ClearResults(0);
    if (CheckBox3->isChecked()) {
        // The list is emptied twice: here in the running state, and through keepChange as a change
        // handed to the main window.
        st.sentence.checklist.fill(0);
        main.keepChange(checklistChange([](auto& checklist) { checklist.fill(0); }));
        // An order made for the check step holds copies of the slots, so it is built again to drop
        // the wiped numbers, before the mode is refreshed. `random` still has its old value at
        // this point.
        main.BuildOrder(st.step, st.chapter);
        main.RefreshMode();
    }
    // The switches show from the next sentence or order on; no view is rebuilt for them.
    st.sentence.random = CheckBox4->isChecked() ? 1 : 0;
    main.SetShortcutLabels(CheckBox5->isChecked() ? 1 : 0);
    st.showWabun = CheckBox6->isChecked() ? 1 : 0;
    st.showPoint = CheckBox7->isChecked() ? 1 : 0;
    // Comes after all the assignments, so that the save includes them.
    main.SaveState();
}

// Hiding does not pass through FormCloseQuery, so the main window is told here as well.
void SettingsWindow::closeWindow() {
    hide();
    app.mainWindow->secondaryWindowClosed(this);
}

// Drops the ticks without touching the state. A font picked with SpeedButton3 or SpeedButton4
// stays, because those buttons act at once.
void SettingsWindow::SpeedButton2Click() {
    closeWindow();
}

// Closing the window by its frame applies nothing, just as キャンセル does.
void SettingsWindow::FormCloseQuery(bool& canClose) {
    canClose = true;
    app.mainWindow->secondaryWindowClosed(this);
}

void SettingsWindow::FormDeliberateKey(int key, tk::Shift shift) {
    if (!shift.plain()) return;
    if (key == tk::vk::Return) {
        // A button reached with Tab takes Enter as it takes Space; elsewhere Enter is 実行.
        auto* focused = qobject_cast<tk::SpeedButton*>(focusWidget());
        tk::clickByKey(focused ? focused : SpeedButton1);
    } else if (key == tk::vk::Escape)
        tk::clickByKey(SpeedButton2);
}

void SettingsWindow::SpeedButton3Click() {
    app.mainWindow->SetStandardFont();
}

void SettingsWindow::SpeedButton4Click() {
    // A dismissed dialog leaves the sentence's font as it was.
    if (!FontDialog1->execute()) return;
    tk::Label* english = app.mainWindow->Lbl_eibun;
    // Only face, character set, colour and style of the choice remain: the size goes
    // back to the sentence's 24 pixels.
    english->changeFont([this](tk::Font& font) {
        // The whole font is replaced first and its size set afterwards; the other way round, the
        // dialog's size would win. At 96 pixels per inch 24 pixels are 18 points.
        font = FontDialog1->font();
        SetPixelFontSize(font, 24);
    });
    english->resize(800, english->height());
}

// The main window's command that opens this window.
void MainWindow::img_settingClick() {
    // While a test runs, message 7 appears instead and the active window stays as it is.
    if (st.testing == 1) {
        app.messageDialog->ShowDialog(7);
        return;
    }
    // Set before show(), so code that runs as the window opens already finds 4 here.
    st.activeWindow = 4;
    app.settingsWindow->show();
    app.settingsWindow->giveFocus();
}

} // namespace lumina
