// Splash window.
#pragma once

#include "app/program.h"
#include "toolkit/form.h"
#include "toolkit/picture.h"
#include "toolkit/timer.h"

namespace lumina {

class SplashWindow : public tk::Form {
    Q_OBJECT
public:
    explicit SplashWindow(Program& program);

    tk::Picture* Image1;
    tk::Timer* Timer1;

    void FormCreate();
    void Timer1Timer();
    // However it closes (its timer, Esc, a close box), the splash is done with: the main
    // window no longer hands the keyboard to it, and it does not tick on behind.
    void FormCloseQuery(bool& canClose);

private:
    Program& app;
};

} // namespace lumina
