// Message dialog.
#pragma once

#include "app/program.h"
#include "toolkit/form.h"
#include "toolkit/label.h"
#include "toolkit/picture.h"
#include "toolkit/speedbutton.h"
#include "toolkit/timer.h"

namespace lumina {

class MessageDialog : public tk::Form {
    Q_OBJECT
public:
    explicit MessageDialog(Program& program);

    tk::Picture* Image1;
    tk::Label* Label1;
    tk::SpeedButton* SpeedButton1;
    tk::SpeedButton* SpeedButton2;
    tk::Label* keysLine; // a question's keys, under its buttons
    tk::Timer* Timer1;

    // Shows message n (1..9): its text, buttons, closing timer and sound.
    void ShowDialog(unsigned n);
    void Timer1Timer();
    void SpeedButton1Click();
    void SpeedButton2Click();
    // A question takes only its answers: Y is YES, N or Esc is NO, each at its first press
    // while the question is on screen; Enter answers nothing. Esc dismisses a notice as if
    // it had run out.
    void FormDeliberateKey(int key, tk::Shift shift);
    // Over a notice, the main window's command keys still work, except that a notice of the
    // check list holds back the check-list keys until it is gone: pressed again a moment
    // later, Delete would take the entry that moved up into the place on screen.
    void FormKeyDown(int& key, tk::Shift shift);
    // Closed from outside (a close box, a window manager's key): a question is answered
    // NO, a notice goes as if it had run out.
    void FormCloseQuery(bool& canClose);

    // Whether a question (YES and NO shown) is open.
    bool questionOpen() const;

private:
    // Whether the question after a test, which alone leads the test to its review, is open.
    bool scoreQuestionOpen() const;
    // Closes the dialog; the keyboard goes back to the window beneath.
    void dismiss();

    Program& app;
    unsigned shown_ = 0; // the message on screen, or last shown
};

} // namespace lumina
