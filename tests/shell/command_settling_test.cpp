// What a planner typed and did not apply goes into every command that takes the event, however
// the command is started: the exchange import and export of the File menu, the ticket window's
// buttons and its tree's context menu, a workflow tab. Each asks once whether to apply the
// changes; Yes applies them and the command takes them, in English and in German.

#include "common/planner_session.h"
#include "common/test_support.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "foundation/localization.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/ticket_form.h"
#include "guestviews/ticket_tree_frame.h"
#include "plan/guest.h"
#include "shell/guest_windows.h"
#include "controls/dock_controls.h"
#include "shell/main_window_layout.h"
#include "shell/ticketing_mode.h"
#include "views/event_forms.h"
#include "views/room_pane.h"
#include "views/seated_room.h"
#include "cards/ui/card_designer.h"
#include "controls/action_command.h"
#include "controls/string_grid.h"
#include "guestviews/quick_entry.h"
#include "reports/ui/report_viewer.h"
#include "shell/report_views.h"
#include "shell/room_panes.h"
#include "shell/window_services.h"
#include "role_manager_steps.h"
#include "typed_edits_test.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QStandardItem>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QLineEdit>
#include <QTabBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <iostream>

namespace qv {
namespace {

using test::TPlannerSession;

using test::Caption;
using test::MenuCaption;
using test::Question;

// An exchange file of the registration system with one guest, Anna Lindqvist (code A-1).
const QByteArray kExchangeFile = "<Austauschdaten><Metadaten><Richtung>EVENT_nach_Quorvel</Richtung>"
                                 "<VeranstaltungId>77</VeranstaltungId></Metadaten><Beteiligte><Beteiligter>"
                                 "<Anmeldecode>A-1</Anmeldecode><Anrede>Frau</Anrede><Vorname>Anna</Vorname>"
                                 "<Nachname>Lindqvist</Nachname></Beteiligter></Beteiligte></Austauschdaten>";

class CommandSettling : public test::TTypedEditsTest {};

// The venue typed on the Event page and not applied, then File > Import Guests > From an
// Exchange File: the import rebinds the event's pages. It asks first; Yes keeps the venue, which
// File > Save Event stores. Then the imported guest's first name typed on the guest form and not
// applied, File > Export Guests > To an Exchange File: asked, and the file holds the new name.
TEST_F(CommandSettling, TheExchangeImportAndExportTakeWhatIsTyped) {
    const QString venue = QStringLiteral("Schloss Lindenhof");
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        const QString from = Dir.filePath(QStringLiteral("from.xml"));
        const QString to = Dir.filePath(QStringLiteral("to_%1.xml").arg(QLatin1String(code)));
        test::WriteFile(from, kExchangeFile);
        QLineEdit* place = EventField("EVT_PLACE");
        ASSERT_NE(place, nullptr);
        TPlannerSession::Type(place, venue);

        QString question;
        S->OnMessage(Yes(), &question);
        S->OnFileDialog(from);
        S->OnMessage(QStringLiteral("OK"));
        ASSERT_TRUE(S->Menu({MenuCaption("MENU_FILE"), Caption("IMPORTGUESTLIST"), Caption("IMPORTGUESTLIST_EVENT")}));
        EXPECT_EQ(question, Question("EVENTDATA_MODIFIED_APPLY"));
        EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_PLACE")), venue);
        ASSERT_TRUE(S->Menu({MenuCaption("MENU_FILE"), Caption("SAVEEVENT")}));
        QStringList saved;
        for (const auto& e : TPlannerSession::XmlElements(File, QStringLiteral("EVT_PLACE"))) saved << e.value(QStringLiteral("#text"));
        EXPECT_TRUE(saved.contains(venue)) << saved.join(u'|').toStdString();

        TQV_Guest* anna = TypeFirstName(QStringLiteral("Lindqvist"), QStringLiteral("Annegret"));
        ASSERT_NE(anna, nullptr);
        question.clear();
        S->OnMessage(Yes(), &question);
        S->OnFileDialog(to);
        ASSERT_TRUE(S->Menu({MenuCaption("MENU_FILE"), Caption("EXPORTGUESTLIST"), Caption("EXPORTGUESTLIST_EVENT")}));
        EXPECT_EQ(question, Question("GUESTDATA_MODIFIED_APPLY"));
        EXPECT_EQ(anna->GuestName(), QStringLiteral("Annegret Lindqvist"));
        const QString written = QString::fromUtf8(test::ReadAll(to));
        EXPECT_TRUE(written.contains(QStringLiteral("<Vorname>Annegret</Vorname>"))) << written.toStdString();
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        S.reset();
    }
}

// A guest's first name corrected on the guest form and not applied, then Reports > Tickets and
// the guest's ticket checked. Each of the ticket window's buttons and its tree's context menu
// entries asks first; Yes applies the name, and the job (its first question) finds it in the
// guest. The job is then left.
TEST_F(CommandSettling, TheTicketWindowsButtonsAndContextMenuTakeWhatIsTyped) {
    enum TWay { PrintButton, MarkButton, MailButton, MarkInContextMenu };
    const char* ways[] = {"Print Tickets button", "Mark as Printed button", "Mail Tickets button",
                          "Mark as Printed in the context menu"};
    for (const char* code : {"EN", "DE"}) {
        for (TWay way : {PrintButton, MarkButton, MailButton, MarkInContextMenu}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(code), QLatin1String(ways[way])).toStdString());
            Start(code);
            TQV_Guest* guest = TypeFirstName(QString(), QStringLiteral("Annegret"));
            ASSERT_NE(guest, nullptr);
            const QString before = guest->FGuestData->GetField(QStringLiteral("FIRSTNAME"));
            ASSERT_NE(before, QStringLiteral("Annegret"));
            ASSERT_TRUE(S->Menu({MenuCaption("MENU_REPORTS"), Caption("TICKETING")}));
            TQVTicketForm* window = S->Form().Ticketing() ? S->Form().Ticketing()->TicketForm() : nullptr;
            ASSERT_NE(window, nullptr);
            const bool mail = way == MailButton;
            if (mail) TPlannerSession::ShowTab(window, German ? QStringLiteral("Tickets versenden") : QStringLiteral("Mail tickets"));
            TTicketSelFrame* tree = mail ? window->MailTree() : window->PrintTree();
            ASSERT_NE(tree, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([tree] { return tree->isVisible(); }, 2000)) << "the ticket tree does not show";
            const QModelIndex row = tree->Model()->IndexOf(tree->GuestNode(guest));
            TPlannerSession::ClickCheckBox(tree->Tree(), row);
            const QString button = Caption(way == PrintButton ? "PRINT_TICKETSEL" : way == MailButton ? "EMAIL_TICKETSEL" : "PRINTMARK_TICKETSEL");
            // The buttons follow the checked tickets once the program is idle again.
            if (way != MarkInContextMenu) {
                ASSERT_TRUE(QTest::qWaitFor([&] {
                    QAbstractButton* b = TPlannerSession::Button(window, button);
                    return b && b->isEnabled();
                }, 3000)) << "the button stays disabled";
            }

            QString question;
            QString named;
            S->OnMessage(Yes(), &question);
            // The job's own question: what the guest holds then is what the job takes.
            const QString cancel = German ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel");
            S->OnDialog(QStringLiteral("MessageForm"), [&named, guest, cancel](QWidget* d) {
                named = guest->FGuestData->GetField(QStringLiteral("FIRSTNAME"));
                TPlannerSession::Click(d, cancel);
            });
            if (way == MarkInContextMenu) {
                tree->Tree()->scrollTo(row);
                EXPECT_TRUE(S->ContextMenu(tree->Tree()->viewport(), tree->Tree()->visualRect(row).center(), {button}));
            } else {
                TPlannerSession::Click(window, button);
            }
            TPlannerSession::Settle();
            EXPECT_TRUE(S->AllDialogsAnswered(3000));
            EXPECT_EQ(question, Question("GUESTDATA_MODIFIED_APPLY"));
            EXPECT_EQ(named, QStringLiteral("Annegret"));
            EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
            S.reset();
        }
    }
}

