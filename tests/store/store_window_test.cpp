// The save file and the font file of a running program: what survives a restart, what
// start-up makes of files of every size and state, and saves that fail.
#include "app/message_dialog.h"
#include "app/record.h"
#include "app/settings_window.h"
#include "storage/file_error.h"
#include "support/file_states.h"
#include "support/fixture.h"
#include "test_bytes.h"
#include "text/codec.h"
#include "toolkit/componentstream.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumina;
using namespace test_bytes;

namespace {

// Runs a whole program against a savedata folder in the fixture's data directory and compares what
// the files hold with what the program shows. A test typically writes save.dat or fs.dat, starts
// the program, changes its state, closes the window, and then decodes the files or starts again.
// The tests share the program, the fixed clock and the error recorder; the recorder keeps its
// notices when the program is replaced, so tests that loop over cases clear it. Files are put in
// place before start(), since that is when they are read.
class SaveFileTest : public testing_support::ProgramTest {
protected:
    // Destroying the old program first means that whatever the new one shows came from the files
    // and not from memory. Nothing is saved on the way: tests that want a save call close(),
    // SaveState() or SaveTestResult() themselves.
    void restart() {
        program.reset();
        start();
    }
    // A file that cannot be opened gives "(missing)", so a comparison with expected bytes fails
    // with a readable word, while an empty file gives an empty string. A folder under that name
    // also counts as missing.
    std::string fileBytes(const char* name) const {
        QFile file(data.file(QStringLiteral("savedata/") + QLatin1String(name)));
        if (!file.open(QIODevice::ReadOnly)) return "(missing)";
        return file.readAll().toStdString();
    }
    void writeSaveFile(const std::string& bytes) const {
        data.writeFile(QStringLiteral("savedata/save.dat"), QByteArray::fromStdString(bytes));
    }
    void writeFontFile(const std::string& bytes) const {
        data.writeFile(QStringLiteral("savedata/fs.dat"), QByteArray::fromStdString(bytes));
    }
    // QDir sorts the names, so tests can compare with a list written in alphabetical order. A
    // savedata folder that does not exist gives an empty list. A stray copy or temporary file
    // would show up here as an extra name.
    QStringList savedataEntries() const {
        return QDir(data.file(QStringLiteral("savedata")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    // The reference leads into a label of the running program, so copy the font before
    // program.reset() or restart().
    const tk::Font& englishFont() { return form().Lbl_eibun->textFont(); }
    // Comparing digests keeps a failure message to 32 bytes, where the record itself runs to
    // thousands.
    static QByteArray sha256(const std::string& bytes) {
        return QCryptographicHash::hash(QByteArray::fromStdString(bytes),
                                        QCryptographicHash::Sha256);
    }

    // The font of the English sentence when no font file has been read.
    tk::Font standardFont() {
        // To be called before a test writes fs.dat, or the font would be the file's. The font is
        // copied out before reset() destroys the label that owns it, and no program is left
        // running, so the caller can arrange files next.
        start();
        tk::Font font = englishFont();
        program.reset();
        return font;
    }
};

// A record as a learner's program leaves it: step 2, chapter 3, random order, a check list,
// the display settings switched, and results in every try.
SaveData learnersRecord() {
    // The values differ from the start-up ones wherever a test must tell "loaded" from "default":
    // the display settings start as 1 for showPoint and 0 for showShortcut and are the reverse
    // here.
    SaveData record;
    record.step = 2;
    record.chapter = 3;
    record.random = 1;
    record.checklist[0] = 5;
    record.checklist[1] = 500;
    record.showWabun = 0;
    record.showPoint = 0;
    record.showShortcut = 1;
    for (int t = 0; t < kTries; ++t) {
        for (int e = 0; e < kLessonFiles; ++e) {
            // Scores run from 0 to 10, and neighbouring entries and neighbouring tries differ, so
            // reading one place off is noticed: try index 2 holds 5 at entry 36 (38 % 11) and 6 at
            // entry 37. Zero is a real result; an entry without one is -1.
            record.scores[t][e] = (t + e) % 11;
            // A date is a length and its characters, with no terminator to rely on; the length
            // must match the text copied below.
            record.dates[t][e].length = 4;
            std::copy_n("9/30", 4, record.dates[t][e].text.begin());
        }
    }
    return record;
}

// Makes every write beyond `bytes` of a file fail with EFBIG, as a full disk fails it.
class FileSizeLimit {
public:
    // The limit holds for the whole process, so it reaches every file written while the object
    // lives. Keep that scope small.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process at the first write past the limit. Ignored, it lets
        // the write return EFBIG instead, so this must come before the limit is lowered.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit goes down. The hard limit stays as it was, because a process without
        // privileges could not raise it again afterwards.
        const rlimit limited{bytes, saved_.rlim_max};
        if (setrlimit(RLIMIT_FSIZE, &limited) != 0)
            throw std::runtime_error("cannot limit the file size");
    }
    ~FileSizeLimit() {
        // The limit is lifted before the old signal handling returns; the other way round, a write
        // in between could kill the test.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would restore the limit a second time, possibly in the middle of another object's
    // life.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

} // namespace

// Each setting gets a value that a fresh program does not show, so a field left out of saving or
// loading is noticed after the restart. The check list is tested at its first slot and at slot 99.
TEST_F(SaveFileTest, EverythingSurvivesClosingAndStartingAgain) {
    start();
    // Starting alone writes nothing; both files first appear with a save.
    EXPECT_EQ(savedataEntries(), QStringList());
    state().step = 2;
    state().chapter = 3;
    state().sentence.random = 1;
    state().sentence.checklist[0] = 121;
    state().sentence.checklist[99] = 500;
    state().showWabun = 0;
    state().showPoint = 0;
    state().showShortcut = 1;
    state().score = 7;
    // Stores the score 7 in the first free try of the current lesson. Step 2, chapter 3 is entry
    // (2 - 1) * 10 + (3 - 1) = 12, which is where scores[0][12] is checked after the restart.
    form().SaveTestResult();
    tk::Font chosen = englishFont();
    chosen.name = tk::sjis("ＭＳ 明朝");
    chosen.charset = tk::charset::Ansi;
    chosen.color = tk::rgb(1, 2, 3);
    chosen.height = -30;
    chosen.style = tk::FontStyle{.italic = true, .underline = true, .strikeOut = true};
    chosen.pitch = tk::Pitch::Fixed;
    form().Lbl_eibun->setTextFont(chosen);
    // Copied by value, since restart() destroys the state it comes from.
    const SaveData saved = state().saveData;
    ASSERT_TRUE(form().close());

    restart();
    EXPECT_EQ(state().step, 2);
    EXPECT_EQ(state().chapter, 3);
    EXPECT_EQ(state().sentence.random, 1);
    EXPECT_EQ(state().sentence.checklist[0], 121);
    EXPECT_EQ(state().sentence.checklist[99], 500);
    EXPECT_EQ(state().showWabun, 0);
    EXPECT_EQ(state().showPoint, 0);
    EXPECT_EQ(state().showShortcut, 1);
    EXPECT_EQ(state().saveData.scores, saved.scores);
    EXPECT_EQ(state().saveData.dates, saved.dates);
    EXPECT_EQ(state().saveData.scores[0][12], 7);
    EXPECT_EQ(englishFont(), chosen);
    EXPECT_EQ(errors.reports, QStringList());
    EXPECT_EQ(savedataEntries(), QStringList({"fs.dat", "save.dat"}));
}

// A file cut short loads every field it holds whole, as its notice says; the rest keep
// their start-up values.
TEST_F(SaveFileTest, SaveFileOfAnySizeLoadsEveryFieldItHoldsWhole) {
    // Each case cuts or extends the same encoded record. Extra bytes after a whole record are
    // ignored and bring no notice, while a single missing byte already makes the file count as
    // damaged, even though no setting is lost with it.
    const SaveData stored = learnersRecord();
    const std::string whole = encodeRecord(stored);
    struct Case {
        const char* what;
        std::string file;
        bool settings; // the display settings at its end are in it
        bool complete;
    } cases[] = {
        {"whole", whole, true, true},
        {"longer", whole + "more", true, true},
        {"one byte short", whole.substr(0, kRecordSize - 1), true, false},
        {"1000 bytes", whole.substr(0, 1000), false, false},
    };
    for (const Case& c : cases) {
        // The file is replaced while the program of the last case still exists. That works because
        // destroying a program does not save; a save at that point would overwrite the case.
        writeSaveFile(c.file);
        restart();
        EXPECT_EQ(state().step, 2) << c.what;
        EXPECT_EQ(state().chapter, 3) << c.what;
        EXPECT_EQ(state().sentence.random, 1) << c.what;
        EXPECT_EQ(state().sentence.checklist[1], 500) << c.what;
        EXPECT_EQ(state().showPoint, c.settings ? 0 : 1) << c.what;
        EXPECT_EQ(state().showShortcut, c.settings ? 1 : 0) << c.what;
        // The first 1000 bytes reach into try 3: entries 0..36 of it come from the file.
        EXPECT_EQ(state().saveData.scores[2][36], stored.scores[2][36]) << c.what;
        // Scores begin at byte 452 with 50 entries of 4 bytes to a try, so entry 36 of the third
        // try ends at 452 + (100 + 36) * 4 + 4 = 1000. Entry 37 lies just past the cut and stays
        // at -1, the mark for no result.
        EXPECT_EQ(state().saveData.scores[2][37], c.settings ? stored.scores[2][37] : -1) << c.what;
        EXPECT_EQ(state().saveData.dates[0][0].length, c.settings ? 4 : 0) << c.what;
        // A file that was not read whole is set aside, and the learner is told so.
        EXPECT_EQ(errors.reports.size(), c.complete ? 0 : 1) << c.what;
        // The recorder outlives the program, so without this the next case would count this one's
        // notice too.
        errors.reports.clear();
    }
}

// The file has its full length here and only its contents are bad. Such a file is not set aside
// and brings no notice: each bad field is replaced by itself and its neighbours load.
TEST_F(SaveFileTest, DamagedFieldsTakeTheirDefaultsAndTheRestLoads) {
    SaveData damaged = learnersRecord();
    // The bad values lie just outside the ranges: step 1 to 6, chapter 1 to 10, check list 0 to
    // 500. Step and chapter fall back to 1 and the two slots to 0, while the 17 beside them is
    // kept.
    damaged.step = 7;
    damaged.chapter = 0;
    damaged.checklist[0] = -1;
    damaged.checklist[1] = 501;
    damaged.checklist[2] = 17;
    std::string bytes = encodeRecord(damaged);
    // The scores take 10 * 50 * 4 = 2000 bytes from byte 452 on, so the dates begin at 2452, and
    // the first byte of a date is its length. A length of 200 is brought down to 30 on loading.
    bytes[2452] = char(200); // the date of try 1, entry 0
    writeSaveFile(bytes);
    start();
    EXPECT_EQ(state().step, 1);
    EXPECT_EQ(state().chapter, 1);
    EXPECT_EQ(form().lbl_step->caption(), "1");
    EXPECT_EQ(state().sentence.checklist[0], 0);
    EXPECT_EQ(state().sentence.checklist[1], 0);
    EXPECT_EQ(state().sentence.checklist[2], 17);
    EXPECT_EQ(state().showShortcut, 1);
    EXPECT_EQ(state().saveData.dates[0][0].length, 30);

    // Random contents have no exact expected result, so only the ranges are checked. The seed is
    // printed with a failure so that the same bytes can be tried again.
    for (unsigned seed = 1; seed <= 5; ++seed) {
        writeSaveFile(randomBytes(kRecordSize, seed));
        restart();
        EXPECT_GE(state().step, 1) << seed;
        EXPECT_LE(state().step, 6) << seed;
        EXPECT_GE(state().chapter, 1) << seed;
        EXPECT_LE(state().chapter, 10) << seed;
        for (std::int32_t number : state().sentence.checklist) {
            EXPECT_GE(number, 0) << seed;
            EXPECT_LE(number, 500) << seed;
        }
    }
    EXPECT_EQ(errors.reports, QStringList());
}

TEST_F(SaveFileTest, DamagedFontFileIsSetAsideAndTheFontIsSavedAsUsual) {
    // Taken before any font file exists. Each case below must end up with this font, whether its
    // file is absent, empty or damaged.
    const tk::Font standard = standardFont();
    writeSaveFile(encodeRecord(learnersRecord()));
    struct Case {
        const char* what;
        // No value means that no file is written; an empty string means a file of zero bytes.
        // Neither counts as damage, so neither leaves a copy or a notice.
        std::optional<std::string> stream;
        bool damaged; // set aside and named in a notice
    } cases[] = {
        {"missing", std::nullopt, false},
        {"empty, as if missing", "", false},
        {"truncated", kExample.substr(0, 60), true},
        {"random bytes", "TPF0" + randomBytes(200, 3), true},
        {"font height of -2^31",
         replaced(kExample, kHeightProperty, shortString("Font.Height") + hex("04 00 00 00 80")),
         true},
        {"top near 2^31",
         replaced(kExample, shortString("Top") + hex("03 D2 00"),
                  shortString("Top") + hex("04 FF FF FF 7F")),
         true},
        {"larger than any font file", kExample + std::string(64 * 1024, '\0'), true},
    };
    const QString fontPath = data.file(QStringLiteral("savedata/fs.dat"));
    // The name ends in the clock's date and time. The clock is set to 36,000,000 ms, and
    // 36,000,000 / 3,600,000 = 10 hours, hence 100000.
    const QString copyPath = fontPath + QStringLiteral(".damaged-20261009-100000");
    for (const Case& c : cases) {
        program.reset();
        data.removeFile(QStringLiteral("savedata/fs.dat"));
        // With the clock at the same second in each case, a copy left by the case before would
        // bear the very name this one checks.
        QFile::remove(copyPath);
        if (c.stream) writeFontFile(*c.stream);
        errors.reports.clear();
        clock.milliseconds = 36'000'000; // 10:00:00
        start();
        EXPECT_EQ(englishFont(), standard) << c.what;
        // A bad font file must not keep the save file from loading.
        EXPECT_EQ(state().step, 2) << c.what;
        EXPECT_EQ(state().showShortcut, 1) << c.what;
        if (c.damaged) {
            // ASSERT and not EXPECT, because the next check reads reports[0], which an empty list
            // does not have.
            ASSERT_EQ(errors.reports.size(), 1) << c.what;
            EXPECT_TRUE(errors.reports[0].contains(
                data.shown(QStringLiteral("savedata/fs.dat.damaged-20261009-100000"))))
                << errors.reports[0].toStdString();
            EXPECT_EQ(fileBytes("fs.dat.damaged-20261009-100000"), *c.stream) << c.what;
        } else {
            EXPECT_EQ(errors.reports, QStringList()) << c.what;
            EXPECT_FALSE(QFile::exists(copyPath)) << c.what;
        }

        // Both files are saved as usual, the copy stays as it was.
        state().chapter = 5;
        ASSERT_TRUE(form().close()) << c.what;
        EXPECT_EQ(decodeRecord(fileBytes("save.dat")).chapter, 5) << c.what;
        // The save puts a readable fs.dat with the standard font in place of the damaged one; the
        // damaged bytes live on only in the copy.
        EXPECT_EQ(tk::readLabelStream(fileBytes("fs.dat")).fontHeight, standard.height) << c.what;
        if (c.damaged) {
            EXPECT_EQ(fileBytes("fs.dat.damaged-20261009-100000"), *c.stream);
        }
        EXPECT_EQ(errors.reports.size(), c.damaged ? 1 : 0) << c.what;
        // close() has just saved chapter 5, so the learner's record is put back for the next case.
        writeSaveFile(encodeRecord(learnersRecord()));
    }
}

// Follows a short save.dat through a whole session: its bytes are copied aside, the fields it
// holds whole are loaded, and closing writes a full record in its place. The empty file is the
// control case, treated as if there were none.
TEST_F(SaveFileTest, DamagedSaveFileIsSetAsideItsBytesLoadAndSavingGoesOn) {
    const SaveData stored = learnersRecord();
    const std::string whole = encodeRecord(stored);
    const QString savePath = data.file(QStringLiteral("savedata/save.dat"));
    const QString copyName = QStringLiteral("save.dat.damaged-20261009-100000");
    struct Case {
        const char* what;
        std::string file;
        // Set on save.dat before start-up and expected again on the copy, so that setting a file
        // aside neither opens it to others nor shuts anyone out. The modes differ between cases so
        // that a fixed mode would not pass.
        mode_t mode;
        bool damaged;
    } cases[] = {
        {"1000 bytes", whole.substr(0, 1000), 0640, true},
        {"one byte short", whole.substr(0, kRecordSize - 1), 0600, true},
        {"a single byte", whole.substr(0, 1), 0644, true},
        {"empty, as if missing", "", 0644, false},
    };
    for (const Case& c : cases) {
        program.reset();
        errors.reports.clear();
        QFile::remove(data.file(QStringLiteral("savedata/") + copyName));
        writeSaveFile(c.file);
        writeFontFile(kExample);
        ASSERT_EQ(chmod(QFile::encodeName(savePath).constData(), c.mode), 0);
        const QByteArray hashBefore = sha256(c.file);
        clock.milliseconds = 36'000'000; // 10:00:00
        start();

        // Every field it holds whole is loaded; the others keep their defaults.
        EXPECT_EQ(state().step, c.file.size() >= 4 ? stored.step : 1) << c.what;
        // showShortcut ends at byte 17955, close to the end of the record, so it survives the loss
        // of one byte but not the cut at 1000.
        EXPECT_EQ(state().showShortcut, c.file.size() >= 17955 ? stored.showShortcut : 0) << c.what;
        // The first score fills bytes 452 to 455. The 1000-byte file therefore has it, and it is 0
        // there, distinct from the -1 of a missing one.
        const bool holdsTry1 = c.file.size() >= 456;
        EXPECT_EQ(state().saveData.scores[0][0], holdsTry1 ? stored.scores[0][0] : -1) << c.what;
        // The font file is read all the same.
        EXPECT_EQ(englishFont().name, tk::sjis("MS Pゴシック")) << c.what;
        if (c.damaged) {
            ASSERT_EQ(errors.reports.size(), 1) << c.what;
            EXPECT_TRUE(
                errors.reports[0].contains(data.shown(QStringLiteral("savedata/") + copyName)))
                << errors.reports[0].toStdString();
            EXPECT_EQ(sha256(fileBytes(copyName.toUtf8().constData())), hashBefore) << c.what;
            struct stat info {};
            ASSERT_EQ(
                stat(QFile::encodeName(data.file(QStringLiteral("savedata/") + copyName)), &info),
                0);
            // The mask drops the file type from st_mode and leaves the permission bits.
            EXPECT_EQ(info.st_mode & 07777, c.mode) << c.what;
        } else {
            EXPECT_EQ(errors.reports, QStringList()) << c.what;
            EXPECT_EQ(savedataEntries(), QStringList({"fs.dat", "save.dat"})) << c.what;
        }

        state().chapter = 4;
        ASSERT_TRUE(form().close()) << c.what;
        const SaveData saved = decodeRecord(fileBytes("save.dat"));
        EXPECT_EQ(saved.chapter, 4) << c.what;
        // Saving writes what was loaded together with the defaults, so a result that the short
        // file still held goes on into the new record.
        EXPECT_EQ(saved.scores[0][0], holdsTry1 ? stored.scores[0][0] : -1) << c.what;
        if (c.damaged) {
            EXPECT_EQ(sha256(fileBytes(copyName.toUtf8().constData())), hashBefore) << c.what;
        }
        EXPECT_EQ(errors.reports.size(), c.damaged ? 1 : 0) << c.what;
    }
}

// When no copy can be made, overwriting save.dat would destroy the last trace of the learner's
// results. Saving is therefore off for the session, and both an explicit save and closing must
// leave the folder as it was.
TEST_F(SaveFileTest, DamagedSaveFileThatCannotBeCopiedIsKeptAsItIs) {
    const std::string shortFile = encodeRecord(learnersRecord()).substr(0, 1000);
    writeSaveFile(shortFile);
    // The short file has to be in place first, as the closed folder takes no new one. Where
    // closing has no effect on the user running the test, the test is skipped.
    const testing_support::ClosedFolder folder(data.file(QStringLiteral("savedata")));
    if (!folder.closed()) GTEST_SKIP() << "no way here to close a folder to new files";
    start();
    ASSERT_EQ(errors.reports.size(), 1);
    // What happened, what is kept and what to do; then why the copy failed.
    EXPECT_EQ(errors.reports[0].section(QStringLiteral("\n\n"), 0, 0).toStdString(),
              QStringLiteral("セーブファイルが壊れています。\n%1\n"
                             "元のファイルを別の名前で残すことができなかったため、"
                             "今回の学習の記録は保存しません。元のファイルはそのまま残します。\n"
                             "下の原因を取り除いて（ディスクがいっぱいなら空きを作って）から、"
                             "ルミナを起動し直してください。")
                  .arg(data.shown(QStringLiteral("savedata/save.dat")))
                  .toStdString());
    // With saving off this neither fails nor writes, not even fs.dat, and closing goes through
    // without a second notice.
    form().SaveState();
    ASSERT_TRUE(form().close());
    EXPECT_EQ(sha256(fileBytes("save.dat")), sha256(shortFile));
    EXPECT_EQ(savedataEntries(), QStringList({"save.dat"}));
    EXPECT_EQ(errors.reports.size(), 1);
}

// Without room for a new file beside the old one, a save has to write into the files that are
// already there. Both are created before the folder is closed, and both must hold the new
// session's values at the end.
TEST_F(SaveFileTest, FolderThatTakesNoNewFileStillHasItsFilesReadAndWritten) {
    writeSaveFile(encodeRecord(learnersRecord()));
    const std::string font =
        replaced(kExample, kHeightProperty, shortString("Font.Height") + hex("02 E2"));
    writeFontFile(font);
    const testing_support::ClosedFolder folder(data.file(QStringLiteral("savedata")));
    if (!folder.closed()) GTEST_SKIP() << "no way here to close a folder to new files";
    start();
    EXPECT_EQ(state().step, 2);
    // The height was written as the single byte E2, which is 226 - 256 = -30 as a signed number.
    // Finding it again in fs.dat after closing shows that the font went through a load and a save.
    EXPECT_EQ(englishFont().height, -30);
    EXPECT_EQ(errors.reports, QStringList());
    state().chapter = 9;
    ASSERT_TRUE(form().close());
    EXPECT_EQ(decodeRecord(fileBytes("save.dat")).chapter, 9);
    EXPECT_EQ(tk::readLabelStream(fileBytes("fs.dat")).fontHeight, -30);
    EXPECT_EQ(savedataEntries(), QStringList({"fs.dat", "save.dat"}));
}

// Covers entries that exist but give no bytes. A missing file may be created, but one of these may
// hide a record that cannot be seen, so start-up turns saving off and the entry must be the same
// thing at the end as at the start.
TEST_F(SaveFileTest, SaveFileThatCannotBeReadIsNeverWrittenOver) {
    const QString savePath = data.file(QStringLiteral("savedata/save.dat"));
    const std::string record = encodeRecord(learnersRecord());
    // The file as it stands: what kind of entry, where a link leads, the hash of its bytes.
    auto saveFileNow = [&] {
        const QFileInfo info(savePath);
        // Links are handled first because isDir() and reading both follow them: reading through a
        // link to /dev/zero would not end, and a link in a loop leads nowhere.
        if (info.isSymLink()) return "link to " + info.symLinkTarget().toStdString();
        if (info.isDir()) return std::string("folder");
        struct stat status {};
        // lstat looks at the entry without opening it. Opening a FIFO for reading waits for a
        // writer, and there is none.
        if (lstat(QFile::encodeName(savePath).constData(), &status) == 0 &&
            S_ISFIFO(status.st_mode))
            return std::string("fifo");
        return sha256(fileBytes("save.dat")).toHex().toStdString();
    };
    // Permission bits do not keep root from reading, so root needs another kind of unreadable file
    // below.
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        std::function<void()> prepare;
    } cases[] = {
        // A file that opens but fails every read, whoever runs the test.
        {"failing every read", [&] { ASSERT_TRUE(QFile::link("/proc/self/mem", savePath)); }},
        // Root may read any file of a disk; a kernel setting that only takes writes refuses
        // even root.
        {"not readable by its user",
         [&] {
             if (root) {
                 ASSERT_TRUE(QFile::link("/proc/sys/vm/drop_caches", savePath));
             } else {
                 writeSaveFile(record);
                 ASSERT_EQ(chmod(QFile::encodeName(savePath).constData(), 0200), 0);
             }
         }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(QFile::encodeName(savePath).constData(), 0600), 0); }},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(savePath)); }},
        {"a link in a loop", [&] { ASSERT_TRUE(QFile::link(savePath, savePath)); }},
        {"a link to a device", [&] { ASSERT_TRUE(QFile::link("/dev/zero", savePath)); }},
    };
    for (const Case& c : cases) {
        program.reset();
        errors.reports.clear();
        // The case before may have left a folder, a link, a FIFO or a plain file. This call takes
        // away a folder with its contents, the next one the other kinds.
        QDir(savePath).removeRecursively();
        data.removeFile(QStringLiteral("savedata/save.dat"));
        writeFontFile(kExample);
        c.prepare();
        // Taken after prepare() and before start(), so a change made by start-up itself is caught
        // as well as one made by a save.
        const std::string before = saveFileNow();
        start();
        ASSERT_EQ(errors.reports.size(), 1) << c.what;
        EXPECT_TRUE(
            errors.reports[0].contains(QStringLiteral("セーブファイルを読み込めませんでした")))
            << errors.reports[0].toStdString();
        EXPECT_TRUE(errors.reports[0].contains(data.shown(QStringLiteral("savedata/save.dat"))))
            << errors.reports[0].toStdString();

        // The program goes on; what would save writes nothing and tells nothing more.
        EXPECT_TRUE(form().started()) << c.what;
        // Nothing could be loaded, so the step is the default 1 and not the 2 of the learner's
        // record.
        EXPECT_EQ(state().step, 1) << c.what;
        // Three roads to a save follow: a direct one, a test result and closing the window.
        // Closing must succeed without a question, since the learner has already been told.
        form().SaveState();
        state().score = 8;
        form().SaveTestResult();
        ASSERT_TRUE(form().close()) << c.what;
        EXPECT_EQ(saveFileNow(), before) << c.what;
        EXPECT_EQ(fileBytes("fs.dat"), kExample) << c.what;
        // The count of entries below asks for QDir::System as well, because Qt otherwise leaves
        // out FIFOs and links that lead nowhere, and save.dat itself would be missing from the
        // count.
        EXPECT_EQ(errors.reports.size(), 1) << c.what;
        // Nothing beside it: no copy, no temporary file.
        EXPECT_EQ(QDir(data.file(QStringLiteral("savedata")))
                      .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                      .size(),
                  2)
            << c.what;
    }
    chmod(QFile::encodeName(savePath).constData(), 0600);
}

