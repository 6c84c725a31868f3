// The table designer window in the running program: reached from the Rooms menu and from the
// libraries, its menus, tool bars and segment library, saving designs to the library, the save
// question before new, load and close, and review pictures of the designer, the question and a
// saved table in a room.

#include "cards/ui/card_designer.h"
#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "dialogs/message_dialog.h"
#include "foundation/localization.h"
#include "plan/designer_objects.h"
#include "plan/room_group.h"
#include "plan/table.h"
#include "plan/table_library.h"
#include "program_folders.h"
#include "shell/event_hub.h"
#include "shell/main_window.h"
#include "shell/main_window_layout.h"
#include "shell/menu_path.h"
#include "views/room_pane.h"
#include "views/segment_library_form.h"
#include "views/table_editor_form.h"
#include "views/table_editor_pane.h"
#include "views/table_library_form.h"
#include "views/table_view_control.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace qv {
namespace {

class TableDesignerProgram : public test::ProgramFolders {
protected:
    void SetUp() override {
        ProgramFolders::SetUp();
        Form = std::make_unique<TQVMainForm>();
        Form->resize(1280, 820);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Form->WindowServices()->UpdateActions();
        QAction* open = Form->WindowServices()->FindAction(QStringLiteral("WINDOW_TABLEDESIGNER"));
        ASSERT_TRUE(open && open->isEnabled());
        open->trigger();
        Designer = TableDesignerWindow(false);
        ASSERT_NE(Designer, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Designer));
        Pane = Designer->Pane();
    }
    void TearDown() override {
        FreeTableDesigner();
        Form.reset();
        ProgramFolders::TearDown();
    }
    TQV_Object* Template(const QString& name) const {
        for (qint32 i = 0; i < TableLibrary->Count(); ++i)
            if (TableLibrary->EntryName(i) == name) return TableLibrary->GetObject(i);
        ADD_FAILURE() << name.toStdString();
        return nullptr;
    }
    // Copies of the library's segments at the places given, as a drop puts them.
    void AddSegment(const QString& name, qint32 x, qint32 y) {
        TQV_Object* copy = Template(name)->CreateCopy(Pane->Root(), false, false);
        copy->MoveAbsolute(x, y);
        Pane->View()->FitSize();
    }
    void BuildTable() {
        AddSegment(QStringLiteral("Table top, rectangle"), 60, 60);
        AddSegment(QStringLiteral("Seat above"), 60, 0);
        AddSegment(QStringLiteral("Seat above"), 120, 0);
        AddSegment(QStringLiteral("Seat below"), 60, 120);
        AddSegment(QStringLiteral("Seat below"), 120, 120);
    }
    QAction* Action(const char* name) const {
        Designer->UpdateActions();
        QAction* a = Designer->FindAction(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    QString Caption() const { return Designer->windowTitle(); }

    std::unique_ptr<TQVMainForm> Form;
    TFormTableEditor* Designer = nullptr;
    TTableEditorView* Pane = nullptr;
    test::TScriptedPrompts Prompts;
};

TEST_F(TableDesignerProgram, OpensFromRoomsWithMenusToolbarsAndSegmentLibrary) {
    EXPECT_EQ(Caption(), QStringLiteral("Table designer - Unnamed table"));
    QStringList menus;
    for (QAction* a : Designer->menuBar()->actions()) menus.append(a->text());
    EXPECT_EQ(menus, QStringList({QStringLiteral("&Table"), QStringLiteral("&Edit"), QStringLiteral("&View"),
                                  QStringLiteral("T&ools")}));
    EXPECT_GE(Designer->ToolBar()->actions().size(), 6);
    EXPECT_FALSE(Pane->ContextMenu()->isEmpty());
    // The canvas has the designer's one context menu.
    EXPECT_NE(Pane->ContextMenu()->actions().indexOf(Pane->FindAction(QStringLiteral("CONVERT_TO_SEGMENTS"))), -1);

    TFormSegmentLibrary* library = Designer->SegmentLibrary();
    EXPECT_EQ(Designer->dockWidgetArea(library), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(library->isVisible());
    QTabBar* tabs = library->CategoryTabs();
    ASSERT_GE(tabs->count(), 4);
    EXPECT_EQ(tabs->tabData(0).toString(), QStringLiteral("Seats"));
    EXPECT_EQ(library->ListedObjects().size(), 9);

    // Small icons are 30 pixels, icons 80; the list has the details.
    // Chosen with the buttons of the library's toolbar.
    const auto clickToolButton = [library](const char* name) {
        QAction* action = library->FindAction(QString::fromLatin1(name));
        for (QToolBar* bar : library->findChildren<QToolBar*>())
            if (QWidget* button = bar->widgetForAction(action); button && button->isVisible() && button->isEnabled()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return true;
            }
        ADD_FAILURE() << "no button for " << name;
        return false;
    };
    ASSERT_TRUE(clickToolButton("LIB_VIEW_SMALLICONS"));
    EXPECT_EQ(library->IconsView()->iconSize(), QSize(30, 30));
    EXPECT_EQ(library->ActiveView(), library->IconsView());
    ASSERT_TRUE(clickToolButton("LIB_VIEW_ICONS"));
    EXPECT_EQ(library->IconsView()->iconSize(), QSize(80, 80));

    // A long hint makes the preview taller inside its scroll box.
    library->SelectObject(nullptr);
    const int plain = library->PreviewBox()->height();
    // With nothing chosen the preview tells how segments are used, not how tables are.
    auto* tables = Form->findChild<TFormTableLibrary*>(QStringLiteral("FormTableLibrary"));
    ASSERT_NE(tables, nullptr);
    tables->SelectObject(nullptr);
    EXPECT_FALSE(library->PreviewBox()->PreviewText().isEmpty());
    EXPECT_NE(library->PreviewBox()->PreviewText(), tables->Preview()->PreviewText());
    library->SelectObject(library->ListedObjects().first());
    EXPECT_GT(library->PreviewBox()->height(), plain);

    // The Rooms command shows and hides the window.
    Form->WindowServices()->UpdateActions();
    QAction* toggle = Form->WindowServices()->FindAction(QStringLiteral("WINDOW_TABLEDESIGNER"));
    EXPECT_TRUE(toggle->isChecked());
    toggle->trigger();
    EXPECT_FALSE(Designer->isVisible());
}

// File > Exit asks about the designs of both designers before the program closes: Cancel keeps
// the program with its windows; No to both closes every window.
TEST_F(TableDesignerProgram, ExitAsksAboutTheDesignersEditsFirst) {
    BuildTable();
    ASSERT_TRUE(Designer->EModified());
    ASSERT_TRUE(test::ChooseMenuPath(Form->menuBar(), {QStringLiteral("Window"), QStringLiteral("Card Designer")}));
    TFormCardDesigner* cards = CardDesignerWindow(false);
    ASSERT_TRUE(cards && cards->isVisible() && cards->SelCardLayout());
    cards->SetEModified(true);
    const struct {
        std::deque<int> Answers;
        QStringList Asked;
        bool Closes;
    } cases[] = {{{mrCancel}, {QStringLiteral("CARDLAYOUT_APPLY_CHANGES")}, false},
                 {{mrNo, mrCancel}, {QStringLiteral("CARDLAYOUT_APPLY_CHANGES"), QStringLiteral("TE_SAVE_CHANGES")}, false},
                 {{mrNo, mrNo}, {QStringLiteral("CARDLAYOUT_APPLY_CHANGES"), QStringLiteral("TE_SAVE_CHANGES")}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answers.size());
        Prompts.Asked.clear();
        Prompts.Answers = c.Answers;
        ASSERT_TRUE(test::ChooseMenuPath(Form->menuBar(), {QStringLiteral("File"), QStringLiteral("Exit")}));
        QStringList asked;
        for (const TQVPromptRequest& r : Prompts.Asked) asked << r.key;
        EXPECT_EQ(asked, c.Asked);
        for (QWidget* window : {static_cast<QWidget*>(Form.get()), static_cast<QWidget*>(cards), static_cast<QWidget*>(Designer)})
            EXPECT_EQ(window->isVisible(), !c.Closes) << window->metaObject()->className();
    }
}

// A design saved to the library, new or over the loaded table, is no change of the event.
TEST_F(TableDesignerProgram, SavingADesignLeavesTheEventUnchanged) {
    ASSERT_FALSE(Form->Hub()->EModified());
    BuildTable();
    Prompts.ValueAnswers.push_back(QStringList{QStringLiteral("Our table"), QString(), QString()});
    ASSERT_TRUE(test::ChooseMenuPath(Designer->menuBar(), {QStringLiteral("Table"), QStringLiteral("Save table as")}));
    ASSERT_NE(Designer->ELoadedTableObject(), nullptr);
    EXPECT_FALSE(Form->Hub()->EModified());
    Pane->View()->SelectObject(Pane->Root()->GetChild(1), true);
    QTest::keyClick(Pane->View(), Qt::Key_Right);
    ASSERT_TRUE(Designer->EModified());
    ASSERT_TRUE(test::ChooseMenuPath(Designer->menuBar(), {QStringLiteral("Table"), QStringLiteral("Save table")}));
    EXPECT_FALSE(Designer->EModified());
    EXPECT_FALSE(Form->Hub()->EModified());
    EXPECT_FALSE(Form->windowTitle().contains(u'*')) << Form->windowTitle().toStdString();
}

TEST_F(TableDesignerProgram, SavingToTheLibraryAndTheSaveQuestion) {
    BuildTable();
    ASSERT_TRUE(Designer->EModified());
    EXPECT_TRUE(Caption().endsWith(u'*'));

    // A cancelled name dialog saves nothing and the design stays modified.
    Prompts.ValueAnswers.push_back(std::nullopt);
    Action("SAVE_TABLE")->trigger();
    EXPECT_TRUE(Designer->EModified());
    EXPECT_EQ(Designer->ELoadedTableObject(), nullptr);

    Prompts.ValueAnswers.push_back(QStringList{QStringLiteral("Our table"), QStringLiteral("Four guests"), QString()});
    Action("SAVE_TABLE")->trigger();
    TQV_Object* saved = Designer->ELoadedTableObject();
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(Designer->EModified());
    EXPECT_EQ(Caption(), QStringLiteral("Table designer - Our table"));
    EXPECT_EQ(saved->ECategory(), QStringLiteral("OWN_TABLES"));
    EXPECT_EQ(saved->GetSeatCount(), 4);
    EXPECT_FALSE(Action("SAVE_TABLE")->isEnabled());

    // A design holding a whole table is refused and stays modified; Yes to the question then
    // keeps the window open.
    TQV_Object* table = Template(QStringLiteral("Table for 4"))->CreateCopy(Pane->Root(), false, false);
    table->MoveAbsolute(300, 0);
    ASSERT_TRUE(Designer->EModified());
    Prompts.Answers = {mrYes, mrOk};
    Designer->close();
    EXPECT_TRUE(Designer->isVisible());
    EXPECT_TRUE(Designer->EModified());
    ASSERT_GE(Prompts.Asked.size(), 2);
    EXPECT_EQ(Prompts.Asked[Prompts.Asked.size() - 2].key, QStringLiteral("TE_SAVE_CHANGES"));
    EXPECT_EQ(Prompts.Asked.last().key, QStringLiteral("TE_SAVE_CONTAINS_TABLES"));

    // Converted into segments it saves over the loaded table.
    Pane->View()->SelectObject(table, true);
    Action("CONVERT_TO_SEGMENTS")->trigger();
    for (qint32 i = 0; i < Pane->Root()->GetChildCount(); ++i) EXPECT_FALSE(Pane->Root()->GetChild(i)->IsTable());
    Action("SAVE_TABLE")->trigger();
    EXPECT_FALSE(Designer->EModified());
    EXPECT_EQ(Designer->ELoadedTableObject()->EName(), QStringLiteral("Our table"));
    EXPECT_EQ(Designer->ELoadedTableObject()->GetSeatCount(), 8);

    // Cancel keeps a modified design, No hides the window and discards it.
    Pane->View()->SelectObject(Pane->Root()->GetChild(0), true);
    QTest::keyClick(Pane->View(), Qt::Key_Right);
    ASSERT_TRUE(Designer->EModified());
    Prompts.Answers = {mrCancel};
    Designer->close();
    EXPECT_TRUE(Designer->isVisible());
    Prompts.Answers = {mrNo};
    Designer->close();
    EXPECT_FALSE(Designer->isVisible());
    EXPECT_EQ(Pane->Root()->GetChildCount(), 0);
    EXPECT_FALSE(Designer->EModified());
}

// A seat's name label moved from the context menu and an angle stepped in the Rotation box are
// changes of the design: its caption gets the "*" at once.
TEST_F(TableDesignerProgram, ASeatLabelsPlaceAndASteppedAngleChangeTheDesign) {
    BuildTable();
    Prompts.ValueAnswers.push_back(QStringList{QStringLiteral("Our table"), QString(), QString()});
    Action("SAVE_TABLE")->trigger();
    ASSERT_FALSE(Caption().endsWith(u'*'));
    TQV_TableViewControl* view = Pane->View();
    const auto pixel = [view](qint32 x, qint32 y) {
        const TPoint p = view->ViewToScreen(TPoint{x, y});
        return QPoint(p.X, p.Y);
    };

    // The first seat above clicked, then Name label > Below from its context menu.
    QTest::mouseClick(view, Qt::LeftButton, {}, pixel(90, 30));
    ASSERT_EQ(view->SelectionCount(), 1);
    QMenu* menu = Pane->ContextMenu();
    const auto entry = [](QMenu* m, const QString& text) -> QAction* {
        for (QAction* a : m->actions())
            if (a->isVisible() && QString(a->text()).remove(u'&') == text) return a;
        return nullptr;
    };
    // The seat's context menu opened and its Name label submenu; null when either fails.
    const auto labelMenu = [&]() -> QMenu* {
        QContextMenuEvent event(QContextMenuEvent::Mouse, pixel(90, 30), view->mapToGlobal(pixel(90, 30)));
        QApplication::sendEvent(view, &event);
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) return nullptr;
        QAction* holder = entry(menu, QStringLiteral("Name label"));
        if (!holder || !holder->isEnabled() || !holder->menu()) return nullptr;
        QTest::mouseMove(menu, menu->actionGeometry(holder).center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(holder).center());
        QMenu* sub = holder->menu();
        return QTest::qWaitFor([sub] { return sub->isVisible(); }) ? sub : nullptr;
    };
    const auto ticked = [](QMenu* m) {
        QStringList out;
        for (QAction* a : m->actions())
            if (a->isChecked()) out << QString(a->text()).remove(u'&');
        return out;
    };
    QMenu* sub = labelMenu();
    ASSERT_NE(sub, nullptr);
    // Placed by its side of the table, the label of a seat above shows below it: so it is ticked.
    EXPECT_EQ(ticked(sub), QStringList{QStringLiteral("Below")});
    QAction* below = entry(sub, QStringLiteral("Below"));
    ASSERT_TRUE(below && below->isEnabled());
    QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(below).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }));
    EXPECT_EQ(dynamic_cast<TQV_SegmentObject*>(view->Selection().value(0))->ELabelPos(), slpBottom);
    EXPECT_TRUE(Caption().endsWith(u'*')) << Caption().toStdString();
    // Opened again, the submenu ticks the position the label has.
    sub = labelMenu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(ticked(sub), QStringList{QStringLiteral("Below")});
    menu->hide();

    // Saved, then the table top turned a step with the Rotation box's arrow key.
    Action("SAVE_TABLE")->trigger();
    ASSERT_FALSE(Caption().endsWith(u'*'));
    QTest::mouseClick(view, Qt::LeftButton, {}, pixel(120, 90));
    ASSERT_EQ(view->SelectionCount(), 1);
    Designer->UpdateActions();
    auto* angle = Designer->findChild<QAbstractSpinBox*>(QStringLiteral("AngleEdit"));
    ASSERT_TRUE(angle && angle->isEnabled());
    angle->setFocus();
    QTest::keyClick(angle, Qt::Key_Up);
    EXPECT_EQ(view->Selection().value(0)->GetAngle(), 1);
    EXPECT_TRUE(Caption().endsWith(u'*')) << Caption().toStdString();
}