// The report settings dialog's Copy list and Export list… put the guests out as the event holds
// them: with a guest's first name typed on the guest form and not applied, each asks first, and
// Yes puts out the new name. Copy list in the dialog of Reports > New Report…, Export list… in the
// dialog of Reports > Edit Report > the report. Before, both put out the stored name, asking
// nothing.
TEST_F(CommandSettling, TheReportSettingsListExportsTakeWhatIsTyped) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        const QString report = QStringLiteral("Gäste");
        const QString csv = Dir.filePath(QStringLiteral("list_%1.csv").arg(QLatin1String(code)));
        QGuiApplication::clipboard()->clear();
        // Copy list.
        TQV_Guest* emma = TypeFirstName(QStringLiteral("Emma"), QStringLiteral("Annegret"));
        ASSERT_NE(emma, nullptr);
        QString question;
        S->OnDialog(QStringLiteral("ReportForm1"), [&](QWidget* d) {
            TPlannerSession::Type(d->findChild<QLineEdit*>(QStringLiteral("RPT_NAME")), report);
            S->OnMessage(Yes(), &question);
            TPlannerSession::Click(d, Caption("RPT_EXPORT_CLIP"));
            TPlannerSession::Settle();
            TPlannerSession::Click(d, QStringLiteral("CLOSE_OK"));
        });
        ASSERT_TRUE(S->Menu({MenuCaption("MENU_REPORTS"), Caption("ADDREPORT")}));
        EXPECT_EQ(question, Question("GUESTDATA_MODIFIED_APPLY"));
        const QString copied = QGuiApplication::clipboard()->text();
        EXPECT_TRUE(copied.contains(QStringLiteral("Annegret"))) << "copied: [" << copied.toStdString() << "]" << S->UnexpectedDialogs().join(u'|').toStdString();
        // Export list….
        ASSERT_NE(TypeFirstName(QStringLiteral("Annegret"), QStringLiteral("Marlene")), nullptr);
        question.clear();
        S->OnDialog(QStringLiteral("ReportForm1"), [&](QWidget* d) {
            S->OnMessage(Yes(), &question);
            S->OnFileDialog(csv);
            TPlannerSession::Click(d, Caption("RPT_EXPORT_FILE"));
            TPlannerSession::Settle();
            TPlannerSession::Click(d, QStringLiteral("CLOSE_CANCEL"));
        });
        ASSERT_TRUE(S->Menu({MenuCaption("MENU_REPORTS"), Caption("EDITREPORT_SEL"), report}));
        EXPECT_EQ(question, Question("GUESTDATA_MODIFIED_APPLY"));
        const QString exported = QString::fromUtf8(test::ReadAll(csv));
        EXPECT_TRUE(exported.contains(QStringLiteral("Marlene"))) << exported.toStdString();
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        S.reset();
    }
}

