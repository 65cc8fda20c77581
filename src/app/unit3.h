// Results window.
#pragma once

#include "app/program.h"
#include "platform/form.h"

namespace lumina {

class TForm3 : public tk::Form {
    Q_OBJECT
public:
    explicit TForm3(Program& program);

private:
    // Kept as a reference, so the Program must outlive this window.
    Program& app;
};

} // namespace lumina
