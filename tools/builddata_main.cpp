// lumina_builddata <course-folder> <data-folder>
// lumina_builddata --icons <icon-folder> <icon-name>
//
// Writes the folder the program runs from: text/ (the lesson files in CP932), onsei/ (the
// sentences' voices, decoded from the course's, and the chime), bmp/ (the main window's bitmaps)
// and an empty savedata/. Work that is already done is skipped, so a re-run is quick.
//
// With --icons it writes the program's icon for the desktop instead, as an icon theme's
// hicolor/ tree under <icon-folder>.
#include "toolkit/font.h"
#include "tools/bitmaps.h"
#include "tools/chime.h"
#include "tools/course.h"
#include "tools/icons.h"
#include "tools/output.h"
#include "tools/voices.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <exception>

namespace {

using namespace lumina::data;

QString under(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + name;
}

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Counts how many outputs a phase wrote and how many already matched.
struct Tally {
    int written = 0;
    int upToDate = 0;
    void add(bool wrote) { ++(wrote ? written : upToDate); }
    QString text() const {
        return QStringLiteral("%1 written, %2 up to date").arg(written).arg(upToDate);
    }
};

void buildText(const std::vector<Chapter>& course, const QString& data) {
    const QString folder = under(data, QStringLiteral("text"));
    makeFolder(folder);
    Tally tally;
    for (const Chapter& chapter : course)
        tally.add(writeIfChanged(under(folder, chapter.fileName), lessonFile(chapter)));
    say(QStringLiteral("text:     %1 lesson files, %2").arg(course.size()).arg(tally.text()));
}

void buildBitmaps(const QString& data) {
    const QString folder = under(data, QStringLiteral("bmp"));
    makeFolder(folder);
    Tally tally;
    for (const NamedImage& image : renderBitmaps())
        tally.add(writeIfChanged(under(folder, image.fileName), bmpBytes(image.image)));
    say(QStringLiteral("bmp:      %1 bitmaps, %2")
            .arg(tally.written + tally.upToDate)
            .arg(tally.text()));
}

void buildChime(const QString& onsei) {
    const bool wrote =
        writeIfChanged(under(onsei, QStringLiteral("seikai.wav")), encodeWav(chime()));
    say(QStringLiteral("chime:    seikai.wav %1").arg(wrote ? "written" : "up to date"));
}

void buildVoices(const std::vector<Chapter>& course, const QString& courseFolder,
                 const QString& onsei) {
    const DecodedVoices voices =
        decodeVoices(course, under(courseFolder, kVoicesFolderName), onsei);
    say(QStringLiteral("voices:   %1 decoded, %2 up to date")
            .arg(voices.decoded)
            .arg(voices.upToDate));
}

void build(const QString& courseFolder, const QString& data) {
    const std::vector<Chapter> course = readCourse(courseFolder);
    if (course.empty())
        throw std::runtime_error("no lesson files cN.txt in " + courseFolder.toStdString());
    buildText(course, data);
    buildBitmaps(data);
    const QString onsei = under(data, QStringLiteral("onsei"));
    makeFolder(onsei);
    buildChime(onsei);
    buildVoices(course, courseFolder, onsei);
    // The learner's saves go here; what is already in it belongs to the learner.
    makeFolder(under(data, QStringLiteral("savedata")));
    say(QStringLiteral("savedata: ready"));
}

void buildIcons(const QString& folder, const QString& name) {
    Tally tally;
    for (const IconFile& icon : renderIcons(name)) {
        const QString path = under(folder, icon.path);
        makeFolder(QFileInfo(path).path());
        tally.add(writeIfChanged(path, icon.bytes));
    }
    say(QStringLiteral("icons:    %1").arg(tally.text()));
}

} // namespace

int main(int argc, char* argv[]) {
    // The builder draws into images only; it needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool icons = args.size() == 4 && args[1] == QLatin1String("--icons");
    if (args.size() != 3 && !icons) {
        std::fprintf(stderr, "usage: lumina_builddata <course-folder> <data-folder>\n"
                             "       lumina_builddata --icons <icon-folder> <icon-name>\n");
        return 2;
    }
    tk::installFontSubstitutes();
    QElapsedTimer clock;
    clock.start();
    try {
        if (icons)
            buildIcons(args[2], args[3]);
        else
            build(args[1], args[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumina_builddata: %s\n", e.what());
        return 1;
    }
    say(QStringLiteral("done in %1 s").arg(clock.elapsed() / 1000.0, 0, 'f', 1));
    return 0;
}
