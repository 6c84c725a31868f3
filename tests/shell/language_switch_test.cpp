// The language switched in the running program, from the settings dialog and from the
// language menu: every open window then reads as after a restart in that language — the menus
// with their entries, the mode tabs, the page tabs, the tool windows' titles and buttons, the
// forms (on the page the planner had in front), the role manager, both designers and the ticket
// window with its tabs, columns and rows. The texts are collected by walking the widgets.

#include "common/planner_session.h"
#include "common/test_support.h"
#include "new_report.h"
#include "report_pages.h"
#include "reports/pdf_tools.h"
#include "controls/dock_controls.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/room_list.h"
#include "cards/ui/card_designer.h"
#include "guestviews/guest_form.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "plan/guest.h"
#include "shell/guest_windows.h"
#include "shell/main_window_layout.h"
#include "reports/report_list.h"
#include "shell/event_locks.h"
#include "shell/report_views.h"
#include "views/seated_room.h"
#include "views/table_editor_form.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>

namespace qv {
namespace {

using test::TPlannerSession;

// The menu paths and words of one language.
struct TLanguageWords {
    const char* Code;
    QStringList EventPage, RoleManager, CardDesigner, TableDesigner, Tickets, CloseTickets, Settings, OtherLanguage;
    QString General, Language, Ok, Costs, Contact, Guests;
    QStringList Exit, LogConsole;
    QString Venue, Apply, Yes;
};

const TLanguageWords& Words(const QString& code) {
    static const TLanguageWords en{"EN",
                                   {"View", "Event"},
                                   {"Seating", "Role Manager"},
                                   {"Window", "Card Designer"},
                                   {"Rooms", "Table Designer"},
                                   {"Reports", "Tickets"},
                                   {"Tickets", "Close Tickets"},
                                   {"Options", "Settings..."},
                                   {"Options", "Language", "German"},
                                   QStringLiteral("General"),
                                   QStringLiteral("Language"),
                                   QStringLiteral("OK"),
                                   QStringLiteral("Costs"),
                                   QStringLiteral("Contact"),
                                   QStringLiteral("Guests"),
                                   {"File", "Exit"},
                                   {"Options", "Log Console"},
                                   QStringLiteral("Venue"),
                                   QStringLiteral("Apply"),
                                   QStringLiteral("Yes")};
    static const TLanguageWords de{"DE",
                                   {"Ansicht", "Veranstaltung"},
                                   {"Sitzordnung", "Rollenverwaltung"},
                                   {"Fenster", "Kartengestaltung"},
                                   {"Räume", "Tischgestaltung"},
                                   {"Berichte", "Tickets"},
                                   {"Tickets", "Tickets schließen"},
                                   {"Optionen", "Einstellungen..."},
                                   {"Optionen", "Sprache", "Englisch"},
                                   QStringLiteral("Allgemein"),
                                   QStringLiteral("Sprache"),
                                   QStringLiteral("OK"),
                                   QStringLiteral("Kosten"),
                                   QStringLiteral("Kontakt"),
                                   QStringLiteral("Gäste"),
                                   {"Datei", "Beenden"},
                                   {"Optionen", "Protokollkonsole"},
                                   QStringLiteral("Veranstaltungsort"),
                                   QStringLiteral("Übernehmen"),
                                   QStringLiteral("Ja")};
    return code == QLatin1String("DE") ? de : en;
}

// Texts a person reads in w: window and dock titles, labels, buttons with their tips, tabs,
// group titles, list entries, the columns and rows of lists and trees. A widget counts when it
// is shown within w: the page behind another page of the main window counts within its page,
// the page behind another tab of a form does not.
QStringList WidgetTexts(QWidget* w) {
    QStringList out;
    const auto shown = [w](QWidget* c) { return c == w || c->isVisibleTo(w); };
    const auto add = [&out](const char* kind, const QString& text) {
        if (!text.trimmed().isEmpty()) out << QLatin1String(kind) + QStringLiteral(": ") + text;
    };
    add("title", w->windowTitle());
    for (QDockWidget* d : w->findChildren<QDockWidget*>())
        if (shown(d)) add("dock", d->windowTitle());
    for (QLabel* l : w->findChildren<QLabel*>())
        if (shown(l)) add("label", l->text());
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (shown(b)) {
            add("button", b->text());
            add("tip", b->toolTip());
        }
    for (QTabBar* t : w->findChildren<QTabBar*>())
        if (shown(t))
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i)) add("tab", t->tabText(i));
    for (QGroupBox* g : w->findChildren<QGroupBox*>())
        if (shown(g)) add("group", g->title());
    for (QComboBox* c : w->findChildren<QComboBox*>())
        if (shown(c))
            for (int i = 0; i < c->count(); ++i) add("entry", c->itemText(i));
    for (QAbstractItemView* v : w->findChildren<QAbstractItemView*>()) {
        if (!shown(v) || !v->model() || qobject_cast<QComboBox*>(v->parentWidget())) continue;
        QAbstractItemModel* m = v->model();
        for (int c = 0; c < m->columnCount(); ++c) add("column", m->headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < std::min(m->rowCount(), 40); ++r)
            for (int c = 0; c < m->columnCount(); ++c) add("row", m->index(r, c).data().toString());
    }
    return out;
}

