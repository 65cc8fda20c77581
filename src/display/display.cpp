#include "display/display.h"

#include "environment/environment.h"

#include <QGuiApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lumina::display {

namespace {

// How long a display may take to answer before it counts as none: a server on this machine
// answers within a fraction of a second.
constexpr unsigned kAnswerSeconds = 5;

// The platforms to try, in order: the one QT_QPA_PLATFORM names (which may list several for
// Qt to try), else X11 where DISPLAY is set, then Wayland where WAYLAND_DISPLAY is.
std::vector<std::string> candidates() {
    if (std::optional<std::string> named = environment::text("QT_QPA_PLATFORM")) return {*named};
    std::vector<std::string> platforms;
    if (environment::text("DISPLAY")) platforms.push_back("xcb");
    if (environment::text("WAYLAND_DISPLAY")) platforms.push_back("wayland");
    return platforms;
}

// Starts the time limit, at whose end SIGALRM goes to `handler` (or, SIG_DFL, ends the
// process), whatever the process was started with: a signal's mask and whether it is
// ignored are kept across a start, one started again from the handler included.
void startTimeLimit(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_NODEFER;
    sigaction(SIGALRM, &action, nullptr);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    alarm(kAnswerSeconds);
}

// Whether Qt opens `platform` here: tried in a child process, which Qt ends when the
// connection fails, whatever the form of DISPLAY or WAYLAND_DISPLAY (a host, "unix:", a
// screen the server does not have, a socket left over by a desktop that ended), and which
// the time limit ends on a server that accepts and never answers.
bool platformOpens(const std::string& platform) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet >= 0) dup2(quiet, STDERR_FILENO); // Qt's own English complaint
        startTimeLimit(SIG_DFL);
        int argc = 1;
        char name[] = "lumina";
        char* argv[] = {name, nullptr};
        QGuiApplication probe(argc, argv);
        _exit(QGuiApplication::primaryScreen() ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the watch of the program's own opening does when it fails, all made ready before: the
// program's arguments and, where another platform is left to try, its environment on that
// platform; the message for when none is. Used from a signal handler: nothing is allocated.
struct Watch {
    std::vector<char*> arguments;
    std::vector<std::string> nextEnvironment;
    std::vector<char*> nextEnvironmentPointers;
    std::string message;
    QtMessageHandler qtHandler = nullptr;
    // What Qt said while opening, passed on once it opened.
    std::mutex heldLock;
    struct Said {
        QtMsgType type;
        const char* category; // Qt's categories are names that stay
        QString text;
    };
    std::vector<Said> held;
};

Watch* watch = nullptr;

[[noreturn]] void openingFailed() {
    if (!watch->nextEnvironmentPointers.empty())
        execve("/proc/self/exe", watch->arguments.data(), watch->nextEnvironmentPointers.data());
    [[maybe_unused]] const ssize_t written =
        write(STDERR_FILENO, watch->message.data(), watch->message.size());
    _exit(1);
}

void onSilence(int) {
    openingFailed();
}

// Qt's complaint about a connection that failed comes as a fatal message, after which Qt
// ends the process; the rest is held until the platform opened.
void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) openingFailed();
    const std::lock_guard lock(watch->heldLock);
    watch->held.push_back({type, context.category, text});
}

// The program's environment with QT_QPA_PLATFORM set to `platform`.
std::vector<std::string> environmentOn(const std::string& platform) {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable)
        if (std::string_view(*variable).substr(0, 16) != "QT_QPA_PLATFORM=")
            variables.emplace_back(*variable);
    variables.push_back("QT_QPA_PLATFORM=" + platform);
    return variables;
}

} // namespace

bool drawsWithoutScreen(const std::string& platform) {
    // The plugin's name, before its options ("offscreen:configfile=…").
    const std::string plugin = platform.substr(0, platform.find(':'));
    return plugin == "offscreen" || plugin == "minimal";
}

std::optional<std::string> usablePlatform() {
    for (const std::string& platform : candidates())
        if (drawsWithoutScreen(platform) || platformOpens(platform)) return platform;
    return std::nullopt;
}

std::string noDesktopMessage() {
    const std::optional<std::string> x = environment::text("DISPLAY");
    const std::optional<std::string> wayland = environment::text("WAYLAND_DISPLAY");
    if (!x && !wayland)
        return "ルミナを始められません。\n"
               "画面（X11 または Wayland のデスクトップ）が見つかりません"
               "（環境変数 DISPLAY も WAYLAND_DISPLAY も設定されていません）。";
    std::string message = "ルミナを始められません。\n画面に接続できません";
    if (x) message += "\n（環境変数 DISPLAY が指す X サーバー " + *x + " が応答しません）";
    if (wayland)
        message += "\n（環境変数 WAYLAND_DISPLAY が指す Wayland の画面 " + *wayland +
                   " に接続できません）";
    return message + "。\nデスクトップにログインしてから、もう一度始めてください。";
}

bool watchPlatformOpening(char** argv) {
    const std::vector<std::string> platforms = candidates();
    static Watch prepared;
    watch = &prepared;
    watch->message = "lumina: " + noDesktopMessage() + "\n";
    if (platforms.empty()) {
        std::fputs(watch->message.c_str(), stderr);
        return false;
    }
    for (char** argument = argv; *argument; ++argument)
        watch->arguments.push_back(*argument);
    watch->arguments.push_back(nullptr);
    if (platforms.size() > 1) {
        watch->nextEnvironment = environmentOn(platforms[1]);
        for (std::string& variable : watch->nextEnvironment)
            watch->nextEnvironmentPointers.push_back(variable.data());
        watch->nextEnvironmentPointers.push_back(nullptr);
    }
    setenv("QT_QPA_PLATFORM", platforms.front().c_str(), 1);
    watch->qtHandler = qInstallMessageHandler(onQtMessage);
    startTimeLimit(onSilence);
    return true;
}

void platformOpened() {
    if (!QGuiApplication::primaryScreen()) openingFailed();
    alarm(0);
    signal(SIGALRM, SIG_DFL);
    qInstallMessageHandler(watch->qtHandler);
    const std::lock_guard lock(watch->heldLock);
    for (const auto& [type, category, text] : watch->held)
        watch->qtHandler(type, QMessageLogContext(nullptr, 0, nullptr, category), text);
    watch->held.clear();
}

} // namespace lumina::display
