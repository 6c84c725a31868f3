// What the program's dialogs start with, as a planner opens them: the preview of a new place-card
// report shows the standard folded card its list names; "Save as favourite" of a table from the
// library proposes the hint as the planner reads it, not its key; Save As of an event database
// proposes the database type with its name; Room as PDF proposes the room's name.

#include "common/event_services_fake.h"
#include "common/planner_session.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_database_file.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "foundation/localization.h"
#include "plan/guest.h"
#include "plan/room_group.h"
#include "plan/table_library.h"
#include "shell/room_page.h"
#include "views/seated_room.h"

#include <QFileDialog>
#include <QImage>
#include <QTabBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace qv {
namespace {

using test::TPlannerSession;

class DialogProposals : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        S = std::make_unique<TPlannerSession>();
    }
    void TearDown() override { S.reset(); }

    // An event with one empty room "Hall" in a file of that name (".qve" or ".qvex").
    QString MakeEvent(const QString& name) {
        const QString path = Dir.filePath(name);
        {
            TQV_Event event;
            test::FakeEventServices services(&event);
            event.SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Gala"));
            event.RoomList()->AddRoomWithPlan(std::make_unique<TQV_Group>(nullptr, TGPRect{0, 0, 1600, 1000}), QStringLiteral("Hall"));
            if (name.endsWith(QLatin1String(".qvex"))) {
                TDBEventFile db;
                db.SetQVEventFileName(path);
                db.UpdateEventData(EventToXML(event));
            } else {
                QString error;
                EXPECT_TRUE(SaveEventXMLFile(event, path, error)) << error.toStdString();
            }
        }
        SetDataServices(&S->Form());
        return path;
    }

    QTemporaryDir Dir;
    std::unique_ptr<TPlannerSession> S;
};

