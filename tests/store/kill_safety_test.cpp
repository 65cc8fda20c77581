// A program killed at any moment of a save leaves whole files: the saver writes in a loop
// and is killed at random moments, many times, and each time the files it left are read.
// LUMINA_KILLS sets how many times (40 unless set), for a long run:
//     LUMINA_KILLS=320 ctest --test-dir build -R KillSafety --output-on-failure
#include "app/record.h"
#include "saver_rounds.h"
#include "support/fixture.h"
#include "toolkit/componentstream.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

using namespace lumina;

namespace {

int killCount() {
    const QByteArray count = qgetenv("LUMINA_KILLS");
    return count.isEmpty() ? 40 : count.toInt();
}

std::string fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

} // namespace

TEST(KillSafety, EveryFileLeftByAKilledSaveIsWhole) {
    testing_support::DataFolder data;
    const QString savePath = data.file(QStringLiteral("savedata/save.dat"));
    const QString fontPath = data.file(QStringLiteral("savedata/fs.dat"));
    std::mt19937 generator(20261009);
    std::uniform_int_distribution<int> delayMicroseconds(0, 30000);
    int lastRound = -1;
    const int kills = killCount();
    for (int kill = 0; kill < kills; ++kill) {
        QProcess saver;
        // In the folder, so that the saver opens it by its own path, which is not text.
        saver.setWorkingDirectory(data.path());
        saver.start(QStringLiteral(STORE_SAVER), {QStringLiteral(".")});
        ASSERT_TRUE(saver.waitForReadyRead(30000)) << "the saver did not save; kill " << kill;
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(generator)));
        saver.kill();
        ASSERT_TRUE(saver.waitForFinished(30000));

        const std::string save = fileBytes(savePath);
        ASSERT_EQ(save.size(), kRecordSize) << "kill " << kill;
        const SaveData record = decodeRecord(save);
        const int round = record.scores[0][0];
        EXPECT_TRUE(saver_rounds::holdsRound(record, round)) << "kill " << kill;
        // At least the run's first save, announced before the kill, is in the file.
        EXPECT_GT(round, lastRound) << "kill " << kill;
        lastRound = round;

        try {
            const tk::LabelProperties font = tk::readLabelStream(fileBytes(fontPath));
            ASSERT_TRUE(font.fontHeight.has_value());
            EXPECT_LE(*font.fontHeight, saver_rounds::fontHeight(0)) << "kill " << kill;
            EXPECT_GE(*font.fontHeight, saver_rounds::fontHeight(39)) << "kill " << kill;
        } catch (const tk::Error& error) {
            ADD_FAILURE() << "kill " << kill << ": " << error.message().toStdString();
        }
        // Each start removes what the kill before it left: besides the two files, at most
        // the temporary file of the save this kill cut short is there.
        const QStringList entries =
            QDir(data.file(QStringLiteral("savedata"))).entryList(QDir::Files);
        EXPECT_LE(entries.size(), 3) << "kill " << kill << ": " << entries.join(' ').toStdString();
    }
    std::printf("%d kills\n", kills);
}