// The entries of the menus below node (in the accessibility tree) that do not name the entry
// or menu they were reached from as their parent, at the place they were reached, by their
// path of names.
void MisplacedMenuEntries(QAccessibleInterface* node, const QString& path, QStringList& faults) {
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child) continue;
        const QString name = child->isValid() ? child->text(QAccessible::Name) : QStringLiteral("(gone)");
        if (!child->isValid() || child->parent() != node || node->indexOfChild(child) != i)
            faults << path + QStringLiteral(" > %1 (entry %2)").arg(name).arg(i);
        else
            MisplacedMenuEntries(child, path + u'/' + name, faults);
    }
}

// The names and descriptions buttons in w give assistive technology beside their captions
// (those of Qt's own buttons: scroll buttons, Float, Close), each once.
QStringList AccessibleButtonNames(QWidget* w) {
    QStringList names;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        for (const QString& text : {b->accessibleName(), b->accessibleDescription()})
            if (!text.isEmpty() && !names.contains(text)) names << text;
    names.sort();
    return names;
}

// What differs between two lists of texts, each text counted.
QString Difference(QStringList a, QStringList b) {
    a.sort();
    b.sort();
    QStringList onlyA, onlyB;
    std::set_difference(a.cbegin(), a.cend(), b.cbegin(), b.cend(), std::back_inserter(onlyA));
    std::set_difference(b.cbegin(), b.cend(), a.cbegin(), a.cend(), std::back_inserter(onlyB));
    if (onlyA.isEmpty() && onlyB.isEmpty()) return QString();
    return QStringLiteral("after the switch only:\n  ") + onlyA.join(QStringLiteral("\n  ")) +
           QStringLiteral("\nafter a restart only:\n  ") + onlyB.join(QStringLiteral("\n  "));
}

class LanguageSwitch : public ::testing::Test {
protected:
    void SetUp() override { SetLanguage(QStringLiteral("EN")); }
    void TearDown() override { SetLanguage(QStringLiteral("EN")); }

