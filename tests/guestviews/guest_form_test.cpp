// The guest editor: its named actions' rules, opening a guest from the guest list, the question
// when another guest replaces unapplied edits, applying into the guest, and its review pictures.

#include "guestviews_fixture.h"

#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field_objects.h"
#include "dynforms/form_field_pickers.h"
#include "dynforms/form_page.h"
#include "eventdata/generic_data_set.h"
#include "controls/dock_controls.h"
#include "foundation/localization.h"
#include "eventdata/role.h"
#include "guestviews/guest_form.h"
#include "guestviews/quick_entry.h"
#include "controls/string_grid.h"
#include "shell/menu_path.h"
#include "server/guid_text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::GuestViewsTest;

// The three rules run here on plain values, without a window. An age counts completed years: born
// 1990-06-15, a guest is 35 on 2026-06-14 and 36 a day later. An empty date, a date after today
// and a day that does not exist, such as 30 February, all give -1, which means no age.
TEST(GuestFormRules, AgeNameAndEscort) {
    const QDate birthday(2026, 6, 15);
    const struct {
        const char* birth;
        QDate today;
        int age;
    } ages[] = {
        {"1990-06-15", birthday.addDays(-1), 35}, {"1990-06-15", birthday, 36},
        {"1990-07-01", birthday, 35},             {"", birthday, -1},
        {"2030-01-01", birthday, -1},             {"2024-02-30", birthday, -1},
    };
    for (const auto& c : ages)
        EXPECT_EQ(guestform::CalcAge(QString::fromLatin1(c.birth), c.today), c.age) << c.birth << " " << c.today.toString().toStdString();

    // Each part is trimmed before the parts are joined with one space, so " Maria " and "Berg "
    // become "Maria Berg", and the absent first name leaves no gap at the front. TITLE2 is already
    // set for the first call, which shows that only the second argument brings the title in.
    TGenericDataSet data;
    data.SetField(QStringLiteral("SECONDNAME"), QStringLiteral(" Maria "));
    data.SetField(QStringLiteral("SURNAME"), QStringLiteral("Berg "));
    data.SetField(QStringLiteral("TITLE2"), QStringLiteral(" Dr. "));
    EXPECT_EQ(guestform::BuildName(data, false), QStringLiteral("Maria Berg"));
    data.SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Eva"));
    EXPECT_EQ(guestform::BuildName(data, true), QStringLiteral("Dr. Eva Maria Berg"));

    // A link is the trimmed key with ":L5" behind it, and reading it back takes the key from in
    // front of the colon. A blank key gives an empty link rather than a bare ":L5", and a text
    // without a colon yields no key.
    EXPECT_EQ(guestform::EscortLink(QStringLiteral("  {ab-12}  ")), QStringLiteral("{ab-12}:L5"));
    EXPECT_EQ(guestform::EscortFromLink(guestform::EscortLink(QStringLiteral("  {ab-12}  "))), QStringLiteral("{ab-12}"));
    EXPECT_EQ(guestform::EscortLink(QStringLiteral("   ")), QString());
    EXPECT_EQ(guestform::EscortFromLink(QStringLiteral("nocolon")), QString());
}

