// The main window with an open, seated event: every command its menus, toolbars and context
// menus offer works or is disabled; the guest lists and the seat tree come back after closing;
// finding a guest's seat shows and blinks it; a click on a seated guest selects it in the guest
// list; the event's plan and budget records are reachable by name.

#include "common/test_support.h"
#include "controls/action_command.h"
#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/room_list.h"
#include "foundation/localization.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/seat_tree_frame.h"
#include "plan/guest.h"
#include "plan/plan_services.h"
#include "plan/seat.h"
#include "program_folders.h"
#include "seated_event_form.h"
#include "dialogs/log_console.h"
#include "shell/main_window.h"
#include "views/room_pane.h"
#include "views/seated_room.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace qv {
namespace {

class WindowCommands : public test::ProgramFolders {
protected:
    void SetUp() override {
        ProgramFolders::SetUp();
        Form = std::make_unique<TQVMainForm>();
        test::OpenSeatedEvent(*Form, FUser.filePath(QStringLiteral("gala.qve")), 12, 4, QStringLiteral("Ballroom"));
        if (HasFatalFailure()) return;
        Pane = Form->TableViews().value(0);
        ASSERT_NE(Pane, nullptr);
    }
    void TearDown() override {
        Form.reset();
        ProgramFolders::TearDown();
    }
    TGuestTreeviewFrame* GuestFrame() const { return Form->GuestTreeForm()->GuestTreeviewFrame(); }
    // The last seated guest of the room: far from the top left, so that it lies out of sight.
    TQV_Guest* FarGuest() const {
        TQV_SeatList seats;
        Pane->Room()->GetSeats(seats);
        return seats.last()->GetGuest();
    }
    // Runs every window's update pass, as the program does when idle.
    void UpdateAll() const {
        Form->UpdateActions();
        for (TTableView* pane : Form->TableViews()) pane->UpdatePaneActions();
        for (auto* frame : Form->findChildren<TBaseTreeviewFrame*>()) frame->UpdateActions();
        QApplication::processEvents();
    }

