// A check box with a caption; the Tab key reaches it.
#pragma once

#include "toolkit/control.h"

#include <QCheckBox>
#include <string>

namespace tk {

class CheckBox : public QCheckBox, public FontHolder {
    Q_OBJECT
public:
    CheckBox(QWidget* parent, const char* name);

    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& cp932);

protected:
    void fontChanged() override;

private:
    std::string caption_;
};

} // namespace tk
