// The box that asks the learner a yes/no question outside the program's own dialog: only
// Y, N or Esc pressed and released on purpose answer it, and a close from outside is NO.
#include "toolkit/errors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct KeyEvent {
    QEvent::Type type;
    int key;
    bool autoRepeat = false;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct Asked {
    bool yes;
    bool answeredByKeys; // false: still open after the keys, closed from outside
};

// Asks, sends `keys` to the open box, and closes it from outside if they left it open.
Asked ask(const std::vector<KeyEvent>& keys) {
    tk::MessageBoxReporter reporter;
    bool stillOpen = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        for (const KeyEvent& key : keys) {
            QKeyEvent event(key.type, key.key, key.modifiers, QString(), key.autoRepeat);
            QCoreApplication::sendEvent(target, &event);
        }
        stillOpen = box->isVisible();
        if (stillOpen) box->close();
    });
    const bool yes = reporter.ask(QStringLiteral("保存できませんでした。保存せずに終了しますか？"));
    return {yes, !stillOpen};
}

std::vector<KeyEvent> stroke(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {{QEvent::KeyPress, key, false, modifiers}, {QEvent::KeyRelease, key, false, modifiers}};
}

TEST(QuestionBox, OnlyYNOrEscPressedAndReleasedOnPurposeAnswer) {
    struct Case {
        const char* what;
        std::vector<KeyEvent> keys;
        Asked expected;
    };
    const std::vector<Case> cases = {
        {"Y", stroke(Qt::Key_Y), {true, true}},
        {"N", stroke(Qt::Key_N), {false, true}},
        {"Esc", stroke(Qt::Key_Escape), {false, true}},
        {"Enter", stroke(Qt::Key_Return), {false, false}},
        {"Space on the focused button", stroke(Qt::Key_Space), {false, false}},
        {"Alt+Y", stroke(Qt::Key_Y, Qt::AltModifier), {false, false}},
        {"Y held since before the box: its release alone",
         {{QEvent::KeyRelease, Qt::Key_Y}},
         {false, false}},
        {"Y held: auto-repeat only",
         {{QEvent::KeyPress, Qt::Key_Y, true}, {QEvent::KeyRelease, Qt::Key_Y, true}},
         {false, false}},
        {"nothing: closed from outside", {}, {false, false}},
    };
    for (const Case& c : cases) {
        const Asked asked = ask(c.keys);
        EXPECT_EQ(asked.yes, c.expected.yes) << c.what;
        EXPECT_EQ(asked.answeredByKeys, c.expected.answeredByKeys) << c.what;
    }
}

} // namespace