// The Role Manager's Save roles… and Copy role take the role as its Name field holds it: a name
// typed there and not applied, each asks whether to apply it, and Yes applies it; the file saved
// holds the new name. Before, the stored name was written, asking nothing.
TEST_F(CommandSettling, TheRoleManagersSaveAndCopyTakeTheNameTyped) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        const QString press = German ? QStringLiteral("Presse") : QStringLiteral("Press");
        const QString file = Dir.filePath(QStringLiteral("roles_%1.rol").arg(QLatin1String(code)));
        ASSERT_TRUE(S->Menu({MenuCaption("MENU_SEATING"), Caption("WINDOW_ROLEMANAGER")}));
        TFormRoleManager* manager = TFormRoleManager::Instance(false);
        ASSERT_TRUE(manager && manager->isVisible());
        QTreeView* tree = manager->RoleTreeFrame()->RoleListTreeView();
        QString name = press;
        // The role's name typed and not applied, then the command from the tree's context menu.
        const auto typeName = [&](const QString& typed) {
            const QPoint at = test::ClickRole(manager, name);
            ASSERT_TRUE(S->ContextMenu(tree->viewport(), at, {Caption("EDIT_ROLE")}));
            auto* field = TPlannerSession::FieldByLabel<QLineEdit>(manager, QStringLiteral("Name"));
            ASSERT_NE(field, nullptr);
            TPlannerSession::Type(field, typed);
        };
        for (const char* command : {"SAVE_ROLES", "COPY_ROLE"}) {
            SCOPED_TRACE(command);
            const bool save = QByteArray(command) == "SAVE_ROLES";
            const QString typed = (German ? QStringLiteral("Journalisten ") : QStringLiteral("Journalists ")) + QLatin1String(save ? "A" : "B");
            const QString shown = name;
            ASSERT_NO_FATAL_FAILURE(typeName(typed));
            QStandardItem* node = test::RoleNode(manager, shown);
            ASSERT_NE(node, nullptr) << "the tree no longer shows " << shown.toStdString();
            QString question;
            S->OnMessage(Yes(), &question);
            if (save) S->OnFileDialog(file);
            EXPECT_TRUE(S->ContextMenu(tree->viewport(), tree->visualRect(node->index()).center(), {Caption(command)}));
            EXPECT_TRUE(S->AllDialogsAnswered(3000));
            EXPECT_EQ(question, Question("ROLEDATA_MODIFIED_APPLY").replace(QStringLiteral("%s"), shown));
            EXPECT_NE(test::RoleNode(manager, typed), nullptr) << "the tree does not show the name applied";
            name = typed;
            if (save) {
                const QString written = QString::fromUtf8(test::ReadAll(file));
                EXPECT_TRUE(written.contains(typed)) << written.toStdString();
            }
        }
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        manager->close();
        S.reset();
    }
}

