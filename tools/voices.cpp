#include "tools/voices.h"

#include "storage/files.h"
#include "tools/output.h"
#include "tools/wav.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

namespace lumina::data {

namespace {

// Two cores: a third festival run would only wait.
constexpr int kParallelRuns = 2;

// The speaker, and her speed: a little slower than the voice's own, for beginners.
constexpr auto kFestivalVoice = "cmu_us_slt_arctic_hts";
constexpr double kSpeakingRate = 0.9;

// The first line of the stamps file names how the voices were made, so that a change of
// voice or finishing makes every voice again.
QString recipe() {
    return QStringLiteral("festival %1 at rate %2, %3 Hz, lead-in %4 ms, RMS %5 dBFS, peak %6 dBFS")
        .arg(QLatin1String(kFestivalVoice))
        .arg(kSpeakingRate)
        .arg(kVoiceSampleRate)
        .arg(kVoiceLeadInMs)
        .arg(kVoiceRmsDbfs)
        .arg(kVoicePeakDbfs);
}

QString stampsPath(const QString& folder) {
    return folder + QStringLiteral("/.stamps");
}

std::map<int, QString> readStamps(const QString& folder) {
    QFile file(stampsPath(folder));
    std::map<int, QString> stamps;
    if (!file.open(QIODevice::ReadOnly)) return stamps;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (lines.value(0) != recipe()) return stamps;
    for (const QString& line : lines.mid(1)) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0) stamps[line.left(tab).toInt()] = line.mid(tab + 1);
    }
    return stamps;
}

void writeStamps(const QString& folder, const std::map<int, QString>& stamps) {
    QString text = recipe() + QLatin1Char('\n');
    for (const auto& [number, stamp] : stamps)
        text += QStringLiteral("%1\t%2\n").arg(number, 3, 10, QLatin1Char('0')).arg(stamp);
    writeIfChanged(stampsPath(folder), text.toUtf8());
}

// What a voice is made from: its text, and after a tab the lexicon entries it uses.
QString stampOf(const QString& text, const Lexicon& lexicon) {
    const QString entries = entriesSaidIn(lexicon, text);
    return entries.isEmpty() ? text : text + QLatin1Char('\t') + entries;
}

QString findFestival() {
    const QString festival = QStandardPaths::findExecutable(QStringLiteral("festival"));
    if (festival.isEmpty())
        throw std::runtime_error("festival is not installed (Debian packages festival and "
                                 "festvox-us-slt-hts); it speaks the sentences' voices");
    return festival;
}

