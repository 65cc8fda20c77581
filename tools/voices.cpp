/*
 * Makes, records and decodes the spoken sentences of the course. voicesToMake compares the course
 * with the record in the voices folder and lists the sentences whose voice is missing or outdated.
 * makeVoices has the speaker say them into a temporary folder, finishes them, packs them with flac
 * and then updates the record. decodeVoices goes the other way, unpacking stored voices to WAV
 * files and noting in a stamps file which stored bytes each came from. Sentence numbers tie the
 * steps together, through the three-digit file names and the keys of the maps.
 */
#include "tools/voices.h"

#include "storage/files.h"
#include "tools/output.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

namespace lumina::data {

namespace {

// Two cores: a third speaker run would only wait.
constexpr int kParallelRuns = 2;

QString under(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + name;
}

std::runtime_error failure(const QString& what) {
    return std::runtime_error(what.toStdString());
}

// What the voice of every sentence of the course must say, by sentence number.
std::map<int, QString> spokenSentences(const std::vector<Chapter>& course) {
    // The map is ordered by number, so job shares, stale lists and the record come out in
    // ascending order.
    std::map<int, QString> spoken;
    for (const Chapter& chapter : course)
        for (int index = 1; index <= kSentencesPerChapter; ++index)
            spoken[sentenceNumber(chapter.number, index)] = spokenSentence(chapter, index);
    return spoken;
}

// Called only when flac is about to run, so a run with nothing to pack or decode does not need it
// installed.
QString findFlac() {
    const QString flac = QStandardPaths::findExecutable(QStringLiteral("flac"));
    if (flac.isEmpty())
        throw failure(QStringLiteral("flac is not installed (Debian package flac); it decodes "
                                     "and stores the course's voices"));
    return flac;
}

// Runs flac in `folder` with `arguments`; throws what it said when it fails.
void runFlac(const QString& folder, const QStringList& arguments) {
    QProcess flac;
    flac.setWorkingDirectory(folder);
    // --force lets flac overwrite a voice stored earlier, which remaking a sentence depends on.
    // File names in `arguments` are relative to the working folder set above.
    flac.start(findFlac(),
               QStringList{QStringLiteral("--silent"), QStringLiteral("--force")} + arguments);
    flac.waitForFinished(-1);
    // The arguments can name a great many files, so the message keeps just their first 200
    // characters.
    if (flac.exitStatus() != QProcess::NormalExit || flac.exitCode() != 0)
        throw failure(QStringLiteral("flac %1 failed: %2")
                          .arg(arguments.join(QLatin1Char(' ')).left(200),
                               QString::fromLocal8Bit(flac.readAllStandardError()).trimmed()));
}

// The speaker says its share of the voices into `scratch`; run() waits for every run and
// returns the first fault, or an empty text when each run ended well.
class SpeakerRuns {
public:
    SpeakerRuns(const Speaker& speaker, const QString& scratch)
        : speaker_(speaker), scratch_(scratch) {}

    QString run(const std::map<int, QString>& jobs) {
        std::vector<QByteArray> shares(kParallelRuns);
        int i = 0;
        // Deals the jobs out in turn by position, not by sentence number, so the shares stay even
        // whatever gaps the numbers have: jobs 5, 7 and 9 give 5 and 9 to the first run and 7 to
        // the second.
        for (const auto& [number, text] : jobs)
            shares[i++ % kParallelRuns] +=
                QStringLiteral("%1\t%2\n").arg(number, 3, 10, QLatin1Char('0')).arg(text).toUtf8();
        std::vector<std::unique_ptr<QProcess>> runs;
        // All runs start before the first is waited for, so they work side by side. A single job
        // leaves one share empty, and no process starts for it.
        for (const QByteArray& share : shares)
            if (!share.isEmpty()) runs.push_back(start(share));
        QString fault;
        for (const auto& process : runs) {
            process->waitForFinished(-1);
            // A program that never started still shows a normal exit with code 0, so the start
            // error has to be tested as well.
            const bool ended = process->exitStatus() == QProcess::NormalExit &&
                               process->exitCode() == 0 &&
                               process->error() != QProcess::FailedToStart;
            if (!ended && fault.isEmpty())
                fault = QStringLiteral("the speaker %1 failed: %2")
                            .arg(speaker_.program,
                                 process->error() == QProcess::FailedToStart
                                     ? process->errorString()
                                     : QString::fromLocal8Bit(process->readAllStandardError())
                                           .trimmed());
        }
        return fault;
    }

private:
    // The scratch folder goes last, after the speaker's own arguments. Closing the write channel,
    // which happens once the lines are sent, gives the speaker its end of input; without it a
    // speaker that reads to the end would wait forever, and so would run().
    std::unique_ptr<QProcess> start(const QByteArray& lines) {
        auto process = std::make_unique<QProcess>();
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(speaker_.program, speaker_.arguments + QStringList{scratch_});
        process->write(lines);
        process->closeWriteChannel();
        return process;
    }

