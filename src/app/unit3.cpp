// Results window.
#include "app/unit3.h"

#include "platform/codec.h"

namespace lumina {

// The size is that of the client area, so the dialog frame comes on top of it.
TForm3::TForm3(Program& program) : tk::Form(program.services.errors, "Form3"), app(program) {
    setCaption(tk::sjis(" ◆ 成績"));
    setFrame(Frame::Dialog, true);
    setClientSize(690, 348);
}

} // namespace lumina
