// Real sound: the player plays through a private sound server, PulseAudio and PipeWire in
// turn, into a null sink, whose monitor is recorded and read back as a timeline of which
// test tone was heard when.
#include "bench/nullsink.h"
#include "sound/pulse_wire.h"
#include "sound/sound_pulse.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using lumina::nullsink::Recorder;
using lumina::nullsink::ServerKind;
using lumina::nullsink::TonePart;

constexpr double kLowHz = 500;   // a whole number of cycles in each window
constexpr double kHighHz = 1200; // far enough from the low tone not to be taken for it
constexpr std::size_t kWindow = Recorder::kRate / 50; // 20 ms
constexpr int kVoiceRate = 16000;                     // the rate of the course's voices
// The recorder reads in fragments of 100 ms: PipeWire runs its whole output in periods as
// short as its shortest client asks for, and periods of a millisecond break up on a busy
// machine. The timeline is read from the samples, not from when they arrived.
constexpr int kRecorderLatencyMs = 100;

// One letter per 20 ms window of the recording: '.' silence, 'L' the low tone alone, 'H'
// the high tone alone, 'M' the low tone with another sound on top, '?' anything else (a
// window where one sound ends and the next begins).
char letterOf(std::span<const std::int16_t> window) {
    constexpr double kPresent = 4000; // the tones peak at 16384
    constexpr double kClean = 1500;
    using lumina::nullsink::residualRms;
    using lumina::nullsink::toneAmplitude;
    if (!lumina::nullsink::firstAbove({window.begin(), window.end()}, 0, 300)) return '.';
    const double low = toneAmplitude(window, kLowHz, Recorder::kRate);
    const double high = toneAmplitude(window, kHighHz, Recorder::kRate);
    if (low > kPresent) return residualRms(window, kLowHz, Recorder::kRate) < kClean ? 'L' : 'M';
    if (high > kPresent && residualRms(window, kHighHz, Recorder::kRate) < kClean) return 'H';
    return '?';
}

