// The main window and the program's own routines over its state. The routines are split
// by subject: main_shell.cpp (start-up, layout, display routines, closing), main_content.cpp
// (lesson texts, voices), main_progress.cpp (study record, order, check list),
// main_modes.cpp (views, buttons and keys, the answer check, the test and review) and
// main_store.cpp (save file, results store).
#pragma once

#include "app/answer_marks.h"
#include "app/program.h"
#include "app/record.h"
#include "app/rules.h"
#include "toolkit/bitmap.h"
#include "toolkit/edit.h"
#include "toolkit/form.h"
#include "toolkit/label.h"
#include "toolkit/picture.h"
#include "toolkit/speedbutton.h"
#include "toolkit/timer.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace lumina {

// A control button's two faces.
struct ButtonFaces {
    tk::Bitmap enabled;
    tk::Bitmap disabled;
};

class MainWindow : public tk::Form {
    Q_OBJECT
public:
    explicit MainWindow(Program& program);

    // Whether the start-up got through to a usable window. A window whose start-up failed
    // takes no input, runs no timer and writes no file; the program ends after telling why.
    bool started() const { return started_; }
    // Tells the learner, once every window exists, what the start-up met: why it failed,
    // a lesson file it could not read, or why this session's progress will not be kept.
    void reportStartUp();

    // Controls, named as in the window layout.
    tk::Picture* Image1;
    tk::SpeedButton* btn_s_up;
    tk::SpeedButton* btn_s_down;
    tk::SpeedButton* btn_c_up;
    tk::SpeedButton* btn_c_down;
    tk::Picture* img_left;
    tk::Picture* img_right;
    tk::Picture* img_start;
    tk::Picture* img_giveup;
    tk::Picture* img_repeat;
    tk::Picture* img_check;
    tk::Picture* img_delete;
    tk::Picture* img_setting;
    tk::Picture* img_exit;
    tk::Label* Lbl_gakusyuu;
    tk::Label* Lbl_testgakusyuu;
    tk::Label* Lbl_test;
    tk::Label* Lbl_seiseki;
    tk::Label* lbl_step;
    tk::Label* lbl_chapter;
    tk::Label* lbl_title;
    tk::Label* Lbl_eibun;
    tk::Label* Lbl_wabun;
    tk::Label* Lbl_counter;
    tk::Picture* Img_point;
    tk::Label* Lbl_point;
    tk::Label* lbl_point2;
    tk::Label* Lbl_msg;
    tk::Label* Lbl_seikai;
    tk::Label* lbl_marks;
    tk::Label* lbl_f1;
    tk::Label* lbl_f2;
    tk::Label* lbl_f3;
    tk::Label* lbl_f4;
    tk::Label* lbl_f5;
    tk::Picture* img_n1;
    tk::Picture* img_n2;
    tk::Picture* img_n3;
    tk::Edit* Edit1;
    tk::Timer* Timer1;
    tk::Timer* Timer2;

    // The text tables (their entries: see rules.h).
    TextTables texts;

    // The faces of the five buttons; the background bitmap lives only until it is on
    // Image1.
    ButtonFaces leftFaces, rightFaces, startFaces, giveupFaces, repeatFaces;

    // Start-up and main window.
    void FormCreate();
    void InitMainWindow();
    void InitState();
    void SetStandardFont();
    void SetFontSizes();
    void LayoutMainWindow();
    void SetButtons(int left, int right, int start, int giveup, int repeat);
    void SetReplayMarks(int n);
    void SetShortcutLabels(std::uint8_t show);
    void HighlightModeLabel(int m);
    void ShowCounter();
    void FormActivate();
    // The window over this one that holds the keyboard while it is open: a question first,
    // else the one `activeWindow` names; none when no such window is open.
    tk::Form* windowWithTheKeyboard() const;
    // What a later start on the same data folder asks for: the program's windows in front,
    // the keyboard with the window the learner was in.
    void comeToFront();
    // One of the windows over this one closes: the keyboard goes to another that stays
    // open, the message dialog first, or else comes back here. `activeWindow` names that
    // window, so that an activation of this window hands the keyboard on to it.
    void secondaryWindowClosed(const tk::Form* closing);
    // The windows over this one that exist, each with its `activeWindow` value, the message
    // dialog first.
    std::vector<std::pair<int, tk::Form*>> secondaryWindows() const;
    void FormCloseQuery(bool& canClose);
    void Timer2Timer();