// While this session's progress is not kept, every command that would save says so, in
// each of its outcomes, instead of "saved": Check (added, already there, list full), Delete
// (removed, not there), Exit's question, the score question (clear of its answers) and the
// settings window; once saving is on again, none of them does.
TEST_F(SaveFileTest, WithSavingOffTheCommandsSayNothingIsKept) {
    QDir().mkpath(data.file(QStringLiteral("savedata")));
    // A link to a file that opens but fails to read is enough to turn saving off for the session,
    // whoever runs the test.
    ASSERT_TRUE(QFile::link("/proc/self/mem", data.file(QStringLiteral("savedata/save.dat"))));
    start();
    ASSERT_TRUE(form().savingOff());
    lumina::MessageDialog& dialog = *program->messageDialog;
    const auto check = [&] { form().img_checkClick(); };
    const auto remove = [&] { form().img_deleteClick(); };
    // The order matters, since each command works on the state the last one left: the first Check
    // adds the sentence, so the second finds it there, and the first Delete removes it, so the
    // second finds nothing.
    const std::pair<std::function<void()>, const char*> commands[] = {
        {check, "チェックリストに入れました。\n(今回の記録は保存されません)"},
        {check, "すでにチェックリストに登録されています。\n(今回の記録は保存されません)"},
        {remove, "チェックリストから削除しました。\n(今回の記録は保存されません)"},
        {remove, "チェックリストにはありません。\n(今回の記録は保存されません)"},
        {[&] {
             auto& list = state().sentence.checklist;
             // Fills every slot with a different number from 1000 up, beyond the 500 a sentence
             // number can reach. The current sentence is thus not in the list, and Check has to
             // answer "full" and not "already there".
             for (int slot = 0; slot < lumina::kChecklistSlots; ++slot)
                 list[slot] = 1000 + slot;
             check();
         },
         "これ以上登録することはできません！\n(今回の記録は保存されません)"},
        {[&] { form().img_exitClick(); }, "今回の記録は保存されません。終了しますか？"},
        {[&] {
             // Ends the exit question first, as both questions use the same dialog.
             dialog.SpeedButton2Click();
             scoreQuestion();
         },
         "得点 3 :  テスト結果を成績に入れますか？\n(今回の記録は保存されません)"},
    };
    for (const auto& [command, text] : commands) {
        command();
        // Captions hold CP932 bytes, while the expected texts are UTF-8, so the caption is
        // converted before comparing.
        EXPECT_EQ(tk::fromCp932(dialog.Label1->caption()).toStdString(), text);
    }
    // The dialog still shows the score question, now two lines long because of the added note; the
    // text must end above the buttons.
    EXPECT_LT(dialog.Label1->geometry().bottom(), dialog.SpeedButton1->geometry().top());
    dialog.SpeedButton2Click();
    lumina::SettingsWindow& settings = *program->settingsWindow;
    // The settings window loads itself as it becomes the active window.
    const auto openSettings = [&] {
        form().img_settingClick();
        ASSERT_TRUE(QTest::qWaitFor([&] { return settings.isActiveWindow(); }));
    };
    form().show();
    openSettings();
    EXPECT_TRUE(settings.unsavedNote->isVisible());
    EXPECT_EQ(settings.unsavedNote->caption(), tk::sjis("今回の記録は保存されません"));
    settings.SpeedButton2Click();

    // 初期状態に戻す starts saving again.
    ASSERT_TRUE(QFile::remove(data.file(QStringLiteral("savedata/save.dat"))));
    form().InitState();
    ASSERT_FALSE(form().savingOff());
    openSettings();
    EXPECT_FALSE(settings.unsavedNote->isVisible());
}

