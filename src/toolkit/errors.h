// The toolkit's error report.
//
// A failure is an exception that carries what the user must read: the operation, the
// path and the system's reason. Every event that enters the program passes one guard
// (`runGuarded`) that catches it and shows the report; the command ends where it failed
// and the program goes on.
#pragma once

#include "storage/file_error.h"

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace tk {

// Where error reports go: a message box in the program, a recorder in tests.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual void report(const QString& message) = 0;
    // News that is no failure (what the program did on the learner's behalf), in a box of
    // its own kind.
    virtual void inform(const QString& message) = 0;
    // A yes/no question to the learner (after a failure, before a wipe), answered YES
    // (true) or NO; closed from outside it is NO.
    virtual bool ask(const QString& question) = 0;
};

class MessageBoxReporter : public ErrorReporter {
public:
    // The window a box shows over, modal to it and centred on it, when no window of the
    // program is active (as at start-up, before the main window has been activated).
    void setOwner(QWidget* owner) { owner_ = owner; }
    void report(const QString& message) override;
    void inform(const QString& message) override;
    // NO is the default, so that no key meant for the window ends the program unsaved.
    bool ask(const QString& question) override;

private:
    QWidget* parent() const;
    void show(QMessageBox::Icon icon, const QString& title, const QString& message);
    QWidget* owner_ = nullptr;
};

// Runs `action`; an Error or any other exception it throws is reported to `reporter`.
// Returns false when the action failed.
bool runGuarded(ErrorReporter* reporter, const std::function<void()>& action);

} // namespace tk
