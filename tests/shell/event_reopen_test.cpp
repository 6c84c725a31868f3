// Opening the event file again while the guest editor shows one of its guests: the editor lets
// the old guest go (its relations grid among the fields), and a guest of the event read anew is
// edited as before.

#include "cards/card_config.h"
#include "cards/card_store.h"
#include "cards/ui/card_designer.h"
#include "common/planner_session.h"
#include "new_report.h"
#include "report_pages.h"
#include "controls/dock_controls.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_database_file.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/room_list.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "plan/guest.h"
#include "reports/pdf_tools.h"
#include "reports/ui/report_viewer.h"
#include "eventdata/guest_list.h"
#include "eventdata/guid_field_text.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/room_group.h"
#include "views/seated_room.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

namespace qv {
namespace {

// The first guest row of the guest list, clicked as a planner picks a guest.
bool ClickFirstGuestRow(test::TPlannerSession& s) {
    QTreeView* tree = s.Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
    tree->expandAll();
    QModelIndex row = tree->model()->index(0, 0);
    while (row.isValid() && tree->model()->rowCount(row) > 0) row = tree->model()->index(0, 0, row);
    if (!row.isValid()) return false;
    tree->scrollTo(row);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
    test::TPlannerSession::Settle();
    return true;
}

TEST(EventReopen, TheGuestEditorLetsItsGuestGoWhenTheEventIsOpenedAgain) {
    test::TPlannerSession s;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gala.qve"));
    {
        test::TSeatedRoom seated(4, 2);
        seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Ballroom"));
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(seated.Event, file, error)) << error.toStdString();
    }
    SetDataServices(&s.Form());
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));

    // Twice: a guest the editor let go must leave nothing of itself behind either.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(ClickFirstGuestRow(s));
        ASSERT_TRUE(s.Menu({"Guests", "Edit Guest Data"}));
        ASSERT_NE(s.Form().GuestWindows()->GuestForm(), nullptr);
        TQV_Guest* shown = s.Form().GuestWindows()->GuestForm()->Guest();
        ASSERT_NE(shown, nullptr) << "the editor shows no guest";
        EXPECT_EQ(s.Form().Hub()->EventData()->GetGuest(shown->GetEGUID()), shown);

        s.OnFileDialog(file);
        ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
        EXPECT_EQ(s.Form().GuestWindows()->GuestForm()->Guest(), nullptr) << "the editor still shows a guest of the closed event";
        EXPECT_FALSE(s.Form().GuestWindows()->GuestForm()->FormEnabled());
    }
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
}

// ---- Reports of an event opened again ---------------------------------------------------------

constexpr char kGalaTitle[] = "Herbstball Lindenhof";

// Four tables of ten seated guests under the event's title, written as a planner's file.
void WriteSeatedGala(const QString& file) {
    test::TSeatedRoom seated(4, 2);
    seated.Event.SetField(QStringLiteral("EVT_TITLE"), QString::fromLatin1(kGalaTitle));
    seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Ballroom"));
    QString error;
    ASSERT_TRUE(SaveEventXMLFile(seated.Event, file, error)) << error.toStdString();
}

// The names of the seated guests of the open event.
QStringList SeatedGuestNames(test::TPlannerSession& s) {
    QStringList names;
    TGuestList* guests = s.Form().Hub()->EventData()->GuestList();
    for (qint32 i = 0; i < guests->Count(); ++i)
        if (TQV_Guest* g = guests->GetGuest(i); g->GetSeat())
            names << g->GetFieldValue(QStringLiteral("FIRSTNAME")) + u' ' + g->GetFieldValue(QStringLiteral("SURNAME"));
    return names;
}

using test::NewReport;

using test::ClickViewerButton;
using test::ShowReportPage;

// Reports > Save as PDF > name; the text of the PDF.
QString ReportPdfText(test::TPlannerSession& s, const QString& pdf, const QString& name) {
    QFile::remove(pdf);
    s.OnFileDialog(pdf);
    if (!s.Menu({"Reports", "Save as PDF", name})) return QString();
    EXPECT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
    return test::TPlannerSession::PdfText(pdf);
}

