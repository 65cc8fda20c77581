#include "support/doubles.h"

#include <QFileInfo>
#include <QTest>

namespace testing_support {

void SoundRecorder::play(const QString& path) {
    played << QFileInfo(path).fileName();
}

void SoundRecorder::beep() {
    played << QStringLiteral("beep");
}

void ErrorRecorder::report(const QString& message) {
    reports << message;
    if (openMs > 0) QTest::qWait(openMs);
}

} // namespace testing_support