    // The event of the test: a room "Saal & Bar" of two seated tables; the event's fields given.
    static void WriteEvent(const QString& file, const QList<std::pair<const char*, const char*>>& fields = {}) {
        test::TSeatedRoom seated(2, 2);
        for (const auto& [name, value] : fields) seated.Event.SetField(QLatin1String(name), QString::fromUtf8(value));
        seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Saal & Bar"));
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(seated.Event, file, error)) << error.toStdString();
    }

    // The main window's page of that kind of window.
    static QWidget* Page(TPlannerSession& s, const char* className) {
        QTabWidget* pages = s.Form().PageControl();
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->inherits(className)) return pages->widget(i);
        return nullptr;
    }
    // Brings a tab of a form's page control to the front with a click.
    static void ClickTab(QWidget* form, const QString& caption) {
        for (QTabBar* bar : form->findChildren<QTabBar*>())
            for (int t = 0; t < bar->count(); ++t)
                if (bar->isVisible() && QString(bar->tabText(t)).remove(u'&') == caption) {
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
                    TPlannerSession::Settle();
                    return;
                }
        ADD_FAILURE() << "no tab " << caption.toStdString();
    }
    // The tab of a form's page control in front.
    static QString FrontTab(QWidget* form) {
        for (QTabBar* bar : form->findChildren<QTabBar*>())
            if (bar->isVisibleTo(form) && bar->count() > 1) return QString(bar->tabText(bar->currentIndex())).remove(u'&');
        return QString();
    }

    // Switches the language from the one shown to `to` by the settings dialog (Options >
    // Settings > General > Language) or the language menu.
    static void Switch(TPlannerSession& s, const QString& to, bool bySettings) {
        const TLanguageWords& w = Words(GetLanguage());
        if (bySettings) {
            s.OnDialog(QStringLiteral("ConfigForm"), [&w, to](QWidget* d) {
                ClickTab(d, w.General);
                auto* language = TPlannerSession::FieldByLabel<QComboBox>(d, w.Language);
                ASSERT_NE(language, nullptr);
                ASSERT_TRUE(TPlannerSession::Choose(language, to == QLatin1String("DE") ? QStringLiteral("Deutsch") : QStringLiteral("English")));
                TPlannerSession::Click(d, w.Ok);
            });
            ASSERT_TRUE(s.Menu(w.Settings));
        } else {
            ASSERT_TRUE(s.Menu(w.OtherLanguage));
        }
        ASSERT_EQ(GetLanguage(), to);
    }

    // Opens the event and the windows the comparison reads, as a planner does, in the words of
    // the language the program shows: the event's page on its costs, the first guest on the
    // guest form's contact page, the role manager, both designers, and the ticket window, which
    // is closed again.
    static void OpenWindows(TPlannerSession& s, const QString& file, const TLanguageWords& w) {
        s.OnFileDialog(file);
        ASSERT_TRUE(s.Menu({w.Code == QLatin1String("DE") ? "Datei" : "File",
                            w.Code == QLatin1String("DE") ? "Veranstaltung öffnen..." : "Open Event..."}));
        ASSERT_TRUE(s.Menu(w.EventPage));
        QWidget* event = s.Form().PageControl()->currentWidget();
        ASSERT_NE(event, nullptr);
        ClickTab(event, w.Costs);
        // The first guest of the guest tree, opened with a double click.
        QTreeView* tree = s.Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
        ASSERT_TRUE(tree->isVisible());
        ASSERT_TRUE(TPlannerSession::ClickFirstLeaf(tree, true));
        QWidget* guest = s.Form().GuestWindows()->GuestForm();
        ASSERT_TRUE(guest && guest->isVisible());
        ClickTab(guest, w.Contact);
        ASSERT_TRUE(s.Menu(w.RoleManager));
        ASSERT_TRUE(s.Menu(w.CardDesigner));
        ASSERT_TRUE(s.Menu(w.TableDesigner));
        ASSERT_TRUE(s.Menu(w.Tickets));
        ASSERT_TRUE(s.Menu(w.CloseTickets));
    }

    // The texts of the program as they stand: the menus, the main window with each of its pages
    // and tool windows, every other window shown, and the ticket window (opened and closed again
    // with the menu of the language).
    static QMap<QString, QStringList> ProgramTexts(TPlannerSession& s, const TLanguageWords& w) {
        QMap<QString, QStringList> texts;
        TPlannerSession::Settle();
        texts[QStringLiteral("menus")] = s.MenuTexts();
        QStringList main = WidgetTexts(&s.Form());
        texts[QStringLiteral("main window")] = main;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &s.Form() && top->isVisible() && !qobject_cast<QMenu*>(top))
                texts[QString::fromLatin1(top->metaObject()->className())] += WidgetTexts(top);
        EXPECT_TRUE(s.Menu(w.Tickets));
        texts[QStringLiteral("ticket menus")] = s.MenuTexts();
        texts[QStringLiteral("ticket window")] = WidgetTexts(&s.Form());
        EXPECT_TRUE(s.Menu(w.CloseTickets));
        return texts;
    }
};

