// Splash window.
#pragma once

#include "app/program.h"
#include "platform/form.h"
#include "platform/picture.h"
#include "platform/timer.h"

namespace lumina {

class SplashWindow : public tk::Form {
    Q_OBJECT
public:
    explicit SplashWindow(Program& program);

    tk::Picture* Image1;
    tk::Timer* Timer1;

    void FormCreate();
    void Timer1Timer();

private:
    Program& app;
};

} // namespace lumina