// The seating list and the place cards of a saved event, shown and saved as PDF after the event
// was opened on a computer that never had it (a fresh user folder), and once more after it was
// opened again there; from the event file and from the event database.
TEST(EventReopen, ReportsShowTheOpenedEventOnAnotherComputer) {
    if (!test::HavePdfTools()) GTEST_SKIP() << "poppler-utils are not installed";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gala.qve"));
    const QString database = dir.filePath(QStringLiteral("gala.qvex"));
    WriteSeatedGala(file);
    QStringList seated;
    {
        test::TPlannerSession s;
        SetDataServices(&s.Form());
        s.OnFileDialog(file);
        ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
        seated = SeatedGuestNames(s);
        ASSERT_EQ(seated.size(), 40);
        ASSERT_TRUE(NewReport(s, QStringLiteral("Seating"), QStringLiteral("Guests by table"), QString()));
        ASSERT_TRUE(NewReport(s, QStringLiteral("Cards"), QStringLiteral("Place cards"), QStringLiteral("Place card")));
        ASSERT_TRUE(s.Menu({"File", "Save Event"}));
        s.OnFileDialog(database);
        ASSERT_TRUE(s.Menu({"File", "Save Event As..."}));
        ASSERT_TRUE(QFileInfo::exists(database));
    }
    for (const QString& opened : {file, database}) {
        SCOPED_TRACE(opened.toStdString());
        test::TPlannerSession s;
        SetDataServices(&s.Form());
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            s.OnFileDialog(opened);
            ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
            ASSERT_EQ(SeatedGuestNames(s).size(), 40);
            TTmfViewer* list = ShowReportPage(s, QStringLiteral("Seating"));
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(list->PageLines().join(u'\n').contains(QString::fromLatin1(kGalaTitle)))
                << "the seating list shown lacks the event";
            TTmfViewer* cards = ShowReportPage(s, QStringLiteral("Cards"));
            ASSERT_NE(cards, nullptr);
            EXPECT_EQ(cards->PageCount(), 4) << "ten place cards to a sheet";
            if (round == 0 && opened == file) test::TPlannerSession::Picture(&s.Form(), QStringLiteral("reopened_place_cards.png"));
            // The viewer's own PDF button writes the pages it shows.
            const QString shownPdf = dir.filePath(QStringLiteral("shown_cards.pdf"));
            QFile::remove(shownPdf);
            s.OnFileDialog(shownPdf);
            ASSERT_TRUE(ClickViewerButton(s, *cards, QStringLiteral("SAVE_PDF")));
            EXPECT_EQ(test::TPlannerSession::PdfText(shownPdf).count(seated.value(0)), 1);

            const QString listText = ReportPdfText(s, dir.filePath(QStringLiteral("seating.pdf")), QStringLiteral("Seating"));
            EXPECT_TRUE(listText.contains(QString::fromLatin1(kGalaTitle))) << listText.left(300).toStdString();
            const QString cardText = ReportPdfText(s, dir.filePath(QStringLiteral("cards.pdf")), QStringLiteral("Cards"));
            for (const QString& name : std::as_const(seated)) {
                EXPECT_TRUE(listText.contains(name.section(u' ', 0, 0))) << name.toStdString();
                EXPECT_EQ(cardText.count(name), 1) << name.toStdString();
            }
        }
        EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
    }
}

