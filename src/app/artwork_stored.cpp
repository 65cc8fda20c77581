// The pictures with words, as the build stored them: one resource holding each picture in
// the order of `Stored`, as its width and height (32-bit, little-endian) followed by its
// premultiplied 32-bit pixels.
#include "app/artwork.h"

#include <QResource>
#include <QtEndian>
#include <cstring>

namespace lumina::artwork {

QImage stored(Stored picture) {
    static const QResource resource(QStringLiteral(":/lumina/artwork.bin"));
    const uchar* at = resource.data();
    for (int index = 0;; ++index) {
        const int width = qFromLittleEndian<quint32>(at);
        const int height = qFromLittleEndian<quint32>(at + 4);
        at += 8;
        if (index == int(picture))
            return QImage(at, width, height, QImage::Format_ARGB32_Premultiplied);
        at += qsizetype(width) * height * 4;
    }
}

} // namespace lumina::artwork
