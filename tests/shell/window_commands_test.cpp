// The main window with an open, seated event: every command its menus, toolbars and context
// menus offer works or is disabled; the guest lists and the seat tree come back after closing;
// finding a guest's seat shows and blinks it; a click on a seated guest selects it in the guest
// list; the event's plan and budget records are reachable by name.

#include "common/test_support.h"
#include "controls/action_command.h"
#include "plan/table.h"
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

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHash>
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
        Pane = Form->RoomPanes()->TableViews().value(0);
        ASSERT_NE(Pane, nullptr);
    }
    void TearDown() override {
        Form.reset();
        ProgramFolders::TearDown();
    }
    TGuestTreeviewFrame* GuestFrame() const { return Form->GuestWindows()->GuestTreeForm()->GuestTreeviewFrame(); }
    // The last seated guest of the room: far from the top left, so that it lies out of sight.
    TQV_Guest* FarGuest() const {
        TQV_SeatList seats;
        Pane->Room()->GetSeats(seats);
        return seats.last()->GetGuest();
    }
    // Runs every window's update pass, as the program does when idle.
    void UpdateAll() const {
        Form->WindowServices()->UpdateActions();
        for (TTableView* pane : Form->RoomPanes()->TableViews()) pane->UpdatePaneActions();
        for (auto* frame : Form->findChildren<TBaseTreeviewFrame*>()) frame->UpdateActions();
        QApplication::processEvents();
    }

    // A new program in the language with the seated event open, as after a fresh start.
    void Restart(const char* lang) {
        Form.reset();
        SetLanguage(QString::fromLatin1(lang));
        Form = std::make_unique<TQVMainForm>();
        test::OpenSeatedEvent(*Form, FUser.filePath(QStringLiteral("gala.qve")), 12, 4, QStringLiteral("Ballroom"));
        if (HasFatalFailure()) return;
        SetLanguage(QString::fromLatin1(lang));
        Form->ApplyLanguage();
        Pane = Form->RoomPanes()->TableViews().value(0);
        ASSERT_NE(Pane, nullptr);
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
        Form->RoomPanes()->SetViewMode(mode);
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
    const std::pair<const char*, TDockableForm*> windows[] = {{"WINDOW_GUESTLIST", Form->GuestWindows()->GuestTreeForm()},
                                                              {"WINDOW_GUESTLIST2", Form->GuestWindows()->GuestTreeForm2()},
                                                              {"WINDOW_SEATLIST", Form->GuestWindows()->SeatTreeForm()}};
    for (const auto& [name, form] : windows) {
        SCOPED_TRACE(name);
        QAction* action = Form->WindowServices()->FindAction(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr);
        // Closed as the planner closes it: a page first floats, then its window closes.
        if (Form->PageControl()->indexOf(form) >= 0) Form->WindowServices()->UndockPage(form);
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
    Form->PageControl()->setCurrentWidget(Form->GuestWindows()->SeatTreeForm());
    Pane->SetEZoomFactor(100);
    QScrollArea* box = Pane->View()->ScrollBox();
    box->horizontalScrollBar()->setValue(0);
    box->verticalScrollBar()->setValue(0);
    TQV_Guest* guest = FarGuest();
    TQV_Seat* seat = guest->GetSeat();
    GuestFrame()->SelectGuest(guest, false, true);
    UpdateAll();
    QAction* find = Form->WindowServices()->FindAction(QStringLiteral("FINDGUESTSEAT"));
    ASSERT_TRUE(find->isEnabled());
    find->trigger();
    EXPECT_EQ(Form->PageControl()->currentWidget(), Pane) << "the room's page comes to the front";
    EXPECT_EQ(Pane->View()->GetBlinkObject(), seat);
    EXPECT_TRUE(seat->Blinking());
    ASSERT_NE(Form->RoomPanes()->BlinkTimer(), nullptr);
    EXPECT_TRUE(Form->RoomPanes()->BlinkTimer()->isActive());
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
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Form->RoomPanes()->BlinkTimer()->isActive(); }, 3000));
}

