// Writing the data folder so that a re-run touches only what changed.
#pragma once

#include <QByteArray>
#include <QString>

namespace lumina::data {

// Replaces `path` atomically with `bytes` unless it already holds exactly them; returns
// whether it wrote. Throws tk::Error when the file cannot be written.
bool writeIfChanged(const QString& path, const QByteArray& bytes);

// Creates `path` and its parents when missing; throws std::runtime_error when it cannot.
void makeFolder(const QString& path);

} // namespace lumina::data
