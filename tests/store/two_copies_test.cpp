// Two copies of the program on one data folder, as on a school's file server where the
// one-copy lock does not reach: every save takes in what the other copy saved meanwhile.
#include "app/record.h"
#include "app/rules.h"
#include "app/settings_window.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

namespace {

using lumina::SaveData;

constexpr char kMerged[] = "別のコンピューターで保存された記録と合わせました。";

void addSentence(SaveData& record, int n) {
    lumina::checklistChange([n](auto& list) { lumina::addToChecklist(list, n); })(record);
}

void removeSentence(SaveData& record, int n) {
    lumina::checklistChange([n](auto& list) { lumina::removeFromChecklist(list, n); })(record);
}

// What both copies start from: step 1, chapter 1; sentences 1 and 5 checked; one try of
// chapter 1 and one of step 2 chapter 3.
SaveData startingRecord() {
    SaveData record;
    lumina::clearResults(record, 0);
    record.step = 1;
    record.chapter = 1;
    record.showWabun = 1;
    record.showPoint = 1;
    for (int i = 0; i < 10; ++i)
        record.order[std::size_t(i)] = i + 1;
    addSentence(record, 1);
    addSentence(record, 5);
    lumina::storeResult(record, lumina::resultEntry(1, 1), 7, "10/1");
    lumina::storeResult(record, lumina::resultEntry(2, 3), 6, "10/2");
    return record;
}

class TwoCopiesTest : public testing_support::ProgramTest {
protected:
    QString savePath() const { return data.file(QStringLiteral("savedata/save.dat")); }