// A date the event page refuses, typed and not applied, then one click on the
// Guests workflow tab: asked once whether to apply; Yes says once that it is no date, and the
// event page stays in front with the text typed.
TEST_F(CommandSettling, AWorkflowTabAsksOnceAboutARefusedDate) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        ASSERT_TRUE(S->Menu({MenuCaption("MENU_VIEW"), Caption("EVENT_EDITOR")}));
        TEventForm1* form = S->Form().Layout()->EventForm();
        auto* date = qobject_cast<QDateEdit*>(form->Frame()->GetField(QStringLiteral("EVT_DATE"))->GetWinControl());
        ASSERT_NE(date, nullptr);
        // A year 0 is no date.
        const QString typed = German ? QStringLiteral("03.02.0000") : QStringLiteral("2/3/0000");
        date->setFocus();
        QTest::keyClick(date, Qt::Key_Delete);
        QTest::keyClicks(date, typed);
        ASSERT_EQ(date->text(), typed);

        QString question;
        QString refusal;
        S->OnMessage(Yes(), &question);
        S->OnMessage(QStringLiteral("OK"), &refusal);
        auto* tabs = S->Form().findChild<QTabBar*>(QStringLiteral("TabControl1"));
        ASSERT_NE(tabs, nullptr);
        int guests = -1;
        for (int t = 0; t < tabs->count(); ++t)
            if (QString(tabs->tabText(t)).remove(u'&') == QString(Caption("GUEST_EDITOR")).remove(u'&')) guests = t;
        ASSERT_GE(guests, 0) << "no Guests tab";
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(guests).center());
        TPlannerSession::Settle();
        EXPECT_TRUE(S->AllDialogsAnswered(3000));
        // Whatever the tab's command starts after the first question asks nothing more.
        for (int i = 0; i < 5; ++i) TPlannerSession::Settle();
        EXPECT_EQ(question, Question("EVENTDATA_MODIFIED_APPLY"));
        EXPECT_TRUE(refusal.contains(typed)) << refusal.toStdString();
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        EXPECT_EQ(S->Form().PageControl()->currentWidget(), form);
        EXPECT_TRUE(form->Frame()->IsModified());
        S.reset();
    }
}

