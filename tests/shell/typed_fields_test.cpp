// Text typed into a field counts wherever the field stands, not only on a form or in a grid: a
// rotation typed into Room Design's property bar and not ended with Enter marks the caption's
// "*" and turns Save on, Ctrl+S writes it, and every way out asks about it once; an angle typed
// into the table designer or a font size into the card designer is a change of that designer's
// design, which its "*", its Save and its question take. Save, Exit and the close button took the
// event or the design without it, and the program ended asking nothing.

#include "cards/card_config.h"
#include "cards/card_objects.h"
#include "cards/ui/card_designer.h"
#include "controls/small_controls.h"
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
#include "cards/ui/card_designer.h"
#include "controls/small_controls.h"
#include "dynforms/dynamic_frame.h"
#include "guestviews/guest_form.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/role_tree_frame.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "shell/guest_windows.h"
#include "command_walk.h"
#include "library_drag.h"
#include "menu_path.h"
#include "new_report.h"

#include <QAbstractSpinBox>
#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QAbstractButton>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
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

#include <iostream>

namespace qv {
namespace {

using test::TPlannerSession;

// The program's text for a key of a section, in its language.
QString Text(const char* section, const char* key) {
    return LocalizeString(QLatin1String(section), QLatin1String(key), QLatin1String(key));
}

// Where a key goes: the widget with the focus, else the active window.
QWidget* Focused() {
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    return QApplication::activeWindow();
}

// The window made the active one, as the window system makes it on a click.
void Activate(QWidget* window) {
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    // The offscreen platform leaves a list's closed popup or a closed message the active window:
    // the window system hands the activation back as it does on a desktop.
    if (QApplication::activeWindow() != window) QApplication::setActiveWindow(window);
}

// A key pressed where the planner's keys go.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* target = Focused();
    if (!target) {
        ADD_FAILURE() << "no window takes the key";
        return;
    }
    QTest::keyClick(target, key, modifiers);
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
        Activate(field->window());
        QWidget* line = field->findChild<QLineEdit*>();
        if (auto* combo = qobject_cast<QComboBox*>(field)) line = combo->lineEdit();
        QTest::mouseClick(line ? line : field, Qt::LeftButton);
        ASSERT_TRUE(field->hasFocus()) << "the field took no focus";
        Press(Qt::Key_A, Qt::ControlModifier);
        TPlannerSession::KeyClicks(Focused(), keys);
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
    // A text "Welcome" made with the card designer's text tool near the card's corner and chosen.
    void MakeCardText(TFormCardDesigner* designer) {
        TQV_CardViewControl* view = designer->View();
        view->grab();
        QWidget* textTool = nullptr;
        for (QToolBar* bar : designer->findChildren<QToolBar*>())
            if (QWidget* b = bar->widgetForAction(designer->FindAction(QStringLiteral("TOOL_TEXTOBJECT"))); b && b->isVisible()) textTool = b;
        ASSERT_NE(textTool, nullptr);
        designer->activateWindow();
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
        QTest::mouseClick(view, Qt::LeftButton, {}, at + QPoint(3, 3));
        TPlannerSession::Settle();
        designer->UpdateActions();
        ASSERT_TRUE(designer->FontSizes()->isEnabled()) << "no text chosen";
    }
    // The table designer's only object chosen with a click into its middle, after a click beside
    // it (on the handles of the chosen object a click would resize it).
    static void ChooseTableTop(TFormTableEditor* designer) {
        TQV_TableViewControl* canvas = designer->Pane()->View();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(canvas->width() - 5, canvas->height() - 5));
        ASSERT_EQ(canvas->SelectionCount(), 0);
        const TGPRect r = designer->Pane()->Root()->GetChild(0)->GetObjectWorldRect();
        const TPoint middle = canvas->ViewToScreen(TPoint{r.X + r.Width / 2, r.Y + r.Height / 2});
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(middle.X, middle.Y));
        ASSERT_EQ(canvas->SelectionCount(), 1);
        TPlannerSession::Settle();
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
    Press(Qt::Key_S, Qt::ControlModifier);
    TPlannerSession::Settle();
    EXPECT_EQ(SavedAngles(), QStringList{QStringLiteral("30")});
    EXPECT_FALSE(ShowsChange());

