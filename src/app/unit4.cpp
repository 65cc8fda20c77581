// Settings window.
#include "app/unit4.h"

#include "platform/codec.h"

namespace lumina {

// Sets caption, frame and client size; tk::Form gets the error service from the Program.
TForm4::TForm4(Program& program) : tk::Form(program.services.errors, "Form4"), app(program) {
    setCaption(tk::sjis(" ◆ Setting"));
    setFrame(Frame::Dialog, true);
    setClientSize(397, 463);
}

} // namespace lumina
