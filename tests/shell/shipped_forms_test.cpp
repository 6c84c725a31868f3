// The small dialogs of the room, the table designer, the table library, the card formats and
// the sign-in, opened as the planner opens them, in English and German: each shows its own
// form (no bare text boxes) and what it changes takes effect and outlives a reopened file. A
// drop-down of the guest form cleared with Delete stores no value.

#include "common/planner_session.h"
#include "shell/room_page.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "cards/card_store.h"
#include "cards/ui/card_designer.h"
#include "controls/dock_controls.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/tree_model.h"
#include "plan/guest.h"
#include "plan/help_lines.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/designer_objects.h"
#include "plan/table_library.h"
#include "views/room_pane.h"
#include "views/seated_room.h"
#include "views/table_editor_form.h"
#include "views/table_library_form.h"
#include "shell/main_window_layout.h"
#include "views/table_editor_pane.h"
#include "views/view_control.h"

#include <QTabBar>
#include <QToolButton>
#include <QTreeView>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QXmlStreamAttributes>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

// Drives a whole planner session through menus, mouse clicks and typed keys, and checks the
// dialogs that come up as well as the plan, library or saved file they change. MakeEvent writes an
// event file, OpenRoom shows it, and Table and Middle find the spot to click. The answer to a
// dialog is registered with OnDialog before the action that opens it, and AllDialogsAnswered is
// asked afterwards. Where a test restarts the session, what is compared after it has to come from
// the saved files. The fixture has no fields, so tests share nothing through it.
class ShippedForms : public ::testing::Test {
protected:
    // The tests switch to German through the menu and look up menu entries by English captions
    // when they start. This runs even when a failed ASSERT has left the test early, so the next
    // test finds English again.
    void TearDown() override { SetLanguage(QStringLiteral("EN")); }

