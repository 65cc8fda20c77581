// A frame around a group of controls, which lie inside it at positions relative to it.
// The etched frame begins half a text line below the top edge, where a caption would sit.
#pragma once

#include <QWidget>

namespace tk {

class GroupBox : public QWidget {
    Q_OBJECT
public:
    GroupBox(QWidget* parent, const char* name);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tk