// Each case runs on one server, which serves the rest of its process's cases on that kind
// of server. The player is made after the server, and finds it as the program would.
class RealSound : public testing::TestWithParam<ServerKind> {
protected:
    void SetUp() override {
        if (!server_ || server_->kind() != GetParam()) {
            recorder_.reset();
            server_ = std::make_unique<lumina::nullsink::Server>(GetParam());
            if (server_->running()) {
                server_->serveThisProcess();
                recorder_ = std::make_unique<Recorder>(*server_, kRecorderLatencyMs);
            }
        }
        if (server_->missing())
            GTEST_SKIP() << qPrintable(server_->failure())
                         << " (scripts/install-packages installs it)";
        ASSERT_TRUE(server_->running()) << qPrintable(server_->failure());
        ASSERT_TRUE(recorder_->waitUntilRunning(10s)) << "parec records nothing";
        ASSERT_TRUE(folder_.isValid());
        player_ = std::make_unique<tk::PulseSoundPlayer>();
        start_ = recorder_->size();
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        QFile file(folder_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return file.fileName();
    }

    QString toneFile(const QString& name, const std::vector<TonePart>& parts) {
        return writeFile(name, tk::encodeWav(lumina::nullsink::tones(kVoiceRate, parts)));
    }

    // What was heard since the test began.
    std::string timeline() const {
        const std::vector<std::int16_t> heard = recorder_->samples(start_, recorder_->size());
        std::string letters;
        for (std::size_t at = 0; at + kWindow <= heard.size(); at += kWindow)
            letters += letterOf(std::span(heard).subspan(at, kWindow));
        if (GetParam() == ServerKind::PipeWire) forgiveOneMissedPeriod(letters);
        return letters;
    }

    // While a voice plays, PipeWire runs its whole output in periods of about half the
    // stream's 20 ms buffer; on a loaded two-core machine the server now and then misses one,
    // with the voice handed over whole long before (seen as one or two unclean windows inside
    // a voice played alone, no other sound on the server, about once in 40 plays). Once in a
    // timeline, a break of at most two windows inside the low tone is taken for that and counted as
    // the tone: the length still counts, and a player that starves or cuts its stream leaves
    // silence or a longer break.
    static void forgiveOneMissedPeriod(std::string& letters) {
        static const std::regex kBreak("L([M?]{1,2})L");
        std::smatch found;
        if (std::regex_search(letters, found, kBreak))
            letters.replace(std::size_t(found.position(1)), std::size_t(found.length(1)),
                            std::size_t(found.length(1)), 'L');
    }

    // Runs the event loop, which keeps the player's stream fed, until `letter` is heard.
    void waitToHear(char letter) {
        const auto deadline = lumina::nullsink::Clock::now() + 3s;
        while (timeline().find(letter) == std::string::npos) {
            ASSERT_LT(lumina::nullsink::Clock::now(), deadline) << "never heard " << letter;
            QTest::qWait(10);
        }
    }

    // `pattern` is a regular expression over the letters, in which '~' stands for an edge:
    // up to two windows where one sound gives way to the next.
    static void expectTimeline(const std::string& heard, std::string pattern) {
        for (std::size_t at; (at = pattern.find('~')) != std::string::npos;)
            pattern.replace(at, 1, "[.?M]{0,2}");
        EXPECT_TRUE(std::regex_match(heard, std::regex(pattern)))
            << "heard:    " << heard << "\nexpected: " << pattern;
    }

    static inline std::unique_ptr<lumina::nullsink::Server> server_;
    static inline std::unique_ptr<Recorder> recorder_;
    QTemporaryDir folder_;
    std::unique_ptr<tk::SoundPlayer> player_;
    std::size_t start_ = 0;
};

TEST_P(RealSound, AVoiceArrivesWholeAndUnbroken) {
    // Two seconds: a hundred times the stream's buffer.
    player_->play(toneFile("voice.wav", {{kLowHz, 2.0}}));
    waitToHear('L');
    QTest::qWait(2500);
    expectTimeline(timeline(), R"(\.*~L{97,100}~\.{10,})");
}

// A slow play sounds whole, 4/3 as long as the voice, and at the voice's pitch: a voice
// merely played slower, resampled, would sound at 375 Hz, which is no 'L'.
TEST_P(RealSound, ASlowPlayLastsFourThirdsAsLongAtTheVoicesPitch) {
    const QString voice = toneFile("voice.wav", {{kLowHz, 1.5}});
    const auto heardFor = [&](tk::Pace pace) {
        start_ = recorder_->size();
        player_->play(voice, pace);
        waitToHear('L');
        QTest::qWait(2500);
        const std::string heard = timeline();
        expectTimeline(heard, R"(\.*~L{70,}~\.{10,})");
        return double(std::count(heard.begin(), heard.end(), 'L'));
    };
    const double normal = heardFor(tk::Pace::Normal);
    const double slow = heardFor(tk::Pace::Slow);
    EXPECT_NEAR(slow / normal, 1 / 0.75, 0.03 / 0.75) << normal << " and " << slow << " windows";
}

TEST_P(RealSound, APlayEndsTheSoundStillPlayingEvenWhenItCannotPlay) {
    const QString longVoice = toneFile("long.wav", {{kLowHz, 3.0}});
    const QString directory = folder_.filePath("folder");
    QDir().mkpath(directory);
    // Neither may hold the window: a FIFO no one writes, an endless device.
    const QString fifo = folder_.filePath("fifo.wav");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString endless = folder_.filePath("endless.wav");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), endless));
    const std::pair<QString, const char*> cases[] = {
        {toneFile("chime.wav", {{kHighHz, 0.4}}), R"(\.*~L+~H{19,20}~\.{40,})"},
        {folder_.filePath("missing.wav"), R"(\.*~L+~\.{60,})"},
        {writeFile("damaged.wav", "RIFF....WAVEdata"), R"(\.*~L+~\.{60,})"},
        {directory, R"(\.*~L+~\.{60,})"},
        {fifo, R"(\.*~L+~\.{60,})"},
        {endless, R"(\.*~L+~\.{60,})"},
    };
    for (const auto& [second, pattern] : cases) {
        SCOPED_TRACE(qPrintable(second));
        start_ = recorder_->size();
        player_->play(longVoice);
        waitToHear('L');
        QTest::qWait(300);
        EXPECT_NO_THROW(player_->play(second));
        QTest::qWait(1500); // the long voice would still be playing
        expectTimeline(timeline(), pattern);
    }
}