    // Lesson texts and voices.
    // Returns what kept lesson files that are there from being read, one report each.
    QStringList LoadTexts();
    void ShowTitle();
    std::string GetSentenceText(int kind, int number) const;
    void PlayVoice(tk::Pace pace = tk::Pace::Normal);
    void PlaySeikai();

    // Study record and sentence order.
    void BuildOrder(int step, int chapter);
    void btn_s_upClick();
    void btn_s_downClick();
    void btn_c_upClick();
    void btn_c_downClick();
    void img_checkClick();
    void img_deleteClick();

    // Modes and views.
    // The sentence the learner is at: in the review of a test, the one the answer at this
    // position was given for; everywhere else the one the order puts here.
    int currentSentence() const;
    void RefreshMode();
    void ShowStudyMode();
    void ShowTestStudyMode();
    void ShowTestMode();
    void ShowEibun(int n);
    void ShowWabun(int n);
    void ShowPoint(int n);
    void HidePoint();
    void ShowJudgement();
    void ShowMessageLine(int kind);
    void CentreAnswerBox();
    void Lbl_gakusyuuMouseDown(tk::Label* sender, tk::MouseButton button);
    void Lbl_gakusyuuClick(tk::Label* sender);
    void Lbl_gakusyuuMouseUp(tk::Label* sender, tk::MouseButton button);

    // Control buttons and shortcuts.
    // Shift held with REPEAT plays the voice slowly.
    void img_leftMouseDown(tk::Picture* sender, tk::MouseButton button, tk::Shift shift);
    void img_leftMouseUp(tk::Picture* sender, tk::MouseButton button);
    void img_rightClick();
    void FormKeyDown(int& key, tk::Shift shift);
    // The keys of the commands above the lesson: the mode labels (Ctrl+1 to Ctrl+4), the
    // chapter and step arrows (Page Up/Down, with Ctrl the step), Check, Delete, Setting
    // (Alt+C, Alt+D, Alt+S) and Exit (Ctrl+Q, Alt+X). Each acts as a click on its control,
    // under the same rules, and is kept from the control that has the keyboard. The other
    // windows pass them on here, so that they work wherever the keyboard is.
    void commandKey(int& key, tk::Shift shift);
    // The control whose click a command key stands for, or none.
    QWidget* commandOf(int key, tk::Shift shift) const;
    void GoNext();
    void GoPrev();
    void StudyStart();
    void TestStudyStart();

    // The test-study answer check.
    void Edit1KeyPress(char& key);
    void CheckAnswer();
    // Draws the marks over the answer box's text; the line saying what they mean shows
    // while the box has marks.
    void showAnswerMarks(const std::vector<AnswerMark>& marks);
    void Timer1Timer();

    // The test and its review.
    void TestStart();
    void TakeAnswer();
    // One of the running test's three plays of its sentence, counted by the replay marks;
    // once all three are used, nothing.
    void playCounted(tk::Pace pace);
    int CountScore() const;
    void StartReview();

    // The exit command.
    void img_exitClick();
    void img_settingClick(); // opens the settings window; in settings_window.cpp