    // A reference: the Speaker must outlive this object.
    const Speaker& speaker_;
    const QString scratch_;
};

// The speaker's voice of sentence `number` in `scratch`, finished for the player.
Sound finishedVoice(const QString& scratch, int number) {
    const Sound voice = parseWav(
        tk::files::readAll(under(scratch, voiceFileName(number)), tk::files::limits::kVoice));
    // Nothing here resamples, so a voice at another rate stops the work instead of being stored.
    if (voice.sampleRate != kVoiceSampleRate)
        throw failure(QStringLiteral("the speaker said sentence %1 at %2 Hz, not %3 Hz")
                          .arg(number)
                          .arg(voice.sampleRate)
                          .arg(kVoiceSampleRate));
    return finishVoice(voice);
}

QString stampsPath(const QString& onsei) {
    return under(onsei, QStringLiteral(".stamps"));
}

// Sentence number -> the hash of the stored voice its WAV file was decoded from.
std::map<int, QByteArray> readStamps(const QString& onsei) {
    std::map<int, QByteArray> stamps;
    QFile file(stampsPath(onsei));
    // Without a readable stamps file nothing counts as decoded, and decodeVoices unpacks every
    // voice again.
    if (!file.open(QIODevice::ReadOnly)) return stamps;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // Skips malformed lines, among them the empty piece after the last newline.
        if (fields.size() == 2) stamps[fields[0].toInt()] = fields[1];
    }
    return stamps;
}

void writeStamps(const QString& onsei, const std::map<int, QByteArray>& stamps) {
    QByteArray text;
    for (const auto& [number, hash] : stamps)
        text += QByteArray::number(number) + '\t' + hash + '\n';
    writeIfChanged(stampsPath(onsei), text);
}

// Hex keeps the hash free of tabs and newlines, which separate the fields and lines of the stamps
// file.
QByteArray hashOf(const QString& path) {
    return QCryptographicHash::hash(tk::files::readAll(path, tk::files::limits::kVoice),
                                    QCryptographicHash::Sha256)
        .toHex();
}

} // namespace

// Pads to three digits, so 7 gives "007.wav". The speaker must use the same name, since makeVoices
// looks for it in the scratch folder.
QString voiceFileName(int number) {
    return QStringLiteral("%1.wav").arg(number, 3, 10, QLatin1Char('0'));
}

// Shares its stem with voiceFileName because flac only swaps the extension when it packs or
// unpacks.
QString storedVoiceName(int number) {
    return QStringLiteral("%1.flac").arg(number, 3, 10, QLatin1Char('0'));
}

VoiceRecord readVoiceRecord(const QString& voicesFolder) {
    const QString path = under(voicesFolder, kVoiceRecordName);
    VoiceRecord record;
    // No record means an empty recipe and no entries, so staleVoices lists the whole course.
    if (!QFile::exists(path)) return record;
    static const QRegularExpression entry(QStringLiteral("^([0-9]{3})\t(.+)$"));
    const QStringList lines =
        QString::fromUtf8(tk::files::readAll(path, tk::files::limits::kLessonFile))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first line is the recipe; each later one is an entry, so "007", a tab and "Hello."
    // become spoken[7] = "Hello.".
    record.recipe = lines.value(0);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = entry.match(lines[i]);
        if (!match.hasMatch())
            throw failure(QStringLiteral("%1:%2: not a sentence number, a tab and what its voice "
                                         "says")
                              .arg(kVoiceRecordName)
                              .arg(i + 1));
        record.spoken[match.captured(1).toInt()] = match.captured(2);
    }
    return record;
}

void writeVoiceRecord(const QString& voicesFolder, const VoiceRecord& record) {
    QString text = record.recipe + QLatin1Char('\n');
    for (const auto& [number, spoken] : record.spoken)
        text += QStringLiteral("%1\t%2\n").arg(number, 3, 10, QLatin1Char('0')).arg(spoken);
    writeIfChanged(under(voicesFolder, kVoiceRecordName), text.toUtf8());
}

// A voice is stale when it has no entry, its text changed or its stored file is gone. The recipe
// is not compared here; voicesToMake does that.
std::vector<int> staleVoices(const std::vector<Chapter>& course, const QString& voicesFolder,
                             const VoiceRecord& record) {
    std::vector<int> stale;
    for (const auto& [number, spoken] : spokenSentences(course)) {
        const auto recorded = record.spoken.find(number);
        if (recorded == record.spoken.end() || recorded->second != spoken ||
            !QFile::exists(under(voicesFolder, storedVoiceName(number))))
            stale.push_back(number);
    }
    return stale;
}

std::vector<int> voicesToMake(const std::vector<Chapter>& course, const QString& voicesFolder,
                              const QString& recipe) {
    VoiceRecord record = readVoiceRecord(voicesFolder);
    // Entries made with another recipe say nothing about the voices wanted now; clearing them
    // makes every sentence stale.
    if (record.recipe != recipe) record.spoken.clear();
    return staleVoices(course, voicesFolder, record);
}

