// The message dialog, the prompt catalogue and the value prompts: what each question shows,
// what the keys and the close box return, the "once" check boxes, Ctrl+C, and the layout.

#include "common/scripted_prompts.h"
#include "common/test_support.h"

#include "eventdata/generic_data_set.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "dialogs/dynamic_prompt.h"
#include "dialogs/message_dialog.h"
#include "dialogs/prompt_service.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TScriptedPrompts;

// The shipped language files, English unless a test switches.
class MessageDialogTest : public ::testing::Test {
protected:
    // The variables are saved first and then pointed at the source tree and an empty temporary
    // directory, so a test run does not touch the real user directory. The language is set last,
    // when both directories are in place.
    void SetUp() override {
        ASSERT_TRUE(FUser.isValid());
        FOldProgram = qgetenv("QUORVEL_PROGRAM_DIR");
        FOldUser = qgetenv("QUORVEL_USER_DIR");
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(FUser.path()));
        SetLanguage(QStringLiteral("EN"));
    }
    // Goes back to English while the variables still name the test directories, then restores
    // them, so a test that switched language leaves nothing behind for the next one.
    void TearDown() override {
        SetLanguage(QStringLiteral("EN"));
        qputenv("QUORVEL_PROGRAM_DIR", FOldProgram);
        qputenv("QUORVEL_USER_DIR", FOldUser);
    }

    // gtest builds a new fixture for each test, so each one starts with its own empty user
    // directory. It is removed with the fixture, after TearDown has run.
    QTemporaryDir FUser;
    QByteArray FOldProgram;
    QByteArray FOldUser;
};

// Runs ask with the dialogs of the program installed; act handles the modal dialog as soon as
// it is open. Returns what ask returned.
template <typename Dialog>
int WithModal(const std::function<int()>& ask, const std::function<void(Dialog*)>& act) {
    // The service is a local object and its address is what gets installed, so the previous
    // service has to be put back before this function returns.
    TQVDialogPrompts dialogs;
    IQVPromptService* previous = InstalledPromptService();
    SetPromptService(&dialogs);
    bool acted = false;
    // Declared as a std::function before it is assigned because the lambda queues itself again by
    // name. It captures by reference, which works because these locals live as long as ask() is
    // running.
    std::function<void()> poll;
    poll = [&] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(0, poll); // not open yet: look again on the next pass
            return;
        }
        // Set before act runs, so an ASSERT that leaves act early still counts as having met the
        // dialog. act has to get the dialog closed, because ask() returns only then.
        acted = true;
        act(dialog);
    };
    // Queued before ask(), which blocks in the modal dialog's own event loop. That loop is what
    // delivers the timer and so runs poll.
    QTimer::singleShot(0, poll);
    const int result = ask();
    SetPromptService(previous);
    // Fails when ask came back without a modal dialog of the expected class, for example because
    // the prompt was answered in some other way.
    EXPECT_TRUE(acted);
    return result;
}

int WithMessageForm(const std::function<int()>& ask,
                    const std::function<void(TMessageForm*)>& act) {
    return WithModal<TMessageForm>(ask, act);
}

