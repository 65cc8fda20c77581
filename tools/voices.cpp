#include "tools/voices.h"

#include "platform/files.h"
#include "tools/output.h"
#include "tools/wav.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <stdexcept>

namespace lumina::data {

namespace {

// Two cores: a third flite run would only wait.
constexpr int kParallelRuns = 2;

// The first line of the stamps file names how the voices were made, so that a change of
// voice or finishing makes every voice again.
QString recipe() {
    return QStringLiteral("flite slt, lead-in %1 ms, RMS %2 dBFS, peak %3 dBFS")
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
    for (const auto& [number, english] : stamps)
        text += QStringLiteral("%1\t%2\n").arg(number, 3, 10, QLatin1Char('0')).arg(english);
    writeIfChanged(stampsPath(folder), text.toUtf8());
}

QString findFlite() {
    const QString flite = QStandardPaths::findExecutable(QStringLiteral("flite"));
    if (flite.isEmpty())
        throw std::runtime_error("flite is not installed (Debian package flite); it speaks the "
                                 "sentences' voices");
    return flite;
}

// Runs flite for the planned jobs, a few at a time, and finishes each voice it speaks.
class FliteRunner {
public:
    explicit FliteRunner(VoicePlan& plan) : plan_(plan), flite_(findFlite()) {
        if (!scratch_.isValid())
            throw std::runtime_error("cannot create a temporary folder for flite's output");
    }

    // Returns the first failure, or an empty text when every voice was made.
    std::string run() {
        for (int i = 0; i < kParallelRuns; ++i)
            startNext();
        if (running_ > 0) loop_.exec();
        return failure_;
    }

private:
    QString rawPath(const VoiceJob& job) const {
        return scratch_.filePath(voiceFileName(job.number));
    }

    void startNext() {
        if (next_ == plan_.jobs.size() || !failure_.empty()) return;
        const VoiceJob job = plan_.jobs[next_++];
        auto* process = new QProcess;
        QObject::connect(process, &QProcess::finished, process,
                         [this, process, job] { finish(process, job); });
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [this, process, job](QProcess::ProcessError error) {
                             if (error == QProcess::FailedToStart) finish(process, job);
                         });
        ++running_;
        process->start(flite_,
                       {QStringLiteral("-voice"), QStringLiteral("slt"), QStringLiteral("-t"),
                        job.text, QStringLiteral("-o"), rawPath(job)});
    }

    void finish(QProcess* process, const VoiceJob& job) {
        try {
            if (process->error() == QProcess::FailedToStart ||
                process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
                throw std::runtime_error(process->errorString().toStdString() + " " +
                                         process->readAllStandardError().trimmed().toStdString());
            store(job);
        } catch (const std::exception& e) {
            if (failure_.empty())
                failure_ = "flite could not speak sentence " + std::to_string(job.number) + " (" +
                           job.text.toStdString() + "): " + e.what();
        }
        process->deleteLater();
        --running_;
        startNext();
        if (running_ == 0) loop_.quit();
    }

    void store(const VoiceJob& job) {
        const QString raw = rawPath(job);
        const Sound voice =
            finishVoice(parseWav(tk::files::readAll(raw, tk::files::limits::kVoice)));
        tk::files::replaceAtomically(plan_.folder + QLatin1Char('/') + voiceFileName(job.number),
                                     encodeWav(voice));
        QFile::remove(raw);
        plan_.stamps[job.number] = job.text;
    }

    VoicePlan& plan_;
    const QString flite_;
    QTemporaryDir scratch_;
    QEventLoop loop_;
    size_t next_ = 0;
    int running_ = 0;
    std::string failure_;
};

} // namespace

QString voiceFileName(int number) {
    return QStringLiteral("%1.wav").arg(number, 3, 10, QLatin1Char('0'));
}

VoicePlan planVoices(const std::vector<Chapter>& course, const QString& folder) {
    VoicePlan plan{folder, readStamps(folder), {}, 0};
    for (const Chapter& chapter : course) {
        for (int index = 1; index <= kSentencesPerChapter; ++index) {
            const VoiceJob job{sentenceNumber(chapter.number, index),
                               spokenSentence(chapter, index)};
            const auto stamp = plan.stamps.find(job.number);
            const bool current =
                stamp != plan.stamps.end() && stamp->second == job.text &&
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
    const std::string failure = FliteRunner(plan).run();
    writeStamps(plan.folder, plan.stamps);
    if (!failure.empty()) throw std::runtime_error(failure);
}

} // namespace lumina::data
