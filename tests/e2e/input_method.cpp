/*
 * Builds a temporary home with settings for both input methods, hands it to the session's user,
 * then starts a private session bus and after it the chosen daemon, which needs the bus address in
 * its environment. The bus, the daemon and the command-line tools all go through prepare(), which
 * sets that environment and, for a test run as root, the change of user. A step that fails leaves
 * its reason in failure_, and a failed bus keeps the daemon from being started. On destruction the
 * daemon ends before the bus, and then whatever children the session left behind.
 */
#include "input_method.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

// The user the session runs as: the test's own, or "nobody" for a test run as root.
struct SessionUser {
    uid_t uid = geteuid();
    gid_t gid = getegid();
    // While false, prepare() and handOver() leave user and ownership as they are; that is also the
    // case for root on a system with no "nobody" entry.
    bool switched = false;
};

SessionUser sessionUser() {
    SessionUser user;
    if (user.uid != 0) return user;
    if (const passwd* nobody = getpwnam("nobody")) {
        user.uid = nobody->pw_uid;
        user.gid = nobody->pw_gid;
        user.switched = true;
    }
    return user;
}

// The processes this one is the parent of.
QList<pid_t> children() {
    // The kernel lists a child under the thread that started it, so the lists of all threads are
    // joined. A thread that ends before its list is opened is skipped.
    QList<pid_t> found;
    QDirIterator tasks(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile list(tasks.next() + QStringLiteral("/children"));
        if (!list.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& pid : list.readAll().split(' '))
            if (!pid.trimmed().isEmpty()) found.append(pid_t(pid.trimmed().toInt()));
    }
    return found;
}

// A folder that cannot be made shows up as the open failing, and a short write counts as failure
// too.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Mozc under IBus starts in Japanese input (ひらがな) rather than in direct input; the file
// replaces the built-in one whole, so it names the engine again.
const QByteArray kMozcForIBus = "engines {\n"
                                "  name: \"mozc-jp\"\n"
                                "  longname: \"Mozc\"\n"
                                "  layout: \"default\"\n"
                                "  rank: 80\n"
                                "}\n"
                                "active_on_launch: True\n";

// Fcitx 5 with the engine switched on for every program from the start.
QByteArray fcitx5Profile(const QString& engine) {
    // Both %1 take the engine's name, since the default must match one of the group's items.
    return QStringLiteral("[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=%1\n"
                          "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n"
                          "[Groups/0/Items/1]\nName=%1\nLayout=\n"
                          "[GroupOrder]\n0=Default\n")
        .arg(engine)
        .toUtf8();
}
const QByteArray kFcitx5Config = "[Behavior]\nActiveByDefault=True\nShareInputState=All\n";

} // namespace

InputMethodSession::InputMethodSession(InputMethod method, const QString& engine,
                                       const QString& display)
    : method_(method), display_(display), before_(children()) {
    // Daemons that the input method's programs start and leave (Mozc's server) become
    // this process's children, so that the session ends them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const QString config = home_.filePath("config");
    // The settings of both input methods are written whichever is chosen. The runtime folder is
    // open to its owner alone, as XDG_RUNTIME_DIR has to be.
    if (!writeFile(config + "/mozc/ibus_config.textproto", kMozcForIBus) ||
        !writeFile(config + "/fcitx5/profile", fcitx5Profile(engine)) ||
        !writeFile(config + "/fcitx5/config", kFcitx5Config) ||
        !QDir().mkpath(home_.filePath("run")) ||
        !QFile::setPermissions(home_.filePath("run"), QFileDevice::ReadOwner |
                                                          QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner)) {
        failure_ = QStringLiteral("cannot prepare the session's home");
        return;
    }
    // Comes after the last file is written and before the first program starts: the session's user
    // must be able to read the settings and create the bus socket under "run".
    handOver(home_.path());
    if (!startBus()) return;
    if (method == InputMethod::IBus)
        startIBus(engine);
    else
        startFcitx5(engine);
}

InputMethodSession::~InputMethodSession() {
    // The daemon goes first because it is a client of the bus. Each gets five seconds to end by
    // itself before it is killed.
    for (QProcess* process : {&daemon_, &bus_}) {
        process->terminate();
        if (!process->waitForFinished(5000)) process->kill();
        process->waitForFinished(5000);
    }
    // Only after the daemon has ended are the programs it left handed to this process, so looking
    // earlier would miss them.
    endOrphans();
}

QProcessEnvironment InputMethodSession::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inherited values of these would point programs to another display platform or to an input
    // method outside the session.
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "IBUS_ADDRESS", "XMODIFIERS"})
        env.remove(name);
    env.insert("HOME", home_.path());
    env.insert("XDG_CONFIG_HOME", home_.filePath("config"));
    env.insert("XDG_CACHE_HOME", home_.filePath("cache"));
    env.insert("XDG_DATA_HOME", home_.filePath("data"));
    env.insert("XDG_RUNTIME_DIR", home_.filePath("run"));
    env.insert("DISPLAY", display_);
    // Still empty while the bus itself is being prepared; startBus() fills it in before the
    // daemon's environment is made.
    env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress_);
    env.insert("QT_IM_MODULE", method_ == InputMethod::IBus ? "ibus" : "fcitx");
    env.insert("NO_AT_BRIDGE", "1"); // no accessibility bus beside the session's own
    env.insert("PULSE_SERVER", "unix:/nonexistent"); // a desktop without sound
    return env;
}

