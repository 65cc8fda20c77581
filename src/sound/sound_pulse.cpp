#include "sound/sound_pulse.h"

#include "environment/environment.h"
#include "sound/pace.h"
#include "sound/pulse_session.h"
#include "storage/file_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QSysInfo>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tk {

namespace {

// What the client holds for a server that does not read: a sound of several seconds and its
// commands. A server that falls further behind is left.
constexpr std::size_t kMaxOutgoing = 4 * 1024 * 1024;
// How long a server that owes the client a reply may stay silent before it is left: one
// that stops answering would otherwise leave every sound silent for good.
constexpr std::chrono::milliseconds kReplyTimeLimit{3000};
// The format of the course's voices, in which the voice stream waits for the first.
constexpr PcmFormat kVoiceFormat{SampleFormat::Int16, 1, 16000};

using Clock = std::chrono::steady_clock;

// A voice that cannot be read, or is no regular file or too large to be one, plays nothing.
QByteArray voiceFile(const files::Place& path) {
    return files::readFile(path, files::limits::kVoice, files::Extent::Whole).bytes;
}

// The absolute path the variable `name` holds, or an empty one.
QString pathVariable(const char* name) {
    const std::optional<std::string> path = lumina::environment::path(name);
    return path ? QFile::decodeName(path->c_str()) : QString();
}

// Where the server's cookie may be, in the order libraries of its clients look.
std::vector<QString> cookiePaths() {
    if (const QString named = pathVariable("PULSE_COOKIE"); !named.isEmpty()) return {named};
    const QString home = pathVariable("HOME");
    const QString config = pathVariable("XDG_CONFIG_HOME");
    std::vector<QString> paths;
    if (!config.isEmpty()) paths.push_back(config + QStringLiteral("/pulse/cookie"));
    if (!home.isEmpty()) {
        paths.push_back(home + QStringLiteral("/.config/pulse/cookie"));
        paths.push_back(home + QStringLiteral("/.pulse-cookie"));
    }
    return paths;
}

// The first cookie found, or none (zeros): a local server knows the client by the
// credentials the socket carries.
std::array<std::uint8_t, pulse::kCookieSize> readCookie(const std::vector<QString>& paths) {
    std::array<std::uint8_t, pulse::kCookieSize> cookie{};
    for (const QString& path : paths) {
        const QByteArray bytes =
            files::readFile(path, qsizetype(cookie.size()), files::Extent::Prefix).bytes;
        if (bytes.size() == qsizetype(cookie.size())) {
            std::memcpy(cookie.data(), bytes.constData(), cookie.size());
            break;
        }
    }
    return cookie;
}

// What the desktop knows the trainer by: its name, its desktop entry and icon, its process
// and the language it speaks to the learner.
std::vector<pulse::Property> clientProperties() {
    const char* language = std::setlocale(LC_MESSAGES, nullptr);
    const QString binary =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    return {
        {"application.name", "Lumina"},
        {"application.id", LUMINA_APP_ID},
        {"application.icon_name", LUMINA_APP_ID},
        {"application.process.id", std::to_string(::getpid())},
        {"application.process.binary", binary.toStdString()},
        {"application.language", language ? language : "C"},
    };
}

bool isThisMachine(const QString& name) {
    return name == QString::fromLatin1(QSysInfo::machineUniqueId()) ||
           name == QSysInfo::machineHostName();
}

// A connected socket to the first server that answers, or -1.
int connectToServer(const std::vector<std::string>& sockets) {
    for (const std::string& path : sockets) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) continue;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return fd;
        ::close(fd);
    }
    return -1;
}

} // namespace

std::vector<std::string> pulseServerSockets() {
    const QStringList listed =
        QString::fromLocal8Bit(lumina::environment::text("PULSE_SERVER").value_or(""))
            .simplified()
            .split(u' ', Qt::SkipEmptyParts);
    std::vector<std::string> sockets;
    if (!listed.isEmpty()) {
        for (QString entry : listed) {
            // A "{machine}" before an address names the machine it is for, by its machine id
            // or its host name: another machine's address is not this one's.
            if (entry.startsWith(u'{')) {
                const qsizetype end = entry.indexOf(u'}');
                if (end < 0 || !isThisMachine(entry.mid(1, end - 1))) continue;
                entry = entry.mid(end + 1);
            }
            if (entry.startsWith(QLatin1String("unix:"))) entry = entry.mid(5);
            if (entry.startsWith(u'/')) sockets.push_back(entry.toStdString());
        }
        return sockets;
    }
    if (const auto runtime = lumina::environment::path("PULSE_RUNTIME_PATH"))
        sockets.push_back(*runtime + "/native");
    if (const auto runtime = lumina::environment::path("XDG_RUNTIME_DIR"))
        sockets.push_back(*runtime + "/pulse/native");
    sockets.push_back("/run/pulse/native");
    return sockets;
}

// The client: its thread's loop and its connection to the server, over which a session
// plays the sounds. Sounds are handed over under a lock; everything else belongs to the
// thread.
class PulseClient {
public:
    PulseClient(std::vector<std::string> sockets, std::vector<QString> cookies,
                std::vector<pulse::Property> properties)
        : sockets_(std::move(sockets)), cookies_(std::move(cookies)),
          properties_(std::move(properties)), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    ~PulseClient() {
        if (socket_ >= 0) ::close(socket_);
        if (wake_ >= 0) ::close(wake_);
    }

    PulseClient(const PulseClient&) = delete;
    PulseClient& operator=(const PulseClient&) = delete;

