// The relation rows and the guest form's RELATIONGRID field: the text they write, reading
// values (also damaged ones), refusing the edited guest, dropping guests, applying into the
// guest's relations, and the review pictures of the relations page.

#include "guestviews_fixture.h"

#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field_relations.h"
#include "eventdata/guest_relation.h"
#include "foundation/localization.h"
#include "guestviews/guest_form.h"
#include "guestviews/relations_grid.h"
#include "plan/guest_drag_object.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::GuestViewsTest;

TEST(RelationGridCodes, LevelOfACode) {
    const struct {
        const char* code;
        int level;
    } cases[] = {{"", 5}, {"L5", 5}, {"L1", 1}, {"H3", -3}, {"h2", -2}, {"X4", -4}, {"Lx", 5}, {"H", -5}, {"l3", 3}};
    for (const auto& c : cases) EXPECT_EQ(TFormField_RelationGrid::LevelOfCode(QString::fromLatin1(c.code)), c.level) << c.code;
}

class RelationRows : public GuestViewsTest {
protected:
    void SetUp() override {
        GuestViewsTest::SetUp();
        Eva = AddGuest(QStringLiteral("Eva"), QStringLiteral("Berg"));
        Tom = AddGuest(QStringLiteral("Tom"), QStringLiteral("Adler"));
        Ute = AddGuest(QStringLiteral("Ute"), QStringLiteral("Cramer"));
        Max = AddGuest(QStringLiteral("Max"), QStringLiteral("Dorn"));
    }
    // The guest form showing the guest, editable, on its relations page.
    TFormField_RelationGrid* OpenForm(TQV_Guest* guest) {
        Form->resize(1000, 700);
        Form->show();
        QAction* modify = Form->WindowServices()->FindAction(QStringLiteral("MODIFYGUESTDATA"));
        modify->setData(QVariant::fromValue(static_cast<void*>(guest)));
        Form->WindowServices()->UpdateActions();
        modify->trigger();
        TGuestForm1* editor = Form->GuestWindows()->GuestForm();
        EXPECT_TRUE(editor && editor->SetGuest(guest, true));
        editor->Frame()->ShowPage(QStringLiteral("RELATIONS"));
        return dynamic_cast<TFormField_RelationGrid*>(editor->Frame()->GetField(QStringLiteral("GUESTLINKS")));
    }
    TQV_Guest* Eva = nullptr;
    TQV_Guest* Tom = nullptr;
    TQV_Guest* Ute = nullptr;
    TQV_Guest* Max = nullptr;
};

TEST_F(RelationRows, RowsWriteTheirPartnersAndLevels) {
    TRelationsGrid grid(nullptr, 3);
    grid.SetGuest(Eva);
    grid.AddGuestLink(Tom, 5);
    grid.AddGuestLink(Ute, -3);
    EXPECT_EQ(grid.GetControlData(), Tom->EKey() + QStringLiteral(":L5|") + Ute->EKey() + QStringLiteral(":H3"));
    // A partner without a preference writes level 0 as a dislike.
    grid.AddGuestLink(Max, 0);
    EXPECT_TRUE(grid.GetControlData().endsWith(Max->EKey() + QStringLiteral(":H0")));
    // A full list takes nothing more.
    grid.AddGuestLink(Eva, 2);
    EXPECT_EQ(grid.GetControlData().count(u'|'), 2);
    // An emptied row writes nothing and no separator.
    QTest::mouseClick(grid.Rows()[1]->RemoveButton(), Qt::LeftButton);
    EXPECT_EQ(grid.GetControlData(), Tom->EKey() + QStringLiteral(":L5|") + Max->EKey() + QStringLiteral(":H0"));

    // Enabled after reading: rows below the last filled one stay disabled but the next.
    grid.Clear();
    grid.AddGuestLink(Tom, 4);
    grid.SetEnabled(true);
    EXPECT_TRUE(grid.Rows()[1]->GuestCombo()->isEnabled());
    EXPECT_FALSE(grid.Rows()[2]->GuestCombo()->isEnabled());
    EXPECT_TRUE(grid.Rows()[0]->RemoveButton()->isEnabled());
    EXPECT_FALSE(grid.Rows()[1]->RemoveButton()->isEnabled());
}

