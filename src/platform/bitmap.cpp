#include "platform/bitmap.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace tk {

void Bitmap::loadFromFile(const QString& path) {
    QByteArray bytes = files::readAll(path);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "bmp");
    QImage image = reader.read();
    if (image.isNull())
        throw Error(QStringLiteral("ビットマップを読み込むことができませんでした。\n%1\n%2")
                        .arg(path, QStringLiteral("ビットマップ画像として正しくありません。")));
    image_ = image;
}

void Bitmap::copyTo(Picture& target, const QRect& area) const {
    QPainter painter(&target.canvas());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), image_, area);
}

} // namespace tk
