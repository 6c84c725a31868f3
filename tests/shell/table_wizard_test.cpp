// The table wizard: its defaults build a rectangular table of 10 x 2 cells with 24 seats at
// (30, 30) in a new room with the localised name; the L-shaped table goes into a room named
// after the table; numbers that are no whole number or out of bounds are refused naming the
// field; Cancel makes nothing; the next step needs a kind of table.

#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/room_list.h"
#include "foundation/graphics_resources.h"
#include "foundation/localization.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"
#include "program_folders.h"
#include "views/seated_room.h"
#include "views/table_wizard.h"

#include <QAction>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Drives the table wizard against an event held in memory and checks what it leaves in the event's
// room list. Each test gets a fresh event and a wizard pointing at it, and reaches the wizard in
// two ways: by mouse clicks on the controls of its frame, or by writing fields into the frame's
// working data and calling the wizard's methods directly. A kind of table is chosen first, then
// the details step is shown, then a make call builds the table. The results are read back from the
// rooms, the table and the scripted prompts.
class TableWizard : public test::ProgramFolders {
protected:
    // Runs once for the suite, before the first SetUp. The plan unit stays up across the tests and
    // is freed only after the last TearDown has destroyed its event and wizard.
    static void SetUpTestSuite() {
        InitGraphicsResources();
        InitPlanObjectUnit();
    }
    static void TearDownTestSuite() { FreePlanObjectUnit(); }
    void SetUp() override {
        ProgramFolders::SetUp();
        // Fixed before the wizard is built, because the tests compare with English text such as
        // "New Room".
        SetLanguage(QStringLiteral("EN"));
        Seated = std::make_unique<test::TSeatedRoom>(1, 1);
        Wizard = std::make_unique<TFormTableWizard>(&Seated->Event);
    }
    // The wizard was given a raw pointer to the event inside Seated, so it has to go first; the
    // base class's folders go last.
    void TearDown() override {
        Wizard.reset();
        Seated.reset();
        ProgramFolders::TearDown();
    }
    // Null when the frame has no field of this id, so a caller can tell a missing field before
    // clicking it.
    QWidget* Control(const char* id) const {
        TFormField* field = Wizard->Frame()->GetField(QString::fromLatin1(id));
        return field ? field->GetWinControl() : nullptr;
    }
    // Writing here stands in for typing into the wizard's controls.
    TGenericDataSet* Working() const { return Wizard->Frame()->LocalFormData(); }
    TRoomList* Rooms() const { return Seated->Event.RoomList(); }
    // Null for a null room, for a child count other than one, and for a single child that is no
    // table, so one null check in a test covers all three.
    TQV_Table* OnlyTable(TQV_Group* room) const {
        return room && room->ChildCount() == 1 ? dynamic_cast<TQV_Table*>(room->GetChild(0)) : nullptr;
    }

    std::unique_ptr<test::TSeatedRoom> Seated;
    std::unique_ptr<TFormTableWizard> Wizard;
};

TEST_F(TableWizard, DefaultsBuildTheRectangularTableInANewRoom) {
    Wizard->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Wizard.get()));
    QWidget* next = Control("TABLEWIZARD_SHOWDETAILS");
    ASSERT_NE(next, nullptr);
    QTest::mouseClick(next, Qt::LeftButton);
    // Looked up after the click on next; the visibility check below proves that the click really
    // led to the rectangular table's page.
    QWidget* create = Control("TABLEWIZARD_MAKERECTTABLE");
    ASSERT_NE(create, nullptr);
    ASSERT_TRUE(create->isVisible());
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_EQ(Wizard->result(), QDialog::Accepted);

    ASSERT_EQ(Rooms()->Count(), 1);
    EXPECT_EQ(Rooms()->GetRoom(0)->GetName(), QStringLiteral("New Room"));
    EXPECT_EQ(Wizard->CreatedRoom(), Rooms()->GetRoomGroup(0));
    TQV_Table* table = OnlyTable(Wizard->CreatedRoom());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->CreationParams().length_h, 10);
    EXPECT_EQ(table->CreationParams().length_v, 2);
    TQV_SeatList seats;
    table->GetSeats(seats);
    // The outline of 10 x 2 cells has 10 + 10 + 2 + 2 = 24 cell edges, one for each seat.
    EXPECT_EQ(seats.size(), 24);
    EXPECT_EQ(table->ERect().X, 30);
    EXPECT_EQ(table->ERect().Y, 30);
    EXPECT_TRUE(Seated->Event.IsModified());
}

