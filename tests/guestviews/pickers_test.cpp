// The guest, group, role and picture fields of the dynamic forms on the main window's event:
// values written and read (also damaged ones), a guest or group never pointing at itself, the
// new-guest button, rebuilding the role list only after a role change, the picture list of
// groups, the role list's drops and keys, and the review pictures of the guest form's pickers.

#include "guestviews_fixture.h"

#include "controls/image_controls.h"
#include "dynforms/dynamic_frame.h"
#include "dialogs/dynamic_prompt.h"
#include "dynforms/form_field_objects.h"
#include "dynforms/form_field_pickers.h"
#include "eventdata/form_program.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "foundation/localization.h"
#include "guestviews/guest_form.h"
#include "plan/guest_drag_object.h"
#include "plan/role_drag_objects.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::GuestViewsTest;

// Fixture for single form fields. A test gives Frame the XML of the fields it needs, gets each one
// back by id through Field, and then works it by SetData, drops, keys and clicks, comparing
// GetData with what the control shows. Eva is the guest being edited in most tests, Berg is her
// group, and Tom is another guest who may be picked.
class Pickers : public GuestViewsTest {
protected:
    // Eva's surname and the group's name are both Berg, while Tom is given no group.
    void SetUp() override {
        GuestViewsTest::SetUp();
        Berg = AddGroup(QStringLiteral("Berg"));
        Eva = AddGuest(QStringLiteral("Eva"), QStringLiteral("Berg"), Berg);
        Tom = AddGuest(QStringLiteral("Tom"), QStringLiteral("Adler"));
    }
    // A frame of the form text, editing a copy of data, for the object edited.
    std::unique_ptr<TdynamicFrame> Frame(const QString& fields, TQV_GuestBase* edited) {
        auto frame = std::make_unique<TdynamicFrame>();
        // The fields are wrapped in one page, so a test writes only its field elements.
        frame->LoadProgram(TQV_Form::FromText(QStringLiteral("<form><PAGE id=\"P\">") + fields + QStringLiteral("</PAGE></form>")),
                           QStringLiteral("TEST"));
        // This is the object a guest combo must refuse: the guest combo test passes Eva here and
        // then expects that she cannot be chosen.
        frame->SetUserData(edited);
        frame->BuildForm();
        // The data set belongs to the fixture and the frame is a local of the test, so the data
        // set outlives the frame that was given its address.
        frame->SetDataSet(&Data);
        frame->SetFormEnabled(true);
        frame->resize(500, 300);
        // The frame has to be shown, because focus and the isVisible checks of its controls depend
        // on a visible parent.
        frame->show();
        return frame;
    }
    template <class T>
    static T* Field(TdynamicFrame* frame, const char* id) {
        // The cast gives null if the field built for the id is of another class, so the tests
        // assert the result before they use it.
        return dynamic_cast<T*>(frame->GetField(QString::fromLatin1(id)));
    }
    TGenericDataSet Data;
    TQV_GuestGroup* Berg = nullptr;
    TQV_Guest* Eva = nullptr;
    TQV_Guest* Tom = nullptr;
};