TEST_F(WindowCommands, ClickOnASeatedGuestSelectsItInTheGuestList) {
    Form->RoomPanes()->SetViewMode(vmGuestMode);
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
        TGenericDataSet* data = Form->Hub()->DataSetByName(QString::fromLatin1(name));
        ASSERT_NE(data, nullptr) << name;
        data->SetField(QStringLiteral("NOTE"), QString::fromLatin1(name));
    }
    EXPECT_EQ(Form->Hub()->EventData()->EventPlanData()->GetField(QStringLiteral("NOTE")), QStringLiteral("EVENTPLAN"));
    EXPECT_EQ(Form->Hub()->EventData()->EventBudgetRecord()->GetField(QStringLiteral("NOTE")), QStringLiteral("EventBudget"));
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
    EXPECT_FALSE(Form->EventFiles()->LoadEvent());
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

// A German text that is still the English one: the words both languages write alike, names and
// texts without letters aside.
bool StillEnglish(QString german, const QString& english) {
    if (german != english) return false;
    german.remove(u'&');
    german.remove(QStringLiteral("..."));
    german = german.trimmed();
    static const QSet<QString> shared{
        QStringLiteral("OK"), QStringLiteral("Name"), QStringLiteral("Tickets"), QStringLiteral("Ticket"),
        QStringLiteral("E-Mail"), QStringLiteral("Budget"), QStringLiteral("Status"), QStringLiteral("Start"),
        QStringLiteral("Zoom"), QStringLiteral("PDF"), QStringLiteral("Logo"), QStringLiteral("Layout"),
        QStringLiteral("Quorvel"), QStringLiteral("Text"), QStringLiteral("Info"), QStringLiteral("Details"),
        QStringLiteral("Ballroom"), QStringLiteral("Filter"), QStringLiteral("Position"), QStringLiteral("Export"),
        QStringLiteral("Import"), QStringLiteral("Server"), QStringLiteral("Hotel"), QStringLiteral("Menu"),
        QStringLiteral("Ellipse"),
    };
    static const QRegularExpression letters(QStringLiteral("[A-Za-z]{3}")); // no measure ("39cm")
    return !german.isEmpty() && !german.contains(u'/') && !shared.contains(german) && german.contains(letters);
}

// Every menu, toolbar, context menu and window of the program in both languages, and the table
// properties (the picture of the German one is kept): no text shows its key.
TEST_F(WindowCommands, NoCaptionShowsItsKeyInEitherLanguage) {
    TQV_Object* table = Pane->Room()->GetChild(0);
    table->MetaDataForWrite().SetField(QStringLiteral("TABLESORTNAME"), QStringLiteral("A1"));
    // The English texts, by what shows them; the German window must not show the same.
    QHash<const QObject*, QString> englishOf;
    QSet<QString> englishDialog;
    for (const char* lang : {"EN", "DE"}) {
        SCOPED_TRACE(lang);
        const bool german = QLatin1String(lang) == QLatin1String("DE");
        // Entries without a name are built from the event's data (its roles, groups, recent
        // files): names the planner gave, in whatever language.
        const auto checkText = [&](const QObject* owner, const QString& text, const QString& where) {
            if (owner->objectName().isEmpty()) return;
            if (!german) englishOf.insert(owner, text);
            else EXPECT_FALSE(StillEnglish(text, englishOf.value(owner)))
                << "English in the German window: " << text.toStdString() << " (" << where.toStdString() << ")";
        };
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
        for (QMenu* menu : seen) {
            EXPECT_FALSE(LooksLikeAKey(menu->title())) << menu->title().toStdString();
            checkText(menu, menu->title(), menu->objectName());
        }
        for (const auto& [where, a] : offered)
            if (a->isVisible() && !qobject_cast<QWidgetAction*>(a)) {
                EXPECT_FALSE(LooksLikeAKey(a->text()) || a->text() == a->objectName())
                    << a->text().toStdString() << " (" << where.toStdString() << ")";
                checkText(a, a->text(), where + QStringLiteral(" > ") + a->objectName());
            }
        for (QWidget* w : Form->findChildren<QDockWidget*>()) {
            EXPECT_FALSE(LooksLikeAKey(w->windowTitle())) << w->windowTitle().toStdString();
            checkText(w, w->windowTitle(), w->objectName());
        }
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
        for (const QString& t : texts) {
            EXPECT_FALSE(LooksLikeAKey(t)) << t.toStdString();
            if (!german) englishDialog.insert(t);
            else EXPECT_FALSE(englishDialog.contains(t) && StillEnglish(t, t))
                << "English in the German table properties: " << t.toStdString();
        }
        if (QString::fromLatin1(lang) == QLatin1String("DE")) {
            EXPECT_TRUE(texts.contains(QStringLiteral("Abbrechen"))) << texts.join(u'|').toStdString();
            EXPECT_FALSE(texts.contains(QStringLiteral("Cancel")) || texts.contains(QStringLiteral("&Cancel")));
        }
    }
    SetLanguage(QStringLiteral("EN"));
}