// A text as a Scheme string.
QString schemeString(QString text) {
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A festival script that says each job's text into its file in `scratch`, at the course's
// sample rate, with the lexicon's words said its way.
QString festivalScript(const std::vector<VoiceJob>& jobs, const Lexicon& lexicon,
                       const QTemporaryDir& scratch) {
    QString script = QStringLiteral("(voice_%1)\n"
                                    "(set! hts_engine_params\n"
                                    "  (append hts_engine_params '((\"-r\" %2))))\n")
                         .arg(QLatin1String(kFestivalVoice))
                         .arg(kSpeakingRate);
    for (const auto& [word, phones] : lexicon)
        script += QStringLiteral("(lex.add.entry (list %1 nil (lex.syllabify.phstress '(%2))))\n")
                      .arg(schemeString(word), phones);
    script += QStringLiteral("(define (say text file)\n"
                             "  (let ((wave (utt.wave (utt.synth (eval (list 'Utterance 'Text "
                             "text))))))\n"
                             "    (wave.resample wave %1)\n"
                             "    (wave.save wave file 'riff)))\n")
                  .arg(kVoiceSampleRate);
    for (const VoiceJob& job : jobs)
        script += QStringLiteral("(say %1 %2)\n")
                      .arg(schemeString(job.text),
                           schemeString(scratch.filePath(voiceFileName(job.number))));
    return script;
}

// Festival says the planned voices, each run a share of them, and each voice it made is
// finished and stored.
class FestivalRunner {
public:
    explicit FestivalRunner(VoicePlan& plan) : plan_(plan), festival_(findFestival()) {
        if (!scratch_.isValid())
            throw std::runtime_error("cannot create a temporary folder for festival's output");
    }

    // Returns the first failure, or an empty text when every voice was made.
    std::string run() {
        std::vector<std::vector<VoiceJob>> shares(kParallelRuns);
        for (size_t i = 0; i < plan_.jobs.size(); ++i)
            shares[i % kParallelRuns].push_back(plan_.jobs[i]);
        std::vector<std::unique_ptr<QProcess>> runs;
        for (size_t i = 0; i < shares.size(); ++i)
            if (!shares[i].empty()) runs.push_back(start(shares[i], i));
        std::string failure;
        for (size_t i = 0; i < runs.size(); ++i) {
            const std::string fault = finish(*runs[i], shares[i]);
            if (failure.empty()) failure = fault;
        }
        return failure;
    }

private:
    std::unique_ptr<QProcess> start(const std::vector<VoiceJob>& jobs, size_t index) {
        const QString script = scratch_.filePath(QStringLiteral("say%1.scm").arg(index));
        tk::files::replaceAtomically(script,
                                     festivalScript(jobs, plan_.lexicon, scratch_).toUtf8());
        auto process = std::make_unique<QProcess>();
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(festival_, {QStringLiteral("-b"), script});
        return process;
    }

    // Stores the voices of `jobs` that festival made; returns what went wrong with the
    // first one it did not make.
    std::string finish(QProcess& process, const std::vector<VoiceJob>& jobs) {
        process.waitForFinished(-1);
        const std::string said = process.error() == QProcess::FailedToStart
                                     ? process.errorString().toStdString()
                                     : process.readAllStandardError().trimmed().toStdString();
        for (const VoiceJob& job : jobs) {
            try {
                store(job);
            } catch (const std::exception& e) {
                return "festival could not speak sentence " + std::to_string(job.number) + " (" +
                       job.text.toStdString() + "): " + e.what() +
                       (said.empty() ? "" : "; festival said: " + said);
            }
        }
        return {};
    }

    void store(const VoiceJob& job) {
        const QString raw = scratch_.filePath(voiceFileName(job.number));
        const Sound voice = parseWav(tk::files::readAll(raw, tk::files::limits::kVoice));
        if (voice.sampleRate != kVoiceSampleRate)
            throw std::runtime_error("spoken at " + std::to_string(voice.sampleRate) + " Hz");
        tk::files::replaceAtomically(plan_.folder + QLatin1Char('/') + voiceFileName(job.number),
                                     encodeWav(finishVoice(voice)));
        QFile::remove(raw);
        plan_.stamps[job.number] = job.stamp;
    }

    VoicePlan& plan_;
    const QString festival_;
    QTemporaryDir scratch_;
};

} // namespace

QString voiceFileName(int number) {
    return QStringLiteral("%1.wav").arg(number, 3, 10, QLatin1Char('0'));
}

VoicePlan planVoices(const std::vector<Chapter>& course, const Lexicon& lexicon,
                     const QString& folder) {
    VoicePlan plan{folder, lexicon, readStamps(folder), {}, 0};
    for (const Chapter& chapter : course) {
        for (int index = 1; index <= kSentencesPerChapter; ++index) {
            const QString text = spokenSentence(chapter, index);
            const VoiceJob job{sentenceNumber(chapter.number, index), text, stampOf(text, lexicon)};
            const auto stamp = plan.stamps.find(job.number);
            const bool current =
                stamp != plan.stamps.end() && stamp->second == job.stamp &&
                QFile::exists(folder + QLatin1Char('/') + voiceFileName(job.number));
            if (current)
                ++plan.upToDate;
            else
                plan.jobs.push_back(job);
        }
    }
    return plan;
}

void makeVoices(VoicePlan& plan) {
    if (plan.jobs.empty()) return;
    const std::string failure = FestivalRunner(plan).run();
    writeStamps(plan.folder, plan.stamps);
    if (!failure.empty()) throw std::runtime_error(failure);
}

} // namespace lumina::data
