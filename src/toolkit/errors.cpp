#include "toolkit/errors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace tk {

QWidget* MessageBoxReporter::parent() const {
    QWidget* active = QApplication::activeWindow();
    return active ? active : owner_;
}

void MessageBoxReporter::report(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("エラー"), message, QMessageBox::Ok,
                    parent());
    box.exec();
}

namespace {

// A question's box takes only answers given on purpose, as the program's own questions do:
// Y is YES, N or Esc is NO, each a key pressed and released while the box is open and no
// auto-repeat. Enter and Space answer nothing, so a key pressed twice or held for what came
// before cannot answer it.
class DeliberateAnswers : public QObject {
public:
    DeliberateAnswers(QMessageBox& box, QAbstractButton* yes, QAbstractButton* no)
        : box_(box), yes_(yes), no_(no) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
            type != QEvent::ShortcutOverride)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != &box_) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyPress && !key->isAutoRepeat()) pressed_ = key->key();
        if (type == QEvent::KeyRelease && !key->isAutoRepeat()) {
            const bool stroke =
                key->key() == pressed_ &&
                !(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier));
            pressed_ = 0;
            if (stroke && key->key() == Qt::Key_Y) yes_->click();
            if (stroke && (key->key() == Qt::Key_N || key->key() == Qt::Key_Escape)) no_->click();
        }
        return true;
    }

private:
    QMessageBox& box_;
    QAbstractButton* yes_;
    QAbstractButton* no_;
    int pressed_ = 0; // the key whose press came while the box was open, or 0
};

} // namespace

bool MessageBoxReporter::ask(const QString& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("確認"), question, QMessageBox::NoButton,
                    parent());
    // Without mnemonics, so that no letter or Alt key reaches a button past the rule below.
    QPushButton* yes = box.addButton(QStringLiteral("はい"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("いいえ"), QMessageBox::NoRole);
    yes->setToolTip(QStringLiteral("はい (Y)"));
    no->setToolTip(QStringLiteral("いいえ (N / Esc)"));
    box.setDefaultButton(no);
    // A close from outside (close box, window manager) answers NO.
    box.setEscapeButton(no);
    DeliberateAnswers answers(box, yes, no);
    box.exec();
    return box.clickedButton() == yes;
}

bool runGuarded(ErrorReporter* reporter, const std::function<void()>& action) {
    const std::optional<QString> failure = failureOf(action);
    if (!failure) return true;
    if (reporter)
        reporter->report(*failure);
    else
        qWarning("%s", qPrintable(*failure));
    return false;
}

} // namespace tk