    ASSERT_NO_FATAL_FAILURE(TypeAndCloseCancelled(rotation, QStringLiteral("45"), PromptText(QStringLiteral("SAVE_CHANGES"))));
    EXPECT_EQ(Table()->GetAngle(), 45);

    ASSERT_NO_FATAL_FAILURE(TypeInto(rotation, QStringLiteral("60")));
    QString asked;
    Answer(W->Yes, &asked);
    Press(Qt::Key_F4, Qt::AltModifier);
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

    ASSERT_NO_FATAL_FAILURE(ChooseTableTop(designer));
    EXPECT_FALSE(ShowsChange(designer, "SAVE_TABLE")) << "choosing the table top changed the design";
    QSpinBox* angle = designer->Pane()->AngleBox();
    ASSERT_TRUE(angle->isEnabled());
    ASSERT_NO_FATAL_FAILURE(TypeInto(angle, QStringLiteral("30")));
    EXPECT_TRUE(ShowsChange(designer, "SAVE_TABLE")) << "the typed angle is no change of the design";
    EXPECT_FALSE(ShowsChange()) << "the design's angle made the event changed";
    Press(Qt::Key_S, Qt::ControlModifier);
    TPlannerSession::Settle();
    ASSERT_NE(designer->ELoadedTableObject(), nullptr);
    EXPECT_TRUE(Angles(designer->ELoadedTableObject()).contains(QStringLiteral("30")));
    EXPECT_FALSE(ShowsChange(designer, "SAVE_TABLE"));

    ASSERT_NO_FATAL_FAILURE(TypeAndCloseCancelled(angle, QStringLiteral("45"), name));
    EXPECT_TRUE(Angles(designer->Pane()->Root()).contains(QStringLiteral("45")));

    ASSERT_NO_FATAL_FAILURE(TypeInto(angle, QStringLiteral("60")));
    QString asked;
    Answer(W->Yes, &asked);
    Press(Qt::Key_N, Qt::ControlModifier);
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
    ASSERT_NO_FATAL_FAILURE(MakeCardText(designer));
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

    QComboBox* size = designer->FontSizes();
    ASSERT_TRUE(size->isEnabled()) << "the text is no longer chosen";
    ASSERT_NO_FATAL_FAILURE(TypeInto(size, QStringLiteral("20")));
    EXPECT_TRUE(ShowsChange(designer, "CARDLAYOUT_SAVE")) << "the typed size is no change of the layout";
    EXPECT_FALSE(ShowsChange()) << "the layout's size made the event changed";
    Press(Qt::Key_S, Qt::ControlModifier);
    TPlannerSession::Settle();
    EXPECT_EQ(text(designer->SelCardLayout(), index)->EFontSize(), 20);
    EXPECT_FALSE(ShowsChange(designer, "CARDLAYOUT_SAVE"));

    ASSERT_NO_FATAL_FAILURE(TypeAndCloseCancelled(size, QStringLiteral("24"), name));
    EXPECT_EQ(text(designer->EditCardLayout(), index)->EFontSize(), 24);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
}

// ---- Every field of every window -------------------------------------------------------------

// The fields whose text is no change of anything kept, and why: typed there, they mark no "*" and
// nothing asks about them.
struct TViewField {
    const char* Name;
    const char* Why;
};
const TViewField kViewFields[] = {
    {"ZoomBox", "the zoom of a room page or of the table designer"},
    {"ZoomCombo", "the zoom of a report page or of the card designer"},
    {"NumericEdit1", "the page a report page shows"},
    {"FindEdit", "the search of a guest list"},
};

// Who takes what is typed into a field, as the planner sees it: the event (its "*", its Save and
// every way out), a record's form (its Apply and its question), a designer (its "*" and its
// question), or nothing kept.
enum class TOwner { Event, Form, Design, View };