TEST_F(LanguageSwitch, EveryOpenWindowReadsAsAfterARestart) {
    const struct {
        const char* From;
        const char* To;
        bool BySettings;
    } cases[] = {{"EN", "DE", true}, {"DE", "EN", true}, {"EN", "DE", false}, {"DE", "EN", false}};
    for (const auto& c : cases) {
        const QString from = QLatin1String(c.From), to = QLatin1String(c.To);
        SCOPED_TRACE(QStringLiteral("%1 to %2 by %3").arg(from, to, c.BySettings ? QStringLiteral("the settings") : QStringLiteral("the menu")).toStdString());
        QTemporaryDir user;
        const QString file = user.filePath(QStringLiteral("gala.qve"));
        WriteEvent(file);
        test::WriteFile(user.filePath(QStringLiteral("config/qvuser.ini")), "[Settings]\r\nLANGUAGE=" + from.toLatin1() + "\r\n");
        TPlannerSession s(user.path());
        ASSERT_EQ(GetLanguage(), from);
        OpenWindows(s, file, Words(from));
        if (HasFatalFailure()) return;

        ASSERT_NO_FATAL_FAILURE(Switch(s, to, c.BySettings));
        // The forms stay on the page the planner had in front.
        QWidget* eventPage = Page(s, "qv::TEventForm1");
        ASSERT_NE(eventPage, nullptr);
        EXPECT_EQ(FrontTab(eventPage), Words(to).Costs);
        EXPECT_EQ(FrontTab(s.Form().GuestWindows()->GuestForm()), Words(to).Contact);
        // The guest form's page still names the guest it edits.
        TGuestForm1* guestForm = s.Form().GuestWindows()->GuestForm();
        ASSERT_TRUE(guestForm->Guest());
        QTabWidget* pages = s.Form().PageControl();
        EXPECT_EQ(QString(pages->tabText(pages->indexOf(guestForm))).remove(u'&'),
                  (to == QLatin1String("DE") ? QStringLiteral("Gastdaten: ") : QStringLiteral("Guest data: ")) + guestForm->Guest()->GuestName());
        TPlannerSession::Picture(&s.Form(), QStringLiteral("language_switch_%1_%2_%3.png")
                                                .arg(from, to, c.BySettings ? QStringLiteral("settings") : QStringLiteral("menu")));
        const QMap<QString, QStringList> switched = ProgramTexts(s, Words(to));

        s.Restart();
        ASSERT_EQ(GetLanguage(), to);
        OpenWindows(s, file, Words(to));
        if (HasFatalFailure()) return;
        const QMap<QString, QStringList> restarted = ProgramTexts(s, Words(to));
        EXPECT_EQ(switched.keys(), restarted.keys());
        for (auto it = restarted.cbegin(); it != restarted.cend(); ++it) {
            const QString diff = Difference(switched.value(it.key()), it.value());
            EXPECT_TRUE(diff.isEmpty()) << it.key().toStdString() << ":\n" << diff.toStdString();
        }
        EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
    }
}

