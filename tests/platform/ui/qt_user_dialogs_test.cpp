// The user's own question boxes: which button Enter presses, and the details beside a question.
#include "platform/ui/qt_user_dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace kor57 {
namespace {

// What the box showed when it came up.
struct BoxSeen {
    QString text;
    QString details;
};

// Runs `ask` and, once its box is up, notes what it shows and presses Enter in it.
DialogAnswer askAndPressEnter(const std::function<DialogAnswer()>& ask, BoxSeen& seen) {
    bool pressed = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || pressed) {
            return;
        }
        pressed = true;
        seen.text = box->text();
        seen.details = box->informativeText();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
    });
    poll.start();
    return ask();
}

TEST(QtUserDialogsTest, EnterAnswersTheDefaultTheQuestionAsksFor) {
    QtUserDialogs dialogs;
    const struct {
        std::optional<DialogAnswer> preferred;
        DialogAnswer enter;
    } cases[] = {
        {DialogAnswer::No, DialogAnswer::No},
        {DialogAnswer::Yes, DialogAnswer::Yes},
    };
    for (const auto& c : cases) {
        BoxSeen seen;
        Question question;
        question.text = "Are you sure to erase memory ?";
        question.details = "The meter holds 3 data sets.";
        question.defaultAnswer = c.preferred;
        const DialogAnswer answer =
            askAndPressEnter([&] { return dialogs.askQuestion(question); }, seen);
        EXPECT_EQ(answer, c.enter);
        EXPECT_EQ(seen.text, "Are you sure to erase memory ?");
        EXPECT_EQ(seen.details, "The meter holds 3 data sets.");
    }
}

TEST(QtUserDialogsTest, APlainQuestionShowsItsTextAlone) {
    QtUserDialogs dialogs;
    BoxSeen seen;
    const DialogAnswer answer = askAndPressEnter(
        [&] { return dialogs.ask("Save DataLogger Data ?", DialogButtons::YesNoCancel); }, seen);
    EXPECT_NE(answer, DialogAnswer::Ok);
    EXPECT_EQ(seen.text, "Save DataLogger Data ?");
    EXPECT_EQ(seen.details, "");
}

} // namespace
} // namespace kor57