TOwner OwnerOf(const QWidget* field) {
    for (const TViewField& view : kViewFields)
        if (field->objectName() == QLatin1String(view.Name)) return TOwner::View;
    for (const QWidget* w = field; w; w = w->parentWidget()) {
        if (qobject_cast<const TdynamicFrame*>(w)) return TOwner::Form;
        if (qobject_cast<const TFormTableEditor*>(w) || qobject_cast<const TFormCardDesigner*>(w)) return TOwner::Design;
    }
    return TOwner::Event;
}

// A field as the walk found it.
struct TFieldPlace {
    QPointer<QWidget> Field;
    QString Name;
};

QString FieldName(const QWidget* field) {
    QString name = QString::fromLatin1(field->metaObject()->className()).remove(QStringLiteral("qv::"));
    if (!field->objectName().isEmpty()) name += u'#' + field->objectName();
    const QWidget* window = field->window();
    return QString::fromLatin1(window->metaObject()->className()).remove(QStringLiteral("qv::")) + u':' + name;
}

// The windows the planner sees (no menus, no dialogs).
QList<QWidget*> ShownWindows() {
    QList<QWidget*> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !top->isModal() && !qobject_cast<QMenu*>(top) && top->windowType() != Qt::ToolTip) windows << top;
    return windows;
}

// A tab of a tab widget clicked as the planner clicks it.
void ClickTab(QTabWidget* tabs, int index) {
    if (tabs->currentIndex() == index) return;
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    TPlannerSession::Settle();
}

// Every field of the shown windows on every page of their tab widgets.
void GatherFields(QSet<QTabWidget*>& walked, QList<TFieldPlace>& out) {
    for (QWidget* window : ShownWindows())
        for (const QPointer<QWidget>& field : test::TypeableFields(window)) {
            bool known = false;
            for (const TFieldPlace& place : out) known = known || place.Field == field;
            if (!known) out.append({field, FieldName(field)});
        }
    for (QWidget* window : ShownWindows())
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            if (!tabs->isVisible() || walked.contains(tabs)) continue;
            walked.insert(tabs);
            const int was = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabEnabled(i)) continue;
                ClickTab(tabs, i);
                GatherFields(walked, out);
            }
            ClickTab(tabs, was);
        }
}

// Answers every message of the walk as it comes: the question about a form's edits not applied
// with No (the edits go), the question whether to save the event with Cancel (the event stays),
// any other message with its OK; counts the questions and keeps the other messages' texts.
class TMessageAnswers {
public:
    TMessageAnswers() {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Answer(); });
        FTimer.start(5);
    }
    int FormQuestions = 0;
    int SaveQuestions = 0;
    QStringList Said;
    void Clear() {
        FormQuestions = SaveQuestions = 0;
        Said.clear();
    }
    // The messages shown since Clear were answered, whenever they came.
    static bool Done() {
        TPlannerSession::Settle();
        return QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 5000);
    }

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->objectName() != QLatin1String("MessageForm") ||
            modal->property(kAnswered).toBool())
            return;
        // Marked on the window itself: a later message may be made where a gone one was.
        modal->setProperty(kAnswered, true);
        const auto* label = modal->findChild<QLabel*>(QStringLiteral("Message"));
        const QString text = label ? label->text() : QString();
        const auto press = [modal](const char* name) {
            if (QAbstractButton* b = modal->findChild<QAbstractButton*>(QLatin1String(name))) {
                QTimer::singleShot(0, b, [b] { b->click(); });
                return true;
            }
            return false;
        };
        if (test::TWalkAnswers::SettleQuestion(modal, text)) {
            ++FormQuestions;
            press("No");
        } else if (text == PromptText(QStringLiteral("SAVE_CHANGES"))) {
            ++SaveQuestions;
            press("Cancel");
        } else {
            Said << text;
            if (!press("OK")) press("Cancel");
        }
    }
    static constexpr const char* kAnswered = "answeredByTheWalk";
    QTimer FTimer;
};