TEST_F(TableWizard, LShapedTableGoesIntoARoomNamedAfterIt) {
    Working()->SetField(QStringLiteral("TABLETYPE"), QStringLiteral("L_TABLE"));
    Wizard->ShowDetails();
    Working()->SetField(QStringLiteral("TABLENAME"), QStringLiteral("Head table"));
    ASSERT_TRUE(Wizard->MakeLTable());
    ASSERT_EQ(Rooms()->Count(), 1);
    EXPECT_EQ(Rooms()->GetRoom(0)->GetName(), QStringLiteral("Head table"));
    TQV_Table* table = OnlyTable(Rooms()->GetRoomGroup(0));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->ERect().X, 30);
    // The test sets no seat count, so this 10 is a default.
    EXPECT_EQ(table->CreationParams().seats_h, 10);
}

TEST_F(TableWizard, NumbersThatAreNoCountAreRefusedNamingTheField) {
    // One case for each way to fail: no number, zero, negative, too large, and a fraction.
    const std::pair<const char*, const char*> cases[] = {
        {"HORZ_SEATCOUNT", "ten"}, {"HORZ_SEATCOUNT", "0"}, {"VERT_SEATCOUNT", "-3"},
        {"HORZ_SEATCOUNT", "100000"}, {"VERT_SEATCOUNT", "2.5"}};
    for (const auto& [field, value] : cases) {
        // New in each round, so the single question expected below belongs to this value alone.
        test::TScriptedPrompts prompts;
        Wizard->Frame()->SetDataSet(nullptr);
        // Both counts start valid and then one is spoiled, so only the named field can be at
        // fault. After VERT_SEATCOUNT was "-3", for example, the "100000" round has it back at
        // "2".
        Working()->SetField(QStringLiteral("HORZ_SEATCOUNT"), QStringLiteral("10"));
        Working()->SetField(QStringLiteral("VERT_SEATCOUNT"), QStringLiteral("2"));
        Working()->SetField(QString::fromLatin1(field), QString::fromLatin1(value));
        EXPECT_FALSE(Wizard->MakeRectTable()) << field << "=" << value;
        ASSERT_EQ(prompts.Asked.size(), 1) << value;
        EXPECT_EQ(prompts.Asked[0].key, QStringLiteral("TABLEWIZARD_BAD_NUMBER"));
        // The argument is the field's label in the current language, looked up as
        // TW_HORZ_SEATCOUNT or TW_VERT_SEATCOUNT. An empty argument list gives an empty string
        // here and fails the comparison.
        EXPECT_EQ(prompts.Asked[0].args.value(0).toString(),
                  LocalizeString(QStringLiteral("DATA_TEXT"), QStringLiteral("TW_") + QString::fromLatin1(field), {}));
    }
    EXPECT_EQ(Rooms()->Count(), 0);
}

TEST_F(TableWizard, NextNeedsAKindAndCancelMakesNothing) {
    QAction* next = Wizard->Action(QStringLiteral("TABLEWIZARD_SHOWDETAILS"));
    EXPECT_TRUE(next->isEnabled());
    Working()->SetField(QStringLiteral("TABLETYPE"), QString());
    Wizard->UpdateActions();
    EXPECT_FALSE(next->isEnabled());
    Working()->SetField(QStringLiteral("TABLETYPE"), QStringLiteral("RECT_TABLE"));
    // UpdateActions is not called this time: setting the field must be enough to enable the step
    // again.
    EXPECT_TRUE(next->isEnabled());

    Wizard->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Wizard.get()));
    QTest::mouseClick(Control("TABLEWIZARD_CANCEL"), Qt::LeftButton);
    EXPECT_EQ(Wizard->result(), QDialog::Rejected);
    EXPECT_EQ(Rooms()->Count(), 0);
    EXPECT_EQ(Wizard->CreatedRoom(), nullptr);
}

TEST_F(TableWizard, PagePictures) {
    QDir().mkpath(test::ArtifactDir());
    for (const char* language : {"EN", "DE"}) {
        SetLanguage(QString::fromLatin1(language));
        // A wizard of its own for each round, built after the language switch; the fixture's
        // wizard was already built in English.
        TFormTableWizard wizard(&Seated->Event);
        wizard.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
        EXPECT_TRUE(wizard.grab().save(test::ArtifactDir() + QStringLiteral("/table_wizard_type_%1.png").arg(QString::fromLatin1(language))));
        wizard.ShowDetails();
        EXPECT_TRUE(wizard.grab().save(test::ArtifactDir() + QStringLiteral("/table_wizard_rect_%1.png").arg(QString::fromLatin1(language))));
        wizard.Frame()->LocalFormData()->SetField(QStringLiteral("TABLETYPE"), QStringLiteral("L_TABLE"));
        // Called again from the details step, with the other kind now set, to get the L-shaped
        // table's page for the third picture.
        wizard.ShowDetails();
        EXPECT_TRUE(wizard.grab().save(test::ArtifactDir() + QStringLiteral("/table_wizard_l_%1.png").arg(QString::fromLatin1(language))));
    }
    // The language outlasts the local wizards, so the German of the last round is undone here.
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