    std::unique_ptr<TQVMainForm> Form;
    TTableView* Pane = nullptr;
};

// Every action a menu, toolbar or context menu offers, with where it was found.
void CollectActions(QWidget* owner, const QString& where, QList<QPair<QString, QAction*>>& out, QSet<QMenu*>& seen) {
    for (QAction* a : owner->actions()) {
        if (a->isSeparator()) continue;
        out.append({where, a});
        if (QMenu* sub = a->menu(); sub && !seen.contains(sub)) {
            seen.insert(sub);
            emit sub->aboutToShow(); // menus that fill themselves as they open
            CollectActions(sub, where + QStringLiteral(" > ") + a->objectName(), out, seen);
        }
    }
}

TEST_F(WindowCommands, EveryOfferedCommandWorksOrIsDisabled) {
    // A selection in every window, so that the selection commands are enabled where they work.
    GuestFrame()->SelectGuest(FarGuest(), false, true);
    Pane->View()->SelectObject(Pane->Room()->GetChild(0), true);
    Pane->View()->SetContextMenuObject(Pane->Room()->GetChild(0));
    for (const TViewmode mode : {vmGuestMode, vmRoomDesigner}) {
        Form->SetViewMode(mode);
        UpdateAll();
        QList<QPair<QString, QAction*>> offered;
        QSet<QMenu*> seen;
        CollectActions(Form->menuBar(), QStringLiteral("menu bar"), offered, seen);
        for (QToolBar* bar : Form->findChildren<QToolBar*>()) CollectActions(bar, bar->objectName(), offered, seen);
        for (QMenu* menu : Form->findChildren<QMenu*>())
            if (!seen.contains(menu)) {
                seen.insert(menu);
                CollectActions(menu, menu->objectName(), offered, seen);
            }
        UpdateAll();
        ASSERT_GT(offered.size(), 150);
        for (const auto& [where, a] : offered) {
            // A toolbar's widget (a combo box, a spin box) is no command.
            if (!a->isVisible() || !a->isEnabled() || qobject_cast<QWidgetAction*>(a)) continue;
            const bool submenu = a->menu() && !a->menu()->actions().isEmpty();
            EXPECT_TRUE(ActionHasCommand(a) || submenu)
                << "enabled without a command: " << a->objectName().toStdString() << " \"" << a->text().toStdString()
                << "\" " << a->metaObject()->className() << " (" << where.toStdString() << ")";
        }
    }
}

TEST_F(WindowCommands, ClosedGuestListsAndSeatTreeComeBack) {
    const std::pair<const char*, TDockableForm*> windows[] = {{"WINDOW_GUESTLIST", Form->GuestTreeForm()},
                                                              {"WINDOW_GUESTLIST2", Form->GuestTreeForm2()},
                                                              {"WINDOW_SEATLIST", Form->SeatTreeForm()}};
    for (const auto& [name, form] : windows) {
        SCOPED_TRACE(name);
        QAction* action = Form->FindAction(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr);
        // Closed as the planner closes it: a page first floats, then its window closes.
        if (Form->PageControl()->indexOf(form) >= 0) Form->UndockPage(form);
        form->close();
        UpdateAll();
        EXPECT_FALSE(Form->ToolWindowOpen(form));
        ASSERT_TRUE(action->isEnabled());
        EXPECT_FALSE(action->isChecked());
        action->trigger();
        UpdateAll();
        EXPECT_TRUE(Form->ToolWindowOpen(form));
        EXPECT_TRUE(action->isChecked());
        if (Form->PageControl()->indexOf(form) >= 0)
            EXPECT_EQ(Form->PageControl()->currentWidget(), form);
        else
            EXPECT_TRUE(form->isVisible());
        // And closed again through the same command.
        action->trigger();
        UpdateAll();
        EXPECT_FALSE(Form->ToolWindowOpen(form));
        action->trigger();
    }
}

TEST_F(WindowCommands, FindGuestSeatShowsTheRoomAndBlinksTheSeat) {
    Form->PageControl()->setCurrentWidget(Form->SeatTreeForm());
    Pane->SetEZoomFactor(100);
    QScrollArea* box = Pane->View()->ScrollBox();
    box->horizontalScrollBar()->setValue(0);
    box->verticalScrollBar()->setValue(0);
    TQV_Guest* guest = FarGuest();
    TQV_Seat* seat = guest->GetSeat();
    GuestFrame()->SelectGuest(guest, false, true);
    UpdateAll();
    QAction* find = Form->FindAction(QStringLiteral("FINDGUESTSEAT"));
    ASSERT_TRUE(find->isEnabled());
    find->trigger();
    EXPECT_EQ(Form->PageControl()->currentWidget(), Pane) << "the room's page comes to the front";
    EXPECT_EQ(Pane->View()->GetBlinkObject(), seat);
    EXPECT_TRUE(seat->Blinking());
    ASSERT_NE(Form->BlinkTimer(), nullptr);
    EXPECT_TRUE(Form->BlinkTimer()->isActive());
    // The seat lies in the visible part of the view.
    const double f = Pane->ZoomFactor() / 100.0;
    const TGPRect r = seat->GetObjectWorldRect();
    const QRect seatPixels(int(r.X * f), int(r.Y * f), int(r.Width * f), int(r.Height * f));
    const QRect visible(box->horizontalScrollBar()->value(), box->verticalScrollBar()->value(),
                        box->viewport()->width(), box->viewport()->height());
    EXPECT_TRUE(visible.contains(seatPixels)) << "seat not scrolled into view";
    // A press in the view ends the blinking, and the timer stops at its next tick.
    QTest::mousePress(Pane->View(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(Pane->View(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(Pane->View()->GetBlinkObject(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Form->BlinkTimer()->isActive(); }, 3000));
}

TEST_F(WindowCommands, ClickOnASeatedGuestSelectsItInTheGuestList) {
    Form->SetViewMode(vmGuestMode);
    Pane->SetEZoomFactor(100);
    QScrollArea* box = Pane->View()->ScrollBox();
    box->horizontalScrollBar()->setValue(0);
    box->verticalScrollBar()->setValue(0);
    TQV_SeatList seats;
    Pane->Room()->GetSeats(seats);
    TQV_Seat* seat = seats.first();
    const TGPRect r = seat->GetObjectWorldRect();
    const QPoint at(r.X + r.Width / 2, r.Y + r.Height / 2);
    GuestFrame()->ClearSelection();
    QTest::mouseClick(Pane->View(), Qt::LeftButton, {}, at);
    EXPECT_EQ(GuestFrame()->SelectedGuests(), QList<TQV_Guest*>{seat->GetGuest()});
}

TEST_F(WindowCommands, PlanAndBudgetRecordsByName) {
    for (const char* name : {"EVENTPLAN", "EventBudget"}) {
        TGenericDataSet* data = Form->DataSetByName(QString::fromLatin1(name));
        ASSERT_NE(data, nullptr) << name;
        data->SetField(QStringLiteral("NOTE"), QString::fromLatin1(name));
    }
    EXPECT_EQ(Form->EventData()->EventPlanData()->GetField(QStringLiteral("NOTE")), QStringLiteral("EVENTPLAN"));
    EXPECT_EQ(Form->EventData()->EventBudgetRecord()->GetField(QStringLiteral("NOTE")), QStringLiteral("EventBudget"));
}

// The Open dialog in German: Qt's own texts in German, and the event database beside the event
// file.
TEST_F(WindowCommands, GermanOpenDialogOffersBothEventFormats) {
    SetLanguage(QStringLiteral("DE"));
    QStringList filters;
    QString cancelText;
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        poll.stop();
        seen = true;
        filters = dialog->nameFilters();
        if (auto* box = dialog->findChild<QDialogButtonBox*>())
            if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) cancelText = cancel->text();
        dialog->resize(760, 460);
        QApplication::processEvents();
        QDir().mkpath(test::ArtifactDir());
        EXPECT_TRUE(dialog->grab().save(test::ArtifactDir() + QStringLiteral("/open_dialog_de.png")));
        dialog->reject();
    });
    poll.start();
    EXPECT_FALSE(Form->LoadEvent());
    SetLanguage(QStringLiteral("EN"));
    ASSERT_TRUE(seen);
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters.first().contains(QStringLiteral("*.qve")));
    EXPECT_TRUE(filters.first().contains(QStringLiteral("*.qvex")));
    EXPECT_TRUE(filters.first().startsWith(QStringLiteral("Quorvel-Veranstaltungen")));
    EXPECT_EQ(cancelText, QStringLiteral("Abbrechen"));
}