// Start-up makes a read-only save file writable, but here the immutable flag refuses that with
// EPERM. The record can still be read, so unlike an unreadable file it is loaded, and only saving
// is off.
TEST_F(SaveFileTest, SaveFileThatCannotBeMadeWritableIsReadAndKept) {
    const std::string record = encodeRecord(learnersRecord());
    writeSaveFile(record);
    writeFontFile(kExample);
    const QString savePath = data.file(QStringLiteral("savedata/save.dat"));
    ASSERT_EQ(chmod(QFile::encodeName(savePath).constData(), 0444), 0);
    // The mode is changed before the flag is set, as an immutable file refuses chmod too.
    const testing_support::Immutable immutable(savePath);
    if (!immutable.set()) GTEST_SKIP() << "no immutable flag here";
    start();
    EXPECT_EQ(state().step, 2);
    EXPECT_EQ(state().sentence.checklist[1], 500);
    ASSERT_EQ(errors.reports.size(), 1);
    // The whole notice is compared, ending in the path and the system's reason for EPERM.
    EXPECT_EQ(errors.reports[0].toStdString(),
              QStringLiteral("セーブファイルに書き込むことができないため、"
                             "今回の学習の記録は保存されません。"
                             "これまでの記録はファイルに残っています。\n"
                             "ファイルの持ち主か管理者に、書き込めるようにしてもらってから、"
                             "ルミナを起動し直してください。\n\n%1\n%2")
                  .arg(data.shown(QStringLiteral("savedata/save.dat")), tk::systemReason(EPERM))
                  .toStdString());

    // Usable, told once, and the window closes.
    form().SaveState();
    ASSERT_TRUE(form().close());
    EXPECT_EQ(errors.reports.size(), 1);
    EXPECT_EQ(fileBytes("save.dat"), record);
    // Saving is off for both files, although only save.dat is protected.
    EXPECT_EQ(fileBytes("fs.dat"), kExample);
}

