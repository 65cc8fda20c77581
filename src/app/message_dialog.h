// Message dialog.
#pragma once

#include "app/program.h"
#include "platform/form.h"
#include "platform/label.h"
#include "platform/picture.h"
#include "platform/speedbutton.h"
#include "platform/timer.h"

namespace lumina {

class MessageDialog : public tk::Form {
    Q_OBJECT
public:
    explicit MessageDialog(Program& program);

    tk::Picture* Image1;
    tk::Label* Label1;
    tk::SpeedButton* SpeedButton1;
    tk::SpeedButton* SpeedButton2;
    tk::Timer* Timer1;

    // Shows message n (1..9): its text, buttons, closing timer and sound.
    void ShowDialog(unsigned n);
    void Timer1Timer();
    void SpeedButton1Click();
    void SpeedButton2Click();
    // Enter answers YES and Esc answers NO while a question is open; a notice ignores both.
    void FormKeyDown(int key);

private:
    // Whether a question (YES and NO shown) is open.
    bool questionOpen() const;
    // Whether the question after a test, which alone leads the test to its review, is open.
    bool scoreQuestionOpen() const;
    // Closes the dialog and gives the keyboard back to the main window.
    void dismiss();

    Program& app;
    unsigned shown_ = 0; // the message on screen, or last shown
};

} // namespace lumina