    // A room "Hall" of two seated tables with a print area "Stage", saved in the user folder.
    static QString MakeEvent(TPlannerSession& s) {
        const QString path = s.UserDir() + QStringLiteral("/gala.qve");
        {
            // Lives only in this block: the event is built, saved and destroyed before the
            // session's own services are set below.
            test::TSeatedRoom room(2, 2);
            for (qint32 i = 0; i < room.Event.GuestList()->Count(); ++i)
                room.Event.GuestList()->GetGuest(i)->SetInvited(true);
            QXmlStreamAttributes area;
            // Only the first entry spells out std::pair. It fixes the type of the list and the
            // other braces are converted to it, so it has to keep its type when entries are
            // reordered.
            for (const auto& [name, value] : {std::pair{"name", "Stage"}, {"left", "60"}, {"top", "60"},
                                              {"width", "700"}, {"height", "380"}})
                area.append(QLatin1String(name), QLatin1String(value));
            room.Room->AddPrintAreaFromXML(area);
            // Hands the plan over to the event, so the print area has to be added before this line
            // and room.Room is not used after it.
            room.Event.RoomList()->AddRoomWithPlan(std::move(room.Room), QStringLiteral("Hall"));
            QString error;
            // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns
            // void and this one returns the path.
            EXPECT_TRUE(SaveEventXMLFile(room.Event, path, error)) << error.toStdString();
        }
        // Set after the block, so that the session's form provides the data services once the
        // scratch event is gone.
        SetDataServices(&s.Form());
        return path;
    }
    // Opens the event and goes to the view of that menu entry; its room pane at 50 %.
    static TTableView* OpenRoom(TPlannerSession& s, const QString& path, const QStringList& view) {
        return test::OpenRoomPageAtHalfSize(s, path, view);
    }
    // Finds the n-th table of the plan, counted from 0. Children that are no tables are skipped
    // and not counted, since found++ runs only after the cast succeeded. With n = 1 the first
    // table compares 0 and raises found, the second compares 1 and is returned. With too few
    // tables the result is nullptr, which the callers check.
    static TQV_Table* Table(TTableView* pane, int n) {
        int found = 0;
        for (qint32 i = 0; i < pane->Room()->GetChildCount(); ++i)
            if (auto* t = dynamic_cast<TQV_Table*>(pane->Room()->GetChild(i)); t && found++ == n) return t;
        return nullptr;
    }
    // Where a point of the plan shows in the view.
    static QPoint OnScreen(TTableView* pane, double x, double y) {
        // The zoom factor is a percentage: at 50 the plan point (200, 100) becomes (100, 50). No
        // scroll offset is added, so the result is counted from the view's own corner.
        const double z = pane->View()->zoomfactor() / 100.0;
        return QPoint(int(x * z), int(y * z));
    }
    // Takes the object's rectangle at the time of the call, so a point computed before a move or a
    // zoom must not be reused.
    static QPoint Middle(TTableView* pane, TQV_Object* obj) {
        const TGPRect r = obj->GetObjectWorldRect();
        return OnScreen(pane, r.X + r.Width / 2.0, r.Y + r.Height / 2.0);
    }
    // The seat numbers of a table in the order of its seats.
    static QStringList SeatNumbers(TQV_Table* table) {
        // The list keeps the order of the seats, not of the numbers, so a turned seat order shows
        // as a different list with the same entries.
        QStringList numbers;
        for (qint32 i = 0; i < table->GetSeatCount(); ++i) numbers << table->GetSeat(i)->SeatID();
        return numbers;
    }
    // Draws a print area with the room design's tool from (x, y) to (x2, y2) of the plan.
    static void DrawPrintArea(TPlannerSession& s, TTableView* pane, QPointF from, QPointF to) {
        // Lets the window settle first, as the tool is looked up among the buttons visible at this
        // moment.
        TPlannerSession::Settle();
        QToolButton* tool = nullptr;
        // Looks the tool up by the object name of its action, which does not depend on the
        // language as a caption would. Hidden buttons with the same action are passed over, since
        // a click has to reach one on screen.
        for (QToolButton* b : s.Form().findChildren<QToolButton*>())
            if (b->isVisible() && b->defaultAction() &&
                b->defaultAction()->objectName() == QLatin1String("PRINTAREA_SELECTION"))
                tool = b;
        // A failed ASSERT returns from this helper only. The caller wraps the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_NE(tool, nullptr);
        QTest::mouseClick(tool, Qt::LeftButton);
        QWidget* view = pane->View();
        const QPoint a = OnScreen(pane, from.x(), from.y()), b = OnScreen(pane, to.x(), to.y());
        QTest::mousePress(view, Qt::LeftButton, {}, a);
        // Four moves in equal steps, the last one exactly on the end point. From x = 100 to 500 at
        // 50 % the drag runs from 50 to 250 with moves at 100, 150, 200 and 250.
        for (int i = 1; i <= 4; ++i) {
            const QPoint at = a + (b - a) * i / 4;
            // The move names no button as its cause but the left one as held, which is how a drag
            // differs from mere hovering.
            QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(view, &move);
        }
        QTest::mouseRelease(view, Qt::LeftButton, {}, b);
    }
    // The dialog is the program's own form, not a list of text boxes, with no raw keys.
    static void ExpectOwnForm(QWidget* d, const char* title) {
        // Checks with EXPECT throughout, so a wrong title or label is reported and the handler
        // still goes on to answer the dialog.
        EXPECT_EQ(d->objectName(), QStringLiteral("DynamicPromptForm"));
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8(title));
        // An underscore or QUERYRESULT in a label is taken as a text key that was shown without
        // being translated.
        for (QLabel* l : d->findChildren<QLabel*>())
            EXPECT_FALSE(l->text().contains(u'_') || l->text().contains(QLatin1String("QUERYRESULT")))
                << l->text().toStdString();
    }
};