// Switching the language builds the context menus anew in the new language and leaves no
// submenu of the old language behind.
TEST_F(WindowCommands, ALanguageSwitchLeavesNoMenusOfTheOldLanguage) {
    const auto menus = [this] { return Form->findChildren<QMenu*>().size(); };
    const qsizetype before = menus();
    for (const char* lang : {"DE", "EN", "DE"}) {
        SetLanguage(QString::fromLatin1(lang));
        Form->ApplyLanguage();
    }
    QStringList titles;
    for (QMenu* menu : Form->findChildren<QMenu*>()) titles << menu->title();
    SetLanguage(QStringLiteral("EN"));
    Form->ApplyLanguage();
    EXPECT_EQ(menus(), before);
    EXPECT_FALSE(titles.contains(QStringLiteral("Guest labels"))) << titles.join(u'|').toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("Gästebeschriftung"))) << titles.join(u'|').toStdString();
}

// ---- The context menus, as the planner opens them -------------------------------------------

// A right click at pos as the window system delivers it (the button, then the request for the
// context menu); the menu that opened, or null.
QMenu* RightClickMenu(QWidget* w, QPoint pos) {
    if (QWidget* open = QApplication::activePopupWidget()) open->close();
    QTest::mouseClick(w, Qt::RightButton, {}, pos);
    QContextMenuEvent request(QContextMenuEvent::Mouse, pos, w->mapToGlobal(pos));
    QApplication::sendEvent(w, &request);
    QMenu* menu = nullptr;
    const bool shown = QTest::qWaitFor([&menu] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    }, 2000);
    return shown ? menu : nullptr;
}

// The darkest grey of an entry's caption as the menu draws it (the row without the icon column
// at its left).
int CaptionInk(QMenu* menu, const QImage& picture, QAction* a) {
    const QRect r = menu->actionGeometry(a).adjusted(30, 2, -4, -2) & picture.rect();
    int darkest = 255;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) darkest = std::min(darkest, qGray(picture.pixel(x, y)));
    return darkest;
}

// Checks one open menu and its submenus: every entry is drawn as it works (enabled ones in dark
// ink, disabled ones grey), an enabled entry has a command or a submenu, no caption is a key.
// english: the captions of the English menus by place and entry; filled in English, checked in
// German, where no caption may still be the English one.
void CheckMenuDrawing(QMenu* menu, const QString& where, QStringList& enabled, QHash<QString, QString>& english,
                      bool german) {
    menu->setActiveAction(nullptr);
    QApplication::processEvents();
    const QImage picture = menu->grab().toImage();
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        const std::string name = (where + QStringLiteral(" > ") + a->objectName() + QStringLiteral(" \"") + a->text() + u'"').toStdString();
        EXPECT_FALSE(LooksLikeAKey(a->text()) || a->text() == a->objectName()) << name;
        const QString at = where + QStringLiteral(" > ") + a->objectName();
        if (!german) english.insert(at, a->text());
        else EXPECT_FALSE(StillEnglish(a->text(), english.value(at))) << "English in the German menu: " << name;
        const int ink = CaptionInk(menu, picture, a);
        QMenu* sub = a->menu();
        if (a->isEnabled()) {
            EXPECT_LT(ink, 90) << "enabled but drawn disabled: " << name;
            EXPECT_TRUE(ActionHasCommand(a) || (sub && !sub->actions().isEmpty())) << "enabled without a command: " << name;
            if (!sub) enabled.append(a->objectName());
        } else {
            EXPECT_GT(ink, 100) << "disabled but drawn enabled: " << name;
        }
        if (sub && a->isEnabled()) {
            emit sub->aboutToShow();
            sub->popup(menu->mapToGlobal(menu->actionGeometry(a).topRight()));
            EXPECT_TRUE(QTest::qWaitFor([sub] { return sub->isVisible(); }, 2000)) << "the submenu does not open: " << name;
            CheckMenuDrawing(sub, where + QStringLiteral(" > ") + a->objectName(), enabled, english, german);
            sub->close();
        }
    }
}