// Answers what every command of the walk below opens, whenever it comes (a message may follow
// a helper program's end, long after its command): the question about the edits not applied
// is counted and cancelled (the command then takes nothing); every other question is cancelled
// and every other modal window closed as Escape closes it.
class TWalkAnswers {
public:
    TWalkAnswers() {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Answer(); });
        FTimer.start();
    }
    // Counting anew, for the next command.
    void Reset() {
        Asked = 0;
        Opened.clear();
    }
    int Asked = 0;
    QStringList Opened;

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        QString text;
        if (auto* label = modal->findChild<QLabel*>(QStringLiteral("Message"))) text = label->text();
        const bool question = modal->objectName() == QLatin1String("MessageForm") &&
                              (text == Question("EVENTDATA_MODIFIED_APPLY") || text == Question("GUESTDATA_MODIFIED_APPLY"));
        if (question) {
            ++Asked;
            TPlannerSession::Click(modal, QStringLiteral("Cancel"));
            return;
        }
        Opened << (modal->objectName().isEmpty() ? QString::fromLatin1(modal->metaObject()->className()) : modal->objectName()) + u':' + text;
        // A question of the command's own (save the event first?) is cancelled, too.
        if (modal->objectName() == QLatin1String("MessageForm") && TPlannerSession::Button(modal, QStringLiteral("Cancel")))
            TPlannerSession::Click(modal, QStringLiteral("Cancel"));
        else if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
    }
    QTimer FTimer;
};

// The field of the Event page as it is now (a command may build the page again).
QLineEdit* EventFieldNow(TQVMainForm& main, const char* fid) {
    TEventForm1* form = main.Layout()->EventForm();
    TFormField* field = form && form->Frame() ? form->Frame()->GetField(QLatin1String(fid)) : nullptr;
    return field ? qobject_cast<QLineEdit*>(field->GetWinControl()) : nullptr;
}

// The commands a window offers: its actions and those of its children (buttons, toolbars and
// context menus show these), each once.
void GatherActions(QWidget* window, QList<QPointer<QAction>>& out) {
    if (!window) return;
    QList<QAction*> all = window->actions();
    all += window->findChildren<QAction*>();
    for (QWidget* child : window->findChildren<QWidget*>()) all += child->actions();
    for (QAction* a : std::as_const(all))
        if (!out.contains(a)) out.append(a);
}

// The entries of a menu and its submenus, each filled as it opens.
void GatherMenu(const QList<QAction*>& actions, QList<QPointer<QAction>>& out) {
    for (QAction* a : actions) {
        if (a->isSeparator()) continue;
        if (QMenu* sub = a->menu()) {
            emit sub->aboutToShow();
            GatherMenu(sub->actions(), out);
            continue;
        }
        if (!out.contains(a)) out.append(a);
    }
}