TEST_F(SaveFileTest, FontFileOfTheEarlierPlatformGivesItsFont) {
    // The example's label with another face, navy by name, 30 pixels, italic.
    auto earlier = [](const std::string& faceName) {
        // Each replacement works on the result of the one before and swaps one property of the
        // example stream, so the four streams differ from the example only where the test says so.
        std::string stream = replaced(kExample, kNameAsWString, faceName);
        stream = replaced(stream, kColourProperty,
                          shortString("Font.Color") + hex("07") + shortString("clNavy"));
        stream = replaced(stream, kHeightProperty, shortString("Font.Height") + hex("02 E2"));
        return replaced(stream, kStyleProperty,
                        shortString("Font.Style") + hex("0B") + shortString("fsItalic") +
                            hex("00"));
    };
    const std::string mincho = tk::sjis("ＭＳ 明朝");
    const std::string asString = hex("06") + shortString(mincho);
    // The same face as in mincho, but as UTF-16 with the low byte first: a count of 5 characters,
    // then 2D FF for U+FF2D, 33 FF for U+FF33, a space, and two kanji. Both spellings must load as
    // the same Shift-JIS name.
    const std::string asWString = hex("12 05 00 00 00 2D FF 33 FF 20 00 0E 66 1D 67");
    struct Case {
        const char* what;
        std::string stream;
    } cases[] = {
        {"face name as String", earlier(asString)},
        {"face name as WString", earlier(asWString)},
        {"with properties a label does not have",
         replaced(earlier(asString), hex("00 00"), unknownProperties() + hex("00 00"))},
        {"written by a form",
         replaced(earlier(asString), shortString("TLabel"), shortString("TForm"))},
    };
    writeSaveFile(encodeRecord(learnersRecord()));
    for (const Case& c : cases) {
        writeFontFile(c.stream);
        restart();
        const tk::Font& font = englishFont();
        EXPECT_EQ(font.name, mincho) << c.what;
        EXPECT_EQ(font.charset, tk::charset::ShiftJis) << c.what;
        // The stream gives the colour by the name clNavy, not as a number; navy is half-strength
        // blue, 128 of 255.
        EXPECT_EQ(font.color, tk::rgb(0, 0, 128)) << c.what;
        EXPECT_EQ(font.height, -30) << c.what;
        EXPECT_EQ(font.style, tk::FontStyle{.italic = true}) << c.what;
        EXPECT_EQ(font.pitch, tk::Pitch::Default) << c.what;
        EXPECT_EQ(state().step, 2) << c.what;
    }
    // Properties a label lacks and a form as the writer are no damage: they bring no notice.
    EXPECT_EQ(errors.reports, QStringList());
}

