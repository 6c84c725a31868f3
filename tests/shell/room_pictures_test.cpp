// What the room view shows besides its tables: the placeholder for a picture (and a table cell's
// picture) whose file is missing, the mark of the seat found for a guest, the pictures of its
// status panels and of the table designer's, and an info label attached to the room itself.

#include "common/planner_session.h"
#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "plan/guest.h"
#include "plan/image_object.h"
#include "plan/label_object.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_segment.h"
#include "views/room_pane.h"
#include "views/seated_room.h"
#include "views/table_editor_form.h"
#include "views/table_editor_pane.h"
#include "views/view_control.h"

#include <QComboBox>
#include <QPainter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>

namespace qv {
namespace {

using test::TPlannerSession;

// Where the room's picture lies, in plan units (pixels at 100 %): left of the tables. The
// picture cell lies in the middle of the first table.
constexpr QPoint kPictureAt(20, 20);
constexpr int kPictureSize = 60;
// An empty spot of the room, left of the tables and below the picture.
constexpr QPoint kEmptySpot(30, 300);

class RoomPictures : public ::testing::Test {
protected:
    // Two seated tables in the room "Hall", a picture and a picture cell whose files do not
    // exist, saved in the user folder.
    static QString MakeEvent(TPlannerSession& s) {
        const QString path = s.UserDir() + QStringLiteral("/gala.qve");
        const QString gone = s.UserDir() + QStringLiteral("/gone.png");
        {
            test::TSeatedRoom room(2, 2);
            for (qint32 i = 0; i < room.Event.GuestList()->Count(); ++i)
                room.Event.GuestList()->GetGuest(i)->SetInvited(true);
            room.Room->AddChild(new TQV_ImageObject(
                {kPictureAt.x(), kPictureAt.y(), kPictureSize, kPictureSize}, gone));
            TQV_Table* table = room.Tables.front();
            const TGPRect t = table->ERect();
            table->AppendSegment(TTableSegment::CreateCustomImage2(
                {(t.Width - kPictureSize) / 2, (t.Height - kPictureSize) / 2, kPictureSize, kPictureSize}, gone));
            room.Event.RoomList()->AddRoomWithPlan(std::move(room.Room), QStringLiteral("Hall"));
            QString error;
            EXPECT_TRUE(SaveEventXMLFile(room.Event, path, error)) << error.toStdString();
        }
        SetDataServices(&s.Form());
        return path;
    }
    // Opens the event and shows its room at 100 %; its room pane.
    static TTableView* Open(TPlannerSession& s, const QString& path) {
        s.OnFileDialog(path);
        EXPECT_TRUE(s.Menu({"File", "Open Event..."}));
        EXPECT_TRUE(s.Menu({"View", "Seating"}));
        for (int i = 0; i < s.Form().PageControl()->count(); ++i)
            if (auto* pane = qobject_cast<TTableView*>(s.Form().PageControl()->widget(i))) {
                for (QComboBox* box : pane->findChildren<QComboBox*>())
                    for (int z = 0; z < box->count(); ++z) {
                        if (box->isVisible() && box->itemText(z).trimmed() == QLatin1String("100%")) {
                            EXPECT_TRUE(TPlannerSession::ChooseIndex(box, z));
                        }
                    }
                EXPECT_EQ(pane->View()->zoomfactor(), 100);
                TPlannerSession::Settle();
                return pane;
            }
        ADD_FAILURE() << "no room page";
        return nullptr;
    }
    // Where the picture cell of the room's first table is shown, in plan units.
    static QPoint CellAt(TQV_Group* room) {
        for (qint32 i = 0; i < room->GetChildCount(); ++i)
            if (auto* table = dynamic_cast<TQV_Table*>(room->GetChild(i)))
                for (const auto& cell : table->Segments())
                    if (cell->FDrawType == sdtCustomImage) {
                        const TGPRect t = table->GetObjectWorldRect();
                        return QPoint(t.X + cell->FRect.X, t.Y + cell->FRect.Y);
                    }
        ADD_FAILURE() << "no table with a picture cell";
        return QPoint();
    }
    // How many of the opaque, not nearly white pixels of picture (those that stand out from a
    // white room or a grey panel), drawn stretched over size x size at at, the shot shows (each
    // colour channel within 24), per cent.
    static int ShowsPicture(const QImage& shot, QPoint at, const QImage& picture, int size) {
        const QImage want = picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32);
        int opaque = 0, same = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb w = want.pixel(x, y);
                if (qAlpha(w) < 255 || std::min({qRed(w), qGreen(w), qBlue(w)}) > 225) continue;
                ++opaque;
                const QRgb g = shot.pixel(at.x() + x, at.y() + y);
                if (std::abs(qRed(w) - qRed(g)) <= 24 && std::abs(qGreen(w) - qGreen(g)) <= 24 &&
                    std::abs(qBlue(w) - qBlue(g)) <= 24)
                    ++same;
            }
        return opaque ? same * 100 / opaque : 0;
    }
    static QImage MissingPicture() {
        return QImage(GetImagePath(QStringLiteral("missing_image.png"), QStringLiteral("system")));
    }
    // Clicks the guest list's row of the guest, as a planner picks a guest.
    static bool ClickGuest(TPlannerSession& s, const TQV_Guest* guest) {
        TGuestTreeviewFrame* frame = s.Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame();
        QTreeView* tree = frame->Tree();
        tree->expandAll();
        QList<QModelIndex> open{QModelIndex()};
        while (!open.isEmpty()) {
            const QModelIndex parent = open.takeFirst();
            for (int r = 0; r < tree->model()->rowCount(parent); ++r) {
                const QModelIndex row = tree->model()->index(r, 0, parent);
                open.append(row);
                tree->scrollTo(row);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
                if (frame->SelectedGuests() == QList<TQV_Guest*>{const_cast<TQV_Guest*>(guest)}) return true;
            }
        }
        return false;
    }
    // Right click on an empty spot of the room: "Add info label...", the label's text typed and
    // OK; the room's labels after.
    static qint32 AddRoomLabel(TPlannerSession& s, TTableView* pane, const QString& text) {
        s.OnDialog(QStringLiteral("TFormLabelInput"), [&](QWidget* d) {
            auto* edit = d->findChild<QTextEdit*>(QStringLiteral("RichEdit1"));
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            TPlannerSession::KeyClicks(edit, text);
            TPlannerSession::Picture(d, QStringLiteral("room_label_dialog.png"));
            TPlannerSession::Click(d, QStringLiteral("OKButton"));
        });
        EXPECT_TRUE(s.ContextMenu(pane->View(), kEmptySpot, {"Add info label..."}));
        return pane->Room()->LabelCount();
    }
    // The texts of the labels attached to the room.
    static QStringList RoomLabels(TQV_Group* room) {
        QStringList texts;
        for (qint32 i = 0; i < room->LabelCount(); ++i) {
            auto* label = dynamic_cast<TQV_LabelObject*>(room->GetLabel(i));
            if (label && label->ELinkedObject() == room) texts << label->EText();
        }
        return texts;
    }
};

