// lumina_makevoices <course-folder> <engine-and-settings> <speaker> [<speaker-argument> ...]
//
// Makes the stored voices of the course's sentences that changed, or all of them when the
// recipe (the engine, voice and settings the speaker uses) is not the one they were made
// with: the speaker says them, they are finished for the player, compressed losslessly
// into <course-folder>/voices/ and recorded there. scripts/make-voices runs it with the
// speech engine it fetched.
#include "tools/course.h"
#include "tools/output.h"
#include "tools/voices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    using namespace lumina::data;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(
            stderr,
            "usage: lumina_makevoices <course-folder> <recipe> <speaker> [<argument> ...]\n");
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    try {
        const std::vector<Chapter> course = readCourse(args[1]);
        const QString folder = args[1] + QLatin1Char('/') + kVoicesFolderName;
        makeFolder(folder);
        // The finishing belongs to how the voices were made as much as the engine's settings.
        const QString recipe = QStringLiteral("%1; %2 Hz, lead-in %3 ms, RMS %4 dBFS, peak %5 dBFS")
                                   .arg(args[2])
                                   .arg(kVoiceSampleRate)
                                   .arg(kVoiceLeadInMs)
                                   .arg(kVoiceRmsDbfs)
                                   .arg(kVoicePeakDbfs);
        const Speaker speaker{args[3], args.mid(4), recipe};
        const std::vector<int> numbers = voicesToMake(course, folder, speaker.recipe);
        std::printf("voices: making %zu, %zu up to date\n", numbers.size(),
                    course.size() * kSentencesPerChapter - numbers.size());
        std::fflush(stdout);
        makeVoices(course, folder, numbers, speaker);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumina_makevoices: %s\n", e.what());
        return 1;
    }
    std::printf("done in %.1f s\n", clock.elapsed() / 1000.0);
    return 0;
}