TEST_F(MessageDialogTest, CatalogueShowsEachPromptWithItsTypeButtonsAndTexts) {
    // One row per catalogue function. The calls return void because only the recorded request
    // matters here, not the answer.
    struct Case {
        const char* name;
        std::function<void()> call;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        TMsgDlgBtn defaultButton;
    };
    // The text under this key has a place for one name, so the same row data also shows that the
    // arguments reach the text.
    const QString key = QStringLiteral("SEAT_CANCELLED_GUEST");
    const QVariantList args{QStringLiteral("Anna Berg")};
    const TMsgDlgButtons yesNo = MsgBtn(mbYes) | MsgBtn(mbNo);
    // The number given to the Yes/No questions picks the default button by position: 0 is Yes and
    // 1 is No. The "once" functions add a flag for their check box to the buttons, and it is
    // expected in the request like a button.
    const Case cases[] = {
        {"ShowInformationFmt", [&] { ShowInformationFmt(key, args); }, mtInformation, MsgBtn(mbOK),
         mbOK},
        {"ShowErrorFmt", [&] { ShowErrorFmt(key, args); }, mtError, MsgBtn(mbOK), mbOK},
        {"ShowWarningFmt", [&] { ShowWarningFmt(key, args); }, mtWarning, MsgBtn(mbOK), mbOK},
        {"ShowPromptFmt", [&] { ShowPromptFmt(key, mtError, args); }, mtError, MsgBtn(mbOK), mbOK},
        {"AskOkCancel", [&] { AskOkCancel(key, args); }, mtConfirmation,
         MsgBtn(mbOK) | MsgBtn(mbCancel), mbOK},
        {"AskYesNoCancel", [&] { AskYesNoCancel(key, args); }, mtConfirmation,
         yesNo | MsgBtn(mbCancel), mbYes},
        {"AskRetryOrOk", [&] { AskRetryOrOk(key, args); }, mtError, MsgBtn(mbOK) | MsgBtn(mbRetry),
         mbRetry},
        {"AskYesNo default No", [&] { AskYesNo(key, args, 1); }, mtConfirmation, yesNo, mbNo},
        {"AskYesNoToAll", [&] { AskYesNoToAll(key, args, 0); }, mtConfirmation,
         yesNo | MsgBtn(mbCancel) | MsgBtn(mbNoToAll) | MsgBtn(mbYesToAll), mbYes},
        {"AskYesNoOnce", [&] { AskYesNoOnce(key, args, 0); }, mtConfirmation,
         yesNo | MsgBtn(mbDoNotAskAgain), mbYes},
        {"ShowInformationOnce", [&] { ShowInformationOnce(key, args); }, mtInformation,
         MsgBtn(mbOK) | MsgBtn(mbDoNotShowAgain), mbOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each row, so Asked holds just this row's request and index 0 is the
        // right one.
        TScriptedPrompts prompts;
        c.call();
        // Fatal, because reading element 0 of an empty list below would be out of range.
        ASSERT_EQ(prompts.Asked.size(), 1);
        const TQVPromptRequest& r = prompts.Asked.at(0);
        EXPECT_EQ(r.key, key);
        EXPECT_EQ(r.text, QStringLiteral("Anna Berg has cancelled. Seat this guest all the same?"));
        EXPECT_EQ(r.caption, QStringLiteral("Cancelled guest"));
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.buttons, c.buttons);
        EXPECT_EQ(r.defaultButton, c.defaultButton);
        // The calls above give neither a help context nor a position; the request then carries 0
        // and negative coordinates.
        EXPECT_EQ(r.helpContext, 0);
        EXPECT_LT(r.x, 0);
        EXPECT_LT(r.y, 0);
    }

    // ShowPrompt: no arguments, no icon. A missing key shows itself as text and caption; a
    // backslash-n pair in a text is a line break.
    TScriptedPrompts prompts;
    ShowPrompt(QStringLiteral("NO_SUCH_PROMPT"));
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked.at(0).type, mtCustom);
    EXPECT_EQ(prompts.Asked.at(0).text, QStringLiteral("NO_SUCH_PROMPT"));
    EXPECT_EQ(prompts.Asked.at(0).caption, QStringLiteral("NO_SUCH_PROMPT"));
    // The literal holds a backslash and an "n" as two characters. It is its own key, so the text
    // falls back to it, and the pair comes out as one newline.
    EXPECT_EQ(PromptText(QStringLiteral("First.\\nSecond.")), QStringLiteral("First.\nSecond."));
}

TEST_F(MessageDialogTest, WithoutDialogsNobodyAnswersAndValuesStay) {
    // The rest of the test depends on this: an earlier test that left a service installed would
    // have its dialogs or script answer instead.
    ASSERT_EQ(InstalledPromptService(), nullptr);
    const QString key = QStringLiteral("SAVE_CHANGES");
    // With nobody to answer, a question takes the result that does not go ahead: No where there is
    // no Cancel, Cancel where there is one, and OK where the choice is OK or Retry.
    EXPECT_EQ(AskYesNo(key), mrNo);
    EXPECT_EQ(AskYesNoCancel(key), mrCancel);
    EXPECT_EQ(AskOkCancel(key), mrCancel);
    EXPECT_EQ(AskRetryOrOk(key), mrOk);
    EXPECT_EQ(AskYesNoOnce(key), mrNo);
    EXPECT_EQ(ShowInformationOnce(key), mrOk);
    QString value = QStringLiteral("Hall A");
    // The prompt reports that it was not confirmed, and the variable passed by reference keeps
    // what it held.
    EXPECT_FALSE(PromptValue(QStringLiteral("RENAME_OBJECT"), value));
    EXPECT_EQ(value, QStringLiteral("Hall A"));
}

