// The system font dialog as the program uses it: face, style and size, underline and
// strike-out, and the colour; OK or キャンセル.
//
// A window holds it as the component `FontDialog`, which opens on the font last chosen in
// it. What shows the dialog is a `FontChooser`, so that tests can script the answer.
#pragma once

#include "toolkit/font.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QFontDialog;

namespace tk {

class FontChooser {
public:
    virtual ~FontChooser() = default;
    // Shows the dialog on `initial` over `owner`: the chosen font on OK, nothing on cancel.
    virtual std::optional<Font> choose(const Font& initial, QWidget* owner) = 0;
};

// The real dialog, modal over its owner.
class SystemFontChooser : public FontChooser {
public:
    std::optional<Font> choose(const Font& initial, QWidget* owner) override;
};

// The dialog's window: Qt's font panel without buttons of its own, a list of colours, OK
// and キャンセル.
class FontDialogWindow : public QDialog {
    Q_OBJECT
public:
    FontDialogWindow(const Font& initial, QWidget* owner);

    // The font as the dialog shows it now. A face left as it was keeps the initial face
    // name and character set, even where a substitute draws it.
    Font chosenFont() const;
    QFontDialog* fontPanel() const { return panel_; }
    QComboBox* colourList() const { return colours_; }

private:
    void fillColours();

    Font initial_;
    QString initialFamily_;
    QFontDialog* panel_;
    QComboBox* colours_;
};

// The font dialog component of a window.
class FontDialog : public QObject {
    Q_OBJECT
public:
    FontDialog(QWidget* owner, const char* name, FontChooser* chooser, const Font& font);

    const Font& font() const { return font_; }
    // Shows the dialog on the font last chosen in it; on OK the choice replaces it.
    bool execute();

private:
    QWidget* owner_;
    FontChooser* chooser_;
    Font font_;
};

} // namespace tk