// The names to be cleared are those of a save's temporary files, the file's name with ".saving-"
// and six characters. A file that merely begins with save.dat belongs to the learner and has to
// stay.
TEST_F(SaveFileTest, StartRemovesWhatSavesCutShortByAKillLeftBehind) {
    writeSaveFile(encodeRecord(learnersRecord()));
    const QStringList leftovers = {QStringLiteral("save.dat.saving-a1B2c3"),
                                   QStringLiteral("fs.dat.saving-Z9y8X7")};
    for (const QString& name : leftovers)
        data.writeFile(QStringLiteral("savedata/") + name, "half a save");
    data.writeFile(QStringLiteral("savedata/save.dat.backup"), "the learner's own");
    start();
    EXPECT_EQ(savedataEntries(), QStringList({"save.dat", "save.dat.backup"}));
    EXPECT_EQ(state().step, 2);
}

TEST_F(SaveFileTest, ReadOnlySaveFileIsMadeWritableAndLoads) {
    writeSaveFile(encodeRecord(learnersRecord()));
    const QByteArray path = QFile::encodeName(data.file(QStringLiteral("savedata/save.dat")));
    ASSERT_EQ(chmod(path.constData(), 0444), 0);
    start();
    struct stat info {};
    ASSERT_EQ(stat(path.constData(), &info), 0);
    // 0444 with the owner's write bit 0200 added is 0644; group and others get nothing new.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(state().step, 2);
}