// Every window of the program opened on small.qve: the pages of the View menu and the tool
// windows of the Window menu, the table designer, the Role Manager, a report's page and the
// guest form made editable; the table of Room Design chosen, a table top of the table designer
// and a text of the card designer, so that their property bars take text. Every field those
// windows show, on any of their tab pages, typed into: a field of the event marks the "*" and
// turns Save on, Ctrl+S writes what was typed, and each way out (the close button, Alt+F4,
// Ctrl+N, Ctrl+O, the toolbar's New, Open and Exit, a file dropped on the window) asks once and
// takes it into the event; a form's field marks the "*" and Ctrl+S asks the form's question; a
// designer's field marks that designer's "*" and closing it asks; a zoom, a page or a search
// marks nothing and Ctrl+S writes nothing. Before, Room Design's Rotation was none of these: no
// "*", nothing saved, nothing asked.
TEST_P(TypedFields, EveryFieldOfEveryWindowIsTakenByItsOwner) {
    ASSERT_NO_FATAL_FAILURE(Start());
    TQVMainForm& main = S->Form();
    ASSERT_NE(ClickTable(), nullptr);
    // The pages of the View menu and the tool windows of the Window menu, each shown once.
    const std::pair<const char*, QStringList> entries[] = {
        {"MENU_VIEW", {"EVENT_EDITOR", "GUEST_EDITOR", "GUEST_TREELIST2", "GUEST_QUICKENTRY", "EVENT_PLAN", "EVENT_BUDGET"}},
        {"MENU_WINDOW",
         {"WINDOW_GUESTLIST", "WINDOW_GUESTGROUPTREE", "WINDOW_GUESTLIST2", "WINDOW_SEATLIST", "WINDOW_QUICKENTRY",
          "WINDOW_RELATIONMATRIX", "WINDOW_LIBRARY", "WINDOW_CARDDESIGNER", "WINDOW_DATABASE"}}};
    for (const auto& [menu, ids] : entries)
        for (const QString& id : ids) {
            main.WindowServices()->UpdateActions();
            QAction* a = main.WindowServices()->FindAction(id);
            ASSERT_NE(a, nullptr) << id.toStdString();
            // Shown already, or not offered for this event.
            if ((a->isCheckable() && a->isChecked()) || !a->isEnabled() || !a->isVisible()) continue;
            EXPECT_TRUE(S->Menu({Text("MENU_CAPTIONS", menu), a->text()})) << id.toStdString();
        }
    // Room Design in front again, its table chosen.
    ASSERT_NE(ClickTable(), nullptr);
    // The guest form on the first guest, made editable (again, where the table chosen in Room
    // Design took the guest off it).
    const QString edit = Text("ACTION_CAPTIONS", "MODIFYBUTTON").remove(u'&');
    const auto openGuest = [&] {
        QTreeView* tree = main.GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
        if (!main.GuestWindows()->GuestForm()->Guest()) {
            EXPECT_TRUE(TPlannerSession::ClickFirstLeaf(tree, true));
        }
        TGuestForm1* guest = main.GuestWindows()->GuestForm();
        ASSERT_TRUE(guest && guest->Guest());
        if (!guest->FormEnabled()) TPlannerSession::Click(guest, edit);
    };
    ASSERT_TRUE(S->Menu({Text("MENU_CAPTIONS", "MENU_VIEW"), Text("ACTION_CAPTIONS", "GUEST_EDITOR")}));
    ASSERT_NO_FATAL_FAILURE(openGuest());
    // The guest list's search.
    ASSERT_TRUE(S->Menu({Text("MENU_CAPTIONS", "MENU_GUESTS"), Text("ACTION_CAPTIONS", "FINDGUEST")}));
    // The Role Manager on its first role, made editable with its Edit role.
    const auto openRole = [&] {
        TFormRoleManager* roles = TFormRoleManager::Instance(false);
        ASSERT_NE(roles, nullptr);
        if (roles->RoleTreeFrame()->SelectedNodes().isEmpty()) {
            EXPECT_TRUE(TPlannerSession::ClickFirstLeaf(roles->RoleTreeFrame()->RoleListTreeView(), false));
        }
        roles->RoleTreeFrame()->UpdateActions();
        QWidget* button = test::ToolbarButton(roles, roles->RoleTreeFrame()->FindAction(QStringLiteral("EDIT_ROLE")));
        ASSERT_TRUE(button && button->isEnabled()) << "the Role Manager offers no Edit role";
        QTest::mouseClick(button, Qt::LeftButton);
        TPlannerSession::Settle();
    };
    ASSERT_TRUE(S->Menu({Text("MENU_CAPTIONS", "MENU_SEATING"), Text("ACTION_CAPTIONS", "WINDOW_ROLEMANAGER")}));
    ASSERT_NO_FATAL_FAILURE(openRole());
    // The table designer with a table top chosen.
    ASSERT_TRUE(S->Menu({Text("MENU_CAPTIONS", "MENU_ROOMS"), Text("ACTION_CAPTIONS", "WINDOW_TABLEDESIGNER")}));
    TFormTableEditor* tables = TableDesignerWindow(false);
    ASSERT_TRUE(tables && tables->isVisible());
    test::PickTemplate(tables->SegmentLibrary(), Text("OBJECT_NAMES", "Table top, rectangle"));
    TQV_Object* picked = tables->SegmentLibrary()->SelectedObject();
    ASSERT_NE(picked, nullptr);
    auto drag = TGroupDragObject::CreateWithHotSpot(picked, picked->EWidth() / 2, picked->EHeight() / 2, dsSegmentLibrary);
    ASSERT_TRUE(test::DropOn(tables->Pane()->View(), *drag, QPoint(150, 150), Qt::CopyAction));
    // Each design saved, so that what the walk types is its only change.
    const QString design = QStringLiteral("Walked ") + QLatin1String(GetParam());
    OnName(design);
    tables->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tables));
    QTest::keyClick(tables->Pane()->View(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(S->AllDialogsAnswered(2000));
    ASSERT_NO_FATAL_FAILURE(ChooseTableTop(tables));
    // The card designer with a text chosen.
    TFormCardDesigner* cards = CardDesignerWindow(false);
    ASSERT_TRUE(cards && cards->isVisible());
    ASSERT_NO_FATAL_FAILURE(MakeCardText(cards));
    OnName(design);
    cards->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(cards));
    QTest::keyClick(cards->View(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(S->AllDialogsAnswered(2000));
    // A report's page.
    ASSERT_TRUE(test::NewReport(*S, QStringLiteral("Guests"), Text("DATA_TEXT", "RPT_TYPE_GUESTS"), QString(),
                                {Text("MENU_CAPTIONS", "MENU_REPORTS"), Text("ACTION_CAPTIONS", "ADDREPORT")}));
    // Room Design in front with its table chosen, and the event saved: what the walk types is
    // its only change.
    ASSERT_NE(ClickTable(), nullptr);
    ASSERT_TRUE(S->Menu({Text("MENU_CAPTIONS", "MENU_FILE"), Text("ACTION_CAPTIONS", "SAVEEVENT")}));
    ASSERT_FALSE(ShowsChange());

    QList<TFieldPlace> places;
    QSet<QTabWidget*> walked;
    GatherFields(walked, places);
    const auto show = [&](const TFieldPlace& place) {
        if (!place.Field) return false;
        // The tab pages that hold the field brought to front, the outermost first.
        QList<QPair<QTabWidget*, int>> tabs;
        for (QWidget* w = place.Field; w && w->parentWidget(); w = w->parentWidget())
            if (auto* owner = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()); owner && owner->indexOf(w) >= 0)
                tabs.prepend({owner, owner->indexOf(w)});
        for (const auto& [owner, index] : tabs) ClickTab(owner, index);
        place.Field->window()->raise();
        Activate(place.Field->window());
        const auto typeable = [&place] { return place.Field->isVisible() && test::TypeableFields(place.Field->window()).contains(place.Field); };
        // A record's form that shows its record read only is opened for editing by its Edit
        // button, as the planner opens it; Room Design's property bar takes text for the table
        // chosen, which a step before may have let go of.
        for (QWidget* w = place.Field; w && !typeable(); w = w->parentWidget()) {
            if (qobject_cast<TGuestForm1*>(w)) openGuest();
            if (qobject_cast<TFormRoleManager*>(w)) openRole();
            if (QAbstractButton* button = TPlannerSession::Button(w, edit); button && button->isEnabled() && w->findChild<TdynamicFrame*>())
                QTest::mouseClick(button, Qt::LeftButton);
            if (qobject_cast<TTableView*>(w)) ClickTable();
        }
        return typeable();
    };
    // The ways out of the event the walk takes for a field of the event.
    const QString other = Dir.filePath(QStringLiteral("other.qve"));
    {
        TQV_Event event;
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(event, other, error));
    }
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"the close button", [&] { main.windowHandle()->close(); }},
        {"Alt+F4", [] { Press(Qt::Key_F4, Qt::AltModifier); }},
        {"Ctrl+N", [] { Press(Qt::Key_N, Qt::ControlModifier); }},
        // Open asks once the other event is chosen.
        {"Ctrl+O", [&] {
             S->OnFileDialog(other);
             Press(Qt::Key_O, Qt::ControlModifier);
         }},
        {"the toolbar's New", [&] { EXPECT_TRUE(S->ToolButton(Text("ACTION_CAPTIONS", "NEWEVENT").remove(u'&'))); }},
        {"the toolbar's Open", [&] {
             S->OnFileDialog(other);
             EXPECT_TRUE(S->ToolButton(Text("ACTION_CAPTIONS", "LOADEVENT").remove(u'&')));
         }},
        {"the toolbar's Exit", [&] { EXPECT_TRUE(S->ToolButton(Text("ACTION_CAPTIONS", "EXIT_ACTION").remove(u'&'))); }},
        {"a file dropped on the window", [&] {
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(other)});
             const QPoint at(main.width() / 2, main.height() / 2);
             QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(&main, &enter);
             QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(&main, &drop);
         }},
    };
    // Every message of the walk answered as it comes (see TMessageAnswers).
    S->LetPass(QStringLiteral("MessageForm"));
    TMessageAnswers answers;
    QMap<TOwner, QStringList> found;
    QStringList lost;
    int n = 0;
    for (const TFieldPlace& place : std::as_const(places)) {
        SCOPED_TRACE(place.Name.toStdString());
        // A form built again since (its record read anew) is walked in the fields it has now.
        if (!place.Field) continue;
        if (!show(place)) {
            QWidget* f = place.Field;
            lost << place.Name + QStringLiteral(" (shown %1, enabled %2)").arg(f->isVisible()).arg(f->isEnabled());
            continue;
        }
        QWidget* field = place.Field;
        const TOwner owner = OwnerOf(field);
        found[owner] << place.Name;
        const QString typed = test::NewFieldText(field, ++n);
        const QByteArray before = test::ReadAll(File);
        QWidget* designer = owner == TOwner::Design ? field->window() : nullptr;
        const char* designerSave = qobject_cast<TFormTableEditor*>(designer) ? "SAVE_TABLE" : "CARDLAYOUT_SAVE";
        const bool designerChanged = designer && ShowsChange(designer, designerSave);
        const QString designs = tables->windowTitle() + cards->windowTitle();
        answers.Clear();
        ASSERT_NO_FATAL_FAILURE(TypeInto(field, typed));
        switch (owner) {
        case TOwner::View:
            EXPECT_FALSE(ShowsChange()) << "a view's field made the event changed";
            EXPECT_EQ(tables->windowTitle() + cards->windowTitle(), designs) << "a view's field changed a design";
            Press(Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(TMessageAnswers::Done());
            EXPECT_TRUE(test::ReadAll(File) == before) << "a view's field was saved";
            EXPECT_EQ(answers.SaveQuestions + answers.FormQuestions, 0);
            // What was typed goes again: a search or a zoom of its own is no step of the walk.
            Press(Qt::Key_A, Qt::ControlModifier);
            Press(Qt::Key_Delete);
            Press(Qt::Key_Tab);
            break;
        case TOwner::Design:
            EXPECT_TRUE(ShowsChange(designer, designerSave)) << "typed into a designer and no change of its design";
            EXPECT_FALSE(ShowsChange()) << "a designer's field made the event changed";
            if (!designerChanged) {
                ASSERT_NO_FATAL_FAILURE(TypeInto(field, test::NewFieldText(field, ++n)));
                answers.Clear();
                designer->windowHandle()->close();
                EXPECT_TRUE(TMessageAnswers::Done());
                EXPECT_EQ(answers.Said.size(), 1) << "closing the designer did not ask once";
                EXPECT_TRUE(designer->isVisible()) << "the designer closed";
            }
            // Saved: the ways out of the event later ask about the event alone.
            designer->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(designer));
            Press(Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(TMessageAnswers::Done());
            EXPECT_FALSE(ShowsChange(designer, designerSave));
            break;
        case TOwner::Form:
            EXPECT_TRUE(ShowsChange()) << "typed into a form and no change";
            Press(Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(TMessageAnswers::Done());
            EXPECT_EQ(answers.FormQuestions, 1) << "Ctrl+S asked about the form " << answers.FormQuestions << " times; said: "
                                                << answers.Said.join(u'|').toStdString();
            EXPECT_FALSE(ShowsChange()) << "No left a change";
            break;
        case TOwner::Event:
            EXPECT_TRUE(ShowsChange()) << "typed into a field of the event and no change";
            Press(Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(TMessageAnswers::Done());
            EXPECT_TRUE(test::ReadAll(File).contains("\"" + typed.toUtf8() + "\"")) << "Ctrl+S did not save " << typed.toStdString();
            EXPECT_FALSE(ShowsChange());
            for (const auto& [way, leave] : ways) {
                SCOPED_TRACE(way);
                ASSERT_TRUE(show(place));
                ASSERT_NO_FATAL_FAILURE(TypeInto(field, test::NewFieldText(field, ++n)));
                answers.Clear();
                leave();
                EXPECT_TRUE(TMessageAnswers::Done());
                EXPECT_EQ(answers.SaveQuestions, 1) << "asked " << answers.SaveQuestions << " times; said: " << answers.Said.join(u'|').toStdString();
                ASSERT_TRUE(main.isVisible()) << "the program ended";
                ASSERT_EQ(main.Hub()->ELoadedEventFileName(), File);
                EXPECT_TRUE(main.Hub()->EModified()) << "the way out left the typed text out of the event";
                ASSERT_TRUE(show(place));
                Press(Qt::Key_S, Qt::ControlModifier);
                EXPECT_TRUE(TMessageAnswers::Done());
                EXPECT_FALSE(ShowsChange());
            }
            break;
        }
        if (HasFatalFailure()) return;
    }
    EXPECT_TRUE(lost.isEmpty()) << "fields the walk found and could not type into again: " << lost.join(QStringLiteral(", ")).toStdString();
    for (const TOwner owner : {TOwner::Event, TOwner::Form, TOwner::Design, TOwner::View})
        std::cout << (owner == TOwner::Event ? "the event's" : owner == TOwner::Form ? "forms'" : owner == TOwner::Design ? "designers'" : "views'")
                  << " fields: " << found.value(owner).join(QStringLiteral(", ")).toStdString() << std::endl;
    // Room Design's Rotation, the designers' fields, a form's, a zoom and a search were among them.
    EXPECT_TRUE(found.value(TOwner::Event).contains(QStringLiteral("TQVMainForm:QSpinBox")));
    EXPECT_GE(found.value(TOwner::Design).size(), 2);
    EXPECT_GE(found.value(TOwner::Form).size(), 10);
    EXPECT_GE(found.value(TOwner::View).size(), 3);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, TypedFields, ::testing::Values("EN", "DE"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace qv