TEST_F(RelationRows, TheEditedGuestCannotBeChosenAndNewGuestsAppear) {
    TRelationsGrid grid(nullptr, 3);
    grid.SetGuest(Eva);
    grid.show();
    int changes = 0;
    grid.OnChange = [&changes](TRelationsFrame*) { ++changes; };
    // Typing a name picks the guest as partner (the list is sorted by surname).
    const auto type = [&grid](int row, const QString& text) {
        TRelationCombo* combo = grid.Rows()[row]->GuestCombo();
        combo->setFocus();
        QTest::keyClicks(combo, text);
        return grid.Rows()[row]->Partner();
    };
    EXPECT_EQ(type(0, QStringLiteral("Cramer")), Ute);
    EXPECT_EQ(changes, 1);
    // The edited guest is not offered: typing his name chooses nothing, no change is reported.
    grid.Rows()[1]->UpdateGuestList();
    EXPECT_EQ(grid.Rows()[1]->GuestCombo()->findData(Eva->GetEGUID()), -1);
    EXPECT_EQ(type(1, QStringLiteral("Berg")), nullptr);
    EXPECT_EQ(grid.Rows()[1]->GuestCombo()->currentIndex(), -1);
    EXPECT_EQ(changes, 1);

    // A guest added anywhere shows in the list when it is next used.
    TQV_Guest* zoe = AddGuest(QStringLiteral("Zoe"), QStringLiteral("Zander"));
    Form->Hub()->NotifyGuestListChange(true);
    QApplication::processEvents();
    TRelationCombo* combo = grid.Rows()[1]->GuestCombo();
    ASSERT_EQ(combo->findText(QStringLiteral("Zander, Zoe")), -1);
    QTest::keyClick(combo, Qt::Key_F4); // opens the list
    EXPECT_GE(combo->findText(zoe->GuestName2()), 0);
    combo->hidePopup();
}

// Every guest shows the city in a row's guest list; guests of the same name are told apart by it,
// by their group too where the city alone does not, and are numbered where nothing tells them
// apart.
TEST_F(RelationRows, SameNamedGuestsAreToldApart) {
    TQV_GuestGroup* band = AddGroup(QStringLiteral("Band"));
    const auto add = [this](const QString& first, const QString& city, TQV_GuestGroup* group) {
        TQV_Guest* guest = AddGuest(first, QStringLiteral("Vogel"), group);
        guest->FGuestData->SetField(QStringLiteral("CITY"), city);
        return guest;
    };
    const struct {
        TQV_Guest* guest;
        const char* caption;
    } cases[] = {
        {add(QStringLiteral("Greta"), QStringLiteral("Bremen"), nullptr), "Vogel, Greta (Bremen)"},
        {add(QStringLiteral("Greta"), QStringLiteral("Kassel"), nullptr), "Vogel, Greta (Kassel)"},
        // Same name, same city: the group is added where there is one.
        {add(QStringLiteral("Malte"), QStringLiteral("Kiel"), band), "Vogel, Malte (Kiel, Band)"},
        {add(QStringLiteral("Malte"), QStringLiteral("Kiel"), nullptr), "Vogel, Malte (Kiel)"},
        // No city: the group alone.
        {add(QStringLiteral("Ilse"), QString(), band), "Vogel, Ilse (Band)"},
        {add(QStringLiteral("Ilse"), QStringLiteral("Ulm"), nullptr), "Vogel, Ilse (Ulm)"},
        // Same name, same city, nothing else: numbered.
        {add(QStringLiteral("Hans"), QStringLiteral("Kiel"), nullptr), "Vogel, Hans (Kiel, 1)"},
        {add(QStringLiteral("Hans"), QStringLiteral("Kiel"), nullptr), "Vogel, Hans (Kiel, 2)"},
        // A name met once: with its city where there is one.
        {add(QStringLiteral("Jonas"), QStringLiteral("Hamm"), nullptr), "Vogel, Jonas (Hamm)"},
        {Tom, "Adler, Tom"},
    };
    TRelationsGrid grid(nullptr, 2);
    grid.SetGuest(Eva);
    TRelationCombo* combo = grid.Rows()[0]->GuestCombo();
    grid.Rows()[0]->UpdateGuestList();
    for (const auto& c : cases) {
        const int index = combo->findData(c.guest->GetEGUID());
        ASSERT_GE(index, 0) << c.caption;
        EXPECT_EQ(combo->itemText(index), QString::fromUtf8(c.caption));
    }
    // A dropped guest shows the same caption in the row.
    grid.AddGuestLink(cases[1].guest, 5);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Vogel, Greta (Kassel)"));
}