// Table properties from the table's context menu: a name instead of the automatic one and the
// seats numbered anticlockwise; after the file is saved and opened again, in German, the
// dialog shows both, and clockwise numbers the seats as at first again.
TEST_F(ShippedForms, TablePropertiesRenameAndTurnTheSeatOrder) {
    auto s = std::make_unique<TPlannerSession>();
    const QString event = MakeEvent(*s);
    // Kept outside the block, because the pane and the table found in it belong to the session
    // before the restart. Only these strings are carried over for comparison.
    QStringList first;
    {
        TTableView* pane = OpenRoom(*s, event, {"View", "Seating"});
        ASSERT_NE(pane, nullptr);
        TQV_Table* table = Table(pane, 0);
        ASSERT_NE(table, nullptr);
        first = SeatNumbers(table);
        s->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) {
            ExpectOwnForm(d, "Table properties");
            auto* automatic = qobject_cast<QCheckBox*>(TPlannerSession::Button(d, QStringLiteral("Number the table automatically")));
            auto* name = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Name"));
            auto* order = TPlannerSession::FieldByLabel<QComboBox>(d, QStringLiteral("Seat order"));
            // Inside a handler a failed ASSERT leaves only the handler, not the test. The null
            // check has to come before the fields are used.
            ASSERT_TRUE(automatic && name && order);
            EXPECT_TRUE(automatic->isChecked());
            // The name can't be typed while the table is numbered automatically; the same field is
            // checked again after the box is unticked.
            EXPECT_TRUE(name->isReadOnly());
            EXPECT_EQ(order->currentText(), QStringLiteral("Clockwise"));
            TPlannerSession::Picture(d, QStringLiteral("shipped_form_table_properties_EN.png"));
            // Clicks near the left edge, where the tick box is. A check box can be wider than its
            // text, and the default click in its middle could then miss the part that reacts.
            QTest::mouseClick(automatic, Qt::LeftButton, {}, QPoint(6, automatic->height() / 2));
            EXPECT_FALSE(name->isReadOnly());
            TPlannerSession::Type(name, QStringLiteral("Bridal table"));
            EXPECT_TRUE(TPlannerSession::Choose(order, QStringLiteral("Anticlockwise")));
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        ASSERT_TRUE(s->ContextMenu(pane->View(), Middle(pane, table), {"Table properties..."}));
        ASSERT_TRUE(s->AllDialogsAnswered());
        EXPECT_EQ(table->ELabel(), QStringLiteral("Bridal table"));
        EXPECT_EQ(table->SeatOrder(), snoCounterClockwise);
        QStringList turned = SeatNumbers(table);
        // Compared before the lists are sorted, as sort() works in place and would remove the very
        // difference looked for.
        EXPECT_NE(turned, first);
        turned.sort();
        QStringList sorted = first;
        sorted.sort();
        // Once sorted, both lists must agree: turning the order only hands the same numbers to
        // other seats. Numbers 1 2 3 turned to 3 2 1 pass both checks, while a lost or doubled
        // number fails here.
        EXPECT_EQ(turned, sorted);
        ASSERT_TRUE(s->Menu({"File", "Save Event"}));
    }

    s->Restart();
    TTableView* pane = OpenRoom(*s, event, {"View", "Seating"});
    ASSERT_NE(pane, nullptr);
    // Switched only after the room is open, since OpenRoom was given the English menu captions.
    ASSERT_TRUE(s->Menu({"Options", "Language", "German"}));
    TQV_Table* table = Table(pane, 0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->ELabel(), QStringLiteral("Bridal table"));
    // Checked before the dialog is opened, so the turned order can only come from the loaded file.
    EXPECT_NE(SeatNumbers(table), first);
    s->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) {
        ExpectOwnForm(d, "Tischeigenschaften");
        auto* automatic = qobject_cast<QCheckBox*>(TPlannerSession::Button(d, QStringLiteral("Tisch automatisch nummerieren")));
        auto* name = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Name"));
        auto* order = TPlannerSession::FieldByLabel<QComboBox>(d, QStringLiteral("Platzfolge"));
        ASSERT_TRUE(automatic && name && order);
        EXPECT_FALSE(automatic->isChecked());
        EXPECT_EQ(name->text(), QStringLiteral("Bridal table"));
        EXPECT_EQ(order->currentText(), QStringLiteral("Gegen den Uhrzeigersinn"));
        TPlannerSession::Picture(d, QStringLiteral("shipped_form_table_properties_DE.png"));
        EXPECT_TRUE(TPlannerSession::Choose(order, QStringLiteral("Im Uhrzeigersinn")));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ASSERT_TRUE(s->ContextMenu(pane->View(), Middle(pane, table), {"Tischeigenschaften..."}));
    ASSERT_TRUE(s->AllDialogsAnswered());
    EXPECT_EQ(table->SeatOrder(), snoClockwise);
    // Equal to the numbers taken before the first change, in the same order, so turning twice
    // leads back to the start.
    EXPECT_EQ(SeatNumbers(table), first);
    // Only the seat order was chosen this time; pressing OK must leave the typed name alone.
    EXPECT_EQ(table->ELabel(), QStringLiteral("Bridal table"));
    EXPECT_TRUE(s->UnexpectedDialogs().isEmpty()) << s->UnexpectedDialogs().join(u'\n').toStdString();
}