TEST_F(SaveFileTest, WithoutSavedataFolderTheFirstSaveMakesIt) {
    // Closing has to create the folder as well as both files. Its absence is an ordinary first
    // start, so no notice is expected.
    ASSERT_TRUE(QDir(data.file(QStringLiteral("savedata"))).removeRecursively());
    start();
    EXPECT_EQ(state().step, 1);
    state().chapter = 6;
    form().show();
    EXPECT_TRUE(form().close());
    EXPECT_EQ(errors.reports, QStringList());
    EXPECT_EQ(savedataEntries(), QStringList({"fs.dat", "save.dat"}));
    EXPECT_EQ(decodeRecord(fileBytes("save.dat")).chapter, 6);
}

TEST_F(SaveFileTest, SaveThatFailsOnClosingIsReportedAndTheLearnerChooses) {
    const QString savePath = data.file(QStringLiteral("savedata/save.dat"));
    struct Cause {
        const char* what;
        // Run after start-up, because an obstacle found while starting would turn saving off and
        // closing would then succeed quietly. Here saving is on and first fails in close().
        std::function<void()> spoil; // after start-up
        const char* reason;
    } causes[] = {
        {"save.dat a folder", [&] { ASSERT_TRUE(QDir().mkdir(savePath)); }, "save.dat"},
        {"a link into a folder that is gone",
         [&] { ASSERT_TRUE(QFile::link(data.file("gone/save.dat"), savePath)); }, "save.dat"},
        {"savedata a file", [&] { data.blockSaves(); }, "savedata"},
    };
    for (const Cause& cause : causes) {
        // Both answers are tried for each cause. Declining keeps the window open and close()
        // returns false; accepting closes it with nothing saved.
        for (const bool endUnsaved : {false, true}) {
            program.reset();
            // Clears what the last pass left: this call removes a savedata folder with the
            // obstacle in it, the next undoes a blocked savedata.
            QDir(data.file(QStringLiteral("savedata"))).removeRecursively();
            data.unblockSaves();
            errors.reports.clear();
            errors.questions.clear();
            errors.answer = endUnsaved;
            start();
            form().show();
            cause.spoil();
            EXPECT_EQ(form().close(), endUnsaved) << cause.what;
            EXPECT_EQ(form().isVisible(), !endUnsaved) << cause.what;
            ASSERT_EQ(errors.reports.size(), 1) << cause.what;
            EXPECT_TRUE(errors.reports[0].contains(QLatin1String(cause.reason)))
                << errors.reports[0].toStdString();
            EXPECT_EQ(errors.questions,
                      QStringList{QStringLiteral("保存できませんでした。保存せずに終了しますか？")})
                << cause.what;
            // After a declined question the window is still showing, so it is hidden before the
            // next pass destroys the program.
            form().hide();
        }
    }
}

