// The error box's question after a failed save: only YES ends the program unsaved, so that
// no key the learner meant for the window, Enter above all, throws a day's progress away.
#include "toolkit/errors.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

TEST(ErrorBoxQuestion, OnlyYesAnswersYes) {
    // Shown but not active, as the main window is before the system first activates it.
    QWidget owner;
    owner.resize(800, 600);
    owner.setAttribute(Qt::WA_ShowWithoutActivating);
    owner.show();
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    tk::MessageBoxReporter reporter;
    reporter.setOwner(&owner);
    const std::pair<Qt::Key, bool> cases[] = {
        {Qt::Key_Return, false}, {Qt::Key_Enter, false}, {Qt::Key_Escape, false},
        {Qt::Key_N, false},      {Qt::Key_Y, true},
    };
    for (const auto& [key, yes] : cases) {
        bool asked = false;
        QWidget* over = nullptr;
        QTimer::singleShot(0, [&, key = key] {
            QWidget* question = QApplication::activeModalWidget();
            if (!question) return;
            asked = true;
            over = question->parentWidget();
            QTest::keyClick(question, key);
        });
        // A box that took no key would wait for ever: the test ends it after a while.
        QTimer::singleShot(5000, [] {
            if (QWidget* left = QApplication::activeModalWidget()) left->close();
        });
        EXPECT_EQ(reporter.ask(QStringLiteral("保存できませんでした。保存せずに終了しますか？")),
                  yes)
            << key;
        ASSERT_TRUE(asked) << key;
        // Shown over the window it belongs to.
        EXPECT_EQ(over, &owner) << key;
    }
}
