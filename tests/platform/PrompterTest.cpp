/*
 * Checks two prompters behind one interface. A ScriptedPrompter becomes `Prompter::current()`
 * while it lives, records every prompt, and answers each one from its queued answers or, when none
 * is queued, from the button set and default-button flag. A DialogPrompter shows real Qt dialogs.
 * Its tests use `whenModal` to press buttons or keys on whichever modal dialog the call under test
 * has opened.
 */
#include "platform/DialogPrompter.h"
#include "platform/ScriptedPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

TEST(ScriptedPrompter, RecordsPromptsAndGivesScriptedOrDefaultAnswers)
{
    Prompter *before = &Prompter::current();
    {
        ScriptedPrompter prompter;
        EXPECT_EQ(&Prompter::current(), &prompter);
        // Each queue is used by the first prompt of its kind. IDNO answers the Stop? box, and the
        // file name answers the save prompt, so the later open prompt finds nothing queued.
        prompter.queueAnswer(IDNO);
        prompter.queueFileName(QStringLiteral("/tmp/a.xml"));

        EXPECT_EQ(Prompter::current().messageBox(QStringLiteral("Stop?"), MB_YESNO | MB_ICONQUESTION), IDNO);
        // With no queued answer, the MB_DEFBUTTONn flag picks the answer. For example,
        // MB_YESNOCANCEL | MB_DEFBUTTON3 gives the third button, Cancel, and MB_ABORTRETRYIGNORE |
        // MB_DEFBUTTON2 gives Retry.
        const std::pair<unsigned, int> defaults[] = {
            {MB_OK, IDOK},
            {MB_OKCANCEL | MB_ICONWARNING, IDOK},
            {MB_YESNO | MB_DEFBUTTON2, IDNO},
            {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
            {MB_RETRYCANCEL, IDRETRY},
            {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
            {MB_OK | MB_DEFBUTTON3, IDOK}, // no third button: the first
        };
        for (const auto &[type, answer] : defaults)
            EXPECT_EQ(Prompter::current().messageBox(QStringLiteral("unscripted"), type), answer) << type;

        EXPECT_EQ(Prompter::current().saveFileName(QStringLiteral("Save"), QStringLiteral("/tmp/"),
                                                   QStringLiteral("XML (*.xml)"), QStringLiteral("xml")),
                  u"/tmp/a.xml");
        EXPECT_TRUE(Prompter::current().openFileName(QStringLiteral("Open"), QString(), QString()).isEmpty());

        // Only message boxes are counted as messages: one scripted and seven unscripted, which
        // makes 8. The prompts also include the save and open calls, which makes 10.
        EXPECT_EQ(prompter.messages().size(), 8);
        EXPECT_EQ(prompter.messages().front(), u"Stop?");
        ASSERT_EQ(prompter.prompts().size(), 10);
        EXPECT_EQ(prompter.prompts()[0].type, MB_YESNO | MB_ICONQUESTION);
        EXPECT_EQ(prompter.prompts()[8].kind, ScriptedPrompter::Kind::SaveFile);
        EXPECT_EQ(prompter.prompts()[8].filter, u"XML (*.xml)");
        EXPECT_EQ(prompter.prompts()[9].kind, ScriptedPrompter::Kind::OpenFile);
    }
    // Leaving the scope destroys the scripted prompter and brings back the prompter that was
    // current before it.
    EXPECT_EQ(&Prompter::current(), before);
}

namespace {

// Runs `act` on the modal dialog once it is up.
void whenModal(std::function<void(QWidget *)> act)
{
    // The timer fires inside the dialog's own event loop. If no modal widget is up yet, it posts
    // itself again and looks on the next pass.
    QTimer::singleShot(0, qApp, [act] {
        if (QWidget *modal = QApplication::activeModalWidget())
            act(modal);
        else
            whenModal(act);
    });
}

} // namespace

TEST(DialogPrompter, ShowsTheButtonSetAndIconAndReturnsThePressedButton)
{
    DialogPrompter dialogs;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    qsizetype buttons = 0;
    bool defaultIsNo = false;
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        // ASSERT only returns from this lambda, not from the test. The click below is then
        // skipped.
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        buttons = box->buttons().size();
        // MB_DEFBUTTON2 on a Yes/No box should make No, the second button, the default.
        defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(
        dialogs.messageBox(QStringLiteral("Stop the server?"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2),
        IDNO);
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(buttons, 2);
    EXPECT_TRUE(defaultIsNo);

    // Escape on an OK/Cancel box is expected to give IDCANCEL.
    whenModal([](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.messageBox(QStringLiteral("Go on?"), MB_OKCANCEL), IDCANCEL);
}

// A notice returns at once with its box open and not modal, so the window behind it (a run's Stop) keeps
// taking input; its OK closes and frees it. A box that waited would be closed by the timer before the call
// returned.
TEST(DialogPrompter, ANoticeReturnsWithItsBoxOpen)
{
    DialogPrompter dialogs;
    const auto notices = [] {
        QList<QMessageBox *> boxes;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
                boxes.append(box);
        return boxes;
    };
    QTimer::singleShot(0, qApp, [&] {
        for (QMessageBox *box : notices())
            box->close();
    });
    dialogs.notice(QStringLiteral("A test is running."));
    // No event loop has run since the timer was posted, so any box that is still visible was
    // opened by `notice` and left open.
    const QList<QMessageBox *> open = notices();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.front()->text(), u"A test is running.");
    EXPECT_FALSE(open.front()->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    const QPointer<QMessageBox> box = open.front();
    box->button(QMessageBox::Ok)->click();
    // Clicking OK closes the box, and the box frees itself through a deferred delete. Flushing
    // those events is what lets the guarded pointer become null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

TEST(DialogPrompter, SaveDialogReturnsTheChosenFileWithItsSuffix)
{
    QTemporaryDir folder;
    DialogPrompter dialogs;
    whenModal([](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QStringLiteral("report"));
        static_cast<QDialog *>(dialog)->accept(); // through QDialog: the file dialog checks the name
    });
    const QString chosen = dialogs.saveFileName(QStringLiteral("Save"), folder.path(),
                                                QStringLiteral("XML files (*.xml)"), QStringLiteral("xml"));
    // The name was chosen without a suffix, so "xml" is added to it.
    EXPECT_EQ(chosen, folder.filePath(QStringLiteral("report.xml")));

    // A rejected dialog gives an empty name.
    whenModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    EXPECT_TRUE(dialogs.openFileName(QStringLiteral("Open"), folder.path(), QString()).isEmpty());
}