TEST_P(RealSound, PlayingTheSameFileAgainRestartsItFromItsBeginning) {
    // 0.6 s low then 0.4 s high, replayed while the low part plays: the high part comes
    // 0.6 s after the replay, not after the first play.
    const QString voice = toneFile("voice.wav", {{kLowHz, 0.6}, {kHighHz, 0.4}});
    player_->play(voice);
    waitToHear('L');
    QTest::qWait(300);
    const std::size_t replayWindow = (recorder_->size() - start_) / kWindow;
    player_->play(voice);
    QTest::qWait(1500);
    const std::string heard = timeline();
    // The replay may show as an edge where the tone jumps in phase.
    expectTimeline(heard, R"(\.*~L+~L+~H{19,20}~\.{20,})");
    // Without the restart it would come some 15 windows after the replay; the slack above
    // covers the output's delay and the recorder's.
    const std::size_t highWindow = heard.find('H');
    EXPECT_GE(highWindow, replayWindow + 28) << heard;
    EXPECT_LE(highWindow, replayWindow + 40) << heard;
}

TEST_P(RealSound, UnplayableFilesAreSilentAndRaiseNothing) {
    const QString files[] = {
        folder_.filePath("missing.wav"),
        writeFile("empty.wav", {}),
        writeFile("text.wav", "not a sound at all"),
        writeFile("cut.wav",
                  tk::encodeWav(lumina::nullsink::tones(kVoiceRate, {{kLowHz, 1}})).left(30)),
    };
    for (const QString& file : files)
        EXPECT_NO_THROW(player_->play(file)) << qPrintable(file);
    QTest::qWait(700);
    expectTimeline(timeline(), R"(\.{30,})");
}

TEST_P(RealSound, ABeepSoundsOverAVoiceWithoutCuttingIt) {
    player_->play(toneFile("voice.wav", {{kLowHz, 1.5}}));
    waitToHear('L');
    QTest::qWait(300);
    player_->beep();
    QTest::qWait(1700);
    const std::string heard = timeline();
    expectTimeline(heard, R"(\.*~L+M+L+~\.{10,})");
    const auto voiceWindows =
        std::count(heard.begin(), heard.end(), 'L') + std::count(heard.begin(), heard.end(), 'M');
    EXPECT_NEAR(voiceWindows, 75, 2) << heard;
}

// The playback streams the server holds, each with its properties and its "index", as the
// server's own tool lists them.
using Properties = std::map<std::string, std::string>;
std::vector<Properties> streamsOnTheServer() {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    EXPECT_TRUE(pactl.waitForFinished(5000) && pactl.exitCode() == 0);
    std::vector<Properties> streams;
    const std::regex heading(R"(Sink Input #(\d+))");
    const std::regex property(R"re(\s+([\w.-]+) = "(.*)")re");
    std::smatch match;
    for (const QString& text : QString::fromUtf8(pactl.readAllStandardOutput()).split(u'\n')) {
        const std::string line = text.toStdString();
        if (std::regex_match(line, match, heading))
            streams.push_back({{"index", match[1].str()}});
        else if (!streams.empty() && std::regex_match(line, match, property))
            streams.back()[match[1]] = match[2];
    }
    return streams;
}