TEST_F(RelationRows, TheFieldReadsValuesAndRefusesDamagedEntries) {
    TFormField_RelationGrid* field = OpenForm(Eva);
    ASSERT_NE(field, nullptr);
    TRelationsGrid* grid = field->Grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Rows().size(), 5);

    field->SetData(Tom->EKey() + QStringLiteral("|") + Ute->EKey() + QStringLiteral(":H3"));
    EXPECT_EQ(grid->Rows()[0]->Partner(), Tom);
    EXPECT_EQ(grid->Rows()[0]->RelationIndex(), 5);
    EXPECT_EQ(grid->Rows()[1]->Partner(), Ute);
    EXPECT_EQ(grid->Rows()[1]->RelationIndex(), -3);

    // Unknown GUIDs fill no row; "Lx" reads as 5, "H9" as the strongest dislike the rows know.
    field->SetData(QStringLiteral("{11111111-2222-3333-4444-555555555555}:L2|") + Tom->EKey() + QStringLiteral(":Lx|") +
                   Max->EKey() + QStringLiteral(":H9|garbage"));
    EXPECT_EQ(grid->Rows()[0]->Partner(), Tom);
    EXPECT_EQ(grid->Rows()[0]->RelationIndex(), 5);
    EXPECT_EQ(grid->Rows()[1]->Partner(), Max);
    EXPECT_EQ(grid->Rows()[1]->RelationIndex(), -5);
    EXPECT_TRUE(grid->Rows()[2]->IsEmpty());

    // 500 entries fill the five rows and no more.
    QStringList many;
    for (int i = 0; i < 500; ++i) many.append((i % 2 ? Tom : Ute)->EKey() + QStringLiteral(":L1"));
    field->SetData(many.join(u'|'));
    for (TRelationsFrame* row : grid->Rows()) EXPECT_FALSE(row->IsEmpty());
    EXPECT_EQ(field->GetData().count(u'|'), 4);
}

TEST_F(RelationRows, DroppedGuestsAreInvitedAndLinkedButNotTheEditedGuest) {
    TFormField_RelationGrid* field = OpenForm(Eva);
    ASSERT_NE(field, nullptr);
    TRelationsGrid* grid = field->Grid();
    field->SetData(QString());
    for (TQV_Guest* g : {Tom, Ute, Max}) g->SetInvited(false);

    // The edited guest alone is refused while dragging.
    auto self = std::make_unique<TGuestDragObject>(Eva);
    QDragMoveEvent over(QPoint(5, 5), Qt::CopyAction, self.get(), Qt::LeftButton, Qt::NoModifier);
    field->DragOver(&over);
    EXPECT_FALSE(over.isAccepted());

    auto drag = TGuestDragObject::CreateEmpty();
    for (TQV_Guest* g : {Tom, Ute, Max}) drag->AddGuest(g);
    QDragMoveEvent over3(QPoint(5, 5), Qt::CopyAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
    field->DragOver(&over3);
    EXPECT_TRUE(over3.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
    field->DragDrop(&drop);
    for (TQV_Guest* g : {Tom, Ute, Max}) EXPECT_TRUE(g->Invited());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(grid->Rows()[i]->RelationIndex(), 5);
    EXPECT_EQ(grid->Rows()[2]->Partner(), Max);
    EXPECT_TRUE(Form->GuestWindows()->GuestForm()->Frame()->IsModified());

    // Applying writes the guest's relations.
    Form->GuestWindows()->GuestForm()->Frame()->ApplyDataExecute();
    ASSERT_NE(Event()->GuestRelationList()->GetRelation(Eva->GetEGUID(), Ute->GetEGUID()), nullptr);
    EXPECT_EQ(Event()->GuestRelationList()->GetRelation(Eva->GetEGUID(), Ute->GetEGUID())->GetEPreference(), 5);
}

TEST_F(RelationRows, ReviewPictures) {
    Eva->AddGuestLink(Tom, 5);
    Eva->AddGuestLink(Max, -2);
    TFormField_RelationGrid* field = OpenForm(Eva);
    ASSERT_NE(field, nullptr);
    QDir().mkpath(test::ArtifactDir());
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QString::fromLatin1(lang));
        Form->ApplyLanguage();
        TGuestForm1* editor = Form->GuestWindows()->GuestForm();
        editor->SetGuest(Eva, true);
        editor->Frame()->ShowPage(QStringLiteral("RELATIONS"));
        QApplication::processEvents();
        EXPECT_TRUE(editor->grab().save(QDir(test::ArtifactDir()).filePath(QStringLiteral("guest_form_relations_%1.png").arg(QLatin1String(lang)))));
        // The preferences' open list: icons and the number a key chooses.
        QComboBox* preferences = editor->findChild<TRelationsGrid*>()->Rows().at(0)->PreferenceCombo();
        preferences->showPopup();
        ASSERT_TRUE(QTest::qWaitFor([preferences] { return preferences->view()->isVisible(); }));
        EXPECT_TRUE(preferences->view()->window()->grab().save(
            QDir(test::ArtifactDir()).filePath(QStringLiteral("guest_form_relation_preferences_%1.png").arg(QLatin1String(lang)))));
        preferences->hidePopup();
    }
    SetLanguage(QStringLiteral("EN"));
    Form->ApplyLanguage();
}

} // namespace
} // namespace qv
