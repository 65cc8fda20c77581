// Where the player looks for the sound server: as the desktop's own sound programs do, so
// that it plays wherever they play.
#include "sound/sound_pulse.h"

#include <QSysInfo>
#include <gtest/gtest.h>

namespace {

struct Environment {
    const char* pulseServer;
    const char* pulseRuntimePath;
    const char* xdgRuntimeDir;
    std::vector<std::string> sockets;
};

void set(const char* name, const char* value) {
    if (value)
        qputenv(name, value);
    else
        qunsetenv(name);
}

TEST(ServerAddress, FollowsPulseServerOrElseTheUsersAndTheSystemsServer) {
    const std::string thisMachine =
        "{" + QSysInfo::machineHostName().toStdString() + "}unix:/tmp/c";
    const Environment cases[] = {
        // PULSE_SERVER names the server: its unix sockets, in order; other kinds skipped.
        {"unix:/tmp/a", nullptr, "/run/user/1000", {"/tmp/a"}},
        {"/tmp/a", nullptr, nullptr, {"/tmp/a"}},
        {"tcp:host:4713 unix:/tmp/b  /tmp/c", nullptr, nullptr, {"/tmp/b", "/tmp/c"}},
        // An address after "{machine}" is for that machine only.
        {"{2f4e0a}unix:/tmp/a /tmp/b", nullptr, nullptr, {"/tmp/b"}},
        {thisMachine.c_str(), nullptr, nullptr, {"/tmp/c"}},
        {"tcp:host", nullptr, "/run/user/1000", {}},
        // Unset or blank: the user's server, then the system's.
        {nullptr, nullptr, "/run/user/1000", {"/run/user/1000/pulse/native", "/run/pulse/native"}},
        {" ",
         "/home/k/.pulse",
         "/run/user/1000",
         {"/home/k/.pulse/native", "/run/user/1000/pulse/native", "/run/pulse/native"}},
        {nullptr, nullptr, nullptr, {"/run/pulse/native"}},
    };
    for (const Environment& environment : cases) {
        SCOPED_TRACE(environment.pulseServer ? environment.pulseServer : "(unset)");
        set("PULSE_SERVER", environment.pulseServer);
        set("PULSE_RUNTIME_PATH", environment.pulseRuntimePath);
        set("XDG_RUNTIME_DIR", environment.xdgRuntimeDir);
        EXPECT_EQ(tk::pulseServerSockets(), environment.sockets);
    }
}

} // namespace