// The streams on the server once it holds `count`, or what it holds after two seconds.
std::vector<Properties> waitForStreams(std::size_t count) {
    const auto deadline = lumina::nullsink::Clock::now() + 2s;
    std::vector<Properties> streams = streamsOnTheServer();
    while (streams.size() != count && lumina::nullsink::Clock::now() < deadline) {
        QTest::qWait(20);
        streams = streamsOnTheServer();
    }
    return streams;
}

std::set<std::string> indexesOf(const std::vector<Properties>& streams) {
    std::set<std::string> indexes;
    for (const Properties& stream : streams)
        indexes.insert(stream.at("index"));
    return indexes;
}

TEST_P(RealSound, AKeyHeldDownPlaysTheLastPressWholeOnTheSameStreams) {
    const QString voice = toneFile("voice.wav", {{kLowHz, 0.4}});
    player_->play(voice);
    waitToHear('L');
    QTest::qWait(600);
    // One stream for each kind, voice and warning, kept for the player's life: a volume
    // control shows the trainer once, always the same.
    const std::set<std::string> streams = indexesOf(waitForStreams(2));
    ASSERT_EQ(streams.size(), 2u);
    // Auto-repeat: each press ends the voice before it.
    start_ = recorder_->size();
    for (int press = 0; press < 20; ++press) {
        player_->play(voice);
        QTest::qWait(press % 2 ? 1 : 30);
    }
    waitToHear('L');
    QTest::qWait(1500);
    // The presses: the tone jumps in phase at each; then the last press, whole.
    expectTimeline(timeline(), R"(\.*[LM?]*L{17,}~\.{30,})");
    EXPECT_EQ(indexesOf(streamsOnTheServer()), streams);
    player_.reset();
    EXPECT_EQ(waitForStreams(0).size(), 0u) << "a stream outlived the player";
}

TEST_P(RealSound, TheDesktopKnowsTheTrainerAndEachKindOfSound) {
    const std::vector<Properties> streams = waitForStreams(2);
    ASSERT_EQ(streams.size(), 2u);
    const Properties trainer = {
        {"application.name", "Lumina"},
        {"application.id", LUMINA_APP_ID},
        {"application.icon_name", LUMINA_APP_ID},
        {"application.process.id", std::to_string(QCoreApplication::applicationPid())},
        {"application.process.binary",
         QCoreApplication::applicationFilePath().section(u'/', -1).toStdString()},
    };
    std::set<std::string> roles;
    for (const Properties& stream : streams) {
        for (const auto& [name, value] : trainer)
            EXPECT_EQ(stream.count(name) ? stream.at(name) : "(none)", value) << name;
        EXPECT_FALSE(stream.count("application.language") == 0) << "no language";
        roles.insert(stream.count("media.role") ? stream.at("media.role") : "(none)");
    }
    EXPECT_EQ(roles, (std::set<std::string>{"music", "event"}));
}

TEST_P(RealSound, AServerThatStopsAnsweringIsLeftAndTheNextSoundContactsItAnew) {
    const QString voice = toneFile("voice.wav", {{kLowHz, 0.4}});
    player_->play(voice);
    waitToHear('L');
    QTest::qWait(600);
    server_->freeze();
    player_->play(voice);
    QTest::qWait(3500); // past the player's time limit for the server's reply
    start_ = recorder_->size();
    server_->thaw();
    QTest::qWait(1000);
    // The sound asked for of the stopped server does not come late...
    expectTimeline(timeline(), R"(\.{40,})");
    // ... and the next contacts the server anew.
    start_ = recorder_->size();
    player_->play(voice);
    waitToHear('L');
    QTest::qWait(1000);
    expectTimeline(timeline(), R"(\.*~L{17,20}~\.{30,})");
}

// What a stand-in for the server at a socket of its own does with each connection.
enum class Stand { Absent, Closes, Silent, RefusesAuth, TooOld, RepliesEmpty, SendsHugeLength };