    // From any thread: `sound` ends what `stream` plays and plays in its place.
    void ask(pulse::Stream stream, PcmSound sound) {
        {
            std::lock_guard lock(mutex_);
            asked_[stream] = std::move(sound);
        }
        wake();
    }

    // From any thread: the client's loop ends.
    void quit() {
        {
            std::lock_guard lock(mutex_);
            quitting_ = true;
        }
        wake();
    }

    // The client's thread: contacts the server, then serves sounds until told to quit.
    void run() {
        if (wake_ < 0) return; // no way to be told of sounds: all are silent
        connect();
        for (;;) {
            pollfd waiting[] = {{wake_, POLLIN, 0}, {socket_, POLLIN, 0}};
            if (session_ && !session_->outgoing().empty()) waiting[1].events |= POLLOUT;
            if (::poll(waiting, std::size(waiting), waitLimit()) < 0 && errno != EINTR) return;
            if ((waiting[0].revents & POLLIN) && !takeAsked()) return;
            if (session_ && waiting[1].revents) receive();
            if (session_ && !session_->outgoing().empty()) flush();
            if (session_ && replyDue_ && Clock::now() >= *replyDue_) disconnect();
        }
    }

private:
    void wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    }

    // Starts the sounds asked for since the last look; false when the client is to quit.
    bool takeAsked() {
        std::uint64_t count;
        [[maybe_unused]] const ssize_t read = ::read(wake_, &count, sizeof count);
        std::optional<PcmSound> asked[pulse::kStreams];
        {
            std::lock_guard lock(mutex_);
            if (quitting_) return false;
            std::swap(asked, asked_);
        }
        for (int stream = 0; stream < pulse::kStreams; ++stream)
            if (asked[stream]) start(pulse::Stream(stream), std::move(*asked[stream]));
        return true;
    }

    // A sound with no connection contacts the server first; when none answers, it is
    // silent. An empty sound only ends the one playing.
    void start(pulse::Stream stream, PcmSound sound) {
        if (!session_ && (sound.frames.isEmpty() || !connect())) return;
        session_->start(stream, std::move(sound));
    }

    bool connect() {
        socket_ = connectToServer(sockets_);
        if (socket_ < 0) return false;
        session_.emplace(readCookie(cookies_), properties_,
                         std::array{kVoiceFormat, kWarningBeepFormat});
        credentialsDue_ = true;
        return true;
    }

    void disconnect() {
        ::close(socket_);
        socket_ = -1;
        session_.reset();
        replyDue_.reset();
    }

    // How long the loop may wait, in milliseconds: for ever while the server owes nothing,
    // else until its reply is overdue. The limit runs from the server's last word, and
    // waits as well for a sound to play.
    int waitLimit() {
        if (!session_ || !session_->awaitingReply()) {
            replyDue_.reset();
            return -1;
        }
        if (!replyDue_) replyDue_ = Clock::now() + kReplyTimeLimit + session_->playing();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*replyDue_ - Clock::now());
        return int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
    }

    // Writes what the socket takes; the first bytes of a connection carry the client's
    // credentials, by which a local server knows it.
    void flush() {
        std::vector<std::uint8_t>& out = session_->outgoing();
        iovec data{out.data(), out.size()};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))] = {};
        if (credentialsDue_) {
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_CREDENTIALS;
            header->cmsg_len = CMSG_LEN(sizeof(ucred));
            const ucred credentials{::getpid(), ::getuid(), ::getgid()};
            std::memcpy(CMSG_DATA(header), &credentials, sizeof credentials);
        }
        const ssize_t sent = ::sendmsg(socket_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno != EAGAIN && errno != EINTR) return disconnect();
        if (sent > 0) {
            credentialsDue_ = false;
            out.erase(out.begin(), out.begin() + sent);
        }
        // A server that does not read is left rather than followed without end.
        if (out.size() > kMaxOutgoing) disconnect();
    }

    // Hands what the server sent to the session; a server that closed the connection, or
    // that the session leaves, is left.
    void receive() {
        for (;;) {
            std::uint8_t buffer[16 * 1024];
            const ssize_t count = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0 && errno == EAGAIN) return;
            if (count <= 0 || !session_->received(std::span(buffer, std::size_t(count))))
                return disconnect();
            replyDue_.reset();
        }
    }

    const std::vector<std::string> sockets_;
    const std::vector<QString> cookies_;
    const std::vector<pulse::Property> properties_;
    const int wake_;

    std::mutex mutex_;
    std::optional<PcmSound> asked_[pulse::kStreams];
    bool quitting_ = false;

    int socket_ = -1;
    std::optional<pulse::Session> session_; // while connected
    bool credentialsDue_ = false;
    std::optional<Clock::time_point> replyDue_; // while the server owes a reply
};

PulseSoundPlayer::PulseSoundPlayer(std::vector<std::string> sockets)
    : client_(std::make_unique<PulseClient>(std::move(sockets), cookiePaths(), clientProperties())),
      thread_([client = client_.get()] { client->run(); }) {}

PulseSoundPlayer::~PulseSoundPlayer() {
    client_->quit();
    thread_.join();
}

void PulseSoundPlayer::play(const files::Place& path, Pace pace) {
    std::optional<PcmSound> sound = decodeWav(voiceFile(path));
    client_->ask(pulse::kVoice, sound ? atPace(std::move(*sound), pace) : PcmSound{});
}

void PulseSoundPlayer::beep() {
    // Made at the first warning, not while the program starts.
    static const PcmSound kBeep = warningBeep();
    client_->ask(pulse::kWarning, kBeep);
}

} // namespace tk
