// The program's icon for the desktop's menus: one drawing, written as SVG for any size and
// as PNG at the sizes desktops look for first.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace lumina::data {

struct IconFile {
    QString path; // inside an icon theme: hicolor/<size>/apps/<name>.<svg|png>
    QByteArray bytes;
};

// The icon named `name`: scalable SVG, and PNG at 48, 128 and 256 pixels.
std::vector<IconFile> renderIcons(const QString& name);

} // namespace lumina::data