// Text typed on the Event data page and not applied survives a switch of the language: the
// rebuilt page shows it, still to be applied, and Apply stores it.
TEST_F(LanguageSwitch, UnappliedTextStaysOnTheRebuiltForm) {
    QTemporaryDir user;
    const QString file = user.filePath(QStringLiteral("gala.qve"));
    WriteEvent(file);
    TPlannerSession s(user.path());
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    ASSERT_TRUE(s.Menu({"View", "Event"}));
    auto* venue = TPlannerSession::FieldByLabel<QLineEdit>(s.Form().PageControl()->currentWidget(), QStringLiteral("Venue"));
    ASSERT_NE(venue, nullptr);
    TPlannerSession::Type(venue, QStringLiteral("Schloss Lindenhof"));
    ASSERT_TRUE(s.Menu({"Options", "Language", "German"}));
    QWidget* page = Page(s, "qv::TEventForm1");
    ASSERT_NE(page, nullptr);
    venue = TPlannerSession::FieldByLabel<QLineEdit>(page, QStringLiteral("Veranstaltungsort"));
    ASSERT_NE(venue, nullptr);
    EXPECT_EQ(venue->text(), QStringLiteral("Schloss Lindenhof"));
    TPlannerSession::Click(page, QStringLiteral("Übernehmen"));
    EXPECT_EQ(s.Form().Hub()->EventData()->GetField(QStringLiteral("EVT_PLACE")), QStringLiteral("Schloss Lindenhof"));
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
}

// What assistive technology reads after a switch (by the settings) reads as after a restart:
// Qt's own names of buttons (a tab bar's scroll buttons, a tool window's Float and Close), and
// every menu entry names its menu and its place truly: the entries of the menus rebuilt in the
// new language, an action that two menus show, and the entry "N More Reports..." that each
// report submenu ends with once an event has more reports than pages. The menus are read once
// before the switch too, as an assistive technology that is running reads them.
TEST_F(LanguageSwitch, AssistiveTechnologyReadsAsAfterARestart) {
    QTemporaryDir user;
    const QString file = user.filePath(QStringLiteral("gala.qve"));
    {
        test::TSeatedRoom seated(2, 2);
        seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Saal & Bar"));
        for (int i = 0; i <= MaxOwnReportPages; ++i)
            seated.Event.ReportList()->AddReportInternal(QUuid::createUuid(), QString(), QStringLiteral("List %1").arg(i));
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(seated.Event, file, error)) << error.toStdString();
    }
    const auto misplaced = [](TPlannerSession& s) {
        s.MenuTexts();
        QStringList faults;
        MisplacedMenuEntries(QAccessible::queryAccessibleInterface(s.Form().menuBar()), QString(), faults);
        return faults.join(u'\n').toStdString();
    };
    TPlannerSession s(user.path());
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    EXPECT_EQ(misplaced(s), "");
    ASSERT_NO_FATAL_FAILURE(Switch(s, QStringLiteral("DE"), true));
    EXPECT_EQ(misplaced(s), "");
    const QStringList switched = AccessibleButtonNames(&s.Form());
    s.Restart();
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"Datei", "Veranstaltung öffnen..."}));
    EXPECT_EQ(switched, AccessibleButtonNames(&s.Form()));
    // Review picture: Seating > Seat in Room, whose automatic entry is one of its own.
    if (auto* rooms = s.Form().findChild<QMenu*>(QStringLiteral("SeatGuestRoomsMenu"))) {
        rooms->popup(s.Form().mapToGlobal(QPoint(10, 10)));
        if (QTest::qWaitForWindowExposed(rooms)) TPlannerSession::Picture(rooms, QStringLiteral("language_switch_seat_in_room_menu.png"));
        rooms->hide();
    }
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
}

