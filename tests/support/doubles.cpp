#include "support/doubles.h"

#include <QFileInfo>

namespace testing_support {

void SoundRecorder::play(const QString& path) {
    played << QFileInfo(path).fileName();
}

void SoundRecorder::beep() {
    played << QStringLiteral("beep");
}

} // namespace testing_support
