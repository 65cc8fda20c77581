// The instructions a run of a program executed, counted by callgrind.
#pragma once

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

namespace lumina::bench {

// Runs `program` with `arguments` under callgrind, with `callgrindOptions` before them, and
// returns the instructions it counted; nothing when the run failed.
inline std::optional<double> callgrindCount(const QString& program, const QStringList& arguments,
                                            const QStringList& callgrindOptions,
                                            const QProcessEnvironment& environment,
                                            const QString& folder) {
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("callgrind.out"));
    QProcess valgrind;
    valgrind.setProcessEnvironment(environment);
    valgrind.setWorkingDirectory(folder);
    valgrind.start(QStringLiteral("valgrind"),
                   QStringList{QStringLiteral("--tool=callgrind"),
                               QStringLiteral("--callgrind-out-file=") + file} +
                       callgrindOptions + QStringList{program} + arguments);
    if (!valgrind.waitForFinished(600000)) return std::nullopt;
    QFile counts(file);
    if (!counts.open(QIODevice::ReadOnly)) return std::nullopt;
    // The last "totals:" or "summary:" line: with instrumentation off at the start, the
    // summary in the header stays 0 and the totals at the end hold the count.
    std::optional<double> count;
    while (!counts.atEnd()) {
        const QByteArray line = counts.readLine().trimmed();
        if (line.startsWith("summary:") || line.startsWith("totals:"))
            count = line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toDouble();
    }
    return count;
}

} // namespace lumina::bench
