// A failed file operation, as the user must read it: what was attempted, on which file and
// why. The toolkit's error report shows it (toolkit/errors.h).
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

namespace tk {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The system's reason for an errno value, in Japanese whatever the value: the launcher and
// the program say it alike, never in the system's own English.
QString systemReason(int errorNumber);

// Throws an Error for a failed file operation: what was attempted, on which file, and why.
[[noreturn]] void throwFileError(const QString& operation, const QString& path, int errorNumber);
// The same with a reason of the program's own.
[[noreturn]] void throwFileProblem(const QString& operation, const QString& path,
                                   const QString& reason);
// The report such an Error carries.
QString fileProblemText(const QString& operation, const QString& path, const QString& reason);

// Runs `action`; an Error or any other exception it throws becomes the report the user
// would read, which is returned. Nothing when the action succeeded.
std::optional<QString> failureOf(const std::function<void()>& action);

} // namespace tk
