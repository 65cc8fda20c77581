/*
 * Builds a data folder of generated lessons and plain bitmaps, and runs the program on it with the
 * fixture's doubles as its services. The folder is filled as it is constructed, so a test adds or
 * spoils files before `start` or `startShown` creates the program. Sentence texts follow from
 * their numbers alone, which lets a test work out the right answer without reading a file.
 */
#include "support/fixture.h"

#include "text/codec.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

namespace testing_support {

std::string fixtureEnglish(int number) {
    return "Sentence " + std::to_string(number) + ".";
}

// One title line, then ten blocks of five lines, all ended by CR LF. File 23 is step 3, chapter 3
// and holds sentences 221 to 230.
std::string fixtureLessonFile(int fileNumber) {
    const int step = (fileNumber - 1) / 10 + 1;
    const int chapter = (fileNumber - 1) % 10 + 1;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "Step%d Ch%02d", step, chapter);
    std::string text = std::string(prefix) + " Title" + std::to_string(fileNumber) + "\r\n";
    for (int i = 1; i <= 10; ++i) {
        const int n = (fileNumber - 1) * 10 + i;
        const std::string number = std::to_string(n);
        text += "No." + number + "\r\n";
        text += tk::sjis("和訳") + number + "\r\n";
        text += fixtureEnglish(n) + "\r\n";
        text += tk::sjis("要点") + number + "A\r\n";
        text += tk::sjis("要点") + number + "B\r\n";
    }
    return text;
}

DataFolder::DataFolder() {
    QDir(dir_.path()).mkpath(QStringLiteral("savedata"));
    writeLessonFiles();
    writeBitmaps();
}

std::shared_ptr<const tk::files::Folder> DataFolder::open() const {
    return tk::files::Folder::open(dir_.systemPath(), dir_.shownPath());
}

// Makes missing parent folders and replaces an existing file; a short write throws, so no test
// runs on half a fixture.
void DataFolder::writeFile(const QString& relative, const QByteArray& bytes) const {
    const QString target = file(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write fixture file");
}

void DataFolder::removeFile(const QString& relative) const {
    QFile::remove(file(relative));
}

// Deletes savedata with all it holds and puts a plain file under its name, so no path below it can
// be opened, whatever the user's rights.
void DataFolder::blockSaves() const {
    QDir(file(QStringLiteral("savedata"))).removeRecursively();
    writeFile(QStringLiteral("savedata"), "in the way");
}

// The folder comes back empty: saves from before the block are gone.
void DataFolder::unblockSaves() const {
    removeFile(QStringLiteral("savedata"));
    QDir().mkpath(file(QStringLiteral("savedata")));
}

void DataFolder::writeLessonFiles() const {
    for (int n = 1; n <= 50; ++n)
        writeFile(QStringLiteral("text/c%1.txt").arg(n),
                  QByteArray::fromStdString(fixtureLessonFile(n)));
}

// Each button picture is one flat colour, so the single pixel `faceColour` reads tells the enabled
// face from the disabled one.
void DataFolder::writeBitmaps() const {
    auto bitmap = [&](const char* name, QSize size, QColor colour) {
        QImage image(size, QImage::Format_RGB888);
        image.fill(colour);
        QDir().mkpath(file(QStringLiteral("bmp")));
        image.save(file(QStringLiteral("bmp/") + QLatin1String(name)), "BMP");
    };
    bitmap("bg.bmp", {800, 600}, QColor(250, 244, 225));
    for (const char* base : {"l_button", "r_button"}) {
        bitmap((std::string(base) + ".bmp").c_str(), {60, 60}, kEnabledFace);
        bitmap((std::string(base) + "_cancel.bmp").c_str(), {60, 60}, kDisabledFace);
    }
    for (const char* base : {"start", "giveup", "repeat"}) {
        bitmap((std::string(base) + ".bmp").c_str(), {65, 27}, kEnabledFace);
        bitmap((std::string(base) + "_cancel.bmp").c_str(), {65, 27}, kDisabledFace);
    }
}

// The services point at the fixture's own doubles, which must outlive the program. On a restart
// the new program is built before the assignment destroys the old one, unless the test resets
// `program` first.
void ProgramTest::create() {
    lumina::Services services;
    services.dataFolder = data.open();
    services.sound = &sound;
    services.clock = &clock;
    services.errors = &errors;
    services.fontChooser = &fontChooser;
    services.ticks = ticks;
    services.pixelsPerInch = pixelsPerInch;
    program = std::make_unique<lumina::Program>(services);
}

void ProgramTest::start() {
    create();
    program->mainWindow->reportStartUp();
}

void ProgramTest::startShown() {
    create();
    program->showMainWindow();
}

void ProgramTest::scoreQuestion() {
    QTest::mouseClick(form().Lbl_test, Qt::LeftButton);
    QTest::mouseClick(form().img_start, Qt::LeftButton);
    // The first three answers are right and the rest wrong. The sentence is looked up through
    // `order`, so this holds for shuffled questions too; the loop relies on Enter moving `pos` on.
    for (int right = 3; state().sentence.pos <= 10; --right) {
        const int pos = state().sentence.pos;
        form().Edit1->setText(right > 0 ? fixtureEnglish(state().sentence.order[pos]) : "Wrong.");
        char enter = 13;
        form().Edit1KeyPress(enter);
    }
}

QColor faceColour(tk::Picture* picture) {
    const QImage& canvas = picture->canvas();
    return canvas.pixelColor(canvas.width() / 2, canvas.height() / 2);
}

} // namespace testing_support
