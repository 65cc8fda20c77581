// Main window: start-up, layout, display routines, splash hand-over, closing.
#include "app/artwork.h"
#include "app/fonts.h"
#include "app/main_window.h"

#include "app/message_dialog.h"
#include "app/results_window.h"
#include "app/settings_window.h"
#include "app/splash_window.h"
#include "storage/files.h"
#include "text/codec.h"
#include "toolkit/accessible.h"
#include "toolkit/window_life.h"

#include <QApplication>
#include <cmath>
#include <sys/stat.h>

namespace lumina {

namespace {

// Navy colours the step arrows and maroon the chapter arrows; yellow marks the chosen mode label,
// white the other three.
const tk::Color navy = tk::rgb(0, 0, 128);
const tk::Color maroon = tk::rgb(128, 0, 0);
const tk::Color white = tk::rgb(255, 255, 255);
const tk::Color black = tk::rgb(0, 0, 0);
const tk::Color yellow = tk::rgb(255, 255, 0);

} // namespace

// The order matters: connectEvents, setKeyHints and describeForScreenReaders use the control
// pointers that createControls fills in, and FormCreate then loads pictures and state into those
// controls. An error thrown by FormCreate does not leave the constructor; it becomes text that
// reportStartUp shows later.
MainWindow::MainWindow(Program& program)
    : tk::Form(program.services.errors, "mainWindow"), app(program), st(program.state) {
    setMainForm(true);
    setCaption(tk::sjis(" ◆ ルミナ！　ビギナー編"));
    setFrame(Frame::Dialog, false);
    setClientSize(800, 600);
    setTextFont(uiFont(12, false, tk::clWindowText, app.services.pixelsPerInch));
    setKeyPreview(true);
    createControls();
    connectEvents();
    setKeyHints();
    describeForScreenReaders();
    // The other windows do not exist yet: what goes wrong here is told by reportStartUp,
    // over the main window once it shows.
    if (const std::optional<QString> failure = tk::failureOf([this] { FormCreate(); })) {
        // started_ turns true between the two halves of FormCreate. A failure after that point,
        // such as an unreadable lesson, leaves a usable window and just adds a report; a failure
        // before it goes to failStartUp, which disables the window.
        if (started_)
            startUpReports_ << *failure;
        else
            failStartUp(*failure);
    }
}

// Reached when InitMainWindow threw, so InitState has not run and st has not been given its
// starting values. The report promises that the study record stays as it is, and the two kept
// flags are set to match.
void MainWindow::failStartUp(const QString& report) {
    // The window shows its design state: the background was not loaded.
    Image1->setCanvas(artwork::designBackground());
    // Both timers are created running. Left on, Timer2 would bring up the splash after 10 ms over
    // a window that cannot be used.
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
    setEnabled(false);
    saveFileKept_ = true;
    fontFileKept_ = true;
    startUpReports_ << QStringLiteral(
                           "起動できませんでした。プログラムを終了します。学習の記録はそのまま"
                           "残っています。\n"
                           "ルミナを入れ直すか、下のファイルを元に戻してから、もう一度起動して"
                           "ください。\n\n%1")
                           .arg(report);
}

// Shows the constructor's reports first, then the notices about the save folder that InitState
// gathered. With nothing to tell it returns early and leaves Timer2 running, so the splash follows
// at once.
void MainWindow::reportStartUp() {
    const QStringList reports = startUpReports_ + storeNotices_;
    if (reports.isEmpty()) return;
    // The splash waits until the learner has read the report.
    Timer2->setEnabled(false);
    for (const QString& report : reports)
        app.services.errors->report(report);
    // After a failed start Timer2 stays off, so the splash does not appear.
    if (started_) Timer2->setEnabled(true);
}

// Creation order is also stacking order, since Qt puts a later child above its earlier siblings.
// Image1 holds the background and must come first, or it would cover the controls.
void MainWindow::createControls() {
    Image1 = new tk::Picture(this, "Image1");
    Image1->setGeometry(0, 0, 800, 600);

    const int ppi = app.services.pixelsPerInch;
    // Each arrow is 25 pixels wide but placed 24 after the last, so neighbours share one pixel
    // column: the first covers 688 to 712 and the second starts at 712.
    auto arrow = [&](const char* name, int left, const char* caption, tk::Color color) {
        auto* button = new tk::SpeedButton(this, name);
        button->setGeometry(left, 34, 25, 25);
        button->setCaption(tk::sjis(caption));
        button->setTextFont(uiFont(12, false, color, ppi));
        button->setFlat(true);
        return button;
    };
    btn_s_up = arrow("btn_s_up", 688, "▲", navy);
    btn_s_down = arrow("btn_s_down", 712, "▼", navy);
    btn_c_up = arrow("btn_c_up", 736, "▲", maroon);
    btn_c_down = arrow("btn_c_down", 760, "▼", maroon);

    createPictures();
    createLabels();

    Edit1 = new tk::Edit(this, "Edit1");
    Edit1->setGeometry(131, 240, 537, 29);
    Edit1->setTextFont(uiFont(22, true, tk::clWindowText, ppi));
    Edit1->setAccessibleName(QStringLiteral("答えの入力"));

    // Both timers start enabled. InitState turns Timer1 off again, while Timer2 keeps running and
    // opens the splash on its first tick.
    Timer1 = new tk::Timer(this, "Timer1", 2500, true, app.services.ticks);
    Timer2 = new tk::Timer(this, "Timer2", 10, true, app.services.ticks);
}

// Pictures that never change are drawn here from the stored artwork. The hand cursor goes to those
// that react to the mouse.
void MainWindow::createPictures() {
    auto picture = [&](const char* name, QRect bounds, bool handCursor) {
        auto* image = new tk::Picture(this, name);
        image->setGeometry(bounds);
        if (handCursor) image->setCursor(Qt::PointingHandCursor);
        return image;
    };
    // These five stay blank here: their enabled and disabled faces are read from files in
    // InitMainWindow and drawn by SetButtons.
    img_left = picture("img_left", {290, 447, 60, 60}, true);
    img_right = picture("img_right", {451, 447, 60, 60}, true);
    img_start = picture("img_start", {263, 537, 65, 27}, true);
    img_giveup = picture("img_giveup", {367, 537, 65, 27}, true);
    img_repeat = picture("img_repeat", {471, 537, 65, 27}, true);
    img_check = picture("img_check", {40, 465, 86, 20}, true);
    artwork::showStored(*img_check, artwork::Stored::Check);
    img_delete = picture("img_delete", {40, 524, 86, 20}, true);
    artwork::showStored(*img_delete, artwork::Stored::Delete);
    img_setting = picture("img_setting", {673, 465, 86, 20}, true);
    artwork::showStored(*img_setting, artwork::Stored::Setting);
    img_exit = picture("img_exit", {673, 524, 86, 20}, true);
    artwork::showStored(*img_exit, artwork::Stored::Exit);
    Img_point = picture("Img_point", {215, 289, 370, 70}, false);
    artwork::showStored(*Img_point, artwork::Stored::Point);
    img_n1 = picture("img_n1", {299, 305, 30, 30}, false);
    artwork::showStored(*img_n1, artwork::Stored::Replay1);
    img_n2 = picture("img_n2", {384, 305, 30, 30}, false);
    artwork::showStored(*img_n2, artwork::Stored::Replay2);
    img_n3 = picture("img_n3", {470, 305, 30, 30}, false);
    artwork::showStored(*img_n3, artwork::Stored::Replay3);
}

// Creates the text controls with their first font, place and visibility. SetFontSizes and
// LayoutMainWindow later set many of the same sizes and positions again, so a changed number has
// to be changed there too.
void MainWindow::createLabels() {
    const int ppi = app.services.pixelsPerInch;
    auto label = [&](const char* name, QPoint at, const char* caption, tk::Font font, bool visible,
                     tk::Alignment alignment = tk::Alignment::Left) {
        auto* text = new tk::Label(this, name);
        text->setTextFont(font);
        text->setAlignment(alignment);
        text->setCaption(tk::sjis(caption));
        text->move(at);
        text->setVisible(visible);
        return text;
    };
    const tk::Font modeFont = uiFont(13, false, white, ppi);
    Lbl_gakusyuu = label("Lbl_gakusyuu", {69, 9}, "学習", modeFont, true);
    Lbl_testgakusyuu = label("Lbl_testgakusyuu", {127, 9}, "テスト学習", modeFont, true);
    Lbl_test = label("Lbl_test", {218, 9}, "テスト", modeFont, true);
    Lbl_seiseki = label("Lbl_seiseki", {285, 9}, "成績", modeFont, true);
    for (tk::Label* mode : {Lbl_gakusyuu, Lbl_testgakusyuu, Lbl_test, Lbl_seiseki})
        mode->setCursor(Qt::PointingHandCursor);
    lbl_step = label("lbl_step", {61, 38}, "1", uiFont(16, true, black, ppi), true);
    lbl_chapter = label("lbl_chapter", {155, 38}, "1", uiFont(16, true, black, ppi), true);
    lbl_title = label("lbl_title", {195, 39}, "", uiFont(15, true, black, ppi), true);

    // SetStandardFont gives this label the same colour, face and size again during start-up; keep
    // the two in step.
    tk::Font english = uiFont(24, true, tk::rgb(120, 0, 0), ppi);
    english.name = tk::sjis("MS Pゴシック");
    Lbl_eibun = label("Lbl_eibun", {48, 112}, "", english, false, tk::Alignment::Center);
    Lbl_wabun = label("Lbl_wabun", {48, 88}, "", uiFont(16, true, tk::clWindowText, ppi), false,
                      tk::Alignment::Center);
    Lbl_counter = label("Lbl_counter", {350, 458}, "1", uiFont(35, true, white, ppi), true,
                        tk::Alignment::Center);
    // Lifts the panel above the labels made so far. Lbl_point and lbl_point2 are created after
    // this call and so stay readable on top of it; creating them earlier would hide them behind
    // the panel.
    Img_point->raise();
    const tk::Font pointFont = uiFont(15, true, tk::clWindowText, ppi);
    Lbl_point = label("Lbl_point", {232, 312}, "", pointFont, false);
    lbl_point2 = label("lbl_point2", {232, 334}, "", pointFont, false);
    Lbl_msg = label("Lbl_msg", {0, 80}, "", uiFont(19, true, kWarningRed, ppi), false,
                    tk::Alignment::Center);
    Lbl_seikai = label("Lbl_seikai", {40, 248}, "", uiFont(19, true, kWarningRed, ppi), false,
                       tk::Alignment::Center);
    // The legend for the marks in the answer box. It starts hidden and is shown or hidden by
    // Edit1's onMarksChanged handler.
    lbl_marks = label("lbl_marks", {0, 366},
                      "下線 違う語　点線 大文字小文字　破線 記号　取消線 余分な語　└┘ 余分な空白　"
                      "▲ 抜け　二重線 違う字",
                      uiFont(13, true, kWarningRed, ppi), false, tk::Alignment::Center);

    const tk::Font hintFont = uiFont(12, false, white, ppi);
    lbl_f1 = label("lbl_f1", {271, 472}, "F1", hintFont, true);
    lbl_f2 = label("lbl_f2", {518, 472}, "F2", hintFont, true);
    lbl_f3 = label("lbl_f3", {289, 569}, "F3", hintFont, true);
    lbl_f4 = label("lbl_f4", {393, 569}, "F4", hintFont, true);
    lbl_f5 = label("lbl_f5", {497, 569}, "F5", hintFont, true);
    // The three marks lie inside the area of Img_point, which was raised above, so they have to be
    // raised after it to be seen.
    for (tk::Picture* mark : {img_n1, img_n2, img_n3})
        mark->raise();
}

// Joins the controls to the methods that handle them. The lambdas hold this and raw control
// pointers, so they are valid just as long as the window and its controls live.
void MainWindow::connectEvents() {
    btn_s_up->onClick = [this] { btn_s_upClick(); };
    btn_s_down->onClick = [this] { btn_s_downClick(); };
    btn_c_up->onClick = [this] { btn_c_upClick(); };
    btn_c_down->onClick = [this] { btn_c_downClick(); };
    // The four mode labels share their handlers, and the captured label tells the handler which
    // one was used.
    for (tk::Label* label : {Lbl_gakusyuu, Lbl_testgakusyuu, Lbl_test, Lbl_seiseki}) {
        label->onMouseDown = [this, label](tk::MouseButton button, tk::Shift) {
            Lbl_gakusyuuMouseDown(label, button);
        };
        label->onClick = [this, label] { Lbl_gakusyuuClick(label); };
        label->onMouseUp = [this, label](tk::MouseButton button) {
            Lbl_gakusyuuMouseUp(label, button);
        };
    }
    for (tk::Picture* image : {img_left, img_right, img_start, img_giveup, img_repeat, img_check,
                               img_delete, img_setting, img_exit}) {
        image->onMouseDown = [this, image](tk::MouseButton button, tk::Shift shift) {
            img_leftMouseDown(image, button, shift);
        };
        image->onMouseUp = [this, image](tk::MouseButton button) {
            img_leftMouseUp(image, button);
        };
    }
    // img_left, img_start, img_giveup and img_repeat get no onClick here; their mouse input goes
    // to the shared press and release handlers above.
    img_right->onClick = [this] { img_rightClick(); };
    img_check->onClick = [this] { img_checkClick(); };
    img_delete->onClick = [this] { img_deleteClick(); };
    img_exit->onClick = [this] { img_exitClick(); };
    img_setting->onClick = [this] { img_settingClick(); };
    onKeyDown = [this](int& key, tk::Shift shift) { FormKeyDown(key, shift); };
    Edit1->onKeyPress = [this](char& key) { Edit1KeyPress(key); };
    // A character that the answer could not hold is refused with a beep.
    Edit1->onRefused = [this] { app.services.sound->beep(); };
    // The legend follows the marks. Once they are gone the accessible description is cleared as
    // well, or a screen reader would go on describing marks that are no longer there.
    Edit1->onMarksChanged = [this] {
        lbl_marks->setVisible(!Edit1->marks().empty());
        if (Edit1->marks().empty()) Edit1->setAccessibleDescription({});
    };
    Timer1->onTimer = [this] { Timer1Timer(); };
    Timer2->onTimer = [this] { Timer2Timer(); };
    onActivate = [this] { FormActivate(); };
    onCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
}

// These texts tell the learner the keys but do not bind them. A shortcut that changes in the key
// handling needs its text changed here as well.
void MainWindow::setKeyHints() {
    const std::pair<QWidget*, const char*> hints[] = {
        {img_left, "前の文へ (F1)"},
        {img_right, "次の文へ (F2)"},
        {img_start, "スタート (F3)"},
        {img_giveup, "ギブアップ (F4)"},
        {img_repeat, "もう一度聞く (F5 / ゆっくり Shift+F5)"},
        {Lbl_gakusyuu, "学習 (Ctrl+1)"},
        {Lbl_testgakusyuu, "テスト学習 (Ctrl+2)"},
        {Lbl_test, "テスト (Ctrl+3)"},
        {Lbl_seiseki, "成績 (Ctrl+4)"},
        {btn_s_up, "次のステップへ (Ctrl+Page Up)"},
        {btn_s_down, "前のステップへ (Ctrl+Page Down)"},
        {btn_c_up, "次の章へ (Page Up)"},
        {btn_c_down, "前の章へ (Page Down)"},
        {img_check, "チェックリストに追加 (Alt+C)"},
        {img_delete, "チェックリストから削除 (Alt+D)"},
        {img_setting, "設定 (Alt+S)"},
        {img_exit, "終了 (Ctrl+Q / Alt+X)"},
    };
    for (const auto& [control, hint] : hints)
        tk::accessible::setKeyHint(control, QString::fromUtf8(hint));
}

// Sets the fixed part of what a screen reader is told. The changing part comes from SetButtons,
// which reports whether a button is available, and from HighlightModeLabel, which reports the
// chosen mode.
void MainWindow::describeForScreenReaders() {
    using tk::accessible::Role;
    for (tk::Picture* button : {img_left, img_right, img_start, img_giveup, img_repeat, img_check,
                                img_delete, img_setting, img_exit})
        tk::accessible::setRole(button, Role::Button);
    for (tk::Label* mode : {Lbl_gakusyuu, Lbl_testgakusyuu, Lbl_test, Lbl_seiseki})
        tk::accessible::setRole(mode, Role::Choice);
    for (tk::Label* news : {Lbl_msg, Lbl_seikai, Lbl_counter})
        tk::accessible::setRole(news, Role::Notice);
    // What a bare number on the window counts.
    lbl_step->setAccessibleName(QStringLiteral("ステップ"));
    lbl_chapter->setAccessibleName(QStringLiteral("章"));
    Lbl_counter->setAccessibleName(QStringLiteral("文"));
    Lbl_point->setAccessibleName(QStringLiteral("ポイント"));
}

void MainWindow::FormCreate() {
    InitMainWindow();
    // Set exactly here because the constructor reads it to tell a window that could not be built
    // from one that is merely missing some content.
    started_ = true;
    InitState();
}

// Prepares the save files, fonts, layout and pictures before any state is read. An error thrown
// here leaves started_ false and ends in failStartUp.
void MainWindow::InitMainWindow() {
    SetStandardFont();
    const tk::files::Place savePath = app.path("\\savedata\\save.dat");
    // A file that stays read-only is still read; LoadState keeps it as it is.
    if (tk::files::exists(savePath) && tk::files::isReadOnly(savePath))
        tk::failureOf([&] { tk::files::makeWritable(savePath); });
    // Cleared away before InitState looks at the saved record.
    tk::files::removeLeftoverTemporaries(savePath);
    tk::files::removeLeftoverTemporaries(app.path("\\savedata\\fs.dat"));
    SetFontSizes();
    LayoutMainWindow();
    // LayoutMainWindow does not place this label. Spanning the full 800 pixels from the left edge,
    // its centred text sits in the middle of the window.
    Lbl_msg->move(0, 80);
    Lbl_msg->setWidth(800);

    tk::Bitmap background;
    // The bitmap is held by reference, so loading through the table fills the face members
    // themselves. Those must outlive this method because SetButtons draws from them at each
    // change, while the background is local and is released on return.
    struct Source {
        tk::Bitmap& bitmap;
        const char* path;
    };
    const Source sources[] = {
        {background, "\\bmp\\bg.bmp"},
        {leftFaces.enabled, "\\bmp\\l_button.bmp"},
        {leftFaces.disabled, "\\bmp\\l_button_cancel.bmp"},
        {rightFaces.enabled, "\\bmp\\r_button.bmp"},
        {rightFaces.disabled, "\\bmp\\r_button_cancel.bmp"},
        {giveupFaces.enabled, "\\bmp\\giveup.bmp"},
        {giveupFaces.disabled, "\\bmp\\giveup_cancel.bmp"},
        {startFaces.enabled, "\\bmp\\start.bmp"},
        {startFaces.disabled, "\\bmp\\start_cancel.bmp"},
        {repeatFaces.enabled, "\\bmp\\repeat.bmp"},
        {repeatFaces.disabled, "\\bmp\\repeat_cancel.bmp"},
    };
    for (const Source& source : sources)
        source.bitmap.loadFromFile(app.path(source.path));
    // The design picture is seen only where a background smaller than the window leaves it;
    // drawn only then, it is never in memory beside the background.
    const QSize backgroundSize = background.image().size();
    // The design picture has to be drawn first, as the background goes over it. A 640 by 480
    // background, for example, would leave 160 pixels at the right and 120 at the bottom showing
    // the design.
    if (backgroundSize.width() < 800 || backgroundSize.height() < 600)
        Image1->setCanvas(artwork::designBackground());
    background.copyTo(*Image1, QRect(0, 0, 800, 600));
}

namespace {

// True when the name exists and is not a folder. A missing entry makes fstatat fail and gives
// false, so a first start without the folder raises no notice. The zero flag follows symbolic
// links, so a link to a folder counts as a folder.
bool savedataIsAFile(const tk::files::Place& place) {
    struct stat info {};
    return ::fstatat(place.at(), place.systemName(), &info, 0) == 0 && !S_ISDIR(info.st_mode);
}

} // namespace

// Sets the defaults first, then lets LoadState work over them, so a start without a save file
// still has a complete state. What is shown or derived from the step, chapter and options comes
// after the load.
void MainWindow::InitState() {
    Timer1->setEnabled(false);
    st.mode = kMode_Study;
    HighlightModeLabel(kMode_Study);
    st.step = 1;
    st.chapter = 1;
    ClearResults(0);
    st.showWabun = 1;
    st.showPoint = 1;
    SetShortcutLabels(0);
    SetReplayMarks(3);
    st.sentence.checklist.fill(0);
    st.sentence.random = 0;
    saveFileKept_ = false;
    fontFileKept_ = false;
    // Emptied before the folder check below, which may add a notice; emptied after it, that notice
    // would never reach reportStartUp.
    storeNotices_.clear();
    forgetSaveFile();
    // When savedata is a file, LoadState is skipped and the defaults stand. The same defaults
    // stand, without a notice, when save.dat does not exist.
    if (const tk::files::Place saveFolder = app.path("\\savedata"); savedataIsAFile(saveFolder)) {
        storeNotices_ << QStringLiteral(
                             "学習の記録を置く savedata がフォルダーではなくファイルなので、"
                             "記録を読むことも保存することもできません。"
                             "ファイルの savedata はそのまま残します。\n"
                             "savedata という名前のファイルを別の名前に変えるか別の場所へ移して"
                             "から、ルミナを起動し直してください。\n\n%1")
                             .arg(saveFolder.shown);
    } else if (tk::files::exists(app.path("\\savedata\\save.dat"))) {
        LoadState();
    }
    // Set after the load, so each start begins at the first sentence of the chapter. The order is
    // built now because step and chapter have their final values.
    st.sentence.pos = 1;
    BuildOrder(st.step, st.chapter);
    // SetShortcutLabels(0) above stored 0, so a 1 here comes from the loaded record, and the
    // labels still have to be made visible to match it.
    if (st.showShortcut == 1) SetShortcutLabels(1);
    showStepAndChapter();
    // A lesson file that cannot be read is reported once the window is complete; its
    // chapters are empty and every other chapter has its texts.
    const QStringList unreadLessons = LoadTexts();
    ShowCounter();
    ShowStudyMode();
    st.testing = 0;
    st.reviewing = 0;
    st.activeWindow = 0;
    // Thrown last on purpose of order: the state and the display are complete by now and started_
    // is true, so the constructor just queues the message. Thrown earlier, it would skip
    // ShowStudyMode and the resets above.
    if (!unreadLessons.isEmpty())
        throw tk::Error(
            QStringLiteral("教材のファイルを読み込めなかったため、その章は空のまま表示します。"
                           "ほかの章と学習の記録はそのまま使えます。\n"
                           "ルミナを入れ直すか、教材のフォルダーをコピーし直すと、"
                           "次に起動したときから使えます。\n\n%1")
                .arg(unreadLessons.join(QStringLiteral("\n\n"))));
}

// The check step has a number in st.step but is shown as a letter: kCheckStep gives "C", while
// step 3 gives "3".
void MainWindow::showStepAndChapter() {
    lbl_step->setCaption(st.step == kCheckStep ? std::string("C") : std::to_string(st.step));
    lbl_chapter->setCaption(std::to_string(st.chapter));
}

// The Shift_JIS charset goes with the Japanese face name set beside it.
void MainWindow::SetStandardFont() {
    Lbl_eibun->changeFont([](tk::Font& font) {
        font.color = tk::rgb(120, 0, 0);
        font.name = tk::sjis("MS Pゴシック");
        font.charset = tk::charset::ShiftJis;
        font.style = tk::FontStyle{.bold = true};
        SetPixelFontSize(font, 24);
    });
    Lbl_eibun->setWidth(800);
}

// The sizes equal those given when the controls were created. Lbl_counter and Lbl_msg are not in
// this list and keep their creation fonts of 35 and 19.
void MainWindow::SetFontSizes() {
    auto setPixels = [](tk::FontHolder* control, int px) {
        control->changeFont([px](tk::Font& font) { SetPixelFontSize(font, px); });
    };
    for (tk::SpeedButton* arrow : {btn_s_up, btn_s_down, btn_c_up, btn_c_down})
        setPixels(arrow, 12);
    for (tk::Label* mode : {Lbl_gakusyuu, Lbl_testgakusyuu, Lbl_test, Lbl_seiseki})
        setPixels(mode, 13);
    setPixels(lbl_step, 16);
    setPixels(lbl_chapter, 16);
    setPixels(lbl_title, 15);
    setPixels(Lbl_eibun, 24);
    setPixels(Lbl_wabun, 16);
    setPixels(Lbl_point, 15);
    setPixels(lbl_point2, 15);
    setPixels(Lbl_seikai, 19);
    setPixels(lbl_marks, 13);
    for (tk::Label* hint : {lbl_f1, lbl_f2, lbl_f3, lbl_f4, lbl_f5})
        setPixels(hint, 12);
    setPixels(Edit1, 22);
}

// Repeats the coordinates used at creation. This method runs later, so its numbers win; a control
// moved in one place must be moved in the other. Lbl_counter is absent because ShowCounter works
// out its place.
void MainWindow::LayoutMainWindow() {
    setClientSize(800, 600);
    Image1->setGeometry(0, 0, 800, 600);
    btn_s_up->setGeometry(688, 34, 25, 25);
    btn_s_down->setGeometry(712, 34, 25, 25);
    btn_c_up->setGeometry(736, 34, 25, 25);
    btn_c_down->setGeometry(760, 34, 25, 25);
    img_left->setGeometry(290, 447, 60, 60);
    img_right->setGeometry(451, 447, 60, 60);
    img_start->setGeometry(263, 537, 65, 27);
    img_giveup->setGeometry(367, 537, 65, 27);
    img_repeat->setGeometry(471, 537, 65, 27);
    img_check->setGeometry(40, 465, 86, 20);
    img_delete->setGeometry(40, 524, 86, 20);
    img_setting->setGeometry(673, 465, 86, 20);
    img_exit->setGeometry(673, 524, 86, 20);
    Lbl_gakusyuu->move(69, 9);
    Lbl_testgakusyuu->move(127, 9);
    Lbl_test->move(218, 9);
    Lbl_seiseki->move(285, 9);
    lbl_step->move(61, 38);
    lbl_chapter->move(155, 38);
    lbl_title->move(195, 39);
    Img_point->setGeometry(215, 289, 370, 70);
    Lbl_point->move(232, 312);
    lbl_point2->move(232, 334);
    lbl_f1->move(271, 472);
    lbl_f2->move(518, 472);
    lbl_f3->move(289, 569);
    lbl_f4->move(393, 569);
    lbl_f5->move(497, 569);
    img_n1->setGeometry(299, 305, 30, 30);
    img_n2->setGeometry(384, 305, 30, 30);
    img_n3->setGeometry(470, 305, 30, 30);
    Edit1->setGeometry(131, 240, 537, 29);
    // Starting at 0 and 800 wide, the label centres the legend across the window.
    lbl_marks->move(0, 366);
    lbl_marks->setWidth(800);
}

// Sets the five buttons in one go, so a caller must give a value for each. Any nonzero value means
// on and is stored as 1. SetButtons(0, 1, 1, 0, 0) draws left, giveup and repeat with their
// disabled faces, the other two enabled, and updates the matching flags in st.
void MainWindow::SetButtons(int left, int right, int start, int giveup, int repeat) {
    struct Button {
        int on;
        tk::Picture* image;
        // Faces and flag are references: the faces are not copied for each call, and writing the
        // flag changes st itself.
        ButtonFaces& faces;
        std::int32_t& flag;
        QSize area;
    };
    const QSize round(60, 60), flat(65, 27);
    Button buttons[] = {
        {left, img_left, leftFaces, st.leftEnabled, round},
        {right, img_right, rightFaces, st.rightEnabled, round},
        {start, img_start, startFaces, st.startEnabled, flat},
        {giveup, img_giveup, giveupFaces, st.giveupEnabled, flat},
        {repeat, img_repeat, repeatFaces, st.repeatEnabled, flat},
    };
    // Picture, flag and screen reader state change together here. Setting one of the st flags
    // elsewhere would leave the button looking and sounding different from its state.
    for (Button& button : buttons) {
        const tk::Bitmap& face = button.on != 0 ? button.faces.enabled : button.faces.disabled;
        face.copyTo(*button.image, QRect(QPoint(0, 0), button.area));
        button.flag = button.on != 0 ? 1 : 0;
        tk::accessible::setAvailable(button.image, button.on != 0);
    }
}

// Hides the first n marks and shows the rest: 0 shows three, 1 leaves img_n2 and img_n3, and 3
// hides them all, as at start-up. A value outside 0 to 3 changes nothing.
void MainWindow::SetReplayMarks(int n) {
    if (n < 0 || n > 3) return;
    img_n1->setVisible(n < 1);
    img_n2->setVisible(n < 2);
    img_n3->setVisible(n < 3);
}

// The value is stored before it is checked, so one above 1 is kept in st while the labels stay as
// they were.
void MainWindow::SetShortcutLabels(std::uint8_t show) {
    st.showShortcut = show;
    if (show > 1) return;
    for (tk::Label* hint : {lbl_f1, lbl_f2, lbl_f3, lbl_f4, lbl_f5})
        hint->setVisible(show == 1);
}

// Repaints all four labels, so the earlier choice loses its yellow without being remembered. A
// mode that matches none of them leaves all four white.
void MainWindow::HighlightModeLabel(int m) {
    const std::pair<int, tk::Label*> labels[] = {
        {kMode_Study, Lbl_gakusyuu},
        {kMode_TestStudy, Lbl_testgakusyuu},
        {kMode_Test, Lbl_test},
        {kMode_Results, Lbl_seiseki},
    };
    for (const auto& [mode, label] : labels) {
        // C++17 does not let a lambda capture a structured binding by name, so the init capture
        // makes an ordinary copy of mode.
        label->changeFont(
            [m, mode = mode](tk::Font& font) { font.color = m == mode ? yellow : white; });
        tk::accessible::setChosen(label, m == mode);
    }
}

// The caption is set first because the height is read afterwards. The left edge is int(701 / 2.0)
// = 350, just where img_left ends, and the label is centred in the 60 pixel band of the arrows: a
// height of 35 gives int(12.5 + 447) = 459.
void MainWindow::ShowCounter() {
    Lbl_counter->setCaption(std::to_string(st.sentence.pos));
    Lbl_counter->resize(99, Lbl_counter->height());
    Lbl_counter->move(int((800 - 99) / 2.0), int((60 - Lbl_counter->height()) / 2.0 + 447));
}

// Pairs each window that already exists with the number it has in st.activeWindow, where 0 means
// none. The order is a priority: secondaryWindowClosed passes the keyboard to the first open
// window in this list.
std::vector<std::pair<int, tk::Form*>> MainWindow::secondaryWindows() const {
    std::vector<std::pair<int, tk::Form*>> made;
    for (const auto& [value, window] : {std::pair<int, tk::Form*>{2, app.messageDialog.ifMade()},
                                        {4, app.settingsWindow.ifMade()},
                                        {3, app.resultsWindow.ifMade()},
                                        {6, app.splashWindow.get()}})
        if (window) made.emplace_back(value, window);
    return made;
}

// An open question comes before whatever st.activeWindow says. The recorded window counts only
// while it is open, so an outdated number gives null, which means the main window keeps the
// keyboard.
tk::Form* MainWindow::windowWithTheKeyboard() const {
    MessageDialog* dialog = app.messageDialog.ifMade();
    if (dialog && dialog->questionOpen()) return dialog;
    for (const auto& [value, window] : secondaryWindows())
        if (value == st.activeWindow && window->open()) return window;
    return nullptr;
}

// When the main window is activated while another window should have the keyboard, the focus is
// passed on to that window.
void MainWindow::FormActivate() {
    if (tk::Form* window = windowWithTheKeyboard()) window->giveFocus();
}

// The closing window is skipped explicitly, since it may still count as open during this call. If
// the message dialog closes while settings is open, st.activeWindow becomes 4 and settings gets
// the keyboard; with nothing else open it stays 0.
void MainWindow::secondaryWindowClosed(const tk::Form* closing) {
    st.activeWindow = 0;
    for (const auto& [value, window] : secondaryWindows()) {
        if (window == closing || !window->open()) continue;
        st.activeWindow = value;
        // Without a window manager nothing else would hand the keyboard on.
        window->giveFocus();
        return;
    }
    // The keyboard goes back to the control that had it, such as the answer box.
    giveFocus();
}

void MainWindow::comeToFront() {
    if (isVisible()) {
        tk::restore(this);
        giveFocus();
        // Every window open over this one comes back, minimised on its own or not, and the
        // keyboard goes to the one the learner was in.
        for (const auto& [value, window] : secondaryWindows())
            if (window->open() && window->isMinimized()) window->giveFocus();
        // Has to follow the loop, because each giveFocus there can move the keyboard to another
        // window.
        if (tk::Form* window = windowWithTheKeyboard()) window->giveFocus();
    }
    // A box waiting for an answer comes back too, even the report of a start-up that shows
    // no other window.
    if (QWidget* question = QApplication::activeModalWidget()) {
        tk::restore(question);
        question->raise();
        question->activateWindow();
    }
}

// Saves first and asks only if that fails. If the learner chooses to stay, the method returns
// before anything is released, so the window can go on drawing its buttons.
void MainWindow::FormCloseQuery(bool& canClose) {
    // A learner is never kept in a window that cannot save: told why, asked whether to go.
    if (const std::optional<QString> failure = tk::failureOf([this] { SaveState(); })) {
        app.services.errors->report(*failure);
        canClose = app.services.errors->ask(
            QStringLiteral("保存できませんでした。保存せずに終了しますか？"));
        if (!canClose) return;
    }
    // Releases the button pictures once closing is settled. SetButtons has no faces to draw after
    // this.
    for (ButtonFaces* faces : {&leftFaces, &rightFaces, &startFaces, &giveupFaces, &repeatFaces})
        *faces = {};
    canClose = true;
}

// Hands over to the splash once and then stops itself. The splash window must exist by the first
// tick, as it is used here without a check.
void MainWindow::Timer2Timer() {
    app.splashWindow->show();
    app.splashWindow->giveFocus();
    // 6 is the splash's number in secondaryWindows; with it, activating the main window sends the
    // keyboard back to the splash while that is open.
    st.activeWindow = 6;
    // This is the splash's own Timer1, not the main window's timer of the same name.
    app.splashWindow->Timer1->setEnabled(true);
    Timer2->setEnabled(false);
}

} // namespace lumina