TEST_F(SaveFileTest, SaveThatFailsHalfwayLeavesThePreviousFiles) {
    start();
    form().SaveState();
    const std::string previousSave = fileBytes("save.dat");
    const std::string previousFont = fileBytes("fs.dat");
    state().score = 9;
    {
        // The record is over 17,000 bytes, so a limit of 4096 breaks off the write partway. The
        // block ends the limit before the files are read and saved again below.
        FileSizeLimit limit(4096);
        // runGuarded returns false when the action fails and hands the error to the recorder,
        // which is how the single report below gets there.
        EXPECT_FALSE(tk::runGuarded(&errors, [&] { form().SaveTestResult(); }));
    }
    EXPECT_EQ(fileBytes("save.dat"), previousSave);
    EXPECT_EQ(fileBytes("fs.dat"), previousFont);
    // The unfinished temporary file must be gone as well.
    EXPECT_EQ(savedataEntries(), QStringList({"fs.dat", "save.dat"}));
    ASSERT_EQ(errors.reports.size(), 1);
    EXPECT_TRUE(errors.reports[0].contains(QStringLiteral("save.dat")))
        << errors.reports[0].toStdString();
    EXPECT_TRUE(errors.reports[0].contains(QStringLiteral("ファイルが大きすぎて書き込めません")))
        << errors.reports[0].toStdString();

    // The result that did not reach the file is taken back; storing it again succeeds once
    // the file can be written.
    EXPECT_EQ(state().saveData.scores[0][0], -1);
    // Since the failed result was taken back, this one goes into the first try again. Had it been
    // left in memory, the 9 would now be in the second try too, which the last check rules out.
    form().SaveTestResult();
    EXPECT_EQ(decodeRecord(fileBytes("save.dat")).scores[0][0], 9);
    EXPECT_EQ(decodeRecord(fileBytes("save.dat")).scores[1][0], -1);
}

