#include "toolkit/errors.h"

#include "toolkit/key_gate.h"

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

void MessageBoxReporter::show(QMessageBox::Icon icon, const QString& title,
                              const QString& message) {
    QMessageBox box(icon, title, message, QMessageBox::Ok, parent());
    box.exec();
}

void MessageBoxReporter::report(const QString& message) {
    show(QMessageBox::Critical, QStringLiteral("エラー"), message);
}

void MessageBoxReporter::inform(const QString& message) {
    show(QMessageBox::Information, QStringLiteral("お知らせ"), message);
}

namespace {

// A question's box takes only answers given on purpose, as the program's own questions do:
// Y is YES, N or Esc is NO, each at its first press while the box is open (the key gate
// marks every repeat of a key held since before, however the window system delivered it).
// Enter and Space answer nothing, so a key pressed twice or held for what came before
// cannot answer it.
class DeliberateAnswers : public QObject {
public:
    DeliberateAnswers(QMessageBox& box, QAbstractButton* yes, QAbstractButton* no)
        : box_(box), yes_(yes), no_(no) {
        KeyGate::install();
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
        const bool deliberate =
            type == QEvent::KeyPress && !key->isAutoRepeat() &&
            !(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier));
        if (deliberate && key->key() == Qt::Key_Y) yes_->click();
        if (deliberate && (key->key() == Qt::Key_N || key->key() == Qt::Key_Escape)) no_->click();
        return true;
    }

private:
    QMessageBox& box_;
    QAbstractButton* yes_;
    QAbstractButton* no_;
};

} // namespace

bool MessageBoxReporter::ask(const QString& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("確認"), question, QMessageBox::NoButton,
                    parent());
    // Without mnemonics, so that no letter or Alt key reaches a button past the rule below;
    // each button shows its key, and neither looks like the default that Enter would work.
    QPushButton* yes = box.addButton(QStringLiteral("はい (Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("いいえ (N / Esc)"), QMessageBox::NoRole);
    for (QPushButton* button : {yes, no})
        button->setAutoDefault(false);
    // A close from outside (close box, window manager, the window destroyed by another
    // program) answers NO.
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