TEST_F(TableDesignerProgram, LoadingAskingAndDeletingTheLoadedTable) {
    BuildTable();
    Prompts.ValueAnswers.push_back(QStringList{QStringLiteral("Long table"), QString(), QString()});
    Action("SAVE_TABLE")->trigger();
    TQV_Object* saved = Designer->ELoadedTableObject();
    ASSERT_NE(saved, nullptr);
    Designer->close();
    ASSERT_FALSE(Designer->isVisible());

    // The library's command opens the user's table in the designer, not modified.
    TFormTableLibrary* tables = Form->Layout()->TableLibraryForm();
    for (int i = 0; i < tables->CategoryTabs()->count(); ++i)
        if (tables->CategoryTabs()->tabData(i).toString() == QStringLiteral("OWN_TABLES"))
            tables->CategoryTabs()->setCurrentIndex(i);
    tables->SelectObject(saved);
    QAction* edit = tables->FindAction(QStringLiteral("EDIT_CUSTOMTABLE"));
    ASSERT_TRUE(edit->isVisible());
    ASSERT_TRUE(edit->isEnabled());
    edit->trigger();
    EXPECT_TRUE(Designer->isVisible());
    EXPECT_EQ(Designer->ELoadedTableObject(), saved);
    EXPECT_EQ(Pane->SeatCount(), 4);
    EXPECT_FALSE(Action("SAVE_TABLE")->isEnabled());

    // Loading a second table into a modified design asks; Cancel keeps the first.
    AddSegment(QStringLiteral("Seat left"), 0, 60);
    const qint32 children = Pane->Root()->GetChildCount();
    Prompts.Answers = {mrCancel};
    Designer->LoadTable(Template(QStringLiteral("Table for 6")));
    EXPECT_EQ(Designer->ELoadedTableObject(), saved);
    EXPECT_EQ(Pane->Root()->GetChildCount(), children);

    // Deleting the loaded table in the library leaves the design unnamed; the table library's
    // list follows the deletion too.
    TFormSegmentLibrary* segments = Designer->SegmentLibrary();
    QTabBar* tabs = segments->CategoryTabs();
    ASSERT_EQ(tabs->tabData(tabs->count() - 1).toString(), QStringLiteral("OWN_TABLES"));
    tabs->setCurrentIndex(tabs->count() - 1);
    segments->SelectObject(saved);
    ASSERT_EQ(segments->SelectedObject(), saved);
    ASSERT_TRUE(tables->ListedObjects().contains(saved));
    segments->FindAction(QStringLiteral("DELETE_FAVORITE"))->trigger();
    EXPECT_FALSE(segments->ListedObjects().contains(saved));
    EXPECT_EQ(Designer->ELoadedTableObject(), nullptr);
    EXPECT_EQ(Caption(), QStringLiteral("Table designer - Unnamed table*"));
    EXPECT_FALSE(tables->ListedObjects().contains(saved));
}

