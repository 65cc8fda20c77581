// What a screen reader learns of the toolkit's controls: role, name, state and action, given
// here once for each kind of control, through Qt's accessibility interface.
//
// A control's kind says most of it: a label is text, a grid is a table with its headers, a
// window is a frame, or a dialog when it has an owner. Where a control stands for more than
// its kind (a picture the learner presses, a label that picks a mode), its window says so
// with `setRole`. A button's name is its QWidget::accessibleName, else its caption. A
// label's text is read as it is shown, after its accessibleName where that says what the
// text is ("ステップ" before "1"). A picture that is neither a button nor named only
// decorates: it is left out of what is read.
#pragma once

#include <QString>

class QWidget;

namespace tk::accessible {

// Makes the toolkit's controls known to Qt's accessibility; once is enough, more is harmless.
void install();

enum class Role {
    Plain,  // what its kind makes it (the default)
    Button, // a picture pressed like a button
    Choice, // one of a group of labels of which one is chosen
    Notice, // a label whose text is news when it appears or changes
    Alert,  // a window that asks or tells something and goes
};
void setRole(QWidget* control, Role role);

// Shows `hint`, "what the control does (its key)", as the control's tooltip, and gives a
// screen reader the same: what it does as its name, the key as its shortcut.
void setKeyHint(QWidget* control, const QString& hint);

// Whether a button acts now; one that does not is read as unavailable, as a greyed face is
// seen.
void setAvailable(QWidget* control, bool available);

// Whether a choice is the chosen one of its group.
void setChosen(QWidget* control, bool chosen);

// Tells a screen reader that the text a control shows has changed.
void textChanged(QWidget* control);

} // namespace tk::accessible
