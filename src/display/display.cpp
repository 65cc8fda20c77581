#include "display/display.h"

#include "environment/environment.h"

#include <QGuiApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace lumina::display {

namespace {

// How long a display may take to answer before it counts as none: a server on this machine
// answers within a fraction of a second.
constexpr unsigned kAnswerSeconds = 5;

// Whether Qt opens `platform` here (the value of QT_QPA_PLATFORM, which may list several):
// tried in a child process, which Qt ends when the connection fails, whatever the form of
// DISPLAY or WAYLAND_DISPLAY (a host, "unix:", a screen the server does not have, a socket
// left over by a desktop that ended), and which the time limit ends on a server that
// accepts and never answers.
bool platformOpens(const std::string& platform) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet >= 0) dup2(quiet, STDERR_FILENO); // Qt's own English complaint
        alarm(kAnswerSeconds);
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

} // namespace

bool drawsWithoutScreen(const std::string& platform) {
    // The plugin's name, before its options ("offscreen:configfile=…").
    const std::string plugin = platform.substr(0, platform.find(':'));
    return plugin == "offscreen" || plugin == "minimal";
}

std::optional<std::string> usablePlatform() {
    if (const std::optional<std::string> named = environment::text("QT_QPA_PLATFORM")) {
        if (drawsWithoutScreen(*named) || platformOpens(*named)) return named;
        return std::nullopt;
    }
    for (const auto& [platform, variable] :
         {std::pair{"xcb", "DISPLAY"}, {"wayland", "WAYLAND_DISPLAY"}})
        if (environment::text(variable) && platformOpens(platform)) return std::string(platform);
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

} // namespace lumina::display