// The texts a dialog shows: its title, labels, buttons and group titles.
QStringList DialogTexts(QWidget* dialog) {
    QStringList texts{dialog->windowTitle()};
    for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->isVisible()) texts << l->text();
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->isVisible()) texts << b->text();
    for (QGroupBox* g : dialog->findChildren<QGroupBox*>())
        if (g->isVisible()) texts << g->title();
    return texts;
}

// The room view's context menus (guest and design mode, on empty space and on a table), the
// guest list's and the seat list's, in both languages: each entry is drawn as it works, every
// enabled entry runs a command, and neither the menus nor the dialogs their entries open show a
// language key. The picture of the German designer's menu on a table is kept.
TEST_F(WindowCommands, ContextMenusDrawWhatWorksAndTheirDialogsShowNoKeys) {
    // What the English program shows, by place: the German one must not show it again.
    QHash<QString, QString> englishCaptions;
    QHash<QString, QSet<QString>> englishDialogs;
    for (const char* lang : {"EN", "DE"}) {
        SCOPED_TRACE(lang);
        const bool german = QLatin1String(lang) == QLatin1String("DE");
        Restart(lang);
        if (HasFatalFailure()) return;
        struct TPlace {
            const char* name;
            std::function<std::pair<QWidget*, QPoint>()> at;
        };
        // The places are found anew after every reload of the event.
        const auto roomView = [this](TViewmode mode, bool onTable) -> std::pair<QWidget*, QPoint> {
            Pane = Form->RoomPanes()->TableViews().value(0);
            Form->PageControl()->setCurrentWidget(Pane);
            if (Pane->ViewMode() != mode) Form->RoomPanes()->SetViewMode(mode);
            TQV_ViewControl* view = Pane->View();
            if (!QTest::qWaitFor([view] { return view->isVisible(); }, 2000)) return {nullptr, {}};
            if (!onTable) return {view, QPoint(view->width() - 5, view->height() - 5)};
            // The middle of the first table: the table itself, not one of its seats.
            auto* table = dynamic_cast<TQV_Table*>(Pane->Room()->GetChild(0));
            if (!table) return {nullptr, {}};
            const TGPPointF centre = table->GetCenterPt();
            const TPoint mid = view->ViewToScreen(TPoint{qint32(centre.X), qint32(centre.Y)});
            const QPoint pt(mid.X, mid.Y);
            return {view->getObjectAt(pt) == table ? view : nullptr, pt};
        };
        const auto treeRow = [this](TDockableForm* form, QTreeView* tree) -> std::pair<QWidget*, QPoint> {
            if (Form->PageControl()->indexOf(form) >= 0) Form->PageControl()->setCurrentWidget(form);
            tree->expandAll();
            if (!QTest::qWaitFor([tree] { return tree->isVisible(); }, 2000)) return {nullptr, {}};
            // The first row without children: a guest, a seat.
            QModelIndex row = tree->model()->index(0, 0);
            while (row.isValid() && tree->model()->rowCount(row) > 0) row = tree->model()->index(0, 0, row);
            if (!row.isValid()) return {nullptr, {}};
            tree->scrollTo(row);
            return {tree->viewport(), tree->visualRect(row).center()};
        };
        const TPlace places[] = {
            {"room, guest mode, empty space", [&] { return roomView(vmGuestMode, false); }},
            {"room, guest mode, table", [&] { return roomView(vmGuestMode, true); }},
            {"room, design mode, empty space", [&] { return roomView(vmRoomDesigner, false); }},
            {"room, design mode, table", [&] { return roomView(vmRoomDesigner, true); }},
            {"guest list", [&] { return treeRow(Form->GuestWindows()->GuestTreeForm(), Form->GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree()); }},
            {"seat list", [&] { return treeRow(Form->GuestWindows()->SeatTreeForm(), Form->GuestWindows()->SeatTreeForm()->SeatTreeviewFrame()->Tree()); }},
        };
        for (const TPlace& place : places) {
            SCOPED_TRACE(place.name);
            auto [widget, pos] = place.at();
            ASSERT_NE(widget, nullptr) << "the place is not found";
            QMenu* menu = RightClickMenu(widget, pos);
            ASSERT_NE(menu, nullptr) << "no context menu opens";
            QStringList enabled;
            CheckMenuDrawing(menu, QString::fromLatin1(place.name), enabled, englishCaptions, german);
            if (QLatin1String(place.name) == QLatin1String("room, design mode, table")) {
                // What the right-clicked table offers: the commands on the selection.
                for (const char* name : {"COPY_SELECTION", "REMOVEOBJECT", "DUPLICATE_SELECTION", "MIRROR_H"})
                    EXPECT_TRUE(enabled.contains(QString::fromLatin1(name))) << name;
                if (QLatin1String(lang) == QLatin1String("DE")) {
                    QDir().mkpath(test::ArtifactDir());
                    EXPECT_TRUE(menu->grab().save(test::ArtifactDir() + QStringLiteral("/room_table_menu_de.png")));
                }
            }
            if (QLatin1String(place.name) == QLatin1String("room, guest mode, table")) {
                EXPECT_TRUE(enabled.contains(QStringLiteral("MIRROR_H")));
            }
            menu->close();

            // Each enabled entry clicked in a menu opened anew; a dialog it opens is read and
            // cancelled. An entry that took away what the menu was opened on (a table) is
            // followed by the event loaded again.
            QStringList shown;
            QTimer answer;
            answer.setInterval(20);
            QObject::connect(&answer, &QTimer::timeout, [&shown] {
                QWidget* modal = QApplication::activeModalWidget();
                if (!modal || !modal->isVisible()) return;
                for (const QString& t : DialogTexts(modal)) shown << t;
                if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
                else modal->close();
            });
            answer.start();
            for (const QString& name : enabled) {
                for (int attempt = 0; attempt < 2; ++attempt) {
                    auto [w, p] = place.at();
                    QMenu* again = w ? RightClickMenu(w, p) : nullptr;
                    // The entry, in the menu or one of its submenus.
                    QAction* entry = nullptr;
                    QMenu* holder = nullptr;
                    QList<QMenu*> menus;
                    if (again) menus.append(again);
                    while (!menus.isEmpty() && !entry) {
                        QMenu* m = menus.takeFirst();
                        for (QAction* a : m->actions()) {
                            if (a->objectName() == name && a->isEnabled() && a->isVisible() && !a->menu()) {
                                entry = a;
                                holder = m;
                                break;
                            }
                            if (a->menu() && a->isEnabled() && a->isVisible()) {
                                emit a->menu()->aboutToShow();
                                menus.append(a->menu());
                            }
                        }
                    }
                    if (entry) {
                        if (holder != again) {
                            holder->popup(again->mapToGlobal(QPoint(again->width(), 0)));
                            EXPECT_TRUE(QTest::qWaitFor([holder] { return holder->isVisible(); }, 2000))
                                << "the submenu of " << name.toStdString() << " does not open";
                        }
                        QTest::mouseClick(holder, Qt::LeftButton, {}, holder->actionGeometry(entry).center());
                        // A submenu opened on its own closes alone: the menu it came from is
                        // then left open, and closed below.
                        EXPECT_TRUE(QTest::qWaitFor([again] {
                            QWidget* popup = QApplication::activePopupWidget();
                            return !QApplication::activeModalWidget() && (!popup || popup == again);
                        }, 5000)) << "a menu or dialog stays open after " << name.toStdString();
                        if (QWidget* left = QApplication::activePopupWidget()) left->close();
                        break;
                    }
                    if (again) again->close();
                    // Gone with an earlier command: the program anew, and once more.
                    Restart(lang);
                    if (HasFatalFailure()) return;
                }
            }
            answer.stop();
            QSet<QString>& englishShown = englishDialogs[QString::fromLatin1(place.name)];
            for (const QString& t : shown) {
                EXPECT_FALSE(LooksLikeAKey(t)) << t.toStdString();
                if (!german) englishShown.insert(t);
                else EXPECT_FALSE(englishShown.contains(t) && StillEnglish(t, t))
                    << "English in a German dialog of the " << place.name << " menu: " << t.toStdString();
            }
            Restart(lang);
            if (HasFatalFailure()) return;
        }
        for (QWidget* w : Form->findChildren<QDockWidget*>())
            if (w->isVisible()) {
                EXPECT_FALSE(LooksLikeAKey(w->windowTitle())) << w->windowTitle().toStdString();
            }
    }
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