// An event without rooms opens with its report's page in front: the page shows the event
// without being clicked.
TEST(EventReopen, AReportInFrontShowsTheOpenedEvent) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("guests.qve"));
    {
        test::TSeatedRoom seated(1, 1);
        seated.Event.SetField(QStringLiteral("EVT_TITLE"), QString::fromLatin1(kGalaTitle));
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(seated.Event, file, error)) << error.toStdString();
    }
    {
        test::TPlannerSession s;
        SetDataServices(&s.Form());
        s.OnFileDialog(file);
        ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
        ASSERT_TRUE(NewReport(s, QStringLiteral("Invited"), QStringLiteral("Guest list"), QString()));
        ASSERT_TRUE(s.Menu({"File", "Save Event"}));
    }
    test::TPlannerSession s;
    SetDataServices(&s.Form());
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    auto* front = qobject_cast<TTmfViewer*>(s.Form().PageControl()->currentWidget());
    ASSERT_NE(front, nullptr) << "the report's page is not in front";
    EXPECT_TRUE(front->PageLines().join(u'\n').contains(QString::fromLatin1(kGalaTitle))) << "the guest list shown is not of the event";
}

// ---- Roles and pictures of an event made on another computer ---------------------------------

// The seated gala, made where the role "Guest of honour" (id 1) and its picture exist: the first
// two seats are reserved for the role, and taken by two guests of honour, and every guest of the
// first table shows its picture.
struct TGalaWithOwnRoles {
    QList<QUuid> ReservedSeats;
    QList<QUuid> PicturedGuests;
    QUuid Picture;
};

TGalaWithOwnRoles WriteGalaWithOwnRoles(const QString& file) {
    TGalaWithOwnRoles made;
    test::TSeatedRoom seated(2, 2);
    TRoleConfig& config = seated.Services.Roles;
    TQV_RoleImage* picture = config.AddRoleImage(QUuid(), QStringLiteral("honour teal"), QString(),
                                                 QStringLiteral("#FF3060C0"), ritColor);
    if (!picture) {
        ADD_FAILURE() << "no picture made";
        return made;
    }
    made.Picture = picture->UniqueID();
    TQV_Role* root = config.RoleList()->AddRole(0, QStringLiteral("All"), false, {});
    config.RoleList()->AddRole(1, QStringLiteral("Guest of honour"), false, made.Picture);
    root->AddMemberRole(1);
    config.ResolveRoleConfig();
    TQV_Table* table = seated.Tables.front();
    for (qint32 i = 0; i < 2; ++i) {
        // The guests of honour keep their seats.
        table->GetSeat(i)->GetGuest()->FGuestData->SetField(QStringLiteral("EVENTROLE"), QStringLiteral("1"));
        table->GetSeat(i)->SetSeatRole(1);
        made.ReservedSeats << table->GetSeat(i)->EGUID();
    }
    for (qint32 i = 0; i < table->GetSeatCount(); ++i)
        if (TQV_Guest* g = table->GetSeat(i)->GetGuest()) {
            g->FGuestData->SetField(QStringLiteral("IMAGE"), GUIDToFieldText(made.Picture));
            made.PicturedGuests << g->GetEGUID();
        }
    seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Ballroom"));
    QString error;
    EXPECT_TRUE(SaveEventXMLFile(seated.Event, file, error)) << error.toStdString();
    return made;
}