TEST_F(MessageDialogTest, ScriptedValuePromptsChangeValuesOnlyWhenConfirmed) {
    TScriptedPrompts prompts;
    QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c");
    // The answers are used up in order, one per prompt. An empty optional stands for a cancelled
    // prompt, a list for the confirmed values.
    prompts.ValueAnswers.push_back(std::nullopt);
    prompts.ValueAnswers.push_back(QStringList{QStringLiteral("A"), QStringLiteral("B")});
    prompts.ValueAnswers.push_back(
        QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // Traced: the cancelled prompt leaves a as "a"; the second sets a and b to "A" and "B"; the
    // third overwrites all three with "1", "2" and "3". The nullptr stands where PromptValues2
    // takes its validate action, ahead of the third value.
    EXPECT_FALSE(PromptValue(QStringLiteral("RENAME"), a));
    EXPECT_TRUE(PromptValues2(QStringLiteral("TWO"), a, b));
    EXPECT_TRUE(PromptValues3(QStringLiteral("THREE"), a, b, nullptr, c));
    EXPECT_EQ(QStringList({a, b, c}),
              QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // The cancelled prompt is recorded too, so there are three requests for two confirmed answers.
    // Each request keeps the values as they were when it was asked, hence "a" in the first.
    ASSERT_EQ(prompts.ValuesAsked.size(), 3);
    EXPECT_EQ(prompts.ValuesAsked.at(0).values, QStringList{QStringLiteral("a")});
    EXPECT_EQ(prompts.ValuesAsked.at(2).formid, QStringLiteral("THREE"));
}

TEST_F(MessageDialogTest, KeysClicksAndCloseBoxGiveTheResultCodes) {
    const QString key = QStringLiteral("SAVE_CHANGES");
    struct Case {
        const char* name;
        std::function<int()> ask;
        bool tick;
        std::function<void(TMessageForm*)> act;
        int expected;
    };
    const auto escape = [](TMessageForm* f) { QTest::keyClick(f, Qt::Key_Escape); };
    // The key goes to the widget with the focus, as it would from a keyboard, so the default
    // button is what receives Enter. The form itself is used only when nothing has the focus.
    const auto enter = [](TMessageForm* f) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f,
                        Qt::Key_Return);
    };
    // Makes an action for one button. The button is captured by value because the parameter is
    // gone by the time the action runs.
    const auto click = [](TMsgDlgBtn b) {
        return [b](TMessageForm* f) {
            ASSERT_NE(f->Button(b), nullptr);
            QTest::mouseClick(f->Button(b), Qt::LeftButton);
        };
    };
    // Escape picks Cancel if there is one, otherwise No or OK, while the close box gives mrCancel
    // even without a Cancel button. A ticked box turns Yes into mrYesToAll, No into mrNoToAll and
    // OK into mrOkDoNotShowAgain, but does not alter the close box. The OK-or-Retry row folds its
    // result to 1 or 0, so its expected value is 1.
    const Case cases[] = {
        {"Yes and No: Escape is No", [&] { return AskYesNo(key); }, false, escape, mrNo},
        {"Enter presses the default Yes", [&] { return AskYesNo(key, {}, 0); }, false, enter,
         mrYes},
        {"Enter presses the default No", [&] { return AskYesNo(key, {}, 1); }, false, enter, mrNo},
        {"Escape is Cancel when there", [&] { return AskYesNoCancel(key); }, false, escape,
         mrCancel},
        {"close box is Cancel", [&] { return AskYesNo(key); }, false,
         [](TMessageForm* f) { f->close(); }, mrCancel},
        {"only OK: Escape is OK", [&] { return AskRetryOrOk(key) == mrOk ? 1 : 0; }, false, escape,
         1},
        {"Retry click", [&] { return AskRetryOrOk(key); }, false, click(mbRetry), mrRetry},
        {"Yes to all click", [&] { return AskYesNoToAll(key); }, false, click(mbYesToAll),
         mrYesToAll},
        {"No to all click", [&] { return AskYesNoToAll(key); }, false, click(mbNoToAll), mrNoToAll},
        {"once, unticked Yes", [&] { return AskYesNoOnce(key); }, false, click(mbYes), mrYes},
        {"once, ticked Yes", [&] { return AskYesNoOnce(key); }, true, click(mbYes), mrYesToAll},
        {"once, ticked Escape", [&] { return AskYesNoOnce(key); }, true, escape, mrNoToAll},
        {"once, ticked close box", [&] { return AskYesNoOnce(key); }, true,
         [](TMessageForm* f) { f->close(); }, mrCancel},
        {"show once, unticked Escape", [&] { return ShowInformationOnce(key); }, false, escape,
         mrOk},
        {"show once, ticked Escape", [&] { return ShowInformationOnce(key); }, true, escape,
         mrOkDoNotShowAgain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int result = WithMessageForm(c.ask, [&](TMessageForm* f) {
            // The tick has to come first, since the action that follows closes the dialog.
            if (c.tick) {
                ASSERT_NE(f->Checkbox, nullptr);
                // A check box reacts only on its indicator and label, and the widget can be wider
                // than both. The click therefore goes near the left edge instead of the centre,
                // which mouseClick uses by default.
                QTest::mouseClick(f->Checkbox, Qt::LeftButton, {},
                                  QPoint(8, f->Checkbox->height() / 2));
                ASSERT_TRUE(f->Checkbox->isChecked());
            }
            c.act(f);
        });
        EXPECT_EQ(result, c.expected);
    }
}

TEST_F(MessageDialogTest, HelpLeavesTheDialogOpen) {
    std::unique_ptr<TMessageForm> form(CreateMessageDialog(QStringLiteral("Text"), mtInformation,
                                                           MsgBtn(mbOK) | MsgBtn(mbHelp), mbOK));
    // Shown without exec(), so the test keeps control and can look at the form after each click.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::mouseClick(form->Button(mbHelp), Qt::LeftButton);
    EXPECT_TRUE(form->isVisible());
    QTest::mouseClick(form->Button(mbOK), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    // The form is owned by the test and outlives its closing, so the result can still be read.
    EXPECT_EQ(form->result(), mrOk);
}

TEST_F(MessageDialogTest, CtrlCCopiesTheWholeDialogAsText) {
    // Long enough to wrap and full of characters outside ASCII: line breaks made for display must
    // not get into the copy, and no character may be lost.
    const QString text = QStringLiteral(
        "Straße, Größe und Çağrı: ein langer Text mit Umlauten, der über mehrere Zeilen "
        "umbrochen werden muss, weil er viel länger ist als die halbe Breite des Bildschirms "
        "es erlaubt, und der trotzdem unverändert in die Zwischenablage gehört. 日本語.");
    std::unique_ptr<TMessageForm> form(CreateMessageDialog(
        text, mtWarning, MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel), mbYes));
    form->setWindowTitle(QStringLiteral("Caption"));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Cleared first, so that text left from earlier cannot satisfy the comparison.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
    // The copy is caption, text and button captions, set apart by lines of 27 hyphens. Each button
    // caption is followed by three spaces, the last one included.
    const QString hyphens(27, u'-');
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              hyphens + "\nCaption\n" + hyphens + "\n" + text + "\n" + hyphens +
                  "\nYes   No   Cancel   \n" + hyphens + "\n");
    EXPECT_TRUE(form->isVisible()); // copying does not close the dialog
}