// A picture and a table cell whose files are missing show the placeholder, when the event is
// opened and again after it is opened once more (the picture is looked for again).
TEST_F(RoomPictures, PicturesWhoseFileIsMissingShowThePlaceholder) {
    TPlannerSession s;
    const QString event = MakeEvent(s);
    const QImage missing = MissingPicture();
    ASSERT_FALSE(missing.isNull());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TTableView* pane = Open(s, event);
        ASSERT_NE(pane, nullptr);
        const QImage shot = pane->View()->grab().toImage();
        if (round == 0) TPlannerSession::Picture(&s.Form(), QStringLiteral("room_missing_pictures.png"));
        EXPECT_GE(ShowsPicture(shot, kPictureAt, missing, kPictureSize), 95) << "the room's picture";
        // A cell shows it at its own size from its corner.
        EXPECT_GE(ShowsPicture(shot, CellAt(pane->Room()), missing, missing.width()), 95) << "the table's picture cell";
    }
}

// Show Seat twice: only the second seat is marked; a press in the view ends the mark.
TEST_F(RoomPictures, ShowSeatMarksOnlyTheLastSeatUntilAPressInTheView) {
    TPlannerSession s;
    const QString event = MakeEvent(s);
    TTableView* pane = Open(s, event);
    ASSERT_NE(pane, nullptr);
    QList<TQV_Seat*> seats;
    for (qint32 i = 0; i < pane->Room()->GetChildCount(); ++i)
        if (auto* table = dynamic_cast<TQV_Table*>(pane->Room()->GetChild(i))) seats << table->GetSeat(0);
    ASSERT_EQ(seats.size(), 2);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (TQV_Seat* seat : seats) {
            ASSERT_TRUE(ClickGuest(s, seat->GetGuest()));
            ASSERT_TRUE(s.Menu({"Guests", "Show Seat"}));
            EXPECT_TRUE(seat->Blinking());
        }
        EXPECT_FALSE(seats[0]->Blinking()) << "the first seat shown is still marked";
        EXPECT_EQ(pane->View()->GetBlinkObject(), seats[1]);
        QTest::mouseClick(pane->View(), Qt::LeftButton, {}, kEmptySpot);
        EXPECT_FALSE(seats[1]->Blinking()) << "a press in the view leaves the seat marked";
        EXPECT_EQ(pane->View()->GetBlinkObject(), nullptr);
    }
}

