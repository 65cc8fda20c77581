// The save file and the font file of a running program: what survives a restart, what
// start-up makes of files of every size and state, and saves that fail.
#include "app/record.h"
#include "platform/codec.h"
#include "platform/componentstream.h"
#include "support/fixture.h"
#include "test_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumina;
using namespace test_bytes;

namespace {

class SaveFileTest : public testing_support::ProgramTest {
protected:
    void restart() {
        program.reset();
        start();
    }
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
    QStringList savedataEntries() const {
        return QDir(data.file(QStringLiteral("savedata")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    const tk::Font& englishFont() { return form().Lbl_eibun->textFont(); }

    // The font of the English sentence when no font file has been read.
    tk::Font standardFont() {
        start();
        tk::Font font = englishFont();
        program.reset();
        return font;
    }
};

// A record as a learner's program leaves it: step 2, chapter 3, random order, a check list,
// the display settings switched, and results in every try.
SaveData learnersRecord() {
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
            record.scores[t][e] = (t + e) % 11;
            record.dates[t][e].length = 4;
            std::copy_n("9/30", 4, record.dates[t][e].text.begin());
        }
    }
    return record;
}

// Makes every write beyond `bytes` of a file fail with EFBIG, as a full disk fails it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limited{bytes, saved_.rlim_max};
        if (setrlimit(RLIMIT_FSIZE, &limited) != 0)
            throw std::runtime_error("cannot limit the file size");
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

} // namespace

TEST_F(SaveFileTest, EverythingSurvivesClosingAndStartingAgain) {
    start();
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
    form().SaveTestResult();
    tk::Font chosen = englishFont();
    chosen.name = tk::sjis("ＭＳ 明朝");
    chosen.charset = tk::charset::Ansi;
    chosen.color = tk::rgb(1, 2, 3);
    chosen.height = -30;
    chosen.style = tk::FontStyle{.italic = true, .underline = true, .strikeOut = true};
    chosen.pitch = tk::Pitch::Fixed;
    form().Lbl_eibun->setTextFont(chosen);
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

TEST_F(SaveFileTest, SaveFileOfAnySizeLoadsWhatItHolds) {
    const SaveData stored = learnersRecord();
    const std::string whole = encodeRecord(stored);
    struct Case {
        const char* what;
        std::string file;
        bool loads;
    } cases[] = {
        {"whole", whole, true},
        {"longer", whole + "more", true},
        {"1000 bytes", whole.substr(0, 1000), false},
    };
    for (const Case& c : cases) {
        writeSaveFile(c.file);
        restart();
        EXPECT_EQ(state().step, c.loads ? 2 : 1) << c.what;
        EXPECT_EQ(state().chapter, c.loads ? 3 : 1) << c.what;
        EXPECT_EQ(state().sentence.random, c.loads ? 1 : 0) << c.what;
        EXPECT_EQ(state().sentence.checklist[1], c.loads ? 500 : 0) << c.what;
        EXPECT_EQ(state().showPoint, c.loads ? 0 : 1) << c.what;
        EXPECT_EQ(state().showShortcut, c.loads ? 1 : 0) << c.what;
        // The first 1000 bytes reach into try 3: entries 0..36 of it come from the file.
        EXPECT_EQ(state().saveData.scores[2][36], stored.scores[2][36]) << c.what;
        EXPECT_EQ(state().saveData.scores[2][37], c.loads ? stored.scores[2][37] : -1) << c.what;
        EXPECT_EQ(state().saveData.dates[0][0].length, c.loads ? 4 : 0) << c.what;
        // A file that was not read whole is kept, and the learner is told so.
        EXPECT_EQ(errors.reports.size(), c.loads ? 0 : 1) << c.what;
        errors.reports.clear();
    }
}

TEST_F(SaveFileTest, DamagedFieldsTakeTheirDefaultsAndTheRestLoads) {
    SaveData damaged = learnersRecord();
    damaged.step = 7;
    damaged.chapter = 0;
    damaged.checklist[0] = -1;
    damaged.checklist[1] = 501;
    damaged.checklist[2] = 17;
    std::string bytes = encodeRecord(damaged);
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

TEST_F(SaveFileTest, FontFileThatCannotBeReadLeavesTheStandardFont) {
    const tk::Font standard = standardFont();
    writeSaveFile(encodeRecord(learnersRecord()));
    struct Case {
        const char* what;
        std::optional<std::string> stream;
    } cases[] = {
        {"missing", std::nullopt},
        {"empty", ""},
        {"truncated", kExample.substr(0, 60)},
        {"random bytes", "TPF0" + randomBytes(200, 3)},
        {"font height of -2^31",
         replaced(kExample, kHeightProperty, shortString("Font.Height") + hex("04 00 00 00 80"))},
        {"top near 2^31", replaced(kExample, shortString("Top") + hex("03 D2 00"),
                                   shortString("Top") + hex("04 FF FF FF 7F"))},
    };
    for (const Case& c : cases) {
        data.removeFile(QStringLiteral("savedata/fs.dat"));
        if (c.stream) writeFontFile(*c.stream);
        errors.reports.clear();
        restart();
        EXPECT_EQ(englishFont(), standard) << c.what;
        EXPECT_EQ(state().step, 2) << c.what;
        EXPECT_EQ(state().showShortcut, 1) << c.what;

        // A font file that is there but was not read is kept, and the learner is told so
        // once; the save file is written as ever.
        if (c.stream) {
            ASSERT_EQ(errors.reports.size(), 1) << c.what;
            EXPECT_TRUE(errors.reports[0].contains(data.file(QStringLiteral("savedata/fs.dat"))))
                << errors.reports[0].toStdString();
        } else {
            EXPECT_EQ(errors.reports, QStringList()) << c.what;
        }
        state().chapter = 5;
        ASSERT_TRUE(form().close()) << c.what;
        EXPECT_EQ(decodeRecord(fileBytes("save.dat")).chapter, 5) << c.what;
        if (c.stream) EXPECT_EQ(fileBytes("fs.dat"), *c.stream) << c.what;
        EXPECT_EQ(errors.reports.size(), c.stream ? 1 : 0) << c.what;
        writeSaveFile(encodeRecord(learnersRecord()));
    }
}

TEST_F(SaveFileTest, SaveFileThatWasNotReadIsNeverWrittenOver) {
    const QString savePath = data.file(QStringLiteral("savedata/save.dat"));
    // The file as it stands: its bytes, or where it links to.
    auto saveFileNow = [&] {
        const QFileInfo info(savePath);
        return info.isSymLink() ? "link to " + info.symLinkTarget().toStdString()
                                : fileBytes("save.dat");
    };
    struct Case {
        const char* what;
        std::function<void()> prepare;
    } cases[] = {
        {"shorter than a record",
         [&] { writeSaveFile(encodeRecord(learnersRecord()).substr(0, 1000)); }},
        // A file that opens but fails every read, whoever runs the test.
        {"unreadable", [&] { ASSERT_TRUE(QFile::link("/proc/self/mem", savePath)); }},
    };
    for (const Case& c : cases) {
        program.reset();
        errors.reports.clear();
        data.removeFile(QStringLiteral("savedata/save.dat"));
        writeFontFile(kExample);
        c.prepare();
        const std::string before = saveFileNow();
        start();
        ASSERT_EQ(errors.reports.size(), 1) << c.what;
        EXPECT_TRUE(
            errors.reports[0].contains(QStringLiteral("セーブファイルを読み込めませんでした")))
            << errors.reports[0].toStdString();
        EXPECT_TRUE(errors.reports[0].contains(savePath)) << errors.reports[0].toStdString();

        // The program goes on; what would save writes nothing and tells nothing more.
        EXPECT_TRUE(form().started()) << c.what;
        EXPECT_EQ(state().step, 1) << c.what;
        form().SaveState();
        state().score = 8;
        form().SaveTestResult();
        ASSERT_TRUE(form().close()) << c.what;
        EXPECT_EQ(saveFileNow(), before) << c.what;
        EXPECT_EQ(fileBytes("fs.dat"), kExample) << c.what;
        EXPECT_EQ(errors.reports.size(), 1) << c.what;
    }
}

namespace {

// Sets the file's immutable flag for the life of the guard, where the file system and the
// user's rights allow it.
class Immutable {
public:
    explicit Immutable(const QString& path) : fd_(::open(QFile::encodeName(path), O_RDONLY)) {
        int flags = 0;
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return;
        flags |= FS_IMMUTABLE_FL;
        set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~Immutable() {
        int flags = 0;
        if (set_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool set() const { return set_; }

private:
    int fd_;
    bool set_ = false;
};

} // namespace

TEST_F(SaveFileTest, SaveFileThatCannotBeMadeWritableIsReadAndKept) {
    const std::string record = encodeRecord(learnersRecord());
    writeSaveFile(record);
    writeFontFile(kExample);
    const QString savePath = data.file(QStringLiteral("savedata/save.dat"));
    ASSERT_EQ(chmod(QFile::encodeName(savePath).constData(), 0444), 0);
    const Immutable immutable(savePath);
    if (!immutable.set()) GTEST_SKIP() << "no immutable flag here";
    start();
    EXPECT_EQ(state().step, 2);
    EXPECT_EQ(state().sentence.checklist[1], 500);
    ASSERT_EQ(errors.reports.size(), 1);
    EXPECT_TRUE(errors.reports[0].contains(QStringLiteral("保存されません")))
        << errors.reports[0].toStdString();
    EXPECT_TRUE(errors.reports[0].contains(savePath)) << errors.reports[0].toStdString();

    // Usable, told once, and the window closes.
    form().SaveState();
    ASSERT_TRUE(form().close());
    EXPECT_EQ(errors.reports.size(), 1);
    EXPECT_EQ(fileBytes("save.dat"), record);
    EXPECT_EQ(fileBytes("fs.dat"), kExample);
}

TEST_F(SaveFileTest, FontFileOfTheEarlierPlatformGivesItsFont) {
    // The example's label with another face, navy by name, 30 pixels, italic.
    auto earlier = [](const std::string& faceName) {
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
        EXPECT_EQ(font.color, tk::rgb(0, 0, 128)) << c.what;
        EXPECT_EQ(font.height, -30) << c.what;
        EXPECT_EQ(font.style, tk::FontStyle{.italic = true}) << c.what;
        EXPECT_EQ(font.pitch, tk::Pitch::Default) << c.what;
        EXPECT_EQ(state().step, 2) << c.what;
    }
    EXPECT_EQ(errors.reports, QStringList());
}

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
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(state().step, 2);
}

TEST_F(SaveFileTest, WithoutSavedataFolderClosingReportsTheFailureAndStaysOpen) {
    ASSERT_TRUE(QDir(data.file(QStringLiteral("savedata"))).removeRecursively());
    start();
    EXPECT_EQ(state().step, 1);
    form().show();
    EXPECT_FALSE(form().close());
    EXPECT_TRUE(form().isVisible());
    ASSERT_EQ(errors.reports.size(), 1);
    EXPECT_TRUE(errors.reports[0].contains(QStringLiteral("save.dat")))
        << errors.reports[0].toStdString();
    EXPECT_TRUE(errors.reports[0].contains(QStringLiteral("見つかりません")))
        << errors.reports[0].toStdString();
}

TEST_F(SaveFileTest, SaveThatFailsHalfwayLeavesThePreviousFiles) {
    start();
    form().SaveState();
    const std::string previousSave = fileBytes("save.dat");
    const std::string previousFont = fileBytes("fs.dat");
    state().score = 9;
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(tk::runGuarded(&errors, [&] { form().SaveTestResult(); }));
    }
    EXPECT_EQ(fileBytes("save.dat"), previousSave);
    EXPECT_EQ(fileBytes("fs.dat"), previousFont);
    EXPECT_EQ(savedataEntries(), QStringList({"fs.dat", "save.dat"}));
    ASSERT_EQ(errors.reports.size(), 1);
    EXPECT_TRUE(errors.reports[0].contains(QStringLiteral("save.dat")))
        << errors.reports[0].toStdString();
    EXPECT_TRUE(errors.reports[0].contains(QStringLiteral("ディスクの空き容量が不足しています")))
        << errors.reports[0].toStdString();

    // The result that did not reach the file is taken back; storing it again succeeds once
    // the file can be written.
    EXPECT_EQ(state().saveData.scores[0][0], -1);
    form().SaveTestResult();
    EXPECT_EQ(decodeRecord(fileBytes("save.dat")).scores[0][0], 9);
    EXPECT_EQ(decodeRecord(fileBytes("save.dat")).scores[1][0], -1);
}

TEST_F(SaveFileTest, FontFileThatCannotBeReplacedFailsTheSaveAfterTheSaveFile) {
    start();
    ASSERT_TRUE(QDir().mkdir(data.file(QStringLiteral("savedata/fs.dat"))));
    state().step = 4;
    EXPECT_FALSE(tk::runGuarded(&errors, [&] { form().SaveState(); }));
    ASSERT_EQ(errors.reports.size(), 1);
    EXPECT_TRUE(errors.reports[0].contains(QStringLiteral("fs.dat")))
        << errors.reports[0].toStdString();
    EXPECT_EQ(decodeRecord(fileBytes("save.dat")).step, 4);
    EXPECT_EQ(savedataEntries(), QStringList({"fs.dat", "save.dat"}));
}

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
        EXPECT_EQ(std::string(cell.text.data(), cell.length), cases[i].text);
        EXPECT_EQ(decodeRecord(fileBytes("save.dat")).scores[i][49], int(i));
    }
}
