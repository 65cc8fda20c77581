// Message dialog.
#include "app/unit2.h"

#include "app/artwork.h"
#include "platform/codec.h"

namespace lumina {

// No parent is passed on to tk::Form here. The panel picture is as large as the client area, 330
// by 110, and is made before the label and the buttons that lie on it.
TForm2::TForm2(Program& program) : tk::Form(program.services.errors, "Form2"), app(program) {
    setFrame(Frame::None, true);
    setClientSize(330, 110);
    Image1 = new tk::Picture(this, "Image1");
    Image1->setGeometry(0, 0, 330, 110);
    Image1->setCanvas(artwork::dialogPanel());
    Label1 = new tk::Label(this, "Label1");
    tk::Font font;
    font.name = tk::sjis("ＭＳ Ｐゴシック");
    font.charset = tk::charset::ShiftJis;
    font.color = tk::rgb(255, 255, 255);
    font.height = -15;
    Label1->setTextFont(font);
    Label1->setAlignment(tk::Alignment::Center);
    // The two buttons stand evenly on the panel: 90 units to the left of YES, 91 (330 - 239) to
    // the right of NO.
    SpeedButton1 = new tk::SpeedButton(this, "SpeedButton1");
    SpeedButton1->setGeometry(90, 72, 59, 19);
    SpeedButton1->setCaption("YES");
    SpeedButton2 = new tk::SpeedButton(this, "SpeedButton2");
    SpeedButton2->setGeometry(180, 72, 59, 19);
    SpeedButton2->setCaption("NO");
    Timer1 = new tk::Timer(this, "Timer1", 2700, false);
}

} // namespace lumina
