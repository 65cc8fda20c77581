// The pictures with words, as the build stored them: one resource holding each picture in
// the order of `Stored`, first all at scale 1 and then all at scale 2, as its width and
// height in image pixels (32-bit, little-endian) followed by its premultiplied 32-bit pixels.
#include "app/artwork.h"

#include "toolkit/picture.h"

#include <QResource>
#include <QtEndian>
#include <cstring>

// The pictures' object is linked from the room's library only because this names it.
static QResource storedArtwork() {
    Q_INIT_RESOURCE(stored_artwork);
    return QResource(QStringLiteral(":/lumina/artwork.bin"));
}

namespace lumina::artwork {

QImage stored(Stored picture, int scale) {
    static const QResource resource = storedArtwork();
    const uchar* at = resource.data();
    const int wanted = (scale - 1) * kStoredCount + int(picture);
    for (int index = 0;; ++index) {
        const int width = qFromLittleEndian<quint32>(at);
        const int height = qFromLittleEndian<quint32>(at + 4);
        at += 8;
        // The stored pixels themselves, never copied: a picture at double size is drawn into
        // its window-sized place by the picture that shows it.
        if (index == wanted) return QImage(at, width, height, QImage::Format_ARGB32_Premultiplied);
        at += qsizetype(width) * height * 4;
    }
}

void showStored(tk::Picture& picture, Stored stored) {
    picture.setCanvas(artwork::stored(stored, 1), artwork::stored(stored, 2));
}

} // namespace lumina::artwork
