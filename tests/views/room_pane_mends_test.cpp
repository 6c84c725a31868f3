// The room pane's edit commands on a selection that holds an object together with what it owns
// (a table and its info label): the owned object goes with its owner, exactly once. And the
// zoom box following the wheel, and a quiet repaint.

#include "common/test_support.h"
#include "foundation/localization.h"
#include "plan/factory_fixture.h"
#include "plan/free_graphics_xml.h"
#include "plan/label_object.h"
#include "plan/object_group.h"
#include "plan/plan_fakes.h"
#include "seated_room.h"
#include "views/room_pane.h"

#include <QAction>
#include <QComboBox>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace qv {
namespace {

class RoomPaneOwnership : public test::FactoryTest {
protected:
    static void SetUpTestSuite() {
        FactoryTest::SetUpTestSuite();
        RegisterFreeGraphicsElements();
    }
    void SetUp() override {
        SetLanguage(QStringLiteral("EN"));
        Seated = std::make_unique<test::TSeatedRoom>(3, 3);
        Pane = std::make_unique<TTableView>();
        Pane->resize(900, 600);
        Pane->SetRoom(Seated->Room.get());
        Pane->SetViewmode(vmRoomDesigner);
        Pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Pane.get()));
    }
    void TearDown() override {
        Pane.reset();
        Seated.reset();
        FactoryTest::TearDown();
    }
    void Run(const char* name) const {
        Pane->UpdatePaneActions();
        QAction* a = Pane->FindPaneAction(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }
    // The view's selection becomes exactly objs, in order.
    void Select(const TQV_OBjectList& objs) const {
        Pane->View()->SelectObject(nullptr, true);
        for (TQV_Object* o : objs) Pane->View()->SelectObject(o, false);
    }
    TQV_Group* Room() const { return Seated->Room.get(); }
    // Every info label linked to an object of the room, anywhere in the tree.
    static int LabelsBelow(const TQV_Object* obj) {
        int n = obj->LabelCount();
        for (qint32 i = 0; i < obj->ChildCount(); ++i) n += LabelsBelow(obj->GetChild(i));
        return n;
    }

    test::FakeShell Shell;
    std::unique_ptr<test::TSeatedRoom> Seated;
    std::unique_ptr<TTableView> Pane;
};

// Each command runs with the label before and after its table in the selection.
TEST_F(RoomPaneOwnership, RemoveAndGroupTakeTheLabelWithItsTable) {
    for (const bool labelFirst : {false, true}) {
        for (const char* command : {"REMOVEOBJECT", "GROUP_OBJECTS"}) {
            SCOPED_TRACE(std::string(command) + (labelFirst ? " label first" : " table first"));
            Pane->SetRoom(nullptr);
            Seated = std::make_unique<test::TSeatedRoom>(3, 3);
            Pane->SetRoom(Room());
            TQV_Table* table = Seated->Tables[0];
            TQV_Object* label = table->AddObjectLabel();
            ASSERT_NE(label, nullptr);
            TQV_Object* other = Seated->Tables[1];
            if (labelFirst)
                Select({label, table, other});
            else
                Select({table, label, other});
            Run(command);
            if (std::string(command) == "REMOVEOBJECT") {
                EXPECT_EQ(Room()->ChildCount(), 1);
                EXPECT_EQ(LabelsBelow(Room()), 0);
            } else {
                ASSERT_EQ(Room()->ChildCount(), 2);
                auto* group = dynamic_cast<TQV_ObjectGroup*>(Room()->GetChild(1));
                ASSERT_NE(group, nullptr);
                EXPECT_EQ(group->ChildCount(), 2) << "the two tables, no stray label";
                EXPECT_EQ(group->LabelCount(), 0);
                EXPECT_EQ(LabelsBelow(Room()), 1) << "the table's copy carries the one label";
            }
            Pane->View()->update();
            QTest::qWait(0);
        }
    }
}

TEST_F(RoomPaneOwnership, UngroupAndDuplicateKeepOneLabel) {
    TQV_Table* table = Seated->Tables[0];
    table->AddObjectLabel();
    Select({table, Seated->Tables[1]});
    Run("GROUP_OBJECTS");
    auto* group = dynamic_cast<TQV_ObjectGroup*>(Pane->View()->Selection().value(0));
    ASSERT_NE(group, nullptr);
    TQV_Object* groupLabel = group->AddObjectLabel();
    ASSERT_NE(groupLabel, nullptr);
    Select({group});
    Pane->View()->SetContextMenuObject(groupLabel);
    Run("UNGROUP_OBJECTS");
    EXPECT_EQ(Room()->ChildCount(), 3);
    EXPECT_EQ(LabelsBelow(Room()), 1) << "the group's own label goes with the group";
    EXPECT_EQ(Pane->View()->ContextMenuObject(), nullptr);

    // Duplicating a table with its label selected too gives one copy carrying one label.
    TQV_Object* t = nullptr;
    for (qint32 i = 0; i < Room()->ChildCount(); ++i)
        if (Room()->GetChild(i)->LabelCount() == 1) t = Room()->GetChild(i);
    ASSERT_NE(t, nullptr);
    Select({t->GetLabel(0), t});
    Run("DUPLICATE_SELECTION");
    EXPECT_EQ(Room()->ChildCount(), 4);
    EXPECT_EQ(LabelsBelow(Room()), 2);
}

// Cancelling the editor of a new label takes the label out again.
TEST_F(RoomPaneOwnership, CancelledNewLabelIsRemoved) {
    TQV_Table* table = Seated->Tables[2];
    for (const bool ok : {false, true}) {
        Pane->LabelDialog = [ok](TQV_Object*) { return ok; };
        Pane->View()->SetContextMenuObject(table);
        Run("ADD_OBJECTLABEL");
        EXPECT_EQ(table->LabelCount(), ok ? 1 : 0) << ok;
    }
}

TEST_F(RoomPaneOwnership, WheelZoomShowsInTheZoomBox) {
    Pane->SetEZoomFactor(100);
    TQV_ViewControl* v = Pane->View();
    const QPoint at(100, 100);
    for (const int delta : {-120, -120, 120}) {
        QWheelEvent wheel(at, v->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(v, &wheel);
        EXPECT_EQ(ZoomTextToValue(Pane->ZoomBox()->currentText(), -1), Pane->ZoomFactor());
    }
    EXPECT_EQ(Pane->ZoomFactor(), 80);
}

// Lengths take the language's decimal mark.
TEST(RoomPaneStatus, CoordinatesTakeTheDecimalMarkOfTheLanguage) {
    SetLanguage(QStringLiteral("DE"));
    EXPECT_EQ(StatusCoordinateText(qvUnitMeter, 300, 100, 2.0f), QStringLiteral("(1,5; 0,5) [m]"));
    SetLanguage(QStringLiteral("EN"));
    EXPECT_EQ(StatusCoordinateText(qvUnitMeter, 300, 100, 2.0f), QStringLiteral("(1.5; 0.5) [m]"));
}

// A repaint writes nothing to the debug output unless asked for.
QStringList gMessages;
TEST_F(RoomPaneOwnership, RepaintIsQuiet) {
    gMessages.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& msg) { gMessages.append(msg); });
    (void)Pane->View()->grab();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(gMessages.filter(QStringLiteral("Render")).isEmpty()) << gMessages.join(u'\n').toStdString();
}

} // namespace
} // namespace qv
