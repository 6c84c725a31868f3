// What a planner typed and did not apply goes into every command that takes the event, however
// the command is started: the exchange import and export of the File menu, the ticket window's
// buttons and its tree's context menu, a workflow tab. Each asks once whether to apply the
// changes; Yes applies them and the command takes them, in English and in German.

#include "club_source.h"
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
#include "plan/drag_objects.h"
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
#include "exchange/ui/db_explorer.h"
#include "server/ui/mail_view.h"
#include "guestviews/quick_entry.h"
#include "reports/ui/report_viewer.h"
#include "shell/report_views.h"
#include "shell/room_panes.h"
#include "shell/window_services.h"
#include "library_drag.h"
#include "new_report.h"
#include "role_manager_steps.h"
#include "command_walk.h"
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
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <iostream>
#include <optional>

namespace qv {
namespace {

using test::TPlannerSession;

using test::Caption;
using test::GatherActions;
using test::GatherMenu;
using test::TWalkAnswers;
using test::ShowWalkedWindows;
using test::TriggerAndSettle;
using test::TWalkedWindows;
using test::UpdateEveryAction;
using test::WalkName;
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

// The field of the Event page as it is now (a command may build the page again).
QLineEdit* EventFieldNow(TQVMainForm& main, const char* fid) {
    TEventForm1* form = main.Layout()->EventForm();
    TFormField* field = form && form->Frame() ? form->Frame()->GetField(QLatin1String(fid)) : nullptr;
    return field ? qobject_cast<QLineEdit*>(field->GetWinControl()) : nullptr;
}

// What a command of the walk may put out without asking, since it is none of the event's:
// the command or the button (its window's id, title and caption), and why.
struct TOwnOutput {
    const char* Step;
    const char* Why;
};
const TOwnOutput kOwnOutputs[] = {
    {"TFormCardDesigner:COPY_SELECTION", "the card designer's objects are the card designs, which no form edits"},
};
bool OwnOutput(const QString& step) {
    for (const TOwnOutput& own : kOwnOutputs)
        if (step == QLatin1String(own.Step)) return true;
    return false;
}

// The database explorer's rows dropped onto the guest list come in as its Import takes them:
// with a guest's first name typed on the guest form and not applied, the drop asks first (Yes
// applies the name), and a row whose name the list has (Anna Berger) is asked about. Before, the
// drop took the rows in without a word about either, and left the name that was there out.
TEST_F(CommandSettling, DatabaseRowsDroppedOnTheGuestListTakeWhatIsTyped) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        ASSERT_NO_FATAL_FAILURE(test::WriteClubSource(User.path()));
        Start(code);
        TFormDBExplorer* explorer = test::ShowClubRows(*S);
        ASSERT_NE(explorer, nullptr) << "the database explorer shows no rows of the club";
        QTreeWidget* rows = explorer->Frame()->GuestListTreeView;
        rows->selectAll();
        TQV_Guest* emma = TypeFirstName(QStringLiteral("Emma"), QStringLiteral("Annegret"));
        ASSERT_NE(emma, nullptr);
        std::vector<std::unique_ptr<TGenericDataSet>> entries = explorer->Frame()->SelectedEntries();
        ASSERT_EQ(entries.size(), 3u);
        TDBEntryDragObject drag(QList<QImage>{});
        for (auto& entry : entries) drag.AddDBEntry(std::move(entry));
        QTreeView* list = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
        QString applied;
        QString duplicate;
        S->OnMessage(Yes(), &applied);
        S->OnMessage(German ? QStringLiteral("Nein") : QStringLiteral("No"), &duplicate);
        const qint32 before = Event()->GuestList()->Count();
        EXPECT_TRUE(test::DropOn(list->viewport(), drag, list->viewport()->rect().bottomLeft() + QPoint(10, -10), Qt::CopyAction));
        EXPECT_TRUE(S->AllDialogsAnswered(3000));
        EXPECT_EQ(applied, Question("GUESTDATA_MODIFIED_APPLY"));
        EXPECT_TRUE(duplicate.contains(QStringLiteral("Anna Berger"))) << duplicate.toStdString();
        EXPECT_EQ(emma->FGuestData->GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Annegret"));
        EXPECT_EQ(Event()->GuestList()->Count(), before + 2) << "Alma and Bruno came in, Anna not twice";
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        S.reset();
    }
}

// Every command of every window (the main window's menus, toolbars and page tab menus, the
// guest lists, the ticket window, a report page, the card designer, the room pane, the Role
// Manager, the database explorer), and every button of every dialog they reach (the report
// settings' among them), run with a venue typed on the Event page and not applied; and again
// (through every window but the ticket window, whose mode has no Quick Entry, closing what they
// open) with a guest's first name being typed in a Quick Entry cell. A command or a button that
// takes the event asks once (Cancel: it stops) or takes the cell as Enter does; any other asks
// at most once (a page it leaves for). None puts the event out without asking (a file, the
// clipboard, a mail, a print), none applies the unapplied form or drops the typed text: a cell
// ended by a window that opens holds it, or the event does. Last, each command of a list that
// takes the event runs on a row chosen there, with that guest's first name (that role's name)
// typed and applied by Yes: the command acts on the row chosen, whatever the settle rebuilt.
TEST_F(CommandSettling, EveryCommandOfEveryWindowAsksOrTakesNothing) {
    const QString venue = QStringLiteral("Schloss Lindenhof");
    const QString cellName = QStringLiteral("Zora");
    int walked = 0;
    QStringList takers;
    // The desktop's openers (help pages, mail) are stand-ins that take the page and end: nothing
    // of the walk leaves the test, whatever the machine has. The mail stand-in notes each mail.
    QTemporaryDir bin;
    QTemporaryDir out;
    ASSERT_TRUE(bin.isValid() && out.isValid());
    const QString mailed = out.filePath(QStringLiteral("mailed"));
    for (const char* tool : {"xdg-open", "xdg-email"}) {
        QFile script(bin.filePath(QLatin1String(tool)));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QByteArray(tool) == "xdg-email" ? "#!/bin/sh\necho \"$@\" >> '" + QFile::encodeName(mailed) + "'\nexit 0\n"
                                                     : QByteArray("#!/bin/sh\nexit 0\n"));
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
    // What the planner is typing while every command runs: the venue on the Event page, a first
    // name in a Quick Entry cell, or a rotation in Room Design's property bar (no Enter).
    enum class TTyping { Venue, Cell, Rotation };
    for (const TTyping typing : {TTyping::Venue, TTyping::Cell, TTyping::Rotation}) {
        const bool cell = typing == TTyping::Cell;
        const bool rotation = typing == TTyping::Rotation;
        SCOPED_TRACE(cell       ? "a first name being typed in a Quick Entry cell"
                     : rotation ? "a rotation being typed in Room Design's property bar"
                                : "the venue typed on the Event page");
        // The walk before removed it.
        ASSERT_NO_FATAL_FAILURE(test::WriteClubSource(User.path()));
        Start("EN");
        S->LetPass(QStringLiteral("QWidget"));
        TQVMainForm& main = S->Form();
        TWalkedWindows windows;
        ASSERT_NO_FATAL_FAILURE(ShowWalkedWindows(*S, windows));
        const QPointer<TTableView> pane = windows.Pane;
        QList<QPointer<QAction>>& commands = windows.Commands;
        const qsizetype mainCommands = commands.size();
        // The ticket window's, in the ticket mode's menus; its own last. A ticket checked to
        // print and one to mail, which its jobs take.
        ASSERT_TRUE(S->Menu({"Reports", "Tickets"}));
        TQVTicketForm* tickets = main.Ticketing()->TicketForm();
        ASSERT_NE(tickets, nullptr);
        for (TTicketSelFrame* list : {tickets->PrintTree(), tickets->MailTree()}) {
            if (list == tickets->MailTree()) TPlannerSession::ShowTab(tickets, QStringLiteral("Mail tickets"));
            ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 2000));
            TPlannerSession::ClickCheckBox(list->Tree(), list->Model()->IndexOf(list->GuestNode(Event()->GuestList()->GetGuest(0))));
        }
        TPlannerSession::ShowTab(tickets, QStringLiteral("Print tickets"));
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
        if (typing == TTyping::Venue) TPlannerSession::Type(place, venue);
        // The rotation of the room's first object typed again whenever a command took it; false
        // where Room Design cannot be brought back or its field takes no text.
        int turns = 0;
        qint32 typedAngle = 0;
        // The first room's page (a command may have shown the room anew in another).
        const auto roomPane = [&main]() -> TTableView* { return main.RoomPanes()->TableViews().value(0); };
        const auto turned = [&] {
            TTableView* pane = roomPane();
            return pane && pane->Room() && pane->Room()->ChildCount() > 0 ? pane->Room()->GetChild(0)->GetAngle() : -1;
        };
        const auto rotationTyped = [&] {
            TTableView* pane = roomPane();
            QSpinBox* box = pane ? pane->RotationBox() : nullptr;
            return box && box->hasFocus() && box->text() == QString::number(typedAngle) && turned() != typedAngle;
        };
        const auto typeRotation = [&] {
            TTableView* pane = roomPane();
            if (!S->Menu({"View", "Room Design"}) || !pane) return false;
            // The first room's page in front (a second view of a room may be), by its tab.
            if (auto* pages = qobject_cast<QTabWidget*>(pane->parentWidget() ? pane->parentWidget()->parentWidget() : nullptr);
                pages && pages->currentWidget() != pane && pages->indexOf(pane) >= 0) {
                QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(pages->indexOf(pane)).center());
                TPlannerSession::Settle();
            }
            if (!pane->isVisible() || !pane->Room() || pane->Room()->ChildCount() == 0) {
                ADD_FAILURE() << "no room page to type into";
                return false;
            }
            // The room's first object clicked in its middle.
            TQV_Object* object = pane->Room()->GetChild(0);
            pane->View()->ScrollIntoView(object);
            TPlannerSession::Settle();
            const TGPPointF middle = object->GetCenterPt();
            const TPoint at = pane->View()->ViewToScreen(TPoint{qint32(middle.X), qint32(middle.Y)});
            main.activateWindow();
            if (!QTest::qWaitForWindowActive(&main)) QApplication::setActiveWindow(&main);
            QTest::mouseClick(pane->View(), Qt::LeftButton, {}, QPoint(at.X, at.Y));
            TPlannerSession::Settle();
            QSpinBox* box = pane->RotationBox();
            if (!QTest::qWaitFor([box] { return box->isVisible() && box->isEnabled(); }, 2000)) {
                ADD_FAILURE() << "the rotation field is off with " << pane->View()->Selection().size() << " chosen";
                return false;
            }
            QTest::mouseClick(box->findChild<QLineEdit*>(), Qt::LeftButton);
            if (!box->hasFocus()) {
                ADD_FAILURE() << "the rotation field takes no focus";
                return false;
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            typedAngle = 10 + (++turns % 300);
            TPlannerSession::KeyClicks(QApplication::focusWidget(), QString::number(typedAngle));
            return rotationTyped();
        };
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
        TWalkAnswers answers(out.filePath(QStringLiteral("files")), mailed);
        answers.PressButtons = typing == TTyping::Venue;
        // The commands whose first question keeps its accepting button for the last pass.
        QList<QPair<QPointer<QAction>, bool>> lastPass;
        // Runs the command until every button of the windows it reaches was pressed; false after
        // a failure.
        const auto walk = [&](const QPointer<QAction>& a, bool ticketWindow) {
            if (ticketWindow && !main.Ticketing()->Active()) {
                EXPECT_TRUE(S->Menu({"Reports", "Tickets"})) << "after " << last.toStdString();
            }
            if (!ticketWindow && main.Ticketing()->Active()) {
                EXPECT_TRUE(S->Menu({"Tickets", "Close Tickets"}));
            }
            if (cell && !cellTyped() && !typeCell()) {
                ADD_FAILURE() << "Quick Entry cannot be typed into after " << last.toStdString();
                return false;
            }
            if (rotation && !rotationTyped() && !typeRotation()) {
                ADD_FAILURE() << "Room Design's rotation cannot be typed into after " << last.toStdString();
                return false;
            }
            if (QWidget* busy = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a modal window stayed open: " << busy->objectName().toStdString() << " after " << last.toStdString();
                return false;
            }
            // What the room's and the Role Manager's commands act on stays chosen: a command
            // before may have let go of it.
            if (QPointer<TTableView> room = pane; room && a->parent() == room && room->View()->Selection().isEmpty() &&
                room->Room() && room->Room()->ChildCount() > 0)
                room->View()->SelectObject(room->Room()->GetChild(0), true);
            if (TFormRoleManager* manager = TFormRoleManager::Instance(false);
                manager && manager->RoleTreeFrame()->Actions().contains(a) && manager->RoleTreeFrame()->SelectedNodes().isEmpty())
                TPlannerSession::ClickFirstLeaf(manager->RoleTreeFrame()->RoleListTreeView(), false);
            UpdateEveryAction(main);
            if (!a || !a->isEnabled() || !a->isVisible()) return true;
            const QString name = WalkName(a, &main);
            SCOPED_TRACE(name.toStdString());
            const bool takes = CommandKind(a) == TCommandKind::TakesEvent;
            last = name;
            for (int run = 0; a; ++run) {
                answers.StartRun(name, takes, run == 0);
                if (!TriggerAndSettle(a, &main, name, 60000)) return false;
                for (QMenu* m : main.findChildren<QMenu*>())
                    if (m->isVisible()) m->hide();
                ++walked;
                const QString opened = answers.Opened.join(u',');
                if (takes && run == 0) takers << a->objectName();
                if (rotation) {
                    // A command that takes the event took the rotation typed, as leaving the
                    // field takes it; any other left it typed or took it, never dropped it.
                    if (takes) EXPECT_FALSE(rotationTyped()) << name.toStdString() << " takes the event and left the rotation being typed";
                    else EXPECT_LE(answers.Asked(), 1) << name.toStdString() << " asked " << answers.Asked() << " times";
                    EXPECT_TRUE(rotationTyped() || turned() == typedAngle)
                        << name.toStdString() << " dropped the rotation typed " << typedAngle << " (" << opened.toStdString() << "): the field shows "
                        << (roomPane() ? roomPane()->RotationBox()->text().toStdString() : std::string("nothing")) << ", the object is turned " << turned();
                } else if (cell) {
                    // The cell, ended as Enter ends it, holds what was typed.
                    if (takes) EXPECT_FALSE(cellTyped()) << name.toStdString() << " takes the event and left the cell being typed";
                    else EXPECT_LE(answers.Asked(), 1) << name.toStdString() << " asked " << answers.Asked() << " times";
                    // A command that takes the event, or a modal window that a command opens,
                    // ends the cell as Enter ends it: its text is in its cell.
                    EXPECT_TRUE(cellKept()) << name.toStdString() << " ended the cell being typed without its text (" << opened.toStdString() << ")";
                } else {
                    // The form asks for the command and each button that takes the event.
                    for (const TWalkAnswers::TStep& step : answers.Steps) {
                        if (step.Takes) EXPECT_EQ(step.Asked, 1) << step.Name.toStdString() << " takes the event and asked " << step.Asked << " times (" << opened.toStdString() << ")";
                        else EXPECT_LE(step.Asked, 1) << step.Name.toStdString() << " asked " << step.Asked << " times (" << opened.toStdString() << ")";
                    }
                    // What was put out was put out unasked (every question was cancelled).
                    const QStringList put = answers.PutOut();
                    if (!put.isEmpty()) {
                        bool own = false;
                        for (const TWalkAnswers::TStep& step : answers.Steps) own = own || OwnOutput(step.Name);
                        QStringList steps;
                        for (const TWalkAnswers::TStep& step : answers.Steps) steps << step.Name;
                        EXPECT_TRUE(own) << steps.join(QStringLiteral(", ")).toStdString() << " put out "
                                         << put.join(QStringLiteral(", ")).toStdString() << " without asking about the edits";
                    }
                    // Nothing took the typed text in, nothing dropped it.
                    QLineEdit* shown = EventFieldNow(main, "EVT_PLACE");
                    EXPECT_TRUE(main.Layout()->EventForm() == form && form->Frame()->IsModified() && shown && shown->text() == venue)
                        << name.toStdString() << " dropped the venue typed (" << opened.toStdString() << ")";
                }
                EXPECT_NE(Event()->GetField(QStringLiteral("EVT_PLACE")), venue) << name.toStdString() << " applied the venue";
                if (HasFailure()) return false;
                if (!answers.MoreToPress()) break;
                if (run == 30) {
                    ADD_FAILURE() << name.toStdString() << ": the walk could not press every button of " << opened.toStdString();
                    return false;
                }
            }
            if (a && answers.AcceptingLeft()) lastPass.append({a, ticketWindow});
            return true;
        };
        for (qsizetype i = 0; i < commands.size(); ++i) {
            const QPointer<QAction> a = commands[i];
            if (!a || skipped(a)) continue;
            const bool ticketWindow = i >= mainCommands;
            // The ticket mode has no Quick Entry: the cell is walked through the other windows.
            if (typing != TTyping::Venue && ticketWindow) break;
            if (!walk(a, ticketWindow)) return;
        }
        // The questions' accepting buttons last: they delete and reset what other commands work on.
        answers.AcceptQuestions = true;
        for (const auto& [a, ticketWindow] : std::as_const(lastPass))
            if (!walk(a, ticketWindow)) return;
        if (main.Ticketing()->Active()) {
            ASSERT_TRUE(S->Menu({"Tickets", "Close Tickets"}));
        }
        S.reset();
    }
    EXPECT_GT(walked, 100);
    // The commands that read the event for an output or replace part of it are among those
    // walked, from every window.
    for (const char* name : {"SAVEEVENT", "EXPORTGUESTLIST_EVENT", "IMPORTGUESTLIST_EVENT", "EXIT_ACTION", "PRINT_ROOM",
                             "SAVEPDF_ROOM", "COPY_SELECTION", "SAVE_PDF", "PRINT_TICKETSEL", "EMAIL_TICKETSEL",
                             "PRINTMARK_TICKETSEL", "PRINT_TICKET", "SAVE_ROLES", "COPY_ROLE", "DBRESULTS_IMPORT"})
        EXPECT_TRUE(takers.contains(QLatin1String(name))) << name;
    std::cout << walked << " runs of commands; these took the event: " << takers.join(u' ').toStdString() << std::endl;

    // Each command of a list that takes the event, on a row chosen with its record's name typed
    // and applied by Yes: when its work begins (its first window), or when it is done, the list's
    // selection and current row are the ones chosen.
    ASSERT_NO_FATAL_FAILURE(test::WriteClubSource(User.path()));
    Start("EN");
    S->LetPass(QStringLiteral("QWidget"));
    TQVMainForm& main = S->Form();
    const QPointer<TTableView> pane = main.RoomPanes()->TableViews().value(0);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(test::NewReport(*S, QStringLiteral("Guests"), QStringLiteral("Guest list")));
    TTmfViewer* viewer = main.ReportViewers()->FrontReportViewer();
    ASSERT_NE(viewer, nullptr);
    TFormDBExplorer* explorer = test::ShowClubRows(*S);
    ASSERT_NE(explorer, nullptr);
    TWalkAnswers answers(out.filePath(QStringLiteral("files")), mailed);
    answers.ApplyEdits = true;
    int names = 0;
    int checked = 0;
    // The ticket window's lists, on Emma's row, her first name typed on the guest form anew.
    QString emma = QStringLiteral("Emma");
    ASSERT_TRUE(S->Menu({"Reports", "Tickets"}));
    QList<QPointer<QAction>> listCommands;
    for (TTicketSelFrame* list : {main.Ticketing()->TicketForm()->PrintTree(), main.Ticketing()->TicketForm()->MailTree()})
        GatherActions(list, listCommands);
    ASSERT_TRUE(S->Menu({"Tickets", "Close Tickets"}));
    // The ticket window on its list of the command, Emma's row chosen there; the list.
    const auto chooseEmma = [&](QAction* a) -> TTicketSelFrame* {
        if (!main.Ticketing()->Active() && !S->Menu({"Reports", "Tickets"})) return nullptr;
        TQVTicketForm* window = main.Ticketing()->TicketForm();
        TTicketSelFrame* list = nullptr;
        for (TTicketSelFrame* l : {window->PrintTree(), window->MailTree()})
            if (l && l->Actions().contains(a)) list = l;
        if (!list) return nullptr;
        TPlannerSession::ShowTab(window, list == window->MailTree() ? QStringLiteral("Mail tickets") : QStringLiteral("Print tickets"));
        for (qint32 g = 0; g < Event()->GuestList()->Count(); ++g)
            if (TQV_Guest* guest = Event()->GuestList()->GetGuest(g);
                guest->FGuestData->GetField(QStringLiteral("FIRSTNAME")).startsWith(QLatin1String("Emma")))
                list->Tree()->selectionModel()->setCurrentIndex(list->Model()->IndexOf(list->GuestNode(guest)),
                                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        main.WindowServices()->UpdateActions();
        list->UpdateActions();
        return list;
    };
    for (const QPointer<QAction>& a : std::as_const(listCommands)) {
        if (!a || CommandKind(a) != TCommandKind::TakesEvent) continue;
        const QString name = a->objectName();
        SCOPED_TRACE(name.toStdString());
        // Only a command that is on for the row gets the name typed.
        TTicketSelFrame* list = chooseEmma(a);
        ASSERT_NE(list, nullptr);
        if (!a->isEnabled()) continue;
        ASSERT_TRUE(S->Menu({"Tickets", "Close Tickets"}));
        const QString typed = QStringLiteral("Emma%1").arg(++names);
        TQV_Guest* guest = TypeFirstName(emma, typed);
        ASSERT_NE(guest, nullptr);
        emma = typed;
        ASSERT_EQ(chooseEmma(a), list);
        ASSERT_TRUE(a->isEnabled());
        const TBaseTreeviewFrame::TTakenRows chosen = list->TakeRows();
        std::optional<TBaseTreeviewFrame::TTakenRows> atWork;
        answers.OnWorkBegun = [&] { atWork = list->TakeRows(); };
        answers.StartRun(name, true, true);
        ASSERT_TRUE(TriggerAndSettle(a, &main, name, 60000));
        EXPECT_EQ(answers.Asked(), 1) << name.toStdString() << ": " << answers.Opened.join(u'|').toStdString();
        EXPECT_EQ(guest->FGuestData->GetField(QStringLiteral("FIRSTNAME")), typed) << name.toStdString() << " did not apply the name";
        EXPECT_TRUE(atWork.value_or(list->TakeRows()) == chosen) << name.toStdString() << " acted on another row than the one chosen";
        ++checked;
        if (TFormWebView* mail = FormWebView(); mail->isVisible()) mail->close();
        if (HasFailure()) return;
    }
    // The Role Manager's list, on the role Press, its name typed anew.
    if (main.Ticketing()->Active()) {
        ASSERT_TRUE(S->Menu({"Tickets", "Close Tickets"}));
    }
    ASSERT_TRUE(S->Menu({"Seating", "Role Manager"}));
    TFormRoleManager* roles = TFormRoleManager::Instance(false);
    ASSERT_TRUE(roles && roles->isVisible());
    QString role = QStringLiteral("Press");
    for (QAction* a : roles->RoleTreeFrame()->Actions()) {
        if (CommandKind(a) != TCommandKind::TakesEvent) continue;
        const QString name = a->objectName();
        SCOPED_TRACE(name.toStdString());
        const QString typed = QStringLiteral("Press %1").arg(++names);
        const QPoint at = test::ClickRole(roles, role);
        QTreeView* tree = roles->RoleTreeFrame()->RoleListTreeView();
        ASSERT_TRUE(S->ContextMenu(tree->viewport(), at, {"Edit role"}));
        auto* field = TPlannerSession::FieldByLabel<QLineEdit>(roles, QStringLiteral("Name"));
        ASSERT_NE(field, nullptr);
        TPlannerSession::Type(field, typed);
        roles->RoleTreeFrame()->UpdateActions();
        if (!a->isEnabled()) continue;
        const QList<TFrameRoleTree::TTakenRole> chosen = roles->RoleTreeFrame()->TakeRoles();
        std::optional<QList<TFrameRoleTree::TTakenRole>> atWork;
        answers.OnWorkBegun = [&] { atWork = roles->RoleTreeFrame()->TakeRoles(); };
        answers.StartRun(name, true, true);
        ASSERT_TRUE(TriggerAndSettle(a, &main, name, 60000));
        EXPECT_EQ(answers.Asked(), 1) << name.toStdString() << ": " << answers.Opened.join(u'|').toStdString();
        EXPECT_NE(test::RoleNode(roles, typed), nullptr) << name.toStdString() << " did not apply the name";
        EXPECT_TRUE(atWork.value_or(roles->RoleTreeFrame()->TakeRoles()) == chosen)
            << name.toStdString() << " acted on another role than the one chosen";
        role = typed;
        ++checked;
        if (HasFailure()) return;
    }
    // The room's chosen table, a report page's report and the database explorer's chosen row,
    // Emma's first name typed anew on the guest form: what each command there acts on.
    roles->close();
    struct TTarget {
        QWidget* Window;
        std::function<void()> Choose;
        std::function<QString()> Chosen;
    };
    const TTarget targets[] = {
        {pane,
         [&] { pane->View()->SelectObject(pane->Room()->GetChild(0), true); },
         [&] {
             QStringList objects;
             for (const TQV_Object* o : pane->View()->Selection()) objects << QString::number(quintptr(o));
             return objects.join(u',');
         }},
        {viewer, [] {}, [viewer] { return viewer->EReport() ? viewer->EReport()->ShownName() : QString(); }},
        {explorer,
         [explorer] {
             QTreeWidget* rows = explorer->Frame()->GuestListTreeView;
             rows->setCurrentItem(rows->topLevelItem(0), 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
         },
         [explorer] {
             QStringList rows;
             for (const QTreeWidgetItem* row : explorer->Frame()->GuestListTreeView->selectedItems()) rows << row->text(0);
             return rows.join(u',');
         }},
    };
    for (const TTarget& target : targets) {
        QList<QPointer<QAction>> actions;
        GatherActions(target.Window, actions);
        for (const QPointer<QAction>& a : std::as_const(actions)) {
            if (!a || CommandKind(a) != TCommandKind::TakesEvent) continue;
            const QString name = a->objectName();
            SCOPED_TRACE(name.toStdString());
            const QString typed = QStringLiteral("Emma%1").arg(++names);
            TQV_Guest* guest = TypeFirstName(emma, typed);
            ASSERT_NE(guest, nullptr);
            emma = typed;
            target.Choose();
            main.WindowServices()->UpdateActions();
            if (auto* data = qobject_cast<TFormDBExplorer*>(target.Window)) data->Frame()->UpdateActions();
            if (!a->isEnabled()) continue;
            const QString chosen = target.Chosen();
            ASSERT_FALSE(chosen.isEmpty());
            std::optional<QString> atWork;
            answers.OnWorkBegun = [&] { atWork = target.Chosen(); };
            answers.StartRun(name, true, true);
            ASSERT_TRUE(TriggerAndSettle(a, &main, name, 60000));
            EXPECT_EQ(answers.Asked(), 1) << name.toStdString() << ": " << answers.Opened.join(u'|').toStdString();
            EXPECT_EQ(guest->FGuestData->GetField(QStringLiteral("FIRSTNAME")), typed) << name.toStdString() << " did not apply the name";
            // Without a window, a command whose own work lets go of what it acted on (a copy
            // of the room's selection clears it) shows by what it put out that it found it.
            const bool acted = atWork ? *atWork == chosen : target.Chosen() == chosen || !answers.PutOut().isEmpty();
            EXPECT_TRUE(acted) << name.toStdString() << " acted on another target than the one chosen";
            ++checked;
            if (HasFailure()) return;
        }
    }
    EXPECT_GE(checked, 14);
    S.reset();
}

} // namespace
} // namespace qv