// Every command of every window that can take the event (the main window's menus, toolbars and
// page tab menus, the ticket window, a report page, the card designer, the room pane), run with
// a venue typed on the Event page and not applied, and again (through every window but the
// ticket window, whose mode has no Quick Entry) with a guest's first name being typed in a Quick
// Entry cell. A command that takes the event asks once (Cancel: it stops) or takes the cell as
// Enter does; any other asks at most once (a page it leaves for). None applies the unapplied
// form or drops the typed text: a cell ended by a window that opens holds it, or the event does.
TEST_F(CommandSettling, EveryCommandOfEveryWindowAsksOrTakesNothing) {
    const QString venue = QStringLiteral("Schloss Lindenhof");
    const QString cellName = QStringLiteral("Zora");
    int walked = 0;
    QStringList takers;
    // The desktop's openers (help pages, mail) are stand-ins that take the page and end: nothing
    // of the walk leaves the test, whatever the machine has.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    for (const char* tool : {"xdg-open", "xdg-email"}) {
        QFile script(bin.filePath(QLatin1String(tool)));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 0\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
    for (const bool cell : {false, true}) {
        SCOPED_TRACE(cell ? "a first name being typed in a Quick Entry cell" : "the venue typed on the Event page");
        Start("EN");
        S->LetPass(QStringLiteral("QWidget"));
        TQVMainForm& main = S->Form();
        // The windows whose commands are walked besides the main window's.
        ASSERT_TRUE(S->Menu({"Window", "Card Designer"}));
        ASSERT_NE(CardDesignerWindow(false), nullptr);
        TTmfViewer* viewer = main.ReportViewers()->FrontReportViewer();
        if (!viewer) viewer = main.ReportViewers()->NewReportViewer();
        ASSERT_NE(viewer, nullptr);
        ASSERT_FALSE(main.RoomPanes()->TableViews().isEmpty());

        QList<QPointer<QAction>> commands;
        GatherMenu(main.menuBar()->actions(), commands);
        for (QToolBar* bar : main.findChildren<QToolBar*>()) GatherMenu(bar->actions(), commands);
        for (QMenu* menu : {main.RoomTabPopupMenu(), main.ReportTabPopupMenu(), main.PageControlPopupMenu()})
            if (menu) GatherMenu(menu->actions(), commands);
        GatherActions(CardDesignerWindow(false), commands);
        GatherActions(viewer, commands);
        GatherActions(main.RoomPanes()->TableViews().constFirst(), commands);
        const qsizetype mainCommands = commands.size();
        // The ticket window's, in the ticket mode's menus; its own last.
        ASSERT_TRUE(S->Menu({"Reports", "Tickets"}));
        TQVTicketForm* tickets = main.Ticketing()->TicketForm();
        ASSERT_NE(tickets, nullptr);
        GatherMenu(main.menuBar()->actions(), commands);
        GatherActions(tickets, commands);
        ASSERT_TRUE(S->Menu({"Tickets", "Close Tickets"}));
        ASSERT_GT(mainCommands, 100);
        // Commands that leave the walk's windows: the language, and the ticket mode (entered for
        // the ticket window's commands only).
        const auto skipped = [&](QAction* a) {
            return main.LanguageMenu()->actions().contains(a) || a->objectName() == QLatin1String("TICKETING") ||
                   a->objectName() == QLatin1String("TICKETING_EXIT_ACTION");
        };

        TEventForm1* form = main.Layout()->EventForm();
        QLineEdit* place = EventField("EVT_PLACE");
        ASSERT_NE(place, nullptr);
        if (!cell) TPlannerSession::Type(place, venue);
        // The cell typed again whenever a command ended its editor (as Enter ends it).
        // False where the command before left no Quick Entry to type into.
        int typings = 0;
        QString typedName;
        const auto typeCell = [&] {
            if (!S->Menu({"View", "Quick Entry"})) return false;
            TQuickEntryForm* entry = main.GuestWindows()->QuickEntryForm();
            TQVStringGrid* grid = entry ? entry->Grid() : nullptr;
            if (!grid || !QTest::qWaitFor([grid] { return grid->isVisible(); }, 2000)) return false;
            // The first guest's first name, clicked and typed into.
            int column = -1;
            for (int c = 1; c < grid->ColCount(); ++c)
                if (grid->Cells(c, 0) == QLatin1String("FIRSTNAME")) column = c;
            if (column < 0) return false;
            main.activateWindow();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(column, 1).center());
            TPlannerSession::Settle();
            // A text the cell has not held before, so that one taken is told from one dropped;
            // each key goes where the focus is when it comes (the first opens the editor).
            typedName = cellName + QString(++typings, u'a');
            for (const QChar key : typedName) {
                if (!QApplication::focusWidget()) return false;
                TPlannerSession::KeyClicks(QApplication::focusWidget(), QString(key));
            }
            return grid->EditorMode();
        };
        const auto cellTyped = [&] {
            TQuickEntryForm* entry = main.GuestWindows()->QuickEntryForm();
            return entry && entry->Grid()->EditorMode();
        };
        // Ended by whatever command, the cell's text is in its cell, as Enter leaves it.
        const auto cellKept = [&] {
            if (cellTyped()) return true;
            TQuickEntryForm* entry = main.GuestWindows()->QuickEntryForm();
            for (int r = 1; entry && r < entry->Grid()->RowCount(); ++r)
                for (int c = 1; c < entry->Grid()->ColCount(); ++c)
                    if (entry->Grid()->Cells(c, r) == typedName) return true;
            return false;
        };

        QString last;
        QString opened;
        TWalkAnswers answers;
        for (qsizetype i = 0; i < commands.size(); ++i) {
            QAction* a = commands[i];
            if (!a || skipped(a)) continue;
            const bool ticketWindow = i >= mainCommands;
            // The ticket mode has no Quick Entry: the cell is walked through the other windows.
            if (cell && ticketWindow) break;
            if (ticketWindow && !main.Ticketing()->Active()) {
                ASSERT_TRUE(S->Menu({"Reports", "Tickets"})) << "after " << last.toStdString();
            }
            if (!ticketWindow && main.Ticketing()->Active()) {
                ASSERT_TRUE(S->Menu({"Tickets", "Close Tickets"}));
            }
            if (cell && !cellTyped() && !typeCell()) FAIL() << "Quick Entry cannot be typed into after " << last.toStdString();
            if (QWidget* busy = QApplication::activeModalWidget()) FAIL() << "a modal window stayed open: " << busy->objectName().toStdString();
            // The state the update pass gives it now, as a menu opening shows it.
            main.WindowServices()->UpdateActions();
            if (!a || !a->isEnabled() || !a->isVisible()) continue;
            const QString name = a->objectName().isEmpty() ? a->text() : a->objectName();
            SCOPED_TRACE(name.toStdString());
            const bool takes = CommandKind(a) == TCommandKind::TakesEvent;
            last = name;
            {
                answers.Reset();
                a->trigger();
                for (int k = 0; k < 3; ++k) TPlannerSession::Settle();
                for (QMenu* m : main.findChildren<QMenu*>())
                    if (m->isVisible()) m->hide();
                ++walked;
                if (takes) {
                    takers << name;
                    // The form asks; the cell, ended as Enter ends it, holds what was typed.
                    if (!cell)
                        EXPECT_EQ(answers.Asked, 1) << name.toStdString() << " takes the event and asked " << answers.Asked << " times";
                    else
                        EXPECT_FALSE(cellTyped()) << name.toStdString() << " takes the event and left the cell being typed";
                } else {
                    EXPECT_LE(answers.Asked, 1) << name.toStdString() << " asked " << answers.Asked << " times";
                }
                opened = answers.Opened.join(u',');
            }
            // Nothing took the typed text in (every question was cancelled), nothing dropped it.
            EXPECT_NE(Event()->GetField(QStringLiteral("EVT_PLACE")), venue) << name.toStdString() << " applied the venue";
            if (!cell) {
                QLineEdit* shown = EventFieldNow(main, "EVT_PLACE");
                EXPECT_TRUE(main.Layout()->EventForm() == form && form->Frame()->IsModified() && shown && shown->text() == venue)
                    << name.toStdString() << " dropped the venue typed";
            } else {
                // A command that takes the event, or a modal window that a command opens, ends the
                // cell as Enter ends it: its text is in its cell.
                EXPECT_TRUE(cellKept()) << name.toStdString() << " ended the cell being typed without its text (" << opened.toStdString() << ")";
            }
            if (HasFailure()) return;
        }
        if (main.Ticketing()->Active()) {
            ASSERT_TRUE(S->Menu({"Tickets", "Close Tickets"}));
        }
        S.reset();
    }
    EXPECT_GT(walked, 100);
    // The commands that read the event for an output or replace part of it are among those
    // walked, from every window.
    for (const char* name : {"SAVEEVENT", "EXPORTGUESTLIST_EVENT", "IMPORTGUESTLIST_EVENT", "EXIT_ACTION", "PRINT_ROOM",
                             "SAVEPDF_ROOM", "PRINTMARK_TICKETSEL", "PRINT_TICKET"})
        EXPECT_TRUE(takers.contains(QLatin1String(name))) << name;
    std::cout << walked << " commands walked; these took the event: " << takers.join(u' ').toStdString() << std::endl;
}

} // namespace
} // namespace qv
