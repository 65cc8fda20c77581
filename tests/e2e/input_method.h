// A desktop session of the test's own with an input method running on it: a private D-Bus
// session bus, the input method's daemon (IBus or Fcitx 5) with one engine switched on,
// and every program they start. Mozc refuses to run as root, so when the test runs as root
// the session and the programs started in it run as the user "nobody".
#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <sys/types.h>

namespace testing_support {

enum class InputMethod { IBus, Fcitx5 };

class InputMethodSession {
public:
    // Starts `method` with `engine` active on the X display `display`.
    InputMethodSession(InputMethod method, const QString& engine, const QString& display);
    ~InputMethodSession();

    // Empty when it runs; otherwise what failed.
    const QString& failure() const { return failure_; }
    // The environment of a program of this session, Qt's input method module chosen.
    QProcessEnvironment environment() const;
    // Prepares `process` to run in this session, as its user.
    void prepare(QProcess& process) const;
    // Hands `path` and everything under it to the session's user.
    void handOver(const QString& path) const;

private:
    bool startBus();
    bool startIBus(const QString& engine);
    bool startFcitx5(const QString& engine);
    // Runs a command of the input method to its end; its output, or empty on failure.
    QString run(const QString& program, const QStringList& arguments) const;
    void endOrphans();

    InputMethod method_;
    QString display_;
    QList<pid_t> before_; // the children the test had already

    QTemporaryDir home_;
    QString busAddress_;
    QProcess bus_;
    QProcess daemon_;
    QString failure_;
};

} // namespace testing_support
