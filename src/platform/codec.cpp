#include "platform/codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tk {

namespace {
constexpr const char* kCodePage = "windows-31j";

// The decoder, kept per thread: making one opens the code page anew, and every caption
// shown is decoded. Each text is decoded whole, from a fresh state.
QStringDecoder& decoder() {
    thread_local QStringDecoder decoder(kCodePage);
    decoder.resetState();
    return decoder;
}
} // namespace

QString fromCp932(std::string_view bytes) {
    return decoder().decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

std::string toCp932(const QString& text, bool* ok) {
    QStringEncoder whole(kCodePage);
    QByteArray bytes = whole.encode(text);
    bool allHeld = !whole.hasError();
    if (ok) *ok = allHeld;
    if (allHeld) return bytes.toStdString();
    // Encode character by character so that one that CP932 cannot hold turns into a
    // single '?' instead of the encoder's own substitute bytes.
    std::string out;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QStringEncoder single(kCodePage);
        QByteArray one = single.encode(QStringView(text).mid(i, length));
        out += single.hasError() ? std::string("?") : one.toStdString();
        i += length;
    }
    return out;
}

bool heldByCp932(const QString& text) {
    bool ok = false;
    const std::string bytes = toCp932(text, &ok);
    return ok && fromCp932(bytes) == text;
}

std::string sjis(std::string_view utf8) {
    return toCp932(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

bool isLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

} // namespace tk
