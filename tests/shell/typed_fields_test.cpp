// Text typed into a field counts wherever the field stands, not only on a form or in a grid: a
// rotation typed into Room Design's property bar and not ended with Enter marks the caption's
// "*" and turns Save on, Ctrl+S writes it, and every way out asks about it once. Save, Exit and
// the close button took the event without it, and the program ended asking nothing.

#include "common/planner_session.h"
#include "common/test_support.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/room_list.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "plan/table.h"
#include "shell/room_panes.h"
#include "views/room_pane.h"
#include "views/seated_room.h"
#include "views/view_control.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

// The words of the steps in the program's two languages.
struct TFieldWords {
    QStringList Open, RoomDesign;
    QString Yes, Cancel, Save;
};

const TFieldWords& FieldWords(const char* code) {
    static const TFieldWords en{{"File", "Open Event..."}, {"View", "Room Design"}, QStringLiteral("Yes"),
                                QStringLiteral("Cancel"), QStringLiteral("Save Event")};
    static const TFieldWords de{{"Datei", "Veranstaltung öffnen..."}, {"Ansicht", "Raumplanung"}, QStringLiteral("Ja"),
                                QStringLiteral("Abbrechen"), QStringLiteral("Veranstaltung speichern")};
    return QByteArray(code) == "DE" ? de : en;
}

class TypedFields : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override {
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }
    // The program in the language on small.qve: the room "Hall" with one table, Table 1.
    void Start() {
        W = &FieldWords(GetParam());
        test::WriteFile(User.filePath(QStringLiteral("config/qvuser.ini")), "[Settings]\r\nLANGUAGE=" + QByteArray(GetParam()) + "\r\n");
        File = Dir.filePath(QStringLiteral("small.qve"));
        {
            test::TSeatedRoom seated(1, 1);
            seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Hall"));
            QString error;
            ASSERT_TRUE(SaveEventXMLFile(seated.Event, File, error)) << error.toStdString();
        }
        S = std::make_unique<TPlannerSession>(User.path());
        ASSERT_EQ(GetLanguage(), QString::fromLatin1(GetParam()));
        SetDataServices(&S->Form());
        S->OnFileDialog(File);
        ASSERT_TRUE(S->Menu(W->Open));
    }
    TQV_Table* Table() const {
        TRoomList* rooms = S->Form().Hub()->EventData()->RoomList();
        return rooms->Count() == 1 ? dynamic_cast<TQV_Table*>(rooms->GetRoomGroup(0)->GetChild(0)) : nullptr;
    }
    // The angles of the tables the file holds.
    QStringList SavedAngles() const {
        QStringList angles;
        for (const auto& table : TPlannerSession::XmlElements(File, QStringLiteral("table")))
            angles << table.value(QStringLiteral("angle"), QStringLiteral("0"));
        return angles;
    }
    // Room Design, Table 1 clicked in its middle; the room page.
    TTableView* ClickTable() {
        EXPECT_TRUE(S->Menu(W->RoomDesign));
        TTableView* pane = S->Form().RoomPanes()->TableViews().value(0);
        TQV_Table* table = Table();
        if (!pane || !table) {
            ADD_FAILURE() << "no room page or no table";
            return nullptr;
        }
        TQV_ViewControl* view = pane->View();
        view->ScrollIntoView(table);
        TPlannerSession::Settle();
        const TGPPointF middle = table->GetCenterPt();
        const TPoint at = view->ViewToScreen(TPoint{qint32(middle.X), qint32(middle.Y)});
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(at.X, at.Y));
        TPlannerSession::Settle();
        EXPECT_EQ(view->Selection().size(), 1);
        return pane;
    }
    // The field clicked, everything in it chosen with Ctrl+A and the keys typed; no Enter.
    static void TypeInto(QWidget* field, const QString& keys) {
        field->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(field->window()));
        QWidget* line = field->findChild<QLineEdit*>();
        QTest::mouseClick(line ? line : field, Qt::LeftButton);
        ASSERT_TRUE(field->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        TPlannerSession::KeyClicks(QApplication::focusWidget(), keys);
        TPlannerSession::Settle();
    }
    // Whether the caption marks a change and the toolbar's Save is on, as the update pass left them.
    bool ShowsChange() const {
        TPlannerSession::Settle();
        QToolButton* save = nullptr;
        for (QToolBar* bar : S->Form().findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (a->text().remove(u'&') == W->Save) save = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        EXPECT_NE(save, nullptr);
        const bool star = S->Form().windowTitle().endsWith(u'*');
        EXPECT_EQ(star, save && save->isEnabled()) << S->Form().windowTitle().toStdString();
        return star;
    }

    const TFieldWords* W = nullptr;
    QTemporaryDir Dir;
    QTemporaryDir User;
    QString File;
    std::unique_ptr<TPlannerSession> S;
};

// small.qve, Room Design, Table 1 clicked, the Rotation field clicked, Ctrl+A, "30", no Enter:
// the caption's "*" and Save show it, Ctrl+S writes the angle 30 into the file. "45" typed then,
// and the window closed as the window system closes it: asked once whether to save; Cancel
// keeps the program. "60" typed and Alt+F4: asked once, Yes saves 60 and the program ends.
TEST_P(TypedFields, ARotationTypedInRoomDesignIsSavedAndAskedAbout) {
    ASSERT_NO_FATAL_FAILURE(Start());
    TTableView* pane = ClickTable();
    ASSERT_NE(pane, nullptr);
    QSpinBox* rotation = pane->RotationBox();
    ASSERT_TRUE(rotation->isEnabled());
    ASSERT_FALSE(ShowsChange());
    ASSERT_EQ(SavedAngles(), QStringList{QStringLiteral("0")});

    ASSERT_NO_FATAL_FAILURE(TypeInto(rotation, QStringLiteral("30")));
    EXPECT_TRUE(ShowsChange()) << "the typed rotation is no change";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    TPlannerSession::Settle();
    EXPECT_EQ(SavedAngles(), QStringList{QStringLiteral("30")});
    EXPECT_FALSE(ShowsChange());

    ASSERT_NO_FATAL_FAILURE(TypeInto(rotation, QStringLiteral("45")));
    EXPECT_TRUE(ShowsChange());
    QString asked;
    S->OnMessage(W->Cancel, &asked);
    S->Form().windowHandle()->close();
    EXPECT_TRUE(S->AllDialogsAnswered(2000));
    EXPECT_EQ(asked, PromptText(QStringLiteral("SAVE_CHANGES")));
    ASSERT_TRUE(S->Form().isVisible()) << "the program ended";
    EXPECT_EQ(Table()->GetAngle(), 45);

    ASSERT_NO_FATAL_FAILURE(TypeInto(rotation, QStringLiteral("60")));
    asked.clear();
    S->OnMessage(W->Yes, &asked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(S->AllDialogsAnswered(2000));
    EXPECT_EQ(asked, PromptText(QStringLiteral("SAVE_CHANGES")));
    EXPECT_FALSE(S->Form().isVisible()) << "the program did not end";
    EXPECT_EQ(SavedAngles(), QStringList{QStringLiteral("60")});
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, TypedFields, ::testing::Values("EN", "DE"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace qv