TEST_F(Pickers, GroupComboStoresTheBracedEmptyGuidForNoGroup) {
    auto frame = Frame(QStringLiteral("<field id=\"G\" type=\"GROUPCOMBO\" description=\"Group\" label-width=\"80\" width=\"160\"/>"), Eva);
    auto* field = Field<TFormField_GroupCombo>(frame.get(), "G");
    ASSERT_NE(field, nullptr);
    field->SetData(Berg->EKey());
    EXPECT_EQ(field->SelectedGroup(), Berg);
    EXPECT_EQ(field->GetData(), Berg->EKey());
    // The no-group entry clears the choice and stores the braced empty GUID.
    field->Combo()->setFocus();
    // Home goes to the first entry of the list, which is the one for no group.
    QTest::keyClick(field->Combo(), Qt::Key_Home);
    EXPECT_EQ(field->GetData(), QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    // The zero GUID and the empty text both mean no group and leave the combo at -1. A well-formed
    // key that matches no group puts it at 0 instead, so index 0 must not be taken for a chosen
    // group.
    const struct {
        const char* value;
        int index;
    } reads[] = {{"{00000000-0000-0000-0000-000000000000}", -1}, {"", -1}, {"{12345678-1234-1234-1234-123456789abc}", 0}};
    for (const auto& r : reads) {
        field->SetData(QString::fromLatin1(r.value));
        EXPECT_EQ(field->Combo()->currentIndex(), r.index) << r.value;
        EXPECT_EQ(field->SelectedGroup(), nullptr);
    }
}

TEST_F(Pickers, GuestComboNeverKeepsTheEditedGuestAndSelectsANewGuest) {
    auto frame = Frame(QStringLiteral("<field id=\"E\" type=\"GUESTCOMBO\" description=\"Escort\" label-width=\"80\" width=\"160\"/>"), Eva);
    auto* field = Field<TFormField_GuestCombo>(frame.get(), "E");
    ASSERT_NE(field, nullptr);
    field->SetData(QString());
    field->Combo()->setFocus();
    // Berg is Eva's surname, the text that would find her if the edited guest could be picked.
    QTest::keyClicks(field->Combo(), QStringLiteral("Berg"));
    EXPECT_EQ(field->SelectedGuest(), nullptr);
    EXPECT_TRUE(field->GetData().isEmpty());
    // Nor by dropping.
    TGuestDragObject self(Eva);
    EXPECT_FALSE(field->Combo()->OnCanDrop(&self));
    TGuestDragObject other(Tom);
    // The drop is carried out only after the combo has agreed to it, in the order OnCanDrop and
    // then OnDrop.
    ASSERT_TRUE(field->Combo()->OnCanDrop(&other));
    field->Combo()->OnDrop(&other);
    EXPECT_EQ(field->SelectedGuest(), Tom);
    EXPECT_EQ(field->GetData(), Tom->EKey());
    // An unknown guest reads as no selection.
    field->SetData(QStringLiteral("{12345678-1234-1234-1234-123456789abc}"));
    EXPECT_EQ(field->Combo()->currentIndex(), 0);

    // The new-guest button: the new guest is selected.
    Form->WindowServices()->UpdateActions();
    bool acted = false;
    // The button opens a modal dialog, and the mouse click below does not return until it is
    // closed. The dialog is therefore filled in from a timer that runs inside its event loop.
    // Until it is visible, the function queues itself again, which is why it is held in a named
    // std::function.
    std::function<void()> poll = [&] {
        auto* dialog = qobject_cast<TDynamicPromptForm*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            QTimer::singleShot(0, poll);
            return;
        }
        acted = true;
        auto* first = qobject_cast<QLineEdit*>(dialog->Frame()->GetField(QStringLiteral("FIRSTNAME"))->GetWinControl());
        auto* last = qobject_cast<QLineEdit*>(dialog->Frame()->GetField(QStringLiteral("SURNAME"))->GetWinControl());
        // Selecting everything first makes the typed name replace any text the dialog has already
        // filled in.
        first->selectAll();
        QTest::keyClicks(first, QStringLiteral("Ida"));
        last->selectAll();
        QTest::keyClicks(last, QStringLiteral("Ort"));
        // Pressing OK ends the dialog, and with it the wait in the click that opened it.
        QTest::mouseClick(qobject_cast<QAbstractButton*>(dialog->Frame()->GetField(QStringLiteral("OK_BUTTON"))->GetWinControl()), Qt::LeftButton);
    };
    // The first poll must be queued before the click, since nothing after the click runs while the
    // dialog is open.
    QTimer::singleShot(0, poll);
    QTest::mouseClick(field->Button(), Qt::LeftButton);
    ASSERT_TRUE(acted);
    ASSERT_NE(field->SelectedGuest(), nullptr);
    // GuestName2 puts the surname first, so Ida Ort reads "Ort, Ida".
    EXPECT_EQ(field->SelectedGuest()->GuestName2(), QStringLiteral("Ort, Ida"));
}