TEST_F(SaveFileTest, FontFileThatCannotBeReplacedFailsTheSaveAfterTheSaveFile) {
    start();
    // Placed after start-up, so that the font file fails while saving and not while loading. A
    // folder cannot be replaced by a file.
    ASSERT_TRUE(QDir().mkdir(data.file(QStringLiteral("savedata/fs.dat"))));
    state().step = 4;
    EXPECT_FALSE(tk::runGuarded(&errors, [&] { form().SaveState(); }));
    ASSERT_EQ(errors.reports.size(), 1);
    EXPECT_TRUE(errors.reports[0].contains(QStringLiteral("fs.dat")))
        << errors.reports[0].toStdString();
    // save.dat is written before fs.dat, so the new step is on disk although SaveState() as a
    // whole failed.
    EXPECT_EQ(decodeRecord(fileBytes("save.dat")).step, 4);
    EXPECT_EQ(savedataEntries(), QStringList({"fs.dat", "save.dat"}));
}

// Results for one lesson fill its tries in order, so result i is looked up in try i. Step 5,
// chapter 10 is entry (5 - 1) * 10 + 9 = 49, the last of the 50. Month and day are written without
// leading zeros.
TEST_F(SaveFileTest, StoredResultCarriesTodaysDate) {
    struct Case {
        QDate today;
        std::string text;
    } cases[] = {{{2026, 10, 9}, "10/9"}, {{2027, 1, 1}, "1/1"}, {{2027, 12, 25}, "12/25"}};
    start();
    state().step = 5;
    state().chapter = 10;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        clock.date = cases[i].today;
        state().score = int(i);
        form().SaveTestResult();
        const DateCell cell = decodeRecord(fileBytes("save.dat")).dates[i][49];
        // The text is cut by its stored length, as the cell has no terminator.
        EXPECT_EQ(std::string(cell.text.data(), cell.length), cases[i].text);
        EXPECT_EQ(decodeRecord(fileBytes("save.dat")).scores[i][49], int(i));
    }
}

// Each notice of start-up says what happened, what is kept and what to do.
TEST_F(SaveFileTest, EachNoticeSaysWhatHappenedWhatIsKeptAndWhatToDo) {
    // Each case spoils one thing before start-up and expects the full wording, path included. The
    // unreadable lesson leaves the program usable, while the missing picture ends it, so the
    // notices promise different things.
    const struct {
        const char* what;
        std::function<void()> prepare;
        QString text;
    } cases[] = {
        {"a lesson file that cannot be read",
         [&] {
             data.removeFile(QStringLiteral("text/c3.txt"));
             ASSERT_TRUE(QDir().mkdir(data.file(QStringLiteral("text/c3.txt"))));
         },
         QStringLiteral("教材のファイルを読み込めなかったため、その章は空のまま表示します。"
                        "ほかの章と学習の記録はそのまま使えます。\n"
                        "ルミナを入れ直すか、教材のフォルダーをコピーし直すと、"
                        "次に起動したときから使えます。\n\n"
                        "ファイルを開くことができませんでした。\n%1\n"
                        "ファイルではなくフォルダーです。")
             .arg(data.shown(QStringLiteral("text/c3.txt")))},
        {"a missing picture", [&] { data.removeFile(QStringLiteral("bmp/bg.bmp")); },
         QStringLiteral("起動できませんでした。プログラムを終了します。"
                        "学習の記録はそのまま残っています。\n"
                        "ルミナを入れ直すか、下のファイルを元に戻してから、もう一度起動して"
                        "ください。\n\n"
                        "ファイルを開くことができませんでした。\n%1\n"
                        "ファイルまたはフォルダーが見つかりません。")
             .arg(data.shown(QStringLiteral("bmp/bg.bmp")))},
        {"a savedata that is a file",
         [&] {
             ASSERT_TRUE(QDir(data.file(QStringLiteral("savedata"))).removeRecursively());
             data.writeFile(QStringLiteral("savedata"), "not a folder");
         },
         QStringLiteral("学習の記録を置く savedata がフォルダーではなくファイルなので、"
                        "記録を読むことも保存することもできません。"
                        "ファイルの savedata はそのまま残します。\n"
                        "savedata という名前のファイルを別の名前に変えるか別の場所へ移してから、"
                        "ルミナを起動し直してください。\n\n%1")
             .arg(data.shown(QStringLiteral("savedata")))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        errors.reports.clear();
        c.prepare();
        start();
        ASSERT_EQ(errors.reports.size(), 1);
        EXPECT_EQ(errors.reports[0].toStdString(), c.text.toStdString());
        // The program goes before the data is repaired. The steps below undo each of the three
        // cases without asking which one ran: a folder in place of c3.txt is removed, and a
        // savedata that is a file is deleted, while QFile::remove leaves a real folder alone.
        program.reset();
        QDir(data.file(QStringLiteral("text/c3.txt"))).removeRecursively();
        QFile::remove(data.file(QStringLiteral("savedata")));
        QDir().mkpath(data.file(QStringLiteral("savedata")));
        // Brings back the lesson file and the picture that a case removed, so that the next start
        // shows one notice, its own.
        data.writeLessonFiles();
        data.writeBitmaps();
    }
}