// Report pages open at a switch of the language show their reports again in the new language
// and number format, and a page's own PDF button writes what Reports > Save as PDF writes: one
// report, one language.
TEST_F(LanguageSwitch, OpenReportPagesAndTheirPdfFollowTheSwitch) {
    if (!test::HavePdfTools()) GTEST_SKIP() << "poppler-utils are not installed";
    const struct {
        const char* Name;
        const char* Kind;
        const char* Layout;
        QStringList German;
    } reports[] = {{"Costs", "Guest costs", "", {"Preise je Gast", "DJ 1.200,00 €", "Gesamt 1.200,00 €"}},
                   {"Seating", "Guests by table", "", {"Tisch 1", "Seite 1 von 2"}},
                   {"Cards", "Place cards", "Place card", {"Anna Berger", "Tisch 1"}}};
    for (const bool bySettings : {true, false}) {
        SCOPED_TRACE(bySettings ? "by the settings" : "by the menu");
        QTemporaryDir user;
        const QString file = user.filePath(QStringLiteral("gala.qve"));
        WriteEvent(file, {{"EVT_DJ_PRICE", "1200"}});
        TPlannerSession s(user.path());
        SetDataServices(&s.Form());
        s.OnFileDialog(file);
        ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
        for (const auto& r : reports)
            ASSERT_TRUE(test::NewReport(s, QLatin1String(r.Name), QLatin1String(r.Kind), QLatin1String(r.Layout)));
        // The seating list on its second page, typed into the page field; the place cards in front.
        TTmfViewer* seating = test::ShowReportPage(s, QStringLiteral("Seating"));
        ASSERT_NE(seating, nullptr);
        auto* pageField = seating->findChild<QLineEdit*>(QStringLiteral("NumericEdit1"));
        ASSERT_NE(pageField, nullptr);
        QTest::keyClick(pageField, Qt::Key_End);
        for (int i = 0; i < 3; ++i) QTest::keyClick(pageField, Qt::Key_Backspace);
        QTest::keyClick(pageField, Qt::Key_2);
        QTest::keyClick(pageField, Qt::Key_Return);
        ASSERT_EQ(seating->ECurrentPage(), 1);
        ASSERT_NE(test::ShowReportPage(s, QStringLiteral("Cards")), nullptr);
        ASSERT_NO_FATAL_FAILURE(Switch(s, QStringLiteral("DE"), bySettings));
        TPlannerSession::Picture(&s.Form(), QStringLiteral("language_switch_report_page_%1.png").arg(bySettings ? QStringLiteral("settings") : QStringLiteral("menu")));
        for (const auto& r : reports) {
            SCOPED_TRACE(r.Name);
            const QString name = QLatin1String(r.Name);
            TTmfViewer* page = test::ShowReportPage(s, name);
            ASSERT_NE(page, nullptr);
            // Each page stays where the planner left it.
            EXPECT_EQ(page->ECurrentPage(), page == seating ? 1 : 0);
            const QString shown = user.filePath(name + QStringLiteral("_shown.pdf"));
            s.OnFileDialog(shown);
            ASSERT_TRUE(test::ClickViewerButton(s, *page, QStringLiteral("SAVE_PDF")));
            QString text = TPlannerSession::PdfText(shown).replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
            QString saved = s.MenuToPdf({"Berichte", "Als PDF speichern", name}, user.filePath(name + QStringLiteral(".pdf")),
                                        QStringLiteral("language_switch_report_%1").arg(name))
                                .replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
            EXPECT_EQ(text, saved);
            for (const QString& german : r.German) EXPECT_TRUE(text.contains(german)) << german.toStdString() << "\n" << text.toStdString();
        }
        EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
    }
}