// A round table's top copied with Ctrl+C and pasted with Ctrl+V keeps its colour: the
// designer's clipboard lost it and a table made of the pasted cells had a see-through top.
TEST_F(TableDesignerProgram, ACopiedAndPastedRoundTopKeepsItsColour) {
    TQV_Object* table = Template(QStringLiteral("Round table for 6"))->CreateCopy(Pane->Root(), false, false);
    table->MoveAbsolute(120, 60);
    Pane->View()->FitSize();
    Pane->View()->SelectObject(table, true);
    Action("CONVERT_TO_SEGMENTS")->trigger();
    const auto roundTops = [this] {
        QList<TQV_SegmentObject*> tops;
        for (qint32 i = 0; i < Pane->Root()->GetChildCount(); ++i)
            if (auto* cell = dynamic_cast<TQV_SegmentObject*>(Pane->Root()->GetChild(i));
                cell && cell->EDrawType() == sdtRoundTable)
                tops.append(cell);
        return tops;
    };
    ASSERT_EQ(roundTops().size(), 1);
    TQV_SegmentObject* top = roundTops().first();
    const quint32 colour = top->FillColor();
    ASSERT_NE(colour, 0u) << "the round table's top has no colour to lose";
    const TGPRect place = top->ERect();

    // Copied, the original deleted, the copy pasted in its place: all with the keyboard.
    // The commands follow the selection once the events of a click are through.
    const auto select = [this](TQV_Object* obj) {
        Pane->View()->SelectObject(obj, true);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    };
    Pane->View()->setFocus();
    select(top);
    QTest::keyClick(Pane->View(), Qt::Key_C, Qt::ControlModifier);
    select(top);
    QTest::keyClick(Pane->View(), Qt::Key_Delete);
    ASSERT_TRUE(roundTops().isEmpty());
    select(nullptr);
    QTest::keyClick(Pane->View(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(roundTops().size(), 1);
    TQV_SegmentObject* pasted = roundTops().first();
    EXPECT_EQ(pasted->FillColor(), colour);
    EXPECT_EQ(pasted->ERect().X, place.X);
    EXPECT_EQ(pasted->ERect().Width, place.Width);

    QDir().mkpath(test::ArtifactDir());
    Designer->resize(1000, 640);
    QCoreApplication::processEvents();
    const QImage shot = Designer->grab().toImage();
    EXPECT_TRUE(shot.save(QStringLiteral("%1/table_designer_pasted_round_top.png").arg(test::ArtifactDir())));
    // The pasted top is painted in its colour: the middle of the table is not the canvas's.
    const TPoint middle = Pane->View()->ViewToScreen(TPoint{place.X + place.Width / 4, place.Y + place.Height / 2});
    const QPoint at = Pane->View()->mapTo(Designer, QPoint(middle.X, middle.Y));
    EXPECT_EQ(shot.pixelColor(at).rgb() & 0xFFFFFFu, colour & 0xFFFFFFu);
}

TEST_F(TableDesignerProgram, ReviewPictures) {
    QDir().mkpath(test::ArtifactDir());
    BuildTable();
    Prompts.ValueAnswers.push_back(QStringList{QStringLiteral("Banquet for 4"), QString(), QString()});
    Action("SAVE_TABLE")->trigger();
    TQV_Object* saved = Designer->ELoadedTableObject();
    ASSERT_NE(saved, nullptr);
    for (const char* lang : {"EN", "DE"}) {
        SCOPED_TRACE(lang);
        SetLanguage(QString::fromLatin1(lang));
        Form->ApplyLanguage();
        Designer->resize(1200, 760);
        Pane->View()->SelectObject(Pane->Root()->GetChild(1), true);
        Designer->UpdateActions();
        Pane->FindAction(QStringLiteral("STATUSBARUPDATE"));
        Pane->UpdateActions();
        QCoreApplication::processEvents();
        // Every tool shows: no tool bar needs its overflow button.
        for (QToolBar* bar : Designer->findChildren<QToolBar*>())
            for (QToolButton* more : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
                EXPECT_FALSE(more->isVisible()) << bar->objectName().toStdString() << " " << bar->width() << "/"
                                                << bar->sizeHint().width() << " at " << more->x();
        EXPECT_TRUE(Designer->grab().save(
            QStringLiteral("%1/table_designer_%2.png").arg(test::ArtifactDir(), QString::fromLatin1(lang))));

        std::unique_ptr<TMessageForm> question(CreateMessageDialog(
            PromptText(QStringLiteral("TE_SAVE_CHANGES"), {Designer->ELoadedTableName()}), mtConfirmation,
            MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel), mbYes));
        question->setWindowTitle(PromptCaption(QStringLiteral("TE_SAVE_CHANGES")));
        question->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(question.get()));
        EXPECT_TRUE(question->grab().save(
            QStringLiteral("%1/table_designer_question_%2.png").arg(test::ArtifactDir(), QString::fromLatin1(lang))));
    }
    SetLanguage(QStringLiteral("EN"));

    // The saved table in a room.
    TQV_Group room(nullptr, TGPRect{0, 0, 600, 400});
    room.SetObjectName(QStringLiteral("Hall"));
    TQV_Object* placed = saved->CreateCopy(&room, false, false);
    placed->MoveAbsolute(120, 90);
    auto roomPane = std::make_unique<TTableView>();
    room.SetView(roomPane.get());
    roomPane->resize(700, 520);
    roomPane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(roomPane.get()));
    EXPECT_EQ(room.GetSeatCount(), 4);
    EXPECT_TRUE(roomPane->grab().save(QStringLiteral("%1/table_designer_saved_in_room.png").arg(test::ArtifactDir())));
    room.RemoveView(roomPane.get());
    roomPane->SetRoom(nullptr);
}

} // namespace
} // namespace qv