// With one pane for all rooms, Show Seat of a guest in another room takes the pane there; the
// seat shown before in the first room is no longer marked when the planner goes back to it.
TEST_F(RoomPictures, ShowSeatInAnotherRoomOfTheSharedPaneLeavesNoMarkBehind) {
    QTemporaryDir user;
    {
        QDir().mkpath(user.filePath(QStringLiteral("config")));
        TUTF8IniFile settings(user.filePath(QStringLiteral("config/qvuser.ini")));
        settings.WriteString(QStringLiteral("Settings"), QStringLiteral("SYS_MULTIROOMVIEW"), QStringLiteral("1"));
        settings.UpdateFile();
    }
    TPlannerSession s(user.path());
    const QString path = s.UserDir() + QStringLiteral("/two_rooms.qve");
    {
        test::TSeatedRoom seated(2, 2);
        for (qint32 i = 0; i < seated.Event.GuestList()->Count(); ++i)
            seated.Event.GuestList()->GetGuest(i)->SetInvited(true);
        auto garden = std::make_unique<TQV_Group>(nullptr, seated.Room->ERect());
        garden->AddChild(seated.Room->RemoveChild(seated.Tables[1]).release());
        seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Hall"));
        seated.Event.RoomList()->AddRoomWithPlan(std::move(garden), QStringLiteral("Garden"));
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(seated.Event, path, error)) << error.toStdString();
    }
    SetDataServices(&s.Form());
    TTableView* pane = Open(s, path);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->EMultiRoomView());
    TRoomList* rooms = s.Form().Hub()->EventData()->RoomList();
    ASSERT_EQ(rooms->Count(), 2);
    QList<TQV_Seat*> seats;
    for (qint32 r = 0; r < 2; ++r)
        for (qint32 i = 0; i < rooms->GetRoomGroup(r)->GetChildCount(); ++i)
            if (auto* table = dynamic_cast<TQV_Table*>(rooms->GetRoomGroup(r)->GetChild(i))) {
                seats << table->GetSeat(0);
                break;
            }
    ASSERT_EQ(seats.size(), 2);
    for (TQV_Seat* seat : seats) {
        ASSERT_TRUE(ClickGuest(s, seat->GetGuest()));
        ASSERT_TRUE(s.Menu({"Guests", "Show Seat"}));
        EXPECT_TRUE(seat->Blinking());
    }
    EXPECT_EQ(pane->Room(), rooms->GetRoomGroup(1));
    // Back to the first room through the pane's room list.
    ASSERT_TRUE(TPlannerSession::Choose(pane->RoomSelector(), QStringLiteral("Hall")));
    EXPECT_EQ(pane->Room(), rooms->GetRoomGroup(0));
    EXPECT_FALSE(seats[0]->Blinking()) << "the seat shown in the room left is still marked";
}

