// Message dialog.
#pragma once

#include "app/program.h"
#include "platform/form.h"
#include "platform/label.h"
#include "platform/picture.h"
#include "platform/speedbutton.h"
#include "platform/timer.h"

namespace lumina {

// A frameless yes/no box: a picture as its ground, one label for the text, two buttons and a
// timer.
class TForm2 : public tk::Form {
    Q_OBJECT
public:
    explicit TForm2(Program& program);

    tk::Picture* Image1;
    tk::Label* Label1;
    tk::SpeedButton* SpeedButton1;
    tk::SpeedButton* SpeedButton2;
    tk::Timer* Timer1;

private:
    // Held by reference: the Program must outlive the form.
    Program& app;
};

} // namespace lumina