void makeVoices(const std::vector<Chapter>& course, const QString& voicesFolder,
                const std::vector<int>& numbers, const Speaker& speaker) {
    if (numbers.empty()) return;
    QTemporaryDir scratch;
    if (!scratch.isValid()) throw failure(QStringLiteral("cannot create a temporary folder"));
    const std::map<int, QString> spoken = spokenSentences(course);
    std::map<int, QString> jobs;
    // at() throws std::out_of_range for a number the course does not have. A number given twice
    // becomes one job.
    for (int number : numbers)
        jobs[number] = spoken.at(number);
    // The fault is held back until the voices that were made are stored and recorded, so a later
    // run need not repeat them. If 1 to 5 were asked for and only 4 failed, 4 alone of these is
    // still stale.
    const QString fault = SpeakerRuns(speaker, scratch.path()).run(jobs);

    // Every voice the speaker made is finished and stored, even when a run failed.
    VoiceRecord record = readVoiceRecord(voicesFolder);
    // Old entries must not pass under the new recipe. Dropping them leaves sentences outside
    // `numbers` stale until they are made too.
    if (record.recipe != speaker.recipe) record = {speaker.recipe, {}};
    QStringList made;
    for (const auto& [number, text] : jobs) {
        if (!QFile::exists(under(scratch.path(), voiceFileName(number)))) continue;
        // The finished voice replaces the raw one under the same name, so flac packs the finished
        // form.
        tk::files::replaceAtomically(under(scratch.path(), voiceFileName(number)),
                                     encodeWav(finishedVoice(scratch.path(), number)));
        made << voiceFileName(number);
    }
    // flac runs inside the scratch folder, so the target path must be absolute. The prefix is
    // simply put before each file name, hence the closing slash.
    if (!made.isEmpty())
        runFlac(scratch.path(),
                QStringList{QStringLiteral("--best"), QStringLiteral("--output-prefix=") +
                                                          QDir(voicesFolder).absolutePath() +
                                                          QLatin1Char('/')} +
                    made);
    // Reached only after flac succeeded; if packing throws, the record file stays as it was.
    for (const auto& [number, text] : jobs)
        if (made.contains(voiceFileName(number))) record.spoken[number] = text;
    writeVoiceRecord(voicesFolder, record);
    if (!fault.isEmpty()) throw failure(fault);
    // Catches a speaker that ended without an error yet left out a sentence.
    if (made.size() != qsizetype(jobs.size()))
        throw failure(
            QStringLiteral("the speaker made %1 of %2 voices").arg(made.size()).arg(jobs.size()));
}

DecodedVoices decodeVoices(const std::vector<Chapter>& course, const QString& voicesFolder,
                           const QString& onsei) {
    std::map<int, QByteArray> stamps = readStamps(onsei);
    std::map<int, QByteArray> hashes;
    QStringList toDecode;
    DecodedVoices tally;
    // The whole course is checked before anything is decoded, so a missing voice throws while
    // `onsei` is still untouched.
    for (const auto& [number, spoken] : spokenSentences(course)) {
        const QString stored = under(voicesFolder, storedVoiceName(number));
        if (!QFile::exists(stored))
            throw failure(QStringLiteral("no voice for sentence %1 in %2 (the author makes it "
                                         "with scripts/make-voices)")
                              .arg(number)
                              .arg(voicesFolder));
        hashes[number] = hashOf(stored);
        // An unknown number gets an empty stamp here, which matches no hash, so its voice is
        // decoded. The WAV file must exist too, as a stamp outlives a deleted file.
        if (stamps[number] == hashes[number] && QFile::exists(under(onsei, voiceFileName(number))))
            ++tally.upToDate;
        else
            toDecode << storedVoiceName(number);
    }
    if (toDecode.isEmpty()) return tally;

    QTemporaryDir scratch;
    if (!scratch.isValid()) throw failure(QStringLiteral("cannot create a temporary folder"));
    runFlac(voicesFolder,
            QStringList{QStringLiteral("--decode"),
                        QStringLiteral("--output-prefix=") + scratch.path() + QLatin1Char('/')} +
                toDecode);
    for (const QString& name : toDecode) {
        // Takes the number back from the name: "007.flac" gives 7.
        const int number = name.section(QLatin1Char('.'), 0, 0).toInt();
        const Sound voice = parseWav(tk::files::readAll(
            under(scratch.path(), voiceFileName(number)), tk::files::limits::kVoice));
        if (voice.sampleRate != kVoiceSampleRate)
            throw failure(QStringLiteral("%1: %2 Hz, not %3 Hz")
                              .arg(under(voicesFolder, name))
                              .arg(voice.sampleRate)
                              .arg(kVoiceSampleRate));
        writeIfChanged(under(onsei, voiceFileName(number)), encodeWav(voice));
        stamps[number] = hashes[number];
        ++tally.decoded;
    }
    // Written last: if a voice above throws, the old stamps remain and the next run decodes the
    // same voices again, leaving files that already match alone.
    writeStamps(onsei, stamps);
    return tally;
}

} // namespace lumina::data