// File > Exit after switches of the language, with the windows a switch builds anew open (the
// role manager, both designers, the log console): every window goes and the program ends, its
// event saved where the planner answers Yes and its lock released. The program runs its own
// event loop here, which ends when the program quits.
TEST_F(LanguageSwitch, ExitEndsTheProgramWithEveryWindowASwitchRebuilt) {
    const struct {
        const char* From;
        std::vector<std::pair<const char*, bool>> Switches; // the language, by the settings
        bool Changed;
    } cases[] = {{"DE", {{"EN", false}}, false},
                 {"DE", {{"EN", true}}, false},
                 {"EN", {{"DE", false}}, false},
                 {"EN", {{"DE", true}, {"EN", true}, {"DE", false}}, true}};
    for (const auto& c : cases) {
        QString trace = QLatin1String(c.From);
        for (const auto& [to, bySettings] : c.Switches)
            trace += QStringLiteral(" to %1 by %2").arg(QLatin1String(to), bySettings ? QStringLiteral("the settings") : QStringLiteral("the menu"));
        SCOPED_TRACE(trace.toStdString());
        QTemporaryDir user;
        const QString file = user.filePath(QStringLiteral("gala.qve"));
        WriteEvent(file);
        test::WriteFile(user.filePath(QStringLiteral("config/qvuser.ini")), "[Settings]\r\nLANGUAGE=" + QByteArray(c.From) + "\r\n");
        TPlannerSession s(user.path());
        const TLanguageWords& w = Words(QLatin1String(c.From));
        s.OnFileDialog(file);
        ASSERT_TRUE(s.Menu({w.Code == QLatin1String("DE") ? "Datei" : "File", w.Code == QLatin1String("DE") ? "Veranstaltung öffnen..." : "Open Event..."}));
        ASSERT_TRUE(s.Menu(w.RoleManager));
        ASSERT_TRUE(s.Menu(w.CardDesigner));
        ASSERT_TRUE(s.Menu(w.TableDesigner));
        ASSERT_TRUE(s.Menu(w.LogConsole));
        const QList<QWidget*> windows = [] {
            QList<QWidget*> out;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && !qobject_cast<QMenu*>(top)) out.append(top);
            return out;
        }();
        ASSERT_EQ(windows.size(), 5) << "the main window, the role manager, both designers and the log console";
        for (const auto& [to, bySettings] : c.Switches) ASSERT_NO_FATAL_FAILURE(Switch(s, QLatin1String(to), bySettings));
        const TLanguageWords& now = Words(GetLanguage());
        // Each window is called as its menu entry calls it.
        const std::pair<QWidget*, QStringList> named[] = {{TFormRoleManager::Instance(false), now.RoleManager},
                                                          {CardDesignerWindow(false), now.CardDesigner},
                                                          {TableDesignerWindow(false), now.TableDesigner}};
        for (const auto& [window, menu] : named) {
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->windowTitle().startsWith(menu.last(), Qt::CaseInsensitive))
                << window->windowTitle().toStdString() << " / " << menu.last().toStdString();
        }
        if (c.Changed) {
            ASSERT_TRUE(s.Menu(now.EventPage));
            QWidget* page = Page(s, "qv::TEventForm1");
            ASSERT_NE(page, nullptr);
            auto* venue = TPlannerSession::FieldByLabel<QLineEdit>(page, now.Venue);
            ASSERT_NE(venue, nullptr);
            TPlannerSession::Type(venue, QStringLiteral("Schloss Lindenhof"));
            TPlannerSession::Click(page, now.Apply);
            s.OnMessage(now.Yes);
        }
        ASSERT_TRUE(QFileInfo::exists(LockFileName(file)));

        // The event loop of the program, which File > Exit ends; it is ended by force when the
        // program does not quit.
        QObject loop;
        bool chosen = false;
        QTimer::singleShot(0, &loop, [&] { chosen = s.Menu(now.Exit); });
        QTimer::singleShot(20000, &loop, [] { QCoreApplication::exit(-1); });
        const int ended = QApplication::exec();
        EXPECT_TRUE(chosen);
        EXPECT_EQ(ended, 0) << "the program did not quit";
        QStringList left;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) left << QString::fromLatin1(top->metaObject()->className()) + u' ' + top->windowTitle();
        EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(", ")).toStdString();
        EXPECT_FALSE(QFileInfo::exists(LockFileName(file)));
        if (c.Changed) {
            QFile saved(file);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_TRUE(QString::fromUtf8(saved.readAll()).contains(QStringLiteral("Schloss Lindenhof")));
        }
        EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
    }
}

} // namespace
} // namespace qv