// The widgets of a message dialog lie inside it and do not overlap; the text is not cut.
void ExpectTidyLayout(TMessageForm* form) {
    const QRect client = form->rect();
    QList<QWidget*> widgets;
    // Only direct children, because their geometry is in the form's coordinates, like rect();
    // deeper widgets are placed relative to their own parent. Hidden ones take no room and are
    // left out.
    for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden()) widgets.append(w);
    for (QWidget* w : widgets) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(client.contains(w->geometry()))
            << w->geometry().x() << "," << w->geometry().y();
        for (QWidget* other : widgets) {
            if (other != w) {
                // Widgets that merely touch pass: one covering x 0 to 9 does not intersect one
                // that starts at 10.
                EXPECT_FALSE(w->geometry().intersects(other->geometry()));
            }
        }
    }
    // heightForWidth gives the height the wrapped text needs at the label's present width; a
    // smaller label would cut off its last lines.
    EXPECT_GE(form->Message->height(), form->Message->heightForWidth(form->Message->width()));
    for (QPushButton* b : form->ButtonList())
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    if (form->Checkbox) {
        EXPECT_GE(form->Checkbox->width(), form->Checkbox->sizeHint().width());
    }
}

TEST_F(MessageDialogTest, ThreeButtonsAndCheckBoxReviewPicture) {
    // Saving a picture does not create missing directories, so the folder has to exist first.
    QDir().mkpath(test::ArtifactDir());
    for (const QString& lang : {QStringLiteral("EN"), QStringLiteral("DE")}) {
        SCOPED_TRACE(lang.toStdString());
        // Switched before the form is built, because the message, caption and button texts are
        // fetched while building it.
        SetLanguage(lang);
        std::unique_ptr<TMessageForm> form(CreateMessageDialog(
            PromptText(QStringLiteral("SAVE_CHANGES")), mtConfirmation,
            MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel) | MsgBtn(mbDoNotAskAgain), mbYes));
        form->setWindowTitle(PromptCaption(QStringLiteral("SAVE_CHANGES")));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_NE(form->Checkbox, nullptr);
        EXPECT_EQ(form->Checkbox->text(), MsgButtonCaption(mbDoNotAskAgain));
        // Four flags but three buttons: mbDoNotAskAgain becomes the check box and is not in the
        // button list.
        EXPECT_EQ(form->ButtonList().size(), 3);
        // The default button has the focus.
        EXPECT_EQ(QApplication::focusWidget(), form->Button(mbYes));
        ExpectTidyLayout(form.get());
        // Buttons in one row, in the table's order.
        const QList<QPushButton*> buttons = form->ButtonList();
        // Starts at 1 so that each button has a left neighbour to compare with; the first one sets
        // the row's height on the form.
        for (qsizetype i = 1; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i]->y(), buttons[0]->y());
            EXPECT_GT(buttons[i]->x(), buttons[i - 1]->x());
        }
        const QString path =
            test::ArtifactDir() + QStringLiteral("/message_dialog_%1.png").arg(lang.toLower());
        ASSERT_TRUE(form->grab().save(path)) << path.toStdString();
    }
    SetLanguage(QStringLiteral("EN"));

    // Other shapes keep a tidy layout too: a long text, only OK with the "show" box, no icon,
    // and a text of thousands of names, which scrolls instead of growing past the screen.
    QString longText;
    // 40 sentences of 24 characters, 960 in all: enough to wrap over several lines.
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("A rather long sentence. ");
    QStringList names;
    // Names from "Column 1" to "Column 20000", joined and passed as a single argument, so the
    // message around them comes from the catalogue as usual.
    for (int i = 0; i < 20000; ++i) names << QStringLiteral("\u201cColumn %1\u201d").arg(i + 1);
    const QString namesText = PromptText(QStringLiteral("IMPORT_UNMAPPED_COLUMNS"), {names.join(QStringLiteral(", "))});
    const struct {
        QString text;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
    } shapes[] = {
        {longText, mtError, MsgBtn(mbOK)},
        {QStringLiteral("Short"), mtInformation, MsgBtn(mbOK) | MsgBtn(mbDoNotShowAgain)},
        {QStringLiteral("No icon"), mtCustom,
         MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel) | MsgBtn(mbNoToAll) | MsgBtn(mbYesToAll)},
        {namesText, mtConfirmation, MsgBtn(mbYes) | MsgBtn(mbNo)},
    };
    // The available area leaves out space the desktop keeps for itself, such as a task bar, so it
    // is the real limit for a window.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.text.left(40).toStdString());
        std::unique_ptr<TMessageForm> form(CreateMessageDialog(s.text, s.type, s.buttons, mbOK));
        form->show();
        ExpectTidyLayout(form.get());
        // The icon label must exist exactly when the type is not mtCustom; the comparison catches
        // both a missing and a surplus icon.
        EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("Image")) != nullptr, s.type != mtCustom);
        // The frame geometry counts the title bar and borders too, so the whole window has to fit,
        // not only its contents.
        EXPECT_LE(form->frameGeometry().height(), screen.height());
        EXPECT_LE(form->frameGeometry().width(), screen.width());
        if (s.text == namesText) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
            // The end of the list is reached by scrolling.
            auto* scroller = form->findChild<QScrollArea*>(QStringLiteral("MessageScroller"));
            ASSERT_NE(scroller, nullptr);
            // A maximum above 0 means the content is taller than the visible part, so there is
            // something to scroll to.
            EXPECT_GT(scroller->verticalScrollBar()->maximum(), 0);
            const QString path = test::ArtifactDir() + QStringLiteral("/message_dialog_scrolled.png");
            ASSERT_TRUE(form->grab().save(path)) << path.toStdString();
        }
    }
}

