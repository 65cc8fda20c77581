// A one-line edit box whose text is CP932 bytes. Every typed character reaches
// `onKeyPress` before the box acts on it; a handler that sets the character to 0
// swallows it. A character that CP932 cannot hold never enters the box, typed, pasted or
// dropped: the edit that would bring it in is refused whole and `onRefused` raised, so
// that the text read back is always the text on screen. Whatever input method runs, and in
// whatever mode, the box takes the keys as they are typed on the keyboard: it tells every
// input method that it takes none.
#pragma once

#include "toolkit/control.h"

#include <QLineEdit>
#include <functional>
#include <string>
#include <vector>

namespace tk {

struct TextMark {
    enum class Shape {
        Underline,       // under a word
        DottedUnderline, // under a word
        DashedUnderline, // under a word
        Strike,          // through text
        BlankBracket,    // a bracket open upwards under blanks, which a strike would not show
        Caret,           // a wedge under a place, or the middle of the blanks it covers
        LetterUnderline, // a second, lower line under letters of an underlined word
        LetterCaret,     // a small wedge under a place inside a word
    };
    Shape shape;
    int begin; // bytes of the CP932 text
    int end;
    bool operator==(const TextMark&) const = default;
};

class Edit : public QLineEdit, public FontHolder {
    Q_OBJECT
public:
    Edit(QWidget* parent, const char* name);

    std::string text() const;
    void setText(const std::string& cp932);

    void setMarks(std::vector<TextMark> marks, Color color);
    const std::vector<TextMark>& marks() const { return marks_; }

    std::function<void(char& key)> onKeyPress;
    std::function<void()> onRefused;
    // Raised when marks are set or go.
    std::function<void()> onMarksChanged;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // A hidden box takes its font when it is shown: laying out text in a face loads that
    // face, and the answer box starts hidden.
    void fontChanged() override;

private:
    void paintMarks();
    void clearMarks();

    bool fontPending_ = false;
    std::vector<TextMark> marks_;
    Color marksColor_ = 0;
};

} // namespace tk