// A text a user sees that is still the key it was looked up by ("MENU_ROOM_GUESTLABELS",
// "TABLESORTNAME").
bool LooksLikeAKey(QString text) {
    text.remove(u'&');
    static const QRegularExpression key(QStringLiteral("^[A-Z][A-Z0-9_.]{3,}$"));
    return key.match(text).hasMatch();
}

// Every menu, toolbar, context menu and window of the program in both languages, and the table
// properties (the picture of the German one is kept): no text shows its key.
TEST_F(WindowCommands, NoCaptionShowsItsKeyInEitherLanguage) {
    TQV_Object* table = Pane->Room()->GetChild(0);
    table->MetaDataForWrite().SetField(QStringLiteral("TABLESORTNAME"), QStringLiteral("A1"));
    for (const char* lang : {"EN", "DE"}) {
        SCOPED_TRACE(lang);
        SetLanguage(QString::fromLatin1(lang));
        Form->ApplyLanguage();
        UpdateAll();
        QList<QPair<QString, QAction*>> offered;
        QSet<QMenu*> seen;
        CollectActions(Form->menuBar(), QStringLiteral("menu bar"), offered, seen);
        for (QToolBar* bar : Form->findChildren<QToolBar*>()) CollectActions(bar, bar->objectName(), offered, seen);
        for (QMenu* menu : Form->findChildren<QMenu*>())
            if (!seen.contains(menu)) {
                seen.insert(menu);
                CollectActions(menu, menu->objectName(), offered, seen);
            }
        for (QMenu* menu : seen) EXPECT_FALSE(LooksLikeAKey(menu->title())) << menu->title().toStdString();
        for (const auto& [where, a] : offered)
            if (a->isVisible() && !qobject_cast<QWidgetAction*>(a))
                EXPECT_FALSE(LooksLikeAKey(a->text()) || a->text() == a->objectName())
                    << a->text().toStdString() << " (" << where.toStdString() << ")";
        for (QWidget* w : Form->findChildren<QDockWidget*>())
            EXPECT_FALSE(LooksLikeAKey(w->windowTitle())) << w->windowTitle().toStdString();
        ASSERT_NE(Form->LogConsole(), nullptr);
        EXPECT_EQ(Form->LogConsole()->windowTitle(), QString::fromLatin1(lang) == QLatin1String("DE") ? QStringLiteral("Protokoll") : QStringLiteral("Log"));

        // The table properties as the planner opens them from the context menu.
        QStringList texts;
        bool seenDialog = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            poll.stop();
            seenDialog = true;
            texts << dialog->windowTitle();
            for (QLabel* l : dialog->findChildren<QLabel*>()) texts << l->text();
            for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) texts << b->text();
            if (QString::fromLatin1(lang) == QLatin1String("DE")) {
                QDir().mkpath(test::ArtifactDir());
                EXPECT_TRUE(dialog->grab().save(test::ArtifactDir() + QStringLiteral("/table_properties_de.png")));
            }
            dialog->reject();
        });
        poll.start();
        Pane->View()->SetContextMenuObject(table);
        Pane->UpdatePaneActions();
        Pane->FindPaneAction(QStringLiteral("TABLE_PROPERTIES"))->trigger();
        ASSERT_TRUE(seenDialog);
        for (const QString& t : texts) EXPECT_FALSE(LooksLikeAKey(t)) << t.toStdString();
        if (QString::fromLatin1(lang) == QLatin1String("DE")) {
            EXPECT_TRUE(texts.contains(QStringLiteral("Abbrechen"))) << texts.join(u'|').toStdString();
            EXPECT_FALSE(texts.contains(QStringLiteral("Cancel")) || texts.contains(QStringLiteral("&Cancel")));
        }
    }
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