TEST_F(MessageDialogTest, ValuePromptKeepsTheValueWhenCancelled) {
    QString value = QStringLiteral("Hall A");
    // Types " east" into the value and leaves with the key; what PromptValue returned.
    const auto typeAndLeave = [&value](Qt::Key key) {
        // PromptValue's answer is carried out through this variable; the number that WithModal
        // passes back is always 0 here and is ignored.
        bool ok = false;
        WithModal<TDynamicPromptForm>(
            [&] {
                ok = PromptValue(QStringLiteral("RENAME_OBJECT"), value);
                return 0;
            },
            [key](TDynamicPromptForm* f) {
                QLineEdit* edit = f->Editor(QStringLiteral("QUERYRESULT"));
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(edit->text(), QStringLiteral("Hall A"));
                // The form selects the value as it opens: End goes behind it.
                QTest::keyClick(edit, Qt::Key_End);
                QTest::keyClicks(edit, QStringLiteral(" east"));
                QTest::keyClick(edit, key);
            });
        return ok;
    };
    // The order matters: the lambda expects the editor to open with "Hall A", which holds for the
    // second run only because Escape discarded the first " east". After Return the value would
    // already be "Hall A east".
    EXPECT_FALSE(typeAndLeave(Qt::Key_Escape));
    EXPECT_EQ(value, QStringLiteral("Hall A"));
    EXPECT_TRUE(typeAndLeave(Qt::Key_Return));
    EXPECT_EQ(value, QStringLiteral("Hall A east"));
}