// Delete on the guest editor's Gender takes Anna's gender back to not given: applied and saved,
// the file holds no gender of hers, and after the file is opened again her gender is still not
// given and can be chosen and cleared once more.
TEST_F(ShippedForms, DeleteOnTheGenderOfTheGuestEditorStoresNoGender) {
    auto s = std::make_unique<TPlannerSession>();
    const QString path = s->UserDir() + QStringLiteral("/guests.qve");
    {
        // Anna is added first and Bernd second; the indexes 0 and 1 used below rely on that order
        // after loading.
        TQV_Event event;
        for (const auto& [first, gender] : {std::pair{"Anna", "FEMALE"}, {"Bernd", "MALE"}}) {
            TQV_Guest* guest = event.AddNewGuest();
            guest->GetEDataset()->SetField(QStringLiteral("FIRSTNAME"), QString::fromLatin1(first));
            guest->GetEDataset()->SetField(QStringLiteral("SURNAME"), QStringLiteral("Lindqvist"));
            guest->GetEDataset()->SetField(QStringLiteral("GENDER"), QString::fromLatin1(gender));
            guest->UpdateGuestName();
        }
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(event, path, error)) << error.toStdString();
    }
    SetDataServices(&s->Form());
    // Makes sure the word is in the file to begin with. Without this the later check that it is
    // gone would also pass if no gender had ever been written.
    ASSERT_TRUE(test::ReadAll(path).contains("FEMALE"));

    // Opens the file, edits Anna and clears her gender with Delete; applies and saves.
    const auto clearAnnasGender = [&](const QString& shown, const QString& picture) {
        // The answer to the file dialog has to be in place before the menu entry opens it.
        s->OnFileDialog(path);
        ASSERT_TRUE(s->Menu({"File", "Open Event..."}));
        TGuestList* guests = s->Form().Hub()->EventData()->GuestList();
        ASSERT_EQ(guests->Count(), 2);
        TQV_Guest* anna = guests->GetGuest(0);
        TGuestTreeviewFrame* list = s->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame();
        TTreeNode* node = list->GuestNode(anna);
        ASSERT_NE(node, nullptr);
        // The row is found through the model's index for the guest, so the click lands on Anna
        // wherever the tree sorts her.
        const QRect rect = list->Tree()->visualRect(list->Model()->IndexOf(node));
        QTest::mouseClick(list->Tree()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->Tree()->viewport(), Qt::LeftButton, {}, rect.center());
        TGuestForm1* editor = s->Form().GuestWindows()->GuestForm();
        // The editor must hold this very guest and accept input, or the steps below would clear
        // somebody else's gender or nothing.
        ASSERT_TRUE(editor && editor->Guest() == anna && editor->FormEnabled());
        auto* gender = TPlannerSession::FieldByLabel<QComboBox>(editor, QStringLiteral("Gender"));
        ASSERT_NE(gender, nullptr);
        EXPECT_EQ(gender->currentText(), shown);
        // Runs in the second round only, where the gender is loaded empty. A value is chosen and
        // applied first, so that Delete has something to clear again.
        if (shown.isEmpty()) {
            // Chosen again, to be cleared again.
            ASSERT_TRUE(TPlannerSession::Choose(gender, QStringLiteral("male")));
            TPlannerSession::Click(editor, QStringLiteral("Apply"));
            EXPECT_EQ(anna->GetEDataset()->GetField(QStringLiteral("GENDER")), QStringLiteral("MALE"));
        }
        gender->setFocus();
        QTest::keyClick(gender, Qt::Key_Delete);
        // An index of -1 means that no entry is chosen at all, which is not the same as an entry
        // with empty text.
        EXPECT_EQ(gender->currentIndex(), -1);
        TPlannerSession::Picture(s->Form().PageControl(), picture);
        TPlannerSession::Click(editor, QStringLiteral("Apply"));
        // A null QString compares equal to an empty one, so this accepts either form of no value.
        EXPECT_EQ(anna->GetEDataset()->GetField(QStringLiteral("GENDER")), QString());
        EXPECT_EQ(guests->GetGuest(1)->GetEDataset()->GetField(QStringLiteral("GENDER")), QStringLiteral("MALE"));
        ASSERT_TRUE(s->Menu({"File", "Save Event"}));
        const QByteArray saved = test::ReadAll(path);
        EXPECT_FALSE(saved.contains("FEMALE"));
        // FEMALE contains MALE, so the word is counted with its delimiters, as element text or as
        // a quoted attribute. The text ">FEMALE<" does not contain ">MALE<". The single match left
        // is Bernd's.
        EXPECT_EQ(saved.count(">MALE<") + saved.count("\"MALE\""), 1);
    };
    clearAnnasGender(QStringLiteral("female"), QStringLiteral("shipped_form_guest_gender_cleared.png"));
    s->Restart();
    // After the restart the gender is expected empty when the file is opened, which shows that the
    // cleared value was saved and not just dropped from the form.
    clearAnnasGender(QString(), QStringLiteral("shipped_form_guest_gender_cleared_again.png"));
    EXPECT_TRUE(s->UnexpectedDialogs().isEmpty()) << s->UnexpectedDialogs().join(u'\n').toStdString();
}

