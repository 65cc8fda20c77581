// Mouse events of the toolkit's controls as a real double-click delivers them.
#include "toolkit/label.h"
#include "toolkit/picture.h"
#include "toolkit/speedbutton.h"

#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Presses twice within the double-click time, through the window as the window system
// delivers it: Qt turns the second press into a double-click.
void doubleClick(QWidget* control) {
    QWidget* window = control->window();
    // The event goes to the top-level window, so the control's centre is mapped to window
    // coordinates: the label's (39, 14) becomes (139, 14). The window handle exists only once the
    // window has been shown.
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {},
                       control->mapTo(window, control->rect().center()));
}

void click(QWidget* control) {
    QWidget* window = control->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      control->mapTo(window, control->rect().center()));
}

// All handlers append to one list, so a test checks the order of events as well as their number.
// The controls lie side by side without overlapping, so a click at the centre of one reaches no
// other.
class MouseEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(300, 100);
        picture = new tk::Picture(&window, "picture");
        picture->setGeometry(0, 0, 60, 60);
        label = new tk::Label(&window, "label");
        label->setCaption("Label");
        label->setGeometry(100, 0, 80, 30);
        label->setAutoSize(false);
        button = new tk::SpeedButton(&window, "button");
        button->setGeometry(200, 0, 25, 25);
        // The casts give both pointers the one type that a braced list needs.
        for (tk::MouseEvents* control :
             {static_cast<tk::MouseEvents*>(picture), static_cast<tk::MouseEvents*>(label)}) {
            control->onMouseDown = [this](tk::MouseButton, tk::Shift) { events.push_back("down"); };
            control->onClick = [this] { events.push_back("click"); };
            control->onMouseUp = [this](tk::MouseButton) { events.push_back("up"); };
        }
        // Only clicks are recorded for the button, so its presses and releases leave no entry in
        // the list.
        button->onClick = [this] { events.push_back("click"); };
        window.show();
        // Mouse events are sent through the window's handle, so the window must be up first; a
        // failure here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    tk::Picture* picture;
    tk::Label* label;
    tk::SpeedButton* button;
    std::vector<std::string> events;
};

} // namespace

TEST_F(MouseEventsTest, ADoubleClickOnAPictureOrLabelIsOneClickWithTwoMouseDowns) {
    for (QWidget* control : {static_cast<QWidget*>(picture), static_cast<QWidget*>(label)}) {
        events.clear();
        doubleClick(control);
        // The click comes between down and up, so it is fired by the press and not by the release.
        // The second press still reports its down and up but adds no click.
        EXPECT_EQ(events, std::vector<std::string>({"down", "click", "up", "down", "up"}))
            << control->objectName().toStdString();
        // The next press is a click again.
        events.clear();
        click(control);
        EXPECT_EQ(events, std::vector<std::string>({"down", "click", "up"}))
            << control->objectName().toStdString();
    }
}

TEST_F(MouseEventsTest, ASpeedButtonClicksOnEveryPressOfADoubleClick) {
    doubleClick(button);
    // Here the second press counts in full, unlike on a picture or label, so quick repeated
    // presses are not lost.
    EXPECT_EQ(events, std::vector<std::string>({"click", "click"}));
}