TEST_F(Pickers, RoleComboRebuildsOnlyAfterARoleChange) {
    auto frame = Frame(QStringLiteral("<field id=\"R\" type=\"ROLECOMBO\" description=\"Role\" label-width=\"80\" width=\"160\"/>"), Eva);
    auto* field = Field<TFormField_RoleCombo>(frame.get(), "R");
    ASSERT_NE(field, nullptr);
    field->SetData(QString());
    // LastUpdate tells when the list was last built. Opening the popup is the moment at which the
    // combo may rebuild, so the stamp is compared after each opening.
    const quint64 built = field->LastUpdate();
    const int count = field->Combo()->count();
    ASSERT_GT(count, 1);
    field->Combo()->showPopup();
    field->Combo()->hidePopup();
    EXPECT_EQ(field->LastUpdate(), built);

    TRoleConfig* config = Form->Hub()->RoleConfig();
    TQV_Role* fresh = config->AddNewRole(nullptr);
    field->Combo()->showPopup();
    field->Combo()->hidePopup();
    EXPECT_GT(field->LastUpdate(), built);
    // One more entry than before shows that the rebuild replaced the old list. With 5 entries it
    // must give 6, where adding to the old list would give 11.
    EXPECT_EQ(field->Combo()->count(), count + 1);
    field->SetData(QString::number(fresh->RoleId()));
    EXPECT_EQ(field->SelectedRole(), fresh);
    EXPECT_EQ(field->GetData(), QString::number(fresh->RoleId()));
    // Ids outside the range and text are no role.
    for (const char* bad : {"5000", "abc", "-7"}) {
        // The first bad value arrives while the new role is still selected, so it must also clear
        // the earlier choice.
        field->SetData(QString::fromLatin1(bad));
        EXPECT_EQ(field->SelectedRole(), nullptr) << bad;
        EXPECT_TRUE(field->GetData().isEmpty());
    }
}

TEST_F(Pickers, ImageComboOfGroupsListsGroupPicturesOnlyAndDeleteEmptiesIt) {
    auto frame = Frame(QStringLiteral("<field id=\"I\" type=\"IMAGECOMBO\" images=\"GROUPIMAGES\" description=\"Picture\" label-width=\"80\" width=\"80\"/>"), Berg);
    auto* field = Field<TFormField_ImageCombo>(frame.get(), "I");
    ASSERT_NE(field, nullptr);
    TQV_RoleImageList* images = Form->Hub()->RoleConfig()->RoleImageList();
    int groups = 0;
    TQV_RoleImage* first = nullptr;
    // The expected number is counted from the role configuration itself: group pictures, without
    // the entries that stand for no selection.
    for (int i = 0; i < images->GetCount(); ++i)
        if (TQV_RoleImage* image = images->GetImage(i); image->IsGroupImage() && !image->GetNoSelection()) {
            ++groups;
            if (!first) first = image;
        }
    // Without a group picture, first would still be null when it is used below.
    ASSERT_GT(groups, 0);
    EXPECT_EQ(field->Combo()->count(), groups);
    // There must be pictures that the combo leaves out, or the count above would also hold for an
    // unfiltered list.
    EXPECT_LT(groups, images->GetCount());
    field->SetData(first->UniqueID().toString());
    // The value is read with braces but given back without them.
    EXPECT_EQ(field->GetData(), first->UniqueID().toString(QUuid::WithoutBraces));
    QTest::keyClick(field->Combo(), Qt::Key_Delete);
    EXPECT_TRUE(field->GetData().isEmpty());
}

TEST_F(Pickers, RoleListTakesEachRoleOnceAndHidesWithItsLabel) {
    auto frame = Frame(QStringLiteral("<field id=\"L\" type=\"ROLELIST\" description=\"Roles\" label-width=\"80\" width=\"200\" height=\"80\"/>"
                                      "<field id=\"GL\" type=\"GUESTLIST\" width=\"200\" height=\"80\"/>"),
                       Eva);
    auto* roles = Field<TFormField_ObjectList>(frame.get(), "L");
    // Both lists are of the same field class, and the type attribute decides what they hold and
    // whether they take duplicates.
    auto* guests = Field<TFormField_ObjectList>(frame.get(), "GL");
    ASSERT_TRUE(roles && guests);
    TRoleConfig* config = Form->Hub()->RoleConfig();
    TQV_Role* role = config->AddNewRole(nullptr);
    roles->SetData(QStringLiteral(" 5000 |abc|") + QString::number(role->RoleId()));
    EXPECT_EQ(roles->List()->count(), 1); // unknown ids stay in the value but show nothing
    // Each part between the bars is trimmed and read as a number: " 5000 " becomes 5000 and abc
    // becomes -1, while the role's id stays as it is.
    EXPECT_EQ(roles->GetData(), QStringLiteral("5000|-1|") + QString::number(role->RoleId()));
    TRoleDragObject drag(role);
    // A role already in the list is still accepted as a drop, but dropping it adds nothing.
    ASSERT_TRUE(roles->List()->OnCanDrop(&drag));
    roles->List()->OnDrop(&drag);
    EXPECT_EQ(roles->GetData().count(QString::number(role->RoleId())), 1);

    // Delete removes the selected roles, unless the field is disabled.
    roles->List()->item(0)->setSelected(true);
    // Disabling the form must block both ways of changing the list, the drop and the Delete key,
    // even with a role selected.
    frame->SetFormEnabled(false);
    EXPECT_FALSE(roles->List()->OnCanDrop(&drag));
    QTest::keyClick(roles->List(), Qt::Key_Delete);
    EXPECT_EQ(roles->List()->count(), 1);
    frame->SetFormEnabled(true);
    QTest::keyClick(roles->List(), Qt::Key_Delete);
    EXPECT_EQ(roles->List()->count(), 0);

    // The guest list takes the same guest twice.
    TGuestDragObject tom(Tom);
    for (int i = 0; i < 2; ++i) guests->List()->OnDrop(&tom);
    EXPECT_EQ(guests->GetData(), Tom->EKey() + u'|' + Tom->EKey());

    roles->SetVisible(false);
    EXPECT_FALSE(roles->List()->isVisible());
    // The label is looked for by its text among the frame's children, as it must disappear
    // together with the list.
    for (QLabel* label : frame->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Roles")) {
            EXPECT_FALSE(label->isVisible());
        }
}