    // The record save.dat holds, which must be whole.
    SaveData fileRecord() const {
        QFile file(savePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(bytes.size(), qsizetype(lumina::kRecordSize));
        return lumina::decodeRecord(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    }

    // Another copy's save as it lands: a whole new file renamed over save.dat.
    void otherCopySaves(const SaveData& record) const {
        const QString next = data.file(QStringLiteral("savedata/save.dat.other"));
        QFile file(next);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(lumina::encodeRecord(record)));
        file.close();
        ASSERT_EQ(std::rename(QFile::encodeName(next).constData(),
                              QFile::encodeName(savePath()).constData()),
                  0);
    }
};

// Every command that saves, after the other copy saved each kind of change: the file holds
// both sides, and the record in memory (the check list shown included) is the file's.
TEST_F(TwoCopiesTest, EverySaveMakesItsOwnChangeToTheRecordTheOtherCopySaved) {
    const std::string today = lumina::dateText(clock.date.month(), clock.date.day());
    const struct {
        const char* what;
        std::function<void(SaveData&)> change;
    } others[] = {
        {"stored a score in the same chapter",
         [&](SaveData& r) { lumina::storeResult(r, lumina::resultEntry(1, 1), 9, "12/17"); }},
        {"stored a score in another chapter",
         [&](SaveData& r) { lumina::storeResult(r, lumina::resultEntry(2, 5), 9, "12/17"); }},
        {"added and removed check-list entries",
         [](SaveData& r) {
             addSentence(r, 42);
             removeSentence(r, 5);
         }},
        {"filled the check list to 100",
         [](SaveData& r) {
             for (int n = 300; r.checklist.back() == 0; ++n)
                 addSentence(r, n);
         }},
        {"cleared its results", [](SaveData& r) { lumina::clearResults(r, 0); }},
        {"changed step, chapter and the display switches",
         [](SaveData& r) {
             r.step = 3;
             r.chapter = 7;
             r.showWabun = 0;
             r.showShortcut = 1;
         }},
    };
    // Each command here, and the same change made to a record; a command that moves the
    // learner also sets the place, which the test takes from what the window shows.
    const struct {
        const char* what;
        std::function<void()> command;
        std::function<void(SaveData&)> change;
        bool movesPlace;
    } commands[] = {
        {"Check",
         [&] {
             state().sentence.pos = 2;
             form().img_checkClick();
         },
         [](SaveData& r) { addSentence(r, 2); }, false},
        {"Delete", [&] { form().img_deleteClick(); }, [](SaveData& r) { removeSentence(r, 1); },
         false},
        {"a stored score",
         [&] {
             state().score = 8;
             form().SaveTestResult();
         },
         [&](SaveData& r) { lumina::storeResult(r, lumina::resultEntry(1, 1), 8, today); }, false},
        {"実行 clearing the results",
         [&] {
             errors.answer = true;
             form().img_settingClick();
             ASSERT_TRUE(
                 QTest::qWaitFor([&] { return program->settingsWindow->isActiveWindow(); }));
             program->settingsWindow->CheckBox2->setChecked(true);
             QTest::mouseClick(program->settingsWindow->SpeedButton1, Qt::LeftButton);
         },
         [](SaveData& r) { lumina::clearResults(r, 0); }, false},
        {"Exit on another chapter",
         [&] {
             form().btn_c_upClick();
             errors.answer = true;
             EXPECT_TRUE(form().close());
         },
         [](SaveData&) {}, true},
    };
    for (const auto& command : commands) {
        for (const auto& other : others) {
            SCOPED_TRACE(std::string(command.what) + " after the other copy " + other.what);
            program.reset();
            errors.reports.clear();
            errors.notices.clear();
            data.writeFile(QStringLiteral("savedata/save.dat"),
                           QByteArray::fromStdString(lumina::encodeRecord(startingRecord())));
            start();
            SaveData theirs = startingRecord();
            other.change(theirs);
            otherCopySaves(theirs);

            command.command();

            SaveData expected = theirs;
            command.change(expected);
            SaveData alone = startingRecord();
            command.change(alone);
            for (SaveData* record : {&expected, &alone}) {
                if (!command.movesPlace) continue;
                record->step = state().step;
                record->chapter = state().chapter;
                std::copy(state().sentence.order.begin(), state().sentence.order.end(),
                          record->order.begin());
            }
            const SaveData saved = fileRecord();
            EXPECT_TRUE(saved == expected);
            EXPECT_EQ(saved.step, expected.step);
            EXPECT_EQ(saved.chapter, expected.chapter);
            EXPECT_EQ(saved.checklist, expected.checklist);
            EXPECT_EQ(saved.scores, expected.scores);
            EXPECT_TRUE(state().saveData == saved) << "the record in memory is the file's";
            EXPECT_TRUE(std::equal(saved.checklist.begin(), saved.checklist.end(),
                                   state().sentence.checklist.begin()));
            // Told once, where the other copy's progress was taken in.
            EXPECT_EQ(errors.notices.count(QString::fromUtf8(kMerged)), saved == alone ? 0 : 1);
        }
    }
}

// Alone on its folder the program saves exactly what it holds, and says nothing of a merge.
TEST_F(TwoCopiesTest, AloneOnTheFolderASaveWritesTheRecordInMemory) {
    data.writeFile(QStringLiteral("savedata/save.dat"),
                   QByteArray::fromStdString(lumina::encodeRecord(startingRecord())));
    start();
    state().sentence.pos = 2;
    form().img_checkClick();
    state().score = 8;
    form().SaveTestResult();
    QFile file(savePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), lumina::encodeRecord(state().saveData));
    EXPECT_EQ(errors.notices.count(QString::fromUtf8(kMerged)), 0);
}

// A save.dat the other side left short is kept beside the save, as a damaged file at start-up.
TEST_F(TwoCopiesTest, ARecordThatCannotBeTakenInIsSetAside) {
    data.writeFile(QStringLiteral("savedata/save.dat"),
                   QByteArray::fromStdString(lumina::encodeRecord(startingRecord())));
    start();
    const QByteArray cut =
        QByteArray::fromStdString(lumina::encodeRecord(startingRecord())).left(900);
    data.writeFile(QStringLiteral("savedata/save.dat"), cut);
    state().sentence.pos = 2;
    form().img_checkClick();
    EXPECT_TRUE(fileRecord() == state().saveData);
    const QStringList aside = QDir(data.file(QStringLiteral("savedata")))
                                  .entryList({QStringLiteral("save.dat.damaged-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile copy(data.file(QStringLiteral("savedata/") + aside[0]));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), cut);
    ASSERT_EQ(errors.reports.size(), 1);
    EXPECT_TRUE(errors.reports[0].contains(aside[0])) << errors.reports[0].toStdString();
}

// Two programs on one folder with no lock between them save in turn, 200 times, each with
// a record that the other's last save made stale: nothing either stored is lost.
TEST_F(TwoCopiesTest, TwoCopiesSavingInTurnLoseNothing) {
    start();
    lumina::Services services = program->services;
    lumina::Program second(services);
    second.mainWindow->reportStartUp();
    lumina::Program* copies[] = {program.get(), &second};

    std::map<int, std::vector<int>> scoresStored; // entry: its scores in the order stored
    std::set<int> checked;
    for (int i = 0; i < 200; ++i) {
        lumina::Program& copy = *copies[i % 2];
        lumina::State& st = copy.state;
        const int round = i / 2; // 0..99: each round one score and one check in all
        // A score for each of the 50 chapters, twice; a check of sentences 1..100.
        if (i % 4 < 2) {
            const int entry = (round / 2 + (i % 2) * 25) % 50;
            st.step = entry / 10 + 1;
            st.chapter = entry % 10 + 1;
            st.score = i % 11;
            copy.mainWindow->SaveTestResult();
            scoresStored[entry].push_back(st.score);
        } else {
            const int n = round / 2 * 2 + i % 2 + 1;
            st.step = (n - 1) / 100 + 1;
            st.chapter = (n - 1) / 10 % 10 + 1;
            st.sentence.random = 0;
            copy.mainWindow->BuildOrder(st.step, st.chapter);
            st.sentence.pos = (n - 1) % 10 + 1;
            ASSERT_EQ(copy.mainWindow->currentSentence(), n);
            copy.mainWindow->img_checkClick();
            checked.insert(n);
        }
        const SaveData saved = fileRecord();
        ASSERT_TRUE(copy.state.saveData == saved) << "save " << i;
    }
    const SaveData saved = fileRecord();
    for (const auto& [entry, scores] : scoresStored) {
        std::vector<int> inFile;
        for (int t = 0; t < lumina::kTries; ++t) {
            if (saved.scores[std::size_t(t)][std::size_t(entry)] != -1)
                inFile.push_back(saved.scores[std::size_t(t)][std::size_t(entry)]);
        }
        EXPECT_EQ(inFile, scores) << "entry " << entry;
    }
    const std::set<int> inList(saved.checklist.begin(),
                               std::find(saved.checklist.begin(), saved.checklist.end(), 0));
    EXPECT_EQ(inList, checked);
}

} // namespace
