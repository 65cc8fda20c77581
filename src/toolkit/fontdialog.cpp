/*
 * Runs a modal font dialog and turns its state back into a toolkit `Font`. `FontDialog::execute()`
 * passes its stored font to the chooser; `SystemFontChooser` builds a `FontDialogWindow` from it,
 * runs it, and reads the result with `chosenFont()` after OK. The initial font is kept beside the
 * family that draws it, so that an untouched face can be told from a new one. The colour travels
 * as item data of the colour list, apart from Qt's panel.
 */
#include "toolkit/fontdialog.h"

#include "text/codec.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tk {

namespace {

struct NamedColour {
    // UTF-8 bytes, decoded in `fillColours()`.
    const char* name;
    Color color;
};

// The sixteen colours the system dialog offers.
const NamedColour kColours[] = {
    {"黒", rgb(0, 0, 0)},           {"茶", rgb(128, 0, 0)},       {"緑", rgb(0, 128, 0)},
    {"オリーブ", rgb(128, 128, 0)}, {"紺", rgb(0, 0, 128)},       {"紫", rgb(128, 0, 128)},
    {"青緑", rgb(0, 128, 128)},     {"灰色", rgb(128, 128, 128)}, {"銀", rgb(192, 192, 192)},
    {"赤", rgb(255, 0, 0)},         {"黄緑", rgb(0, 255, 0)},     {"黄", rgb(255, 255, 0)},
    {"青", rgb(0, 0, 255)},         {"赤紫", rgb(255, 0, 255)},   {"水色", rgb(0, 255, 255)},
    {"白", rgb(255, 255, 255)},
};

QIcon swatch(Color color) {
    QPixmap pixmap(24, 12);
    pixmap.fill(toQColor(color));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // The one-pixel outline reaches one pixel past the rectangle's size, so 23 by 11 keeps it
    // inside the 24 by 12 pixmap.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

// Qt's font panel, set inside the dialog's window. As a dialog of its own it would take
// Enter for its OK button, which is hidden, and do nothing: Enter goes on to the window.
class FontPanel : public QFontDialog {
public:
    using QFontDialog::QFontDialog;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // An ignored key goes on to the parent widget, here the window with the default OK button.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            event->ignore();
        else
            QFontDialog::keyPressEvent(event);
    }
};

// The face that draws `font` here: Qt's panel lists only installed families.
QString drawnFamily(const Font& font) {
    return QFontInfo(font.toQFont()).family();
}

QFont panelFont(const Font& font) {
    QFont shown(drawnFamily(font));
    // Qt takes only point sizes above 0, while `size()` gives 0 or less for a zero or positive
    // height. A height of -11 at 96 ppi gives 8.
    shown.setPointSize(std::max(1, font.size()));
    shown.setBold(font.style.bold);
    shown.setItalic(font.style.italic);
    shown.setUnderline(font.style.underline);
    shown.setStrikeOut(font.style.strikeOut);
    return shown;
}

} // namespace

std::optional<Font> SystemFontChooser::choose(const Font& initial, QWidget* owner) {
    FontDialogWindow dialog(initial, owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The window is hidden by now but still alive, so its panel and list can be read.
    return dialog.chosenFont();
}

FontDialogWindow::FontDialogWindow(const Font& initial, QWidget* owner)
    : QDialog(owner), initial_(initial), initialFamily_(drawnFamily(initial)) {
    setObjectName(QStringLiteral("FontDialogWindow"));
    setWindowTitle(QStringLiteral("フォント"));

    panel_ = new FontPanel(this);
    panel_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // A `QDialog` is a window of its own even with a parent; plain widget flags let the layout
    // place it inside.
    panel_->setWindowFlags(Qt::Widget);
    panel_->setSizeGripEnabled(false);
    panel_->setCurrentFont(panelFont(initial));
    // Escape in the panel would close only the panel: it closes the whole dialog instead.
    connect(panel_, &QDialog::rejected, this, &QDialog::reject);

    colours_ = new QComboBox(this);
    colours_->setObjectName(QStringLiteral("colours"));
    // Needs `colours_` created and `initial_` set.
    fillColours();
    auto* colourLabel = new QLabel(QStringLiteral("色(&C):"), this);
    colourLabel->setBuddy(colours_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    // Enter is OK wherever the keyboard is, unless Tab took it to キャンセル.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(colourLabel);
    colourRow->addWidget(colours_);
    colourRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel_);
    layout->addLayout(colourRow);
    layout->addWidget(buttons);
}

void FontDialogWindow::fillColours() {
    for (const NamedColour& named : kColours)
        colours_->addItem(swatch(named.color), QString::fromUtf8(named.name), named.color);
    int current = colours_->findData(initial_.color);
    // A colour outside the sixteen, such as `clWindowText`, gets an entry of its own on top, so
    // that OK without a change returns it as it was.
    if (current < 0) {
        colours_->insertItem(0, swatch(initial_.color), QStringLiteral("現在の色"), initial_.color);
        current = 0;
    }
    colours_->setCurrentIndex(current);
}

Font FontDialogWindow::chosenFont() const {
    const QFont shown = panel_->currentFont();
    // Starting from the initial font carries over `pixelsPerInch`, which `setSize()` needs below.
    Font font = initial_;
    // Compared with the drawing family, not `initial_.name`, since the panel was given the former.
    if (shown.family() != initialFamily_) {
        font.name = toCp932(shown.family());
        font.charset =
            QFontDatabase::writingSystems(shown.family()).contains(QFontDatabase::Japanese)
                ? charset::ShiftJis
                : charset::Ansi;
        font.pitch = Pitch::Default;
    }
    // The height follows from whole points: 10 points at 96 ppi give -13.
    font.setSize(shown.pointSize());
    font.style = FontStyle{.bold = shown.bold(),
                           .italic = shown.italic(),
                           .underline = shown.underline(),
                           .strikeOut = shown.strikeOut()};
    font.color = colours_->currentData().toUInt();
    return font;
}

FontDialog::FontDialog(QWidget* owner, const char* name, FontChooser* chooser, const Font& font)
    : QObject(owner), owner_(owner), chooser_(chooser), font_(font) {
    setObjectName(QString::fromLatin1(name));
}

bool FontDialog::execute() {
    // The chooser is used through a plain pointer and not deleted here, so it must outlive this
    // call.
    const std::optional<Font> chosen = chooser_->choose(font_, owner_);
    // Cancel leaves `font_` as it was.
    if (!chosen) return false;
    font_ = *chosen;
    return true;
}

} // namespace tk