TEST_F(Pickers, ReviewPicturesOfTheGuestFormPickers) {
    QAction* modify = Form->WindowServices()->FindAction(QStringLiteral("MODIFYGUESTDATA"));
    Form->resize(1000, 700);
    Form->show();
    // The command takes the guest it is to edit from its action's data, stored as a plain pointer.
    modify->setData(QVariant::fromValue(static_cast<void*>(Eva)));
    // Triggering a disabled action does nothing, so its state is brought up to date first.
    Form->WindowServices()->UpdateActions();
    modify->trigger();
    TGuestForm1* editor = Form->GuestWindows()->GuestForm();
    ASSERT_NE(editor, nullptr);
    QDir().mkpath(test::ArtifactDir());
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QString::fromLatin1(lang));
        Form->ApplyLanguage();
        // The guest is set again after each language change, and the fields are then looked up
        // anew, so no field pointer is kept across the switch.
        editor->SetGuest(Eva, true);
        editor->Frame()->ShowPage(QStringLiteral("EVENT"));
        auto* group = dynamic_cast<TFormField_GroupCombo*>(editor->Frame()->GetField(QStringLiteral("FK_guestgroup_ID")));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->SelectedGroup(), Berg);
        auto* role = dynamic_cast<TFormField_RoleCombo*>(editor->Frame()->GetField(QStringLiteral("EVENTROLE")));
        ASSERT_NE(role, nullptr);
        QApplication::processEvents();
        EXPECT_TRUE(editor->grab().save(QDir(test::ArtifactDir()).filePath(QStringLiteral("guest_form_pickers_%1.png").arg(QLatin1String(lang)))));
        role->Combo()->showPopup();
        QApplication::processEvents();
        // The open list is a window of its own and would be missing from a picture of the editor,
        // so it is grabbed separately.
        QWidget* popup = role->Combo()->view()->window();
        EXPECT_TRUE(popup->grab().save(QDir(test::ArtifactDir()).filePath(QStringLiteral("guest_form_role_list_%1.png").arg(QLatin1String(lang)))));
        role->Combo()->hidePopup();
    }
    // The language holds for the whole program, so it is put back to English for the tests that
    // follow.
    SetLanguage(QStringLiteral("EN"));
    Form->ApplyLanguage();
}

TEST_F(Pickers, ImageListShowsThePictureOfTheValuesOption) {
    auto frame = Frame(QStringLiteral("<field id=\"I\" type=\"IMAGELIST\">"
                                      "<option choice=\"MALE\" display=\"face_m_1.png\"/>"
                                      "<option choice=\"FEMALE\" display=\"face_f_1.png\"/>"
                                      "<option choice=\"NOFILE|\"/></field>"),
                       Eva);
    auto* field = Field<TFormField_ImageList>(frame.get(), "I");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->Display(), nullptr);
    // The index is the place of the matching option, found without regard to capitals or outer
    // blanks: " female " gives 1. NOFILE is an option without a picture and so gives -1, just like
    // an unknown or empty value.
    const struct {
        const char* value;
        int index;
    } cases[] = {{"MALE", 0}, {" female ", 1}, {"male", 0}, {"NOFILE", -1}, {"OTHER", -1}, {"", -1}};
    for (const auto& c : cases) {
        field->SetData(QString::fromLatin1(c.value));
        EXPECT_EQ(field->Display()->ImageIndex(), c.index) << c.value;
    }
    EXPECT_EQ(field->GetData(), QString());
}

} // namespace
} // namespace qv