    // Save file and results store.
    // Writes nothing while a file is kept (see saveFileKept_). When another copy of the
    // program (on another computer, on the same folder) saved since this one last read or
    // wrote the file, its record is read and this copy's changes are made to it: neither
    // side's progress is lost, and the record in memory becomes the one written.
    void SaveState();
    // Keeps `change`, which the command has made to the record in memory, to be made again
    // to the record on disk at the next save should another copy have saved meanwhile.
    void keepChange(RecordChange change);
    // Whether this session's progress is not kept: the save file is kept as it was.
    bool savingOff() const { return saveFileKept_; }
    // Reads the save file, then the font file. A damaged file (a short save file, a font
    // file that is refused) is set aside and the session saves as usual; a file that cannot
    // be read at all, or a save file that cannot be written, is kept as it is.
    void LoadState();
    void SaveTestResult();
    void ClearResults(unsigned k);

protected:
    // The first frame painted, what the learner may meet next is made ready in idle time.
    void paintEvent(QPaintEvent* event) override;

private:
    void createControls();
    void createLabels();
    void createPictures();
    void connectEvents();
    // Tooltips in Japanese that name each command's key.
    void setKeyHints();
    // Roles and names a screen reader needs beyond what the controls' kinds and captions
    // say.
    void describeForScreenReaders();
    // Shows the step and chapter on their labels.
    void showStepAndChapter();
    // The arrows' shared tail for a new step or chapter: labels, counter back to 1, title,
    // order and the view of the current mode.
    void enterChapter();
    // Moves the position by one with wrap-around and shows it as the mode wants.
    void moveBy(int delta);
    // Shows the sentence at the current position as the mode shows a new position.
    void showPosition();
    // Lays out, in idle time, the texts of the sentence that ▶ shows next, so that the
    // learner's ▶ costs about a repaint even on a sentence not yet seen.
    void prepareNextSentence();
    // Runs `steps` one per turn of the event loop, so that none holds up a learner's key.
    void runInTurns(std::deque<std::function<void()>> steps);
    // The sentence at a position, as currentSentence() at the current one.
    int sentenceAt(int pos) const;
    // Drops a pending advance after "Very Good !": whatever moved the place or rebuilt the
    // view makes it stale. The notice and the matched answer go with it.
    void cancelPendingAdvance();
    // Ends a start-up that failed: nothing runs or writes, and `report` is what the
    // learner reads.
    void failStartUp(const QString& report);
    // Reads the font file onto the English sentence, after the save file was read.
    void loadFontFile(const tk::files::Place& fontPath);
    // Copies a damaged file beside itself before the session's saves replace it, and tells
    // the learner the copy's name; a file that cannot be copied is kept as it is instead.
    enum class Damaged { SaveFile, FontFile };
    void setAsideDamaged(const tk::files::Place& path, Damaged kind);
    // Forgets what the save file held: nothing read, nothing changed since.
    void forgetSaveFile();
    // The record as the other copy left it when the save file is no longer as this program
    // last read or wrote it; none when it is, or when there is none. A file that is not a
    // whole record is set aside as a damaged one.
    std::optional<SaveData> savedElsewhere(const tk::files::Place& savePath);
    // Makes the record in memory `merged`, the record of both copies, and shows its check
    // list; true the first time it holds another copy's progress, which the learner is told.
    bool takeInMerged(const SaveData& merged);
    // Writes the record and the sentence's font, each unless it is kept as it is.
    void writeState(const tk::files::Place& savePath, const SaveData& mine);
    // Places and shows the answer box with the keyboard, ready for typing.
    void showAnswerBox();
    // Hides the English sentence, the translation and the points.
    void hideSentence();
    // Whether the view under the main window's current mode is the review of a test.
    bool reviewShown() const;

    Program& app;
    State& st;

    bool started_ = false;
    bool framePainted_ = false;
    bool nextSentencePrepared_ = false; // a preparation is waiting for idle time
    QStringList startUpReports_;
    // A save file or font file that exists but could not be read (or, damaged, not be copied
    // aside), or a save file that cannot be written, is kept as it is for the rest of the
    // session: writing it would put defaults over the learner's record. `storeNotices_`
    // tells the learner why, and where a damaged file was set aside.
    bool saveFileKept_ = false;
    bool fontFileKept_ = false;
    QStringList storeNotices_;
    // The save file as this program last read or wrote it (empty: none), the step, chapter,
    // order and switches as this copy had them then, and the changes made since.
    QByteArray savedBytes_;
    SaveData viewAtSave_;
    std::vector<RecordChange> changesSinceSave_;
    bool toldOfMerge_ = false;
};

} // namespace lumina