// The helpers drive the window the way a user would, and the tests below build on them. A failed
// ASSERT inside a helper leaves just that helper, so a test that cannot go on without its effect
// wraps the call in ASSERT_NO_FATAL_FAILURE.
class GuestForm : public GuestViewsTest {
protected:
    // Opens the guest through the guest list's open command.
    void OpenFromList(TQV_Guest* guest) {
        TGuestTreeviewFrame* tree = Tree();
        // The tests add guests right before calling this, so the tree is rebuilt before one of
        // them is selected.
        tree->Rebuild();
        tree->SelectGuest(guest, false, true);
        QAction* open = tree->FindFrameAction(QStringLiteral("MODIFYGUEST"));
        // The command's enabled state has to follow the new selection. Triggering a disabled
        // QAction does nothing, so without this refresh and the check after it a later expectation
        // would fail far from the cause.
        tree->UpdateActions();
        ASSERT_TRUE(open->isEnabled());
        open->trigger();
    }
    // Sets a value without key strokes: it goes into the frame's local data first, then
    // updatefield is called for that one field. The guest's own data stays as it was until the
    // form is applied. The editor must already exist, so OpenFromList comes first.
    void Type(const QString& fid, const QString& value) {
        TdynamicFrame* frame = Form->GuestWindows()->GuestForm()->Frame();
        frame->LocalFormData()->SetField(fid, value);
        frame->updatefield(fid, false);
    }
    // The Escort list of the guest form, its page brought forward with its tab and the list
    // opened (it fills as it opens).
    QComboBox* OpenEscortList() {
        TGuestForm1* editor = Form->GuestWindows()->GuestForm();
        auto* field = dynamic_cast<TFormField_ObjectCombo*>(editor->Frame()->GetField(QStringLiteral("ESCORT")));
        // A function that returns a value cannot use ASSERT, so each failure is recorded with
        // EXPECT and null is returned. Callers have to check the result. The cast also gives null
        // when the form has ESCORT as another kind of field.
        EXPECT_NE(field, nullptr);
        if (!field) return nullptr;
        QWidget* page = field->GetPage();
        QTabWidget* pages = nullptr;
        // Climbs from the field's page to the nearest enclosing tab widget.
        for (QWidget* w = page; w && !pages; w = w->parentWidget()) pages = qobject_cast<QTabWidget*>(w);
        EXPECT_NE(pages, nullptr);
        if (!pages) return nullptr;
        int tab = -1;
        // indexOf knows only the tab widget's direct pages and returns -1 for anything nested
        // deeper, so this second climb goes on until it meets the ancestor that is itself a page.
        for (QWidget* w = page; w && tab < 0; w = w->parentWidget()) tab = pages->indexOf(w);
        EXPECT_GE(tab, 0);
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(tab).center());
        QComboBox* box = field->Combo();
        // The popup can only be opened sensibly once the tab click has brought the combo box on
        // screen, so the helper waits up to two seconds for that.
        EXPECT_TRUE(QTest::qWaitFor([box] { return box->isVisible(); }, 2000));
        box->setFocus();
        // Reading the items or searching for a text makes sense only after this call, since the
        // entries are put in on opening.
        box->showPopup();
        QAbstractItemView* list = box->view();
        EXPECT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 2000));
        return box;
    }
    // The item of the open list with that text, reached with the arrow keys and taken by Return.
    static void PickInList(QComboBox* box, const QString& text) {
        QAbstractItemView* list = box->view();
        // findText returns the first exact match, or -1 if there is none. Captions therefore have
        // to be unique for the intended guest to be picked.
        const int target = box->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        // Each pass presses one key towards the target: from row 0 to row 2 that is Down twice.
        // With no current row the index is -1, so it starts with Down. The limit of count + 1
        // presses ends the loop even if the keys move nothing, and the text check at the end then
        // reports it.
        for (int i = 0; i <= box->count() && list->currentIndex().row() != target; ++i)
            QTest::keyClick(list, list->currentIndex().row() < target ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_EQ(box->currentText(), text);
    }
    // Clicks the form's Apply button.
    void ClickApply() {
        QPushButton* apply = nullptr;
        // findChildren also returns buttons on hidden pages, hence the visibility test. The button
        // is found by its English caption, so this works only while the program's language is
        // English.
        for (QPushButton* b : Form->GuestWindows()->GuestForm()->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Apply") && b->isVisible()) apply = b;
        ASSERT_TRUE(apply && apply->isEnabled());
        QTest::mouseClick(apply, Qt::LeftButton);
    }
};

// One long sequence in which each step starts from the state the last one left: the editor's
// guest, the pending edit and the list of questions asked so far all carry over.
TEST_F(GuestForm, OpensFromTheListAsksBeforeDroppingEditsAndApplies) {
    TQV_GuestGroup* group = AddGroup(QStringLiteral("Berg"));
    TQV_Guest* eva = AddGuest(QStringLiteral("Eva"), QStringLiteral("Berg"), group);
    TQV_Guest* tom = AddGuest(QStringLiteral("Tom"), QStringLiteral("Berg"), group);
    Form->WindowServices()->UpdateActions();
    EXPECT_FALSE(Form->WindowServices()->FindAction(QStringLiteral("MODIFYGUESTDATA"))->isEnabled()); // nothing selected

    OpenFromList(eva);
    TGuestForm1* editor = Form->GuestWindows()->GuestForm();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Guest(), eva);
    EXPECT_TRUE(editor->FormEnabled());
    EXPECT_TRUE(Form->WindowServices()->IsDockedAsPage(editor));
    ASSERT_NE(editor->Frame()->GetField(QStringLiteral("FIRSTNAME")), nullptr);

    Type(QStringLiteral("FIRSTNAME"), QStringLiteral("Evelyn"));
    // The question about unapplied edits depends on this state, so the test stops here if typing
    // did not mark the frame as modified.
    ASSERT_TRUE(editor->Frame()->IsModified());

    // Cancel keeps the guest and the edit.
    Prompts.Answers = {mrCancel};
    OpenFromList(tom);
    // The count covers the whole test so far. One entry means that opening Eva in the empty editor
    // asked nothing and that the attempt to open Tom asked once.
    ASSERT_EQ(Prompts.Asked.size(), 1);
    EXPECT_EQ(Prompts.Asked[0].key, QStringLiteral("GUESTDATA_MODIFIED_APPLY"));
    EXPECT_EQ(editor->Guest(), eva);
    EXPECT_EQ(editor->Frame()->LocalFormData()->GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Evelyn"));
    EXPECT_EQ(eva->GetEDataset()->GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Eva"));

    // Yes applies into the guest, rebuilds its name and marks the event modified.
    Event()->SetModified(false);
    // Cancel left the edit pending, so opening Tom again brings the same question, this time
    // answered with Yes.
    Prompts.Answers = {mrYes};
    OpenFromList(tom);
    EXPECT_EQ(editor->Guest(), tom);
    EXPECT_EQ(eva->GetEDataset()->GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Evelyn"));
    // NAME was not typed. It is put together from the applied first name and the unchanged
    // surname.
    EXPECT_EQ(eva->GetEDataset()->GetField(QStringLiteral("NAME")), QStringLiteral("Evelyn Berg"));
    EXPECT_TRUE(Event()->IsModified());

    // No drops the edit.
    Type(QStringLiteral("FIRSTNAME"), QStringLiteral("Thomas"));
    Prompts.Answers = {mrNo};
    OpenFromList(eva);
    EXPECT_EQ(editor->Guest(), eva);
    // The editor has shown Tom since the Yes answer, so "Thomas" was an edit of his data, and his
    // own first name must still be the old one.
    EXPECT_EQ(tom->GetEDataset()->GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Tom"));

    // Showing the same guest read-only asks nothing; the modify button makes it editable.
    const qsizetype asked = Prompts.Asked.size();
    // The second argument says whether the form may be edited, and the result tells whether the
    // guest was taken. No edit is pending at this point, so nothing stands in the way.
    ASSERT_TRUE(editor->SetGuest(eva, false));
    EXPECT_FALSE(editor->FormEnabled());
    QAction* modify = editor->FindFormAction(QStringLiteral("MODIFYBUTTON"));
    // The action is enabled while the form is read-only and disabled once it can be edited, as
    // checked again after the click.
    EXPECT_TRUE(modify->isEnabled());
    // The form's own "Edit" button, clicked, makes it editable.
    QPushButton* button = nullptr;
    for (QPushButton* b : editor->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Edit")) button = b;
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(editor->FormEnabled());
    EXPECT_FALSE(modify->isEnabled());
    EXPECT_EQ(Prompts.Asked.size(), asked);
}

// The escort picked by name in the form's Escort list, with the keyboard, and applied: the two
// are each other's escorts (the link is worked out from the pick; the form shows no key). The
// list tells namesakes apart by their city, as the relation partners' lists do, and does not
// offer the guest himself.
TEST_F(GuestForm, AnEscortPickedByNameIsApplied) {
    ASSERT_NO_FATAL_FAILURE(FreshWindow());
    TQV_Guest* eva = AddGuest(QStringLiteral("Eva"), QStringLiteral("Berg"));
    TQV_Guest* tom = AddGuest(QStringLiteral("Tom"), QStringLiteral("Lind"));
    TQV_Guest* namesake = AddGuest(QStringLiteral("Tom"), QStringLiteral("Lind"));
    // The cities are set before the form opens because the captions in the list are made from
    // them.
    tom->FGuestData->SetField(QStringLiteral("CITY"), QStringLiteral("Köln"));
    namesake->FGuestData->SetField(QStringLiteral("CITY"), QStringLiteral("Bonn"));
    const QString tomCaption = QStringLiteral("Lind, Tom (Köln)");
    OpenFromList(eva);
    TGuestForm1* editor = Form->GuestWindows()->GuestForm();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->FormEnabled());
    // A null result means that the form has no field with this id.
    EXPECT_EQ(editor->Frame()->GetField(QStringLiteral("ESCORTLINK")), nullptr) << "the form shows the escort's key";
    QComboBox* box = OpenEscortList();
    ASSERT_NE(box, nullptr);
    QAbstractItemView* list = box->view();
    QStringList offered;
    for (int i = 0; i < box->count(); ++i) offered.append(box->itemText(i));
    // The empty choice comes first. Bonn stands before Köln although the guest from Köln was added
    // first, so the order is not that of adding. Eva is missing because she is the guest being
    // edited. The extra parentheses keep the commas in the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("<no selection>"), QStringLiteral("Lind, Tom (Bonn)"), tomCaption}));
    QDir().mkpath(test::ArtifactDir());
    // The popup is a window of its own, so its window is grabbed instead of the form. Saving fails
    // if the folder does not exist, which is why it is made first.
    EXPECT_TRUE(list->window()->grab().save(QDir(test::ArtifactDir()).filePath(QStringLiteral("guest_form_escort_list.png"))));
    ASSERT_NO_FATAL_FAILURE(PickInList(box, tomCaption));
    ASSERT_NO_FATAL_FAILURE(ClickApply());
    // Only Eva's form was applied, yet both guests are checked, because applying must set the link
    // on Tom's side too.
    EXPECT_EQ(eva->Escort(), tom);
    EXPECT_EQ(tom->Escort(), eva);
    EXPECT_EQ(box->currentText(), tomCaption);
}

// Namesakes from one city are told apart in the Escort list by their group where their groups
// differ, else by their birth date, written as the program writes dates; the one picked is the
// escort applied.
TEST_F(GuestForm, NamesakesFromOneCityAreToldApartByGroupOrBirthDate) {
    ASSERT_NO_FATAL_FAILURE(FreshWindow());
    TQV_Guest* eva = AddGuest(QStringLiteral("Eva"), QStringLiteral("Berg"));
    // The first pair has no group and differs in birth date, so the date goes into the caption,
    // 1954-02-22 as 2/22/1954. The second pair shares one birth date, so only the group can tell
    // the two apart.
    const struct {
        const char* First;
        const char* Last;
        const char* Group;
        const char* Birth;
        const char* Caption;
    } namesakes[] = {
        {"Käthe", "Bäcker", "", "1954-02-22", "Bäcker, Käthe (Berlin, 2/22/1954)"},
        {"Käthe", "Bäcker", "", "1961-05-03", "Bäcker, Käthe (Berlin, 5/3/1961)"},
        {"Hans", "Weber", "Chor", "1954-02-22", "Weber, Hans (Berlin, Chor)"},
        {"Hans", "Weber", "Nachbarn Schröder", "1954-02-22", "Weber, Hans (Berlin, Nachbarn Schröder)"},
    };
    QList<TQV_Guest*> guests;
    for (const auto& n : namesakes) {
        // An empty group text starts with the terminating zero, so that guest is added without a
        // group.
        TQV_GuestGroup* group = *n.Group ? AddGroup(QString::fromUtf8(n.Group)) : nullptr;
        TQV_Guest* guest = AddGuest(QString::fromUtf8(n.First), QString::fromUtf8(n.Last), group);
        guest->FGuestData->SetField(QStringLiteral("CITY"), QStringLiteral("Berlin"));
        guest->FGuestData->SetField(QStringLiteral("BTHDAT"), QLatin1String(n.Birth));
        // The list keeps the order of the table, so guests[1] is the guest described by
        // namesakes[1].
        guests.append(guest);
    }
    OpenFromList(eva);
    ASSERT_TRUE(Form->GuestWindows()->GuestForm()->FormEnabled());
    QComboBox* box = OpenEscortList();
    ASSERT_NE(box, nullptr);
    QStringList offered;
    for (int i = 0; i < box->count(); ++i) offered.append(box->itemText(i));
    // Exactly one match means that the caption is neither missing nor given to both namesakes. The
    // order of the entries is left open here.
    for (const auto& n : namesakes) EXPECT_EQ(offered.count(QString::fromUtf8(n.Caption)), 1) << n.Caption << " in " << offered.join(u'|').toStdString();
    QDir().mkpath(test::ArtifactDir());
    EXPECT_TRUE(box->view()->window()->grab().save(QDir(test::ArtifactDir()).filePath(QStringLiteral("guest_form_escort_namesakes.png"))));
    // The second of the two Käthes is picked on purpose: code that looked the escort up by name
    // alone and took the first hit would end at guests[0].
    ASSERT_NO_FATAL_FAILURE(PickInList(box, QString::fromUtf8(namesakes[1].Caption)));
    ASSERT_NO_FATAL_FAILURE(ClickApply());
    EXPECT_EQ(eva->Escort(), guests[1]);
}

TEST_F(GuestForm, NamedActionsWorkOnTheWorkingCopy) {
    TQV_Guest* eva = AddGuest(QStringLiteral("Eva"), QStringLiteral("Berg"));
    OpenFromList(eva);
    TGuestForm1* editor = Form->GuestWindows()->GuestForm();
    ASSERT_NE(editor, nullptr);
    // The actions are checked against this local data set, while the last expectation of the test
    // looks at the guest's own.
    TGenericDataSet* local = editor->Frame()->LocalFormData();

    Type(QStringLiteral("FIRSTNAME"), QString());
    Type(QStringLiteral("SECONDNAME"), QStringLiteral("Maria"));
    editor->FindFormAction(QStringLiteral("BUILD_NAME"))->trigger();
    EXPECT_EQ(local->GetField(QStringLiteral("NAME")), QStringLiteral("Maria Berg"));

    // The 7 is a marker. A birth date in the future has no valid age, and the action must then
    // leave the field alone instead of writing -1 into it.
    Type(QStringLiteral("AGE"), QStringLiteral("7"));
    Type(QStringLiteral("BTHDAT"), QDate::currentDate().addYears(1).toString(Qt::ISODate));
    editor->FindFormAction(QStringLiteral("CALC_AGE"))->trigger();
    EXPECT_EQ(local->GetField(QStringLiteral("AGE")), QStringLiteral("7")); // future date: unchanged
    // Counting back from today keeps the test valid on any day, as the guest turns 30 today. On 29
    // February the result falls on 28 February, which still gives 30.
    Type(QStringLiteral("BTHDAT"), QDate::currentDate().addYears(-30).toString(Qt::ISODate));
    editor->FindFormAction(QStringLiteral("CALC_AGE"))->trigger();
    EXPECT_EQ(local->GetField(QStringLiteral("AGE")), QStringLiteral("30"));

    Type(QStringLiteral("ESCORT"), QStringLiteral(" G42 "));
    editor->FindFormAction(QStringLiteral("ESCORT_UPDATE"))->trigger();
    // Emptying ESCORT between the two actions proves that the second one restores it from the link
    // the first one stored. The blanks around " G42 " are gone after the round trip.
    local->SetFieldInternal(QStringLiteral("ESCORT"), QString());
    editor->FindFormAction(QStringLiteral("ESCORTLINK_UPDATE"))->trigger();
    EXPECT_EQ(local->GetField(QStringLiteral("ESCORT")), QStringLiteral("G42"));

    // The role's picture becomes the guest's, unless the guest has a picture of its own.
    const TQV_Role* pictured = nullptr;
    // Takes the first role with a positive id and a picture from the role configuration, so the
    // test does not depend on a particular role but needs at least one such role.
    for (int i = 0; i < Form->Hub()->RoleConfig()->RoleList()->GetCount() && !pictured; ++i) {
        const TQV_Role* role = Form->Hub()->RoleConfig()->RoleList()->GetRole(i);
        if (role->RoleId() > 0 && !role->RoleData()->GetFieldAsGuid(QStringLiteral("IMAGE")).isNull()) pictured = role;
    }
    ASSERT_NE(pictured, nullptr);
    const QString picture = GUIDToText36(pictured->RoleData()->GetFieldAsGuid(QStringLiteral("IMAGE")));
    Type(QStringLiteral("EVENTROLE"), QString::number(pictured->RoleId()));
    Type(QStringLiteral("IMAGE"), QString());
    // IMAGE is empty and OWN_IMAGE is set, so the role's picture must stay out. With the flag at 0
    // the same action fills it in.
    Type(QStringLiteral("OWN_IMAGE"), QStringLiteral("1"));
    editor->FindFormAction(QStringLiteral("ROLE_UPDATE"))->trigger();
    EXPECT_EQ(local->GetField(QStringLiteral("IMAGE")), QString());
    Type(QStringLiteral("OWN_IMAGE"), QStringLiteral("0"));
    editor->FindFormAction(QStringLiteral("ROLE_UPDATE"))->trigger();
    EXPECT_EQ(local->GetField(QStringLiteral("IMAGE")), picture);
    // Text that is not a number gives 0, whereas 5000 is a number and gives -1, so the two cases
    // can be told apart.
    EXPECT_EQ(guestform::EventRoleId(QStringLiteral("x")), 0);
    EXPECT_EQ(guestform::EventRoleId(QStringLiteral("5000")), -1);
    // Nothing reached the guest before applying.
    EXPECT_EQ(eva->GetEDataset()->GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Eva"));
}

TEST_F(GuestForm, AGuestRemovedFromTheEventLeavesTheEditor) {
    TQV_Guest* eva = AddGuest(QStringLiteral("Eva"), QStringLiteral("Berg"));
    // A second guest stays behind, so the count of 1 after the removal shows that just one guest
    // was taken out.
    AddGuest(QStringLiteral("Tom"), QStringLiteral("Berg"));
    OpenFromList(eva);
    TGuestForm1* editor = Form->GuestWindows()->GuestForm();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->Guest(), eva);

    QAction* remove = Tree()->FindFrameAction(QStringLiteral("REMOVEPERSON"));
    // Eva is still selected in the tree from opening her, so the command applies to her once its
    // state is refreshed.
    Tree()->UpdateActions();
    ASSERT_TRUE(remove->isEnabled());
    Prompts.Answers = {mrYes};
    remove->trigger();
    ASSERT_EQ(Event()->GuestList()->Count(), 1);
    // The editor may let go of the guest only after the command has returned, so the test runs the
    // event loop for up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([editor] { return editor->Guest() == nullptr; }, 2000));
    EXPECT_FALSE(editor->FormEnabled());
    // The frame must drop its data set together with the guest, or it would go on pointing at data
    // of someone who has left the event.
    EXPECT_EQ(editor->Frame()->ExternalDataset(), nullptr);
}

// A guest renamed in the Quick Entry while the guest editor shows her: back in front, the
// editor shows the new name where it holds no edit of its own of the name (an edit of another
// field stays, unapplied), and keeps an unapplied edit of the name itself.
TEST_F(GuestForm, FollowsARenameInTheQuickEntryUnlessItHoldsAnEditOfTheName) {
    TQV_Guest* eva = AddGuest(QStringLiteral("Eva"), QStringLiteral("Berg"));
    Form->resize(1200, 800);
    Form->show();
    // The cell editing below goes through keyboard focus, which needs a window that is really on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    ASSERT_TRUE(test::ChooseMenuPath(Form->menuBar(), {QStringLiteral("Window"), QStringLiteral("Quick Entry")}));
    TQuickEntryForm* entry = Form->GuestWindows()->QuickEntryForm();
    ASSERT_NE(entry, nullptr);
    TQVStringGrid* grid = entry->Grid();
    int firstColumn = -1;
    // Row 0 holds the field ids. The search starts at column 1, and -1 remains if the column is
    // missing.
    for (int c = 1; c < grid->ColCount(); ++c)
        if (grid->Cells(c, 0) == QStringLiteral("FIRSTNAME")) firstColumn = c;
    ASSERT_GT(firstColumn, 0);
    OpenFromList(eva);
    TGuestForm1* editor = Form->GuestWindows()->GuestForm();
    ASSERT_NE(editor, nullptr);
    // Reads what the field on the form holds, as opposed to the local data behind it.
    const auto shown = [editor](const char* fid) { return editor->Frame()->GetField(QString::fromLatin1(fid))->GetData(); };
    // The cases run in order on the same guest, so her first name goes from Eva to Evelyn, Evi and
    // Evita. A null editField means that the editor holds no edit when the rename happens.
    const struct {
        const char* name;
        const char* editField;
        const char* editValue;
        const char* renamed;
        const char* firstShown;
    } cases[] = {
        {"no edit", nullptr, nullptr, "Evelyn", "Evelyn"},
        {"an edit of the city", "CITY", "Bonn", "Evi", "Evi"},
        {"an edit of the first name", "FIRSTNAME", "Eve", "Evita", "Eve"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form->PageControl()->setCurrentWidget(editor);
        if (c.editField) Type(QString::fromLatin1(c.editField), QString::fromLatin1(c.editValue));
        // Renamed in the Quick Entry: the first name typed into her row, then Enter.
        Form->PageControl()->setCurrentWidget(entry);
        // Lets the page change take effect before the grid is given the focus.
        QApplication::processEvents();
        grid->setFocus();
        // Column first, then row. Eva is the only guest, so her data is in row 1, below the field
        // ids.
        grid->SetCurrentCell(firstColumn, 1);
        QTest::keyClick(grid, Qt::Key_F2);
        // F2 starts editing in the cell, and the keys that follow must go to the widget that then
        // has the focus, not to the grid.
        QWidget* cell = QApplication::focusWidget();
        ASSERT_NE(cell, nullptr);
        // Selects the old name so that the typed one replaces it instead of being added to it.
        QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(cell, QString::fromLatin1(c.renamed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // If the rename did not reach the guest, the checks on the editor would mean nothing, so
        // the test stops here.
        ASSERT_EQ(eva->GetEDataset()->GetField(QStringLiteral("FIRSTNAME")), QString::fromLatin1(c.renamed));

        Form->PageControl()->setCurrentWidget(editor);
        // The title carries the guest's name, so waiting for it shows when the editor has caught
        // up. The result of the wait is ignored because the title is compared again below.
        const QString title = QStringLiteral("Guest data: ") + eva->GuestName();
        (void)QTest::qWaitFor([&] { return editor->windowTitle() == title; });
        EXPECT_EQ(shown("FIRSTNAME"), QString::fromLatin1(c.firstShown));
        // This holds in the third case too: the first name field keeps the edit "Eve" while the
        // full name in the local data already follows the renamed guest.
        EXPECT_EQ(editor->Frame()->LocalFormData()->GetField(QStringLiteral("NAME")), eva->GuestName());
        EXPECT_EQ(editor->windowTitle(), title);
        if (c.editField) {
            EXPECT_EQ(shown(c.editField), QString::fromLatin1(c.editValue));
            EXPECT_TRUE(editor->Frame()->IsModified());
            // Dropped, for the next case.
            editor->Frame()->RevertDataExecute();
        }
    }
    // "Bonn" was typed but not applied, and taking over the new name must not have carried it into
    // the guest.
    EXPECT_EQ(eva->GetEDataset()->GetField(QStringLiteral("CITY")), QString());
}

// Saves four pictures, each language once read-only and once editable, for example
// guest_editor_EN_readonly.png. Only the saving is checked, so their look has to be judged by eye.
TEST_F(GuestForm, ReviewPictures) {
    TQV_Guest* eva = AddGuest(QStringLiteral("Eva"), QStringLiteral("Berg"));
    eva->GetEDataset()->SetField(QStringLiteral("EMAIL"), QStringLiteral("eva.berg@example.org"));
    OpenFromList(eva);
    TGuestForm1* editor = Form->GuestWindows()->GuestForm();
    ASSERT_NE(editor, nullptr);
    QDir().mkpath(test::ArtifactDir());
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QLatin1String(lang));
        // The editor is already open when the language changes, so its texts have to be renewed
        // before the picture is taken.
        editor->UpdateFormUIL();
        for (bool enabled : {false, true}) {
            ASSERT_TRUE(editor->SetGuest(eva, enabled));
            Form->PageControl()->setCurrentWidget(editor);
            // Pending layout and paint work is done first, so the picture shows the state just
            // set.
            QApplication::processEvents();
            const QString name = QStringLiteral("guest_editor_%1_%2.png")
                                     .arg(QLatin1String(lang), enabled ? QStringLiteral("editing") : QStringLiteral("readonly"));
            EXPECT_TRUE(editor->grab().save(QDir(test::ArtifactDir()).filePath(name)));
        }
    }
    // The helpers and tests above find the Apply and Edit buttons by their English captions, so
    // the language is set back at the end.
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