// The environment is a copy made at this call, so a process prepared before startBus() has
// finished would lack the bus address.
void InputMethodSession::prepare(QProcess& process) const {
    process.setProcessEnvironment(environment());
    const SessionUser user = sessionUser();
    if (!user.switched) return;
    process.setChildProcessModifier([user] {
        // Runs in the child before the program is loaded. Groups and group id go first, since
        // after setuid() the process no longer has the right to change them; if a step fails the
        // child exits rather than run as root.
        if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)
            _exit(127);
    });
}

void InputMethodSession::handOver(const QString& path) const {
    const SessionUser user = sessionUser();
    if (!user.switched) return;
    const QByteArray top = QFile::encodeName(path);
    // The folder itself, also when the path reaches it through a link to it.
    [[maybe_unused]] const int ignored = chown(top.constData(), user.uid, user.gid);
    QDirIterator entries(path,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QByteArray name = QFile::encodeName(entries.next());
        // Changes a link itself and not the file it points to, which may lie outside `path`.
        [[maybe_unused]] const int ignoredToo = lchown(name.constData(), user.uid, user.gid);
    }
}

bool InputMethodSession::startBus() {
    prepare(bus_);
    // Without forking, the bus stays the process that bus_ holds and can end; its address comes on
    // standard output.
    bus_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1",
                                               "--address=unix:path=" + home_.filePath("run/bus")});
    QByteArray address;
    // The address may arrive in pieces, so reading goes on to the end of the line, or until ten
    // seconds pass with no output or the bus ends.
    while (!address.endsWith('\n') && bus_.waitForReadyRead(10000))
        address += bus_.readAllStandardOutput();
    busAddress_ = QString::fromLatin1(address.trimmed());
    if (busAddress_.isEmpty()) failure_ = QStringLiteral("dbus-daemon did not start");
    return failure_.isEmpty();
}

bool InputMethodSession::startIBus(const QString& engine) {
    prepare(daemon_);
    daemon_.start(QStringLiteral("ibus-daemon"), {"--panel=disable", "--xim=false"});
    QElapsedTimer waited;
    waited.start();
    // run() gives an empty text while the daemon does not answer yet, so this loop waits both for
    // the daemon and for the engine to be listed.
    while (!run("ibus", {"list-engine"}).contains(engine) && waited.elapsed() < 30000)
        QThread::msleep(200);
    run("ibus", {"engine", engine});
    // The switch is judged by asking for the current engine, not by the result of the command
    // before.
    if (run("ibus", {"engine"}).trimmed() != engine) failure_ = "IBus did not switch to " + engine;
    return failure_.isEmpty();
}

// The engine is already chosen by the profile the constructor wrote; here it only appears in the
// failure text.
bool InputMethodSession::startFcitx5(const QString& engine) {
    prepare(daemon_);
    daemon_.start(QStringLiteral("fcitx5"), {});
    QElapsedTimer waited;
    waited.start();
    // Its command-line tool answers once the daemon is on the session bus.
    while (run("fcitx5-remote", {}).isEmpty() && waited.elapsed() < 30000)
        QThread::msleep(200);
    if (run("fcitx5-remote", {}).isEmpty()) failure_ = "Fcitx 5 did not start with " + engine;
    return failure_.isEmpty();
}

QString InputMethodSession::run(const QString& program, const QStringList& arguments) const {
    QProcess command;
    prepare(command);
    command.start(program, arguments);
    // A program that cannot start, takes over ten seconds, crashes or returns a nonzero status
    // gives the same empty text as one that prints nothing.
    if (!command.waitForFinished(10000) || command.exitStatus() != QProcess::NormalExit ||
        command.exitCode() != 0)
        return {};
    return QString::fromUtf8(command.readAllStandardOutput());
}

// Ends every child that was not there when the session was constructed, so a process the test
// itself started later and left running is ended as well.
void InputMethodSession::endOrphans() {
    for (const pid_t pid : children()) {
        if (before_.contains(pid)) continue;
        ::kill(pid, SIGTERM);
        QElapsedTimer waited;
        waited.start();
        // Zero means the child still runs; once it has ended, this call also reaps it.
        while (waitpid(pid, nullptr, WNOHANG) == 0 && waited.elapsed() < 5000)
            QThread::msleep(50);
        if (waited.elapsed() >= 5000) {
            ::kill(pid, SIGKILL);
            // SIGKILL cannot be caught or ignored, so this wait has no time limit of its own.
            waitpid(pid, nullptr, 0);
        }
    }
}

} // namespace testing_support
