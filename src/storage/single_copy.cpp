#include "storage/single_copy.h"

#include <QCryptographicHash>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tk {

namespace {

using Clock = std::chrono::steady_clock;

// What the running copy answers once its window is in front.
constexpr char kInFront = 'F';
// How often a later start looks again while the running copy is still starting up.
constexpr std::chrono::milliseconds kRetryEvery(50);

// A name in the abstract socket namespace: nothing on disk to leave behind, and it ends
// with the process. The folder is named by its device and inode, which every path to it
// shares (a link, a bind mount, a name it was renamed to); the user's id keeps different
// users' copies apart.
sockaddr_un socketAddress(const files::Folder& folder, socklen_t& length) {
    struct stat info {};
    const QByteArray identity =
        ::fstat(folder.descriptor(), &info) == 0
            ? QByteArray::number(quint64(info.st_dev), 16) + '-' +
                  QByteArray::number(quint64(info.st_ino), 16)
            : QCryptographicHash::hash(folder.shown().toUtf8(), QCryptographicHash::Sha256)
                  .toHex()
                  .left(32);
    const QByteArray name = "lumina-" + QByteArray::number(geteuid()) + '-' + identity;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    return address;
}

// Only a process of the same user may ask for the window, or answer for it.
bool peerIsSameUser(int socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

enum class Lock { Taken, HeldElsewhere, Unsupported };

// A folder that cannot be opened or locked (no read right, a file system without locks)
// is not held by anyone as far as we can tell: the program must still start there. The lock
// is taken on an open of its own, so that it is this claim's, not the folder's holder's.
Lock lockFolder(const files::Folder& folder, int& lockFd) {
    Descriptor fd(
        openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return Lock::Unsupported;
    if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
        lockFd = fd.release();
        return Lock::Taken;
    }
    return errno == EWOULDBLOCK ? Lock::HeldElsewhere : Lock::Unsupported;
}

int listenOn(const sockaddr_un& address, socklen_t length) {
    Descriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return -1;
    if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) return -1;
    if (listen(fd.get(), 8) != 0) return -1;
    return fd.release();
}

enum class Ask { InFront, NotListening, NoAnswer };

// Asks the copy listening at `address` to come to the front, waiting until `deadline`.
Ask askToFront(const sockaddr_un& address, socklen_t length, Clock::time_point deadline) {
    Descriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return Ask::NoAnswer;
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0)
        return errno == ECONNREFUSED || errno == ENOENT ? Ask::NotListening : Ask::NoAnswer;
    if (!peerIsSameUser(fd.get())) return Ask::NoAnswer;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Ask::NoAnswer;
        pollfd answer{fd.get(), POLLIN, 0};
        const int ready = poll(&answer, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        char reply = 0;
        return ready == 1 && read(fd.get(), &reply, 1) == 1 && reply == kInFront ? Ask::InFront
                                                                                 : Ask::NoAnswer;
    }
}

} // namespace

DataFolderClaim::DataFolderClaim(const files::Folder& folder, std::chrono::milliseconds patience) {
    socklen_t length = 0;
    const sockaddr_un address = socketAddress(folder, length);
    const Clock::time_point deadline = Clock::now() + patience;
    // The running copy may be between taking the lock and listening, or may end while we
    // ask: look again until it answers, its lock is free, or patience runs out.
    for (;;) {
        const Lock lock = lockFolder(folder, lockFd_);
        if (lock != Lock::HeldElsewhere) {
            // Without the socket (its name taken by another user's process) the program
            // still runs; a later start then cannot reach it and says so. A folder that
            // cannot be locked (its user may enter and save in it but not read it) is held
            // by the copy that listens on its name.
            listenFd_ = listenOn(address, length);
            if (listenFd_ >= 0 || lock == Lock::Taken || errno != EADDRINUSE) return;
        }
        switch (askToFront(address, length, deadline)) {
        case Ask::InFront:
            outcome_ = Outcome::HandedOver;
            return;
        case Ask::NoAnswer:
            outcome_ = Outcome::Unreachable;
            return;
        case Ask::NotListening:
            if (Clock::now() >= deadline) {
                outcome_ = Outcome::Unreachable;
                return;
            }
            std::this_thread::sleep_for(kRetryEvery);
        }
    }
}

void DataFolderClaim::onAskedToFront(std::function<void()> bringToFront) {
    bringToFront_ = std::move(bringToFront);
    if (listenFd_ < 0 || listener_) return;
    listener_ = new QSocketNotifier(listenFd_, QSocketNotifier::Read, this);
    connect(listener_, &QSocketNotifier::activated, this, &DataFolderClaim::answerLaterStart);
}

DataFolderClaim::~DataFolderClaim() {
    delete listener_;
    if (listenFd_ >= 0) close(listenFd_);
    if (lockFd_ >= 0) close(lockFd_);
}

void DataFolderClaim::answerLaterStart() {
    for (;;) {
        Descriptor later(accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (later.get() < 0) return;
        if (!peerIsSameUser(later.get())) continue;
        bringToFront_();
        const char reply = kInFront;
        // A later start that gave up waiting has gone: no SIGPIPE for its closed end.
        (void)!send(later.get(), &reply, 1, MSG_NOSIGNAL);
    }
}

} // namespace tk