// The longest run of dark pixels along a row of the picture: a card's edge runs across most of
// the preview, a line of text does not.
int LongestDarkRun(const QImage& picture) {
    int longest = 0;
    for (int y = 0; y < picture.height(); ++y) {
        int run = 0;
        for (int x = 0; x < picture.width(); ++x) {
            run = qGray(picture.pixel(x, y)) < 140 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

TEST_F(DialogProposals, ANewPlaceCardReportPreviewsTheStandardFoldedCardItsListNames) {
    S->OnDialog(QStringLiteral("ReportForm1"), [](QWidget* d) {
        auto* kind = d->findChild<QComboBox*>(QStringLiteral("RPT_TYPE"));
        ASSERT_NE(kind, nullptr);
        ASSERT_TRUE(TPlannerSession::Choose(kind, QStringLiteral("Place cards")));
        for (QTabBar* bar : d->findChildren<QTabBar*>())
            for (int t = 0; t < bar->count(); ++t)
                if (bar->isVisible() && bar->tabText(t).remove(u'&') == QLatin1String("Place cards"))
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
        auto* layouts = d->findChild<QComboBox*>(QStringLiteral("RPT_CARDLAYOUT_SEL"));
        auto* preview = d->findChild<QWidget*>(QStringLiteral("CARD_LAYOUT_PREVIEW"));
        ASSERT_TRUE(layouts && preview && preview->isVisible());
        EXPECT_EQ(layouts->currentText(), QStringLiteral("Standard folded cards"));
        TPlannerSession::Picture(d, QStringLiteral("new_report_standard_cards.png"));
        // Inside the preview's own frame.
        const QImage inside = preview->grab().toImage().copy(preview->rect().adjusted(3, 3, -3, -3));
        EXPECT_GT(LongestDarkRun(inside), inside.width() / 2) << "the preview shows no card";
        TPlannerSession::Click(d, QStringLiteral("Cancel"));
    });
    ASSERT_TRUE(S->Menu({"Reports", "New Report..."}));
}

TEST_F(DialogProposals, AFavouriteOfALibraryTableProposesItsHintAsText) {
    TTableView* pane = test::OpenRoomPageAtHalfSize(*S, MakeEvent(QStringLiteral("gala.qve")), {"View", "Room Design"});
    ASSERT_NE(pane, nullptr);
    TQV_ViewControl* view = pane->View();
    // A table of the library, dragged into the room as the library's drag hands it over.
    ASSERT_NE(TableLibrary, nullptr);
    TQV_Object* entry = nullptr;
    for (qint32 i = 0; i < TableLibrary->Count() && !entry; ++i)
        if (TableLibrary->GetObject(i)->RawHint() == QLatin1String("LIB_RECT_TABLE")) entry = TableLibrary->GetObject(i);
    ASSERT_NE(entry, nullptr) << "the library has no rectangular table";
    ASSERT_TRUE(test::DropLibraryEntry(view, entry, QPoint(200, 150)));
    ASSERT_EQ(pane->Room()->ChildCount(), 1);
    const TGPPointF middle = pane->Room()->GetChild(0)->GetCenterPt();
    const TPoint px = view->ViewToScreen(TPoint{qint32(middle.X), qint32(middle.Y)});
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(px.X, px.Y));

    QString hint;
    S->OnDialog(QStringLiteral("DynamicPromptForm"), [&hint](QWidget* d) {
        if (auto* field = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Hint"))) hint = field->text();
        TPlannerSession::Picture(d, QStringLiteral("save_favourite_hint.png"));
        TPlannerSession::Click(d, QStringLiteral("Cancel"));
    });
    ASSERT_TRUE(S->ContextMenu(view, QPoint(px.X, px.Y), {"Save as favourite..."}));
    EXPECT_EQ(hint, LocalizeString(QStringLiteral("OBJECT_HINTS"), QStringLiteral("LIB_RECT_TABLE"), QString()));
    EXPECT_FALSE(hint.isEmpty());
}

TEST_F(DialogProposals, SaveAsOfAnEventDatabaseProposesItAsADatabase) {
    const QString gala = MakeEvent(QStringLiteral("gala.qvex"));
    S->OnFileDialog(gala);
    ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
    QString name, type;
    S->OnDialog(QStringLiteral("QFileDialog"), [&name, &type](QWidget* d) {
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name = edit->text();
        if (auto* dialog = qobject_cast<QFileDialog*>(d)) type = dialog->selectedNameFilter();
        TPlannerSession::Picture(d, QStringLiteral("save_as_event_database.png"));
        qobject_cast<QDialog*>(d)->reject();
    });
    ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));
    EXPECT_EQ(name, QStringLiteral("gala.qvex"));
    EXPECT_EQ(type, QStringLiteral("Quorvel Event Database (*.qvex)"));
}

// Room as PDF proposes a file named after the room, as a report's PDF is named after the report.
TEST_F(DialogProposals, RoomAsPdfProposesTheRoomsName) {
    const QString path = Dir.filePath(QStringLiteral("garden.qve"));
    {
        test::TSeatedRoom seated(1, 1);
        seated.Event.GuestList()->GetGuest(0)->SetInvited(true); // the Seating view is open to invited guests
        seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Garden 1/2"));
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(seated.Event, path, error)) << error.toStdString();
    }
    SetDataServices(&S->Form());
    TTableView* pane = test::OpenRoomPageAtHalfSize(*S, path, {"View", "Seating"});
    ASSERT_NE(pane, nullptr);
    QString name;
    S->OnDialog(QStringLiteral("QFileDialog"), [&name](QWidget* d) {
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name = edit->text();
        qobject_cast<QDialog*>(d)->reject();
    });
    ASSERT_TRUE(S->ContextMenu(pane->View(), QPoint(5, 5), {"Room as PDF..."}));
    // The "/" cannot stand in a file name.
    EXPECT_EQ(name, QStringLiteral("Garden 1_2.pdf"));
}

} // namespace
} // namespace qv