// The seat count, position and size panels of the room view and the table designer show their
// pictures at their left.
TEST_F(RoomPictures, StatusPanelsShowTheirPictures) {
    TPlannerSession s;
    TTableView* pane = Open(s, MakeEvent(s));
    ASSERT_NE(pane, nullptr);
    // A table selected in the room designer fills the position and size panels.
    ASSERT_TRUE(s.Menu({"View", "Room Design Mode"}));
    const TGPRect t = pane->Room()->GetChild(1)->GetObjectWorldRect();
    QTest::mouseClick(pane->View(), Qt::LeftButton, {}, QPoint(t.X + t.Width / 2, t.Y + t.Height / 2));
    s.Settle();
    ASSERT_TRUE(s.Menu({"Rooms", "Table Designer"}));
    TFormTableEditor* designer = TableDesignerWindow(false);
    ASSERT_NE(designer, nullptr);
    const char* const pictures[] = {"tv_stat_seats.png", "tv_stat_pos.png", "tv_stat_size.png"};
    for (QStatusBar* bar : {pane->StatusBar(), designer->Pane()->StatusBar()}) {
        SCOPED_TRACE(bar == pane->StatusBar() ? "room view" : "table designer");
        for (int panel = 1; panel <= 3; ++panel) {
            auto* label = bar->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(panel));
            ASSERT_NE(label, nullptr);
            const QImage picture(GetImagePath(QString::fromLatin1(pictures[panel - 1]), QStringLiteral("system")));
            ASSERT_EQ(picture.size(), QSize(16, 16)) << pictures[panel - 1];
            const QImage shot = label->grab().toImage();
            const QRect box = label->contentsRect();
            EXPECT_GE(ShowsPicture(shot, QPoint(box.left() + 1, box.top() + (box.height() - 16) / 2), picture, 16), 95)
                << pictures[panel - 1];
        }
    }
    EXPECT_FALSE(pane->StatusPanelText(2).isEmpty()) << "no position shown";
    QImage both(std::max(pane->StatusBar()->width(), designer->Pane()->StatusBar()->width()),
                pane->StatusBar()->height() + designer->Pane()->StatusBar()->height(), QImage::Format_ARGB32);
    both.fill(Qt::white);
    {
        QPainter p(&both);
        p.drawPixmap(0, 0, pane->StatusBar()->grab());
        p.drawPixmap(0, pane->StatusBar()->height(), designer->Pane()->StatusBar()->grab());
    }
    QDir().mkpath(test::ArtifactDir());
    EXPECT_TRUE(both.save(test::ArtifactDir() + QStringLiteral("/room_status_panels.png")));
}

// Right click on an empty spot of the room offers "Add info label..."; the label is attached to
// the room, saved with it, and a second one joins it after the event was opened again.
TEST_F(RoomPictures, AnInfoLabelIsAttachedToTheRoomAndKept) {
    TPlannerSession s;
    const QString event = MakeEvent(s);
    QStringList expected;
    for (const QString& text : {QStringLiteral("Hall of the gala"), QStringLiteral("Second label")}) {
        SCOPED_TRACE(text.toStdString());
        TTableView* pane = Open(s, event);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(RoomLabels(pane->Room()), expected);
        EXPECT_EQ(AddRoomLabel(s, pane, text), expected.size() + 1);
        expected << text;
        EXPECT_EQ(RoomLabels(pane->Room()), expected);
        ASSERT_TRUE(s.Menu({"File", "Save Event"}));
    }
    TTableView* pane = Open(s, event);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(RoomLabels(pane->Room()), expected);
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
}

} // namespace
} // namespace qv
