// Text typed into a field counts wherever the field stands, not only on a form or in a grid: a
// rotation typed into Room Design's property bar and not ended with Enter marks the caption's
// "*" and turns Save on, Ctrl+S writes it, and every way out asks about it once; an angle typed
// into the table designer or a font size into the card designer is a change of that designer's
// design, which its "*", its Save and its question take. Save, Exit and the close button took the
// event or the design without it, and the program ended asking nothing.

#include "cards/card_config.h"
#include "cards/card_objects.h"
#include "cards/ui/card_designer.h"
#include "cards/ui/card_text_input.h"
#include "cards/ui/card_view_control.h"
#include "common/planner_session.h"
#include "common/test_support.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/room_list.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "plan/designer_objects.h"
#include "plan/drag_objects.h"
#include "plan/table.h"
#include "plan/table_library.h"
#include "shell/room_panes.h"
#include "views/room_pane.h"
#include "views/seated_room.h"
#include "views/segment_library_form.h"
#include "views/table_editor_form.h"
#include "views/table_editor_pane.h"
#include "views/table_view_control.h"
#include "views/view_control.h"
#include "library_drag.h"

#include <QAbstractSpinBox>
#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>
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

// The program's text for a key of a section, in its language.
QString Text(const char* section, const char* key) {
    return LocalizeString(QLatin1String(section), QLatin1String(key), QLatin1String(key));
}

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
    // Whether the window's caption marks a change and its toolbar's Save is on, as the update pass
    // left them (the main window's, or a designer's with its Save).
    bool ShowsChange(QWidget* window = nullptr, const char* save = "SAVEEVENT") const {
        TPlannerSession::Settle();
        if (!window) window = &S->Form();
        const QString caption = Text("ACTION_CAPTIONS", save).remove(u'&');
        QToolButton* button = nullptr;
        for (QToolBar* bar : window->findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (a->text().remove(u'&') == caption && bar->window() == window)
                    button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        EXPECT_NE(button, nullptr) << save;
        const bool star = window->windowTitle().endsWith(u'*');
        EXPECT_EQ(star, button && button->isEnabled()) << window->windowTitle().toStdString();
        return star;
    }
    // Keys typed into the field, then its window closed as the window system closes it: asked
    // once, in words that hold what is given, and Cancel keeps the window open.
    void TypeAndCloseCancelled(QWidget* field, const QString& keys, const QString& words) {
        ASSERT_NO_FATAL_FAILURE(TypeInto(field, keys));
        QString asked;
        Answer(W->Cancel, &asked);
        field->window()->windowHandle()->close();
        EXPECT_TRUE(S->AllDialogsAnswered(2000));
        EXPECT_TRUE(!asked.isEmpty() && asked.contains(words)) << asked.toStdString();
        ASSERT_TRUE(field->window()->isVisible()) << "the window closed";
    }
    // The question's text as the next message asks it, answered with the button.
    void Answer(const QString& button, QString* asked) {
        asked->clear();
        S->OnMessage(button, asked);
    }
    // The name typed into the next name prompt, and OK.
    void OnName(const QString& name) {
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [name](QWidget* d) {
            QLineEdit* first = nullptr;
            for (QLineEdit* edit : d->findChildren<QLineEdit*>())
                if (edit->isVisible() && !first) first = edit;
            ASSERT_NE(first, nullptr);
            TPlannerSession::Type(first, name);
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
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

    ASSERT_NO_FATAL_FAILURE(TypeAndCloseCancelled(rotation, QStringLiteral("45"), PromptText(QStringLiteral("SAVE_CHANGES"))));
    EXPECT_EQ(Table()->GetAngle(), 45);

    ASSERT_NO_FATAL_FAILURE(TypeInto(rotation, QStringLiteral("60")));
    QString asked;
    Answer(W->Yes, &asked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(S->AllDialogsAnswered(2000));
    EXPECT_EQ(asked, PromptText(QStringLiteral("SAVE_CHANGES")));
    EXPECT_FALSE(S->Form().isVisible()) << "the program did not end";
    EXPECT_EQ(SavedAngles(), QStringList{QStringLiteral("60")});
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
}

// The angles the object's plan holds, as it writes them.
QStringList Angles(const TQV_Object* object) {
    QByteArray xml;
    QBuffer buffer(&xml);
    buffer.open(QIODevice::WriteOnly);
    object->WriteXML(buffer);
    QStringList angles;
    for (qsizetype at = xml.indexOf("angle=\""); at >= 0; at = xml.indexOf("angle=\"", at + 1))
        angles << QString::fromLatin1(xml.mid(at + 7, xml.indexOf('"', at + 7) - at - 7));
    return angles;
}

// The table designer of small.qve's program: a table top dropped and saved as "Our table", then
// clicked, and "30" typed into its Rotation field without Enter: the designer's caption gets its
// "*" and its Save is on, the event's caption stays as it was; Ctrl+S stores the angle in the
// library's table. "45" typed and the designer closed as the window system closes it: asked once
// (Cancel keeps it open with the angle); "60" and Ctrl+N: asked once, Yes stores 60.
TEST_P(TypedFields, AnAngleTypedInTheTableDesignerIsAChangeOfItsDesign) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(S->Menu({Text("MENU_CAPTIONS", "MENU_ROOMS"), Text("ACTION_CAPTIONS", "WINDOW_TABLEDESIGNER")}));
    TFormTableEditor* designer = TableDesignerWindow(false);
    ASSERT_TRUE(designer && designer->isVisible());
    TQV_TableViewControl* canvas = designer->Pane()->View();
    test::PickTemplate(designer->SegmentLibrary(), Text("OBJECT_NAMES", "Table top, rectangle"));
    TQV_Object* picked = designer->SegmentLibrary()->SelectedObject();
    ASSERT_NE(picked, nullptr);
    auto drag = TGroupDragObject::CreateWithHotSpot(picked, picked->EWidth() / 2, picked->EHeight() / 2, dsSegmentLibrary);
    ASSERT_TRUE(test::DropOn(canvas, *drag, QPoint(150, 150), Qt::CopyAction));
    // Named after the language: the program's table library outlives a test.
    const QString name = QStringLiteral("Our table ") + QLatin1String(GetParam());
    OnName(name);
    designer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer));
    QTest::keyClick(canvas, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(S->AllDialogsAnswered(2000));
    TQV_Object* stored = designer->ELoadedTableObject();
    ASSERT_NE(stored, nullptr);
    ASSERT_FALSE(ShowsChange(designer, "SAVE_TABLE"));

    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(150, 150));
    ASSERT_EQ(canvas->SelectionCount(), 1);
    TPlannerSession::Settle();
    QSpinBox* angle = designer->Pane()->AngleBox();
    ASSERT_TRUE(angle->isEnabled());
    ASSERT_NO_FATAL_FAILURE(TypeInto(angle, QStringLiteral("30")));
    EXPECT_TRUE(ShowsChange(designer, "SAVE_TABLE")) << "the typed angle is no change of the design";
    EXPECT_FALSE(ShowsChange()) << "the design's angle made the event changed";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    TPlannerSession::Settle();
    ASSERT_NE(designer->ELoadedTableObject(), nullptr);
    EXPECT_TRUE(Angles(designer->ELoadedTableObject()).contains(QStringLiteral("30")));
    EXPECT_FALSE(ShowsChange(designer, "SAVE_TABLE"));

    ASSERT_NO_FATAL_FAILURE(TypeAndCloseCancelled(angle, QStringLiteral("45"), name));
    EXPECT_TRUE(Angles(designer->Pane()->Root()).contains(QStringLiteral("45")));

    ASSERT_NO_FATAL_FAILURE(TypeInto(angle, QStringLiteral("60")));
    QString asked;
    Answer(W->Yes, &asked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(S->AllDialogsAnswered(2000));
    EXPECT_TRUE(asked.contains(name)) << asked.toStdString();
    EXPECT_EQ(designer->Pane()->Root()->GetChildCount(), 0) << "no new design";
    bool stored60 = false;
    for (qint32 i = 0; i < TableLibrary->Count(); ++i)
        if (TableLibrary->EntryName(i) == name) stored60 = Angles(TableLibrary->GetObject(i)).contains(QStringLiteral("60"));
    EXPECT_TRUE(stored60);
    EXPECT_FALSE(ShowsChange());
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
}

// The card designer: a text "Welcome" made and the layout saved as "Our cards", the text clicked
// and "20" typed into the font size without Enter: the designer's "*" and Save, not the event's;
// Ctrl+S stores the size 20 in the layout. "24" typed and the designer closed as the window
// system closes it: asked once; Cancel keeps it open, the text at 24 points. The size typed was
// taken by Enter alone: leaving the box kept the text at its old size while the box showed 20.
TEST_P(TypedFields, AFontSizeTypedInTheCardDesignerIsAChangeOfItsLayout) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(S->Menu({Text("MENU_CAPTIONS", "MENU_WINDOW"), Text("ACTION_CAPTIONS", "WINDOW_CARDDESIGNER")}));
    TFormCardDesigner* designer = CardDesignerWindow(false);
    ASSERT_TRUE(designer && QTest::qWaitForWindowExposed(designer));
    TQV_CardViewControl* view = designer->View();
    view->grab();
    QWidget* textTool = nullptr;
    for (QToolBar* bar : designer->findChildren<QToolBar*>())
        if (QWidget* b = bar->widgetForAction(designer->FindAction(QStringLiteral("TOOL_TEXTOBJECT"))); b && b->isVisible()) textTool = b;
    ASSERT_NE(textTool, nullptr);
    QTest::mouseClick(textTool, Qt::LeftButton);
    S->OnDialog(QStringLiteral("qv::TFormCardTextInput"), [](QWidget* d) {
        auto* input = static_cast<TFormCardTextInput*>(d);
        input->RichEdit1->setFocus();
        QTest::keyClicks(input->RichEdit1, QStringLiteral("Welcome"));
        QTest::mouseClick(input->OKButton, Qt::LeftButton);
    });
    const QPoint at(int(view->MMToPixelsX(5)), int(view->MMToPixelsY(5)));
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    ASSERT_TRUE(S->AllDialogsAnswered(2000));
    TQV_CardCanvas* canvas = designer->EditCardLayout()->CardCanvas();
    ASSERT_GT(canvas->ChildCount(), 0);
    const qint32 index = canvas->ChildCount() - 1;
    // Named after the language: the program's cards outlive a test.
    const QString name = QStringLiteral("Our cards ") + QLatin1String(GetParam());
    OnName(name);
    designer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer));
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(S->AllDialogsAnswered(2000));
    ASSERT_NE(designer->SelCardLayout(), nullptr);
    ASSERT_FALSE(ShowsChange(designer, "CARDLAYOUT_SAVE"));
    const auto text = [](TQV_CardLayout* layout, qint32 i) { return dynamic_cast<TQV_CardTextObject*>(layout->CardCanvas()->GetChild(i)); };

    // The text chosen with a click on it.
    QTest::mouseClick(view, Qt::LeftButton, {}, at + QPoint(3, 3));
    TPlannerSession::Settle();
    designer->UpdateActions();
    QComboBox* size = designer->FontSizes();
    ASSERT_TRUE(size->isEnabled()) << "no text chosen";
    ASSERT_NO_FATAL_FAILURE(TypeInto(size, QStringLiteral("20")));
    EXPECT_TRUE(ShowsChange(designer, "CARDLAYOUT_SAVE")) << "the typed size is no change of the layout";
    EXPECT_FALSE(ShowsChange()) << "the layout's size made the event changed";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    TPlannerSession::Settle();
    EXPECT_EQ(text(designer->SelCardLayout(), index)->EFontSize(), 20);
    EXPECT_FALSE(ShowsChange(designer, "CARDLAYOUT_SAVE"));

    ASSERT_NO_FATAL_FAILURE(TypeAndCloseCancelled(size, QStringLiteral("24"), name));
    EXPECT_EQ(text(designer->EditCardLayout(), index)->EFontSize(), 24);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, TypedFields, ::testing::Values("EN", "DE"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace qv