TEST_F(MessageDialogTest, ValidateActionRefusesOkUntilTheValuesPass) {
    QAction validate;
    int runs = 0;
    // Runs when OK is pressed, before the dialog closes. The handler accepts by leaving the action
    // enabled and refuses by disabling it.
    QObject::connect(&validate, &QAction::triggered, [&] {
        ++runs;
        TDynamicPromptForm* form = CurrentDynamicPromptForm();
        ASSERT_NE(form, nullptr);
        // While the handler runs, the action's data holds the address of the form's working copy,
        // so a handler can reach the values being edited before they are written back.
        EXPECT_EQ(validate.data().value<void*>(), static_cast<void*>(form->WorkingCopy()));
        if (form->WorkingCopy()->GetField(QStringLiteral("QUERYRESULT2")).isEmpty())
            validate.setEnabled(false); // refused: the dialog stays open
    });
    // second starts out empty, which is what makes the first OK fail the check.
    QString first = QStringLiteral("Anna"), second;
    bool ok = false;
    WithModal<TDynamicPromptForm>(
        [&] {
            ok = PromptValues2(QStringLiteral("TWO_NAMES"), first, second, &validate);
            return 0;
        },
        [](TDynamicPromptForm* f) {
            // The first OK is refused and the form must still be open; the second comes after the
            // missing value has been filled in. SetValue has to reach both the editor, checked
            // here, and the working copy, which the handler reads.
            QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("OK_BUTTON")),
                              Qt::LeftButton);
            EXPECT_TRUE(f->isVisible());
            f->SetValue(QStringLiteral("QUERYRESULT2"), QStringLiteral("Berg"));
            EXPECT_EQ(f->Editor(QStringLiteral("QUERYRESULT2"))->text(), QStringLiteral("Berg"));
            QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("OK_BUTTON")),
                              Qt::LeftButton);
        });
    EXPECT_TRUE(ok);
    // One run for the refused OK and one for the accepted one. Nothing in this test enables the
    // action again after the refusal, yet the second OK must still run it.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(second, QStringLiteral("Berg"));
    // Once the prompt is over, neither the current form nor the pointer in the action's data may
    // remain, as both would refer to a dialog that is finished.
    EXPECT_EQ(CurrentDynamicPromptForm(), nullptr);
    EXPECT_FALSE(validate.data().isValid());
}

} // namespace
} // namespace qv
