// A click on the guest list whose own settle (the focus leaving a field whose text another part
// of the program applies) took away the guest it was pressed on: the click does nothing to the
// guest who now stands under the pointer, and says that the guest is no longer there.

#include "guestviews_fixture.h"

#include "foundation/localization.h"
#include "foundation/logger.h"
#include "guestviews/guest_form.h"
#include "shell/guest_windows.h"

#include <QLineEdit>
#include <QWindow>

namespace qv {
namespace {

using test::GuestViewsTest;

class GuestListPressTargets : public GuestViewsTest {
protected:
    void SetUp() override {
        GuestViewsTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(FreshWindow());
        Anna = AddGuest(QStringLiteral("Anna"), QStringLiteral("Berg"));
        AddGuest(QStringLiteral("Ben"), QStringLiteral("Adler"));
        AddGuest(QStringLiteral("Cleo"), QStringLiteral("Cramer"));
        Tree()->Rebuild();
        // A field of the window whose typed text, as it is left, deletes Anna.
        Field = new QLineEdit(Form.get());
        Field->setGeometry(600, 5, 120, 24);
        Field->show();
        QObject::connect(Field, &QLineEdit::editingFinished, Field, [this] {
            if (Anna) Gone = Event()->GuestList()->RemoveGuest(std::exchange(Anna, nullptr));
        });
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    // Anna's row, shown; the field typed in, not left.
    QPoint TypeBesideAnnasRow() {
        const QModelIndex row = Tree()->Model()->IndexOf(NodeOf(Tree(), Anna));
        EXPECT_TRUE(row.isValid());
        Tree()->Tree()->scrollTo(row);
        const QPoint at = Tree()->Tree()->visualRect(row).center();
        Field->setFocus();
        QTest::keyClicks(Field, QStringLiteral("x"));
        EXPECT_EQ(QApplication::focusWidget(), Field);
        return at;
    }
    void TearDown() override {
        Gone.reset();
        GuestViewsTest::TearDown();
    }
    QPoint InWindow(QPoint at) const { return Tree()->Tree()->viewport()->mapTo(Form.get(), at); }
    // The information said about the click, once the event loop has shown it.
    QStringList Said() {
        QTest::qWait(0);
        QApplication::processEvents();
        QStringList said;
        for (const TQVPromptRequest& asked : Prompts.Asked)
            said << asked.key + u':' + (asked.args.isEmpty() ? QString() : asked.args.first().toString());
        return said;
    }

    TQV_Guest* Anna = nullptr;
    std::unique_ptr<TQV_Guest> Gone;
    QLineEdit* Field = nullptr;

    // The click through the window on Anna's row once the field is typed in: it deletes Anna as
    // it moves the focus. No menu opens, nobody is chosen, no guest form opens, and the message
    // names Anna as the row showed her.
    void ClickAnnaGone(bool twice) {
        const QPoint at = TypeBesideAnnasRow();
        const QString name = Tree()->Model()->IndexOf(NodeOf(Tree(), Anna)).data().toString();
        Prompts.Asked.clear();
        if (twice)
            QTest::mouseDClick(Form->windowHandle(), Qt::LeftButton, {}, InWindow(at));
        else
            QTest::mouseClick(Form->windowHandle(), Qt::RightButton, {}, InWindow(at));
        EXPECT_EQ(Anna, nullptr) << "leaving the field did not delete Anna";
        EXPECT_EQ(Said(), QStringList{QStringLiteral("CLICK_TARGET_GONE:") + name});
        EXPECT_FALSE(Tree()->ContextMenu()->isVisible()) << "a menu opened for whoever stands there now";
        EXPECT_TRUE(Tree()->SelectedNodes().empty()) << "the click chose another guest";
        TGuestForm1* form = Form->GuestWindows()->GuestForm();
        EXPECT_FALSE(form && form->isVisible() && form->Guest()) << "a guest form opened";
    }
};

// Before, the menu was Ben's, who stood under the pointer once Anna's row had gone.
TEST_F(GuestListPressTargets, ARightClickOnAGuestTheSettleDeletedIsSaidAndDoesNothing) {
    ClickAnnaGone(false);
}

// Before, the guest form opened on Ben.
TEST_F(GuestListPressTargets, ADoubleClickOnAGuestTheSettleDeletedIsSaidAndDoesNothing) {
    ClickAnnaGone(true);
}

// The message as the planner reads it, in both languages.
TEST_F(GuestListPressTargets, ReviewPictures) {
    for (const char* code : {"EN", "DE"}) {
        SetLanguage(QLatin1String(code));
        const QString text = FormatText(LocalizeString(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("CLICK_TARGET_GONE"), QString()),
                                        {QStringLiteral("Zimmermann von Hohenberg, Anna-Katharina")});
        EXPECT_FALSE(text.contains(QStringLiteral("CLICK_TARGET_GONE")));
        MessagePicture(QStringLiteral("CLICK_TARGET_GONE"), text, QStringLiteral("click_target_gone_%1").arg(QLatin1String(code)));
    }
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