// Opened by a colleague whose program never had the event's role: the reserved seats keep
// their role, also in the file saved there, and the guests show the event's picture; the same
// when the colleague opens the event a second time.
TEST(EventReopen, AnEventFromAnotherComputerKeepsItsSeatRolesAndPictures) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gala.qve"));
    TGalaWithOwnRoles made;
    {
        // The other computer: its program made the file.
        test::TPlannerSession other;
        made = WriteGalaWithOwnRoles(file);
    }
    ASSERT_EQ(made.ReservedSeats.size(), 2);
    ASSERT_EQ(made.PicturedGuests.size(), 10);
    test::TPlannerSession s;
    SetDataServices(&s.Form());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        s.OnFileDialog(file);
        ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
        TQV_Event* event = s.Form().Hub()->EventData();
        TQV_SeatList seats;
        event->RoomList()->GetRoomGroup(0)->GetSeats(seats);
        int reserved = 0;
        for (TQV_Seat* seat : std::as_const(seats))
            if (made.ReservedSeats.contains(seat->EGUID())) {
                EXPECT_EQ(seat->ESeatRole(), 1) << "a reserved seat lost its role";
                ++reserved;
            }
        EXPECT_EQ(reserved, 2);
        const int index = s.Form().Hub()->RoleConfig()->GetRoleImageIndexByGUID(made.Picture);
        EXPECT_GE(index, 0) << "the event's picture is unknown";
        for (const QUuid& id : made.PicturedGuests) {
            TQV_Guest* g = event->GetGuest(id);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->GetImageIndex(), index) << "a guest shows no picture";
        }
        if (round == 0) test::TPlannerSession::Picture(&s.Form(), QStringLiteral("reopened_roles_and_pictures.png"));
        const QString saved = dir.filePath(QStringLiteral("saved%1.qve").arg(round));
        s.OnFileDialog(saved);
        ASSERT_TRUE(s.Menu({"File", "Save Event As..."}));
        int kept = 0;
        for (const auto& seat : test::TPlannerSession::XmlElements(saved, QStringLiteral("seat")))
            if (seat.value(QStringLiteral("role-id")) == QStringLiteral("1")) ++kept;
        EXPECT_EQ(kept, 2) << "the saved file lost the reservations";
    }
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
}

// ---- Card designs in an event database ---------------------------------------------------------

// The card data an event database holds, read as another program would.
QString DatabaseCardData(const QString& database) {
    TDBEventFile db;
    db.SetQVEventFileName(database);
    QByteArray data;
    db.ReadCardData(data, test::kAnyRow);
    return QString::fromUtf8(data);
}

// A card layout made in the card designer while the event is a plain file goes with the event
// when it is saved as an event database for someone else: every save of the database writes its
// card data.
TEST(EventReopen, AnEventDatabaseSavedForSomeoneElseHoldsTheCardDesigns) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gala.qve"));
    const QString database = dir.filePath(QStringLiteral("gala.qvex"));
    WriteSeatedGala(file);
    test::TPlannerSession s;
    // The designer and the cards are the process's: the next program starts without them.
    struct TForgetCards {
        ~TForgetCards() {
            FreeCardDesigner();
            ProgramCards().Layouts().TakeAll();
            ProgramCards().Formats().TakeAll();
        }
    } forget;
    SetDataServices(&s.Form());
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    ASSERT_TRUE(s.Menu({"Window", "Card Designer"}));
    TFormCardDesigner* designer = CardDesignerWindow(false);
    ASSERT_NE(designer, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(designer));
    s.OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) {
        // The layout's name is the prompt's one text field.
        QLineEdit* name = nullptr;
        for (QLineEdit* edit : d->findChildren<QLineEdit*>())
            if (edit->isVisible() && !qobject_cast<QComboBox*>(edit->parentWidget())) name = edit;
        ASSERT_NE(name, nullptr) << "the prompt has no name field";
        test::TPlannerSession::Type(name, QStringLiteral("Gala card"));
        test::TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    QAction* create = designer->FindAction(QStringLiteral("CARDLAYOUT_NEW"));
    QWidget* button = nullptr;
    for (QToolBar* bar : designer->findChildren<QToolBar*>())
        if (QWidget* b = create ? bar->widgetForAction(create) : nullptr; b && b->isVisible()) button = b;
    ASSERT_NE(button, nullptr) << "the designer shows no button for a new layout";
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(s.AllDialogsAnswered());
    ASSERT_NE(ProgramCards().Layouts().FindItemByName(QStringLiteral("Gala card")), nullptr);
    ASSERT_TRUE(s.Menu({"Window", "Card Designer"}));

    s.OnFileDialog(database);
    ASSERT_TRUE(s.Menu({"File", "Save Event As..."}));
    ASSERT_TRUE(QFileInfo::exists(database));
    EXPECT_TRUE(DatabaseCardData(database).contains(QStringLiteral("Gala card"))) << "the database lacks the card layout";
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
}

} // namespace
} // namespace qv