// Position and size of a segment from the table designer's context menu: the dialog moves and
// sizes the segment; in German the same dialog shows the new values, and Cancel keeps them.
TEST_F(ShippedForms, PositionAndSizeOfASegmentInTheTableDesigner) {
    auto s = std::make_unique<TPlannerSession>();
    ASSERT_TRUE(s->Menu({"Rooms", "Table Designer"}));
    TFormTableEditor* designer = TableDesignerWindow(false);
    ASSERT_NE(designer, nullptr);
    TTableEditorView* pane = designer->Pane();
    TQV_Object* top = nullptr;
    // Puts a copy of the library's rectangle into the designer's plan, so the library entry itself
    // is not moved or resized by the test.
    for (qint32 i = 0; i < TableLibrary->Count(); ++i)
        if (TableLibrary->EntryName(i) == QLatin1String("Table top, rectangle"))
            top = TableLibrary->GetObject(i)->CreateCopy(pane->Root(), false, false);
    ASSERT_NE(top, nullptr);
    top->MoveAbsolute(60, 60);
    // Fits the view before the first click, because it can change the zoom that middle() reads.
    pane->View()->FitSize();
    // Read after the move, so the expected values below build on the rectangle the dialog really
    // starts from.
    const TGPRect before = top->ERect();
    ASSERT_TRUE(top->CanResize());
    // A function and not a stored point, because the segment moves in between: 40 further right
    // and 40 wider shifts its middle by 60.
    const auto middle = [&] {
        const TGPRect r = top->ERect();
        const double z = pane->View()->zoomfactor() / 100.0;
        return QPoint(int((r.X + r.Width / 2.0) * z), int((r.Y + r.Height / 2.0) * z));
    };
    QTest::mouseClick(pane->View(), Qt::LeftButton, {}, middle());
    ASSERT_TRUE(top->Selected());

    s->OnDialog(QStringLiteral("DynamicPromptForm"), [&](QWidget* d) {
        ExpectOwnForm(d, "Position and size");
        auto* left = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Left"));
        auto* width = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Width"));
        ASSERT_TRUE(left && width);
        EXPECT_EQ(left->text(), QString::number(before.X));
        EXPECT_EQ(width->text(), QString::number(before.Width));
        EXPECT_FALSE(width->isReadOnly());
        // Typed over the selected number, as the edit keeps its minimum when emptied.
        QTest::keyClick(left, Qt::Key_A, Qt::ControlModifier);
        TPlannerSession::KeyClicks(left, QStringLiteral("100"));
        QTest::keyClick(width, Qt::Key_A, Qt::ControlModifier);
        TPlannerSession::KeyClicks(width, QString::number(before.Width + 40));
        TPlannerSession::Picture(d, QStringLiteral("shipped_form_segment_position_and_size_EN.png"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ASSERT_TRUE(s->ContextMenu(pane->View(), middle(), {"Position and size..."}));
    ASSERT_TRUE(s->AllDialogsAnswered());
    // Y and height were not typed and must come back unchanged. The extra parentheses keep the
    // commas of the braces from splitting the macro's arguments.
    EXPECT_EQ(top->ERect(), (TGPRect{100, before.Y, before.Width + 40, before.Height}));

    ASSERT_TRUE(s->Menu({"Options", "Language", "German"}));
    s->OnDialog(QStringLiteral("DynamicPromptForm"), [&](QWidget* d) {
        ExpectOwnForm(d, "Position und Größe");
        auto* left = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Links"));
        auto* width = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Breite"));
        ASSERT_TRUE(left && width);
        EXPECT_EQ(left->text(), QStringLiteral("100"));
        EXPECT_EQ(width->text(), QString::number(before.Width + 40));
        QTest::keyClick(left, Qt::Key_A, Qt::ControlModifier);
        // Differs from the 100 in the field, so the check after Cancel would notice if the typed
        // value were taken over.
        TPlannerSession::KeyClicks(left, QStringLiteral("7"));
        TPlannerSession::Picture(d, QStringLiteral("shipped_form_segment_position_and_size_DE.png"));
        TPlannerSession::Click(d, QStringLiteral("Abbrechen"));
    });
    ASSERT_TRUE(s->ContextMenu(pane->View(), middle(), {"Position und Größe..."}));
    ASSERT_TRUE(s->AllDialogsAnswered());
    EXPECT_EQ(top->ERect(), (TGPRect{100, before.Y, before.Width + 40, before.Height}));
    EXPECT_TRUE(s->UnexpectedDialogs().isEmpty()) << s->UnexpectedDialogs().join(u'\n').toStdString();
}

// A print area drawn with the room design's tool is named in its dialog; after the file is
// saved and opened again, in German, a second one is named the same way.
TEST_F(ShippedForms, PrintAreaNamedAsItIsDrawn) {
    auto s = std::make_unique<TPlannerSession>();
    const QString event = MakeEvent(*s);
    // The count is the number of print areas expected after drawing: "Stage" from MakeEvent and
    // the new one give 2, and the round after the restart gives 3.
    const auto draw = [&](const char* title, const char* label, const char* name, const char* picture, int count) {
        TTableView* pane = OpenRoom(*s, event, {"View", "Room Design"});
        ASSERT_NE(pane, nullptr);
        // Compares the text, not the pointers. The switch comes after OpenRoom, which needs the
        // English captions.
        if (QLatin1String(title) == QLatin1String("Druckbereich")) {
            ASSERT_TRUE(s->Menu({"Options", "Language", "German"}));
        }
        s->OnDialog(QStringLiteral("DynamicPromptForm"), [&](QWidget* d) {
            ExpectOwnForm(d, title);
            auto* edit = TPlannerSession::FieldByLabel<QLineEdit>(d, QString::fromUtf8(label));
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), QString());
            TPlannerSession::Type(edit, QString::fromUtf8(name));
            TPlannerSession::Picture(d, QString::fromUtf8(picture));
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        // Registered above, the handler answers the name dialog that drawing brings up. The macro
        // passes a fatal failure inside the helper on to this function.
        ASSERT_NO_FATAL_FAILURE(DrawPrintArea(*s, pane, {100, 500}, {500, 800}));
        ASSERT_TRUE(s->AllDialogsAnswered());
        TPrintAreas* areas = pane->Room()->PrintAreas();
        ASSERT_TRUE(areas && areas->Count() == count);
        // The new area is expected at the end of the list, so its index is the count less one.
        EXPECT_EQ(areas->GetItems(count - 1).FAreaName, QString::fromUtf8(name));
        // The count also tells the language here: 2 is the English round, 3 the German one.
        ASSERT_TRUE(s->Menu({count == 2 ? "File" : "Datei", count == 2 ? "Save Event" : "Veranstaltung speichern"}));
    };
    draw("Print area", "Name of the print area", "Dance floor", "shipped_form_print_area_name_EN.png", 2);
    s->Restart();
    draw("Druckbereich", "Name des Druckbereichs", "Tanzfläche", "shipped_form_print_area_name_DE.png", 3);
    EXPECT_TRUE(s->UnexpectedDialogs().isEmpty()) << s->UnexpectedDialogs().join(u'\n').toStdString();
}

// A favourite of the table library renamed from its context menu: the list and the user's
// library file take the name; after a restart, in German, it is renamed once more.
TEST_F(ShippedForms, FavouriteRenamedFromTheTableLibrary) {
    auto s = std::make_unique<TPlannerSession>();
    const auto rename = [&](const char* entry, const char* title, const char* before, const char* after,
                            const char* picture) {
        TFormTableLibrary* library = s->Form().Layout()->TableLibraryForm();
        ASSERT_NE(library, nullptr);
        QTabBar* tabs = library->CategoryTabs();
        // The tab is chosen by its data and not by its caption, so the same loop serves both
        // languages.
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabData(i).toString() == QLatin1String("ALL"))
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
        TQV_Object* favourite = nullptr;
        for (TQV_Object* obj : library->ListedObjects())
            if (obj->EName() == QString::fromUtf8(before)) favourite = obj;
        ASSERT_NE(favourite, nullptr) << before;
        QTreeView* view = library->DetailsView();
        // The position in the list of shown objects is used as the row of the view, so both have
        // to be in the same order.
        const int row = int(library->ListedObjects().indexOf(favourite));
        // Scrolled first, because visualRect gives viewport coordinates and the row must be in
        // sight to be clicked. The point is used again for the context menu.
        view->scrollTo(view->model()->index(row, 0));
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        s->OnDialog(QStringLiteral("DynamicPromptForm"), [&](QWidget* d) {
            ExpectOwnForm(d, title);
            auto* name = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Name"));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), QString::fromUtf8(before));
            TPlannerSession::Type(name, QString::fromUtf8(after));
            TPlannerSession::Picture(d, QString::fromUtf8(picture));
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        ASSERT_TRUE(s->ContextMenu(view->viewport(), at, {QString::fromUtf8(entry)}));
        ASSERT_TRUE(s->AllDialogsAnswered());
        // Asks the same object as before the dialog: the favourite is renamed in place and not
        // replaced by a new one.
        EXPECT_EQ(favourite->EName(), QString::fromUtf8(after));
        EXPECT_TRUE(test::ReadAll(GetUserConfigPath(QStringLiteral("user_objects.xml"))).contains(after));
    };
    {
        // The copy is owned here until it is moved into the library, after which the pointer must
        // not be used.
        std::unique_ptr<TQV_Object> copy(TableLibrary->GetObject(0)->CreateCopy(nullptr, false, false));
        TableLibrary->AddObject(std::move(copy), QStringLiteral("Our long table"), QStringLiteral("Our table"),
                                QString(FavoritesCategory), true);
    }
    rename("Rename...", "Rename favourite", "Our long table", "Head table", "shipped_form_favourite_rename_EN.png");
    // A favourite is no change of the event: the restart asks nothing.
    s->Restart();
    ASSERT_TRUE(s->Menu({"Options", "Language", "German"}));
    // Looks for the name given before the restart, so it finds the favourite only if the user's
    // library was written and read back.
    rename("Umbenennen...", "Favorit umbenennen", "Head table", "Brauttisch", "shipped_form_favourite_rename_DE.png");
    EXPECT_TRUE(s->UnexpectedDialogs().isEmpty()) << s->UnexpectedDialogs().join(u'\n').toStdString();
}

// A card format saved under a new name from the card designer's card formats: the name is asked
// in its own dialog and the format joins the planner's own; in German a second one is saved.
TEST_F(ShippedForms, CardFormatSavedUnderANewName) {
    auto s = std::make_unique<TPlannerSession>();
    ASSERT_TRUE(s->Menu({"Window", "Card Designer"}));
    TFormCardDesigner* designer = CardDesignerWindow(false);
    ASSERT_NE(designer, nullptr);
    const auto saveAs = [&](const char* saveButton, const char* cancel, const char* title, const char* name,
                            const char* picture) {
        // The first button asks for the name in a second dialog, which has its own handler below.
        // Both are registered before the edit button is clicked. Cancel then closes the format
        // dialog, and the format just saved is still expected to be there.
        s->OnDialog(QStringLiteral("qv::TCardForm1"), [&](QWidget* d) {
            TPlannerSession::Click(d, QString::fromUtf8(saveButton));
            TPlannerSession::Click(d, QString::fromUtf8(cancel));
        });
        s->OnDialog(QStringLiteral("DynamicPromptForm"), [&](QWidget* d) {
            ExpectOwnForm(d, title);
            auto* edit = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Name"));
            ASSERT_NE(edit, nullptr);
            // The dialog proposes a name containing " #"; Type then puts the planner's own name in
            // the field.
            EXPECT_TRUE(edit->text().contains(QLatin1String(" #"))) << edit->text().toStdString();
            TPlannerSession::Type(edit, QString::fromUtf8(name));
            TPlannerSession::Picture(d, QString::fromUtf8(picture));
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        QToolButton* edit = nullptr;
        // Looks for the visible button by the object name of its action, so it is found in German
        // as well.
        for (QToolButton* b : designer->findChildren<QToolButton*>())
            if (b->isVisible() && b->defaultAction() && b->defaultAction()->objectName() == QLatin1String("CARDFORMAT_EDIT"))
                edit = b;
        ASSERT_NE(edit, nullptr);
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(s->AllDialogsAnswered());
        const TQV_CardFormat* saved = ProgramCards().Formats().FindItemByName(QString::fromUtf8(name));
        ASSERT_NE(saved, nullptr) << name;
        // Being found by name is not enough: the format must also count as one of the user's own.
        EXPECT_TRUE(saved->EUserDef());
    };
    saveAs("Save as...", "Cancel", "Save card format", "Our badges", "shipped_form_card_format_save_EN.png");
    ASSERT_TRUE(s->Menu({"Options", "Language", "German"}));
    saveAs("Speichern unter...", "Abbrechen", "Kartenformat speichern", "Unsere Namensschilder",
           "shipped_form_card_format_save_DE.png");
    // Saving the second format must not replace the first, so the English one is looked up once
    // more.
    EXPECT_NE(ProgramCards().Formats().FindItemByName(QStringLiteral("Our badges")), nullptr);
    EXPECT_TRUE(s->UnexpectedDialogs().isEmpty()) << s->UnexpectedDialogs().join(u'\n').toStdString();
    // Done while the session still exists, as s is destroyed only at the end of the test.
    FreeCardDesigner();
}

} // namespace
} // namespace qv
