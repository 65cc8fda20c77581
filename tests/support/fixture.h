// A data folder written to a temporary directory, and a program started on it.
#pragma once

#include "app/main_window.h"
#include "app/program.h"
#include "support/doubles.h"
#include "support/temporary_folder.h"

#include <QColor>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Colours of the fixture's button faces, to tell which face a button shows.
inline const QColor kEnabledFace(0, 200, 0);
inline const QColor kDisabledFace(128, 128, 128);

// The fixture course: English "Sentence <n>.", translation "和訳<n>", points "要点<n>A" and
// "要点<n>B", title line "StepS ChCC Title<N>" (file number N), all in CP932.
std::string fixtureEnglish(int number);
std::string fixtureLessonFile(int fileNumber); // CP932 bytes, CR LF line ends

// The data folder lives where the learner's path holds bytes that are not UTF-8, a space
// and Japanese; the test reaches its files through path() and file().
class DataFolder {
public:
    DataFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& relative) const { return dir_.filePath(relative); }
    // The folder opened as the program opens its data folder.
    std::shared_ptr<const tk::files::Folder> open() const;
    // How the program's messages name the file at `relative`.
    QString shown(const QString& relative) const { return dir_.shownPath() + u'/' + relative; }
    void writeFile(const QString& relative, const QByteArray& bytes) const;
    void removeFile(const QString& relative) const;
    void writeLessonFiles() const;
    void writeBitmaps() const;
    // A file in the way of savedata/, so that every save fails until `unblockSaves`.
    void blockSaves() const;
    void unblockSaves() const;

private:
    TemporaryFolder dir_;
};

// The font dialog with a scripted answer: `answer` gets the font the dialog opened on and
// gives the choice, or nothing for cancel (the answer when none is set).
class ScriptedFontChooser : public tk::FontChooser {
public:
    std::optional<tk::Font> choose(const tk::Font& initial, QWidget*) override {
        openedOn.push_back(initial);
        return answer ? answer(initial) : std::nullopt;
    }
    std::function<std::optional<tk::Font>(const tk::Font&)> answer;
    std::vector<tk::Font> openedOn;
};

class ProgramTest : public ::testing::Test {
protected:
    // Starts the program on the data folder as it is now, and takes what its start-up
    // reports (the main window is not shown).
    void start();
    // Starts it as the desktop does: the main window shows, then what start-up met.
    void startShown();
    lumina::MainWindow& form() { return *program->mainWindow; }
    // A test whose ten answers are given, three of them right, by clicks and Enter in the
    // answer box: the score question is open.
    void scoreQuestion();
    lumina::State& state() { return program->state; }

    DataFolder data;
    SoundRecorder sound;
    FixedClock clock;
    ErrorRecorder errors;
    ScriptedFontChooser fontChooser;
    // Hand-turned time, for a fixture that points `ticks` at it. It belongs here, before the
    // program, so that it outlives every timer the program owns.
    ManualTicks manualTicks;
    tk::TickSource* ticks = nullptr; // none: timers tick in the event loop
    int pixelsPerInch = 96;
    std::unique_ptr<lumina::Program> program;

private:
    void create();
};

// The colour at the middle of a picture's canvas.
QColor faceColour(tk::Picture* picture);

} // namespace testing_support
