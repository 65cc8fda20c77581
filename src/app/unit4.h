// Settings window.
#pragma once

#include "app/program.h"
#include "platform/form.h"

namespace lumina {

class TForm4 : public tk::Form {
    Q_OBJECT
public:
    explicit TForm4(Program& program);

private:
    // A reference, not a copy: the Program must outlive this window.
    Program& app;
};

} // namespace lumina