// A command as a server writes it: numbers after the command and its tag.
QByteArray command(tk::pulse::Command name, std::uint32_t tag,
                   std::initializer_list<std::uint32_t> numbers = {}) {
    tk::pulse::CommandWriter writer(name, tag);
    for (std::uint32_t number : numbers)
        writer.u32(number);
    const std::vector<std::uint8_t> packet = writer.packet();
    return QByteArray(reinterpret_cast<const char*>(packet.data()), qsizetype(packet.size()));
}

class StandInServer {
public:
    StandInServer(const QString& path, Stand stand) : stand_(stand) {
        if (stand == Stand::Absent) return;
        EXPECT_TRUE(server_.listen(path)) << qPrintable(server_.errorString());
        QObject::connect(&server_, &QLocalServer::newConnection, [this] { answer(); });
    }

private:
    void answer() {
        while (QLocalSocket* client = server_.nextPendingConnection()) {
            constexpr std::uint32_t kAccessDenied = 1;
            switch (stand_) {
            case Stand::Closes:
                client->close();
                break;
            case Stand::RefusesAuth: // the first command is the introduction, tag 0
                client->write(command(tk::pulse::kError, 0, {kAccessDenied}));
                break;
            case Stand::TooOld: // the protocol of 2009, before the fields of a new stream
                client->write(command(tk::pulse::kReply, 0, {16}));
                break;
            case Stand::RepliesEmpty: // every command seems answered, with nothing in it
                for (std::uint32_t tag = 0; tag < 3; ++tag)
                    client->write(command(tk::pulse::kReply, tag));
                break;
            case Stand::SendsHugeLength: // a descriptor whose body would never end
                client->write(QByteArray(8, char(0xFF)) + QByteArray(12, 0));
                break;
            case Stand::Absent:
            case Stand::Silent:
                break;
            }
        }
    }

    Stand stand_;
    QLocalServer server_;
};

TEST_P(RealSound, AServerThatFailsLeavesSoundsSilentAndTheNextSoundContactsItAnew) {
    // The player's only address is a link, first to the stand-in, then to the real server.
    const std::string realServer = tk::pulseServerSockets().front();
    const QString address = folder_.filePath(QStringLiteral("server"));
    // Whether the stand-in stays while the next sound is asked for: the player must leave a
    // server that breaks the protocol on its own, but can only wait for a silent one.
    const std::tuple<Stand, const char*, bool> stands[] = {
        {Stand::Absent, "no server", true},
        {Stand::Closes, "closes the connection", true},
        {Stand::Silent, "answers nothing", false},
        {Stand::RefusesAuth, "refuses the client", true},
        {Stand::TooOld, "speaks an older protocol", true},
        {Stand::RepliesEmpty, "replies without the stream", true},
        {Stand::SendsHugeLength, "announces a packet of 4 GB", true},
    };
    const QString voice = toneFile("voice.wav", {{kLowHz, 0.4}});
    for (const auto& [stand, name, stays] : stands) {
        SCOPED_TRACE(name);
        const QString standIn = folder_.filePath(QStringLiteral("stand-in"));
        QFile::remove(address);
        ASSERT_TRUE(QFile::link(standIn, address));
        {
            auto server = std::make_unique<StandInServer>(standIn, stand);
            tk::PulseSoundPlayer player({QFile::encodeName(address).toStdString()});
            start_ = recorder_->size();
            player.play(voice);
            player.beep();
            QTest::qWait(700);
            expectTimeline(timeline(), R"(\.{30,})");

            // The next sound contacts the real server through the link.
            if (!stays) server.reset();
            QTest::qWait(100);
            QFile::remove(address);
            ASSERT_TRUE(QFile::link(QString::fromStdString(realServer), address));
            start_ = recorder_->size();
            player.play(voice);
            waitToHear('L');
            QTest::qWait(500); // the voice plays out before the next case listens
        }
        QFile::remove(standIn);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, RealSound, testing::ValuesIn(lumina::nullsink::kServerKinds),
                         [](const testing::TestParamInfo<ServerKind>& info) {
                             return std::string(lumina::nullsink::nameOf(info.param));
                         });

} // namespace
