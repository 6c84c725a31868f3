#pragma once

// The second day of the wedding: what the planner does again, on another computer. The program
// is started anew with a fresh user folder, as a colleague's computer would have it, with the
// event file and the event database the first day saved; every report is printed again, the
// seats and pictures are read back, a second guest list of another shape is imported, tickets
// are printed on a computer without a printer, an imported guest is edited, a date is typed in
// the German form, a guest is dragged onto the Relations page and a group is made after the
// day's history. Each check compares with what the first day left, or with what the planner
// typed.

#include "planner_day.h"

#include "eventdata/role.h"
#include "eventdata/ticketing.h"
#include "guestviews/relations_grid.h"
#include "role_manager_steps.h"

#include <QDialogButtonBox>
#include <QPrintDialog>

namespace qv {
namespace {

class PlannerDay : public TPlannerDayOne {
protected:
    // ---- The first day's own role -----------------------------------------------------------

    // The planner's own role, made in the Role Manager with a picture: two empty seats
    // reserved for it through their context menu, two guests given it in the guest
    // form. Another computer knows the role only from the event.
    void OwnRole() {
        TQV_Role* role = test::NewRoleInRoleManager(*S, kOwnRole);
        ASSERT_NE(role, nullptr);
        OwnRoleID = role->RoleId();
        ASSERT_GT(OwnRoleID, 0);

        // Two free seats of the head table reserved for the role.
        ASSERT_TRUE(S->Menu({"View", "Seating"}));
        TQV_ViewControl* view = RoomView();
        ASSERT_NE(view, nullptr);
        QList<TQV_Seat*> free;
        for (TQV_Table* t : Tables(view->ObjTree()))
            for (qint32 k = 0; k < t->GetSeatCount() && free.size() < 2; ++k)
                if (!t->GetSeat(k)->GetGuest()) free << t->GetSeat(k);
        ASSERT_EQ(free.size(), 2) << "the room has no two free seats";
        for (TQV_Seat* seat : free) {
            view->ScrollIntoView(seat);
            TPlannerSession::Settle();
            EXPECT_TRUE(S->ContextMenu(view, OnScreen(view, seat), {"Seat Role", kOwnRole}));
            EXPECT_EQ(seat->GetSeatRole(), OwnRoleID) << "the seat is not reserved for the role";
        }

        // Two guests of the list given the role in the guest form.
        ASSERT_TRUE(S->Menu({"View", "Guests"}));
        for (int i : {2, 3}) {
            ClickGuest(i, {}, true);
            GuestFormTab(QStringLiteral("At the event"));
            auto* roles = TPlannerSession::FieldByLabel<QComboBox>(GuestFormPage(), QStringLiteral("Role"));
            ASSERT_NE(roles, nullptr);
            if (!roles->isEnabled()) TPlannerSession::Click(GuestFormPage(), QStringLiteral("Edit"));
            ASSERT_TRUE(TPlannerSession::Choose(roles, kOwnRole));
            TPlannerSession::Click(GuestFormPage(), QStringLiteral("Apply"));
            TPlannerSession::Settle();
            if (TQV_Guest* g = ListGuest(i)) {
                EXPECT_EQ(g->ERole(), OwnRoleID);
                EXPECT_GE(g->ImageIndex(), 0) << "the role's picture is not the guest's";
            }
        }
    }

    // ---- What the second day compares with ----------------------------------------------------

    // Every seat's reservation and every guest's role and picture, by GUID.
    QMap<QString, QString> Reservations() const {
        QMap<QString, QString> out;
        for (qint32 r = 0; r < Event()->RoomList()->Count(); ++r)
            for (TQV_Table* t : Tables(Event()->RoomList()->GetRoom(r)->group()))
                for (qint32 k = 0; k < t->GetSeatCount(); ++k)
                    out.insert(QStringLiteral("table %1 seat %2").arg(t->TableIndex()).arg(k),
                               QStringLiteral("reserved for %1").arg(t->GetSeat(k)->GetSeatRole()));
        for (qint32 i = 0; i < Guests()->Count(); ++i) {
            TQV_Guest* g = Guests()->GetGuest(i);
            out.insert(g->GuestName2() + u' ' + g->EGUID().toString(), QStringLiteral("role %1 picture %2").arg(g->ERole()).arg(g->ImageIndex()));
        }
        return out;
    }
    // What a report's PDF shows: its page count and the names on it, sorted.
    struct TPrinted {
        QString Pages;
        QStringList Names;
        bool operator==(const TPrinted&) const = default;
    };
    TPrinted Printed(const QString& pdf) const {
        TPrinted p;
        p.Pages = TPlannerSession::PdfInfo(pdf, QStringLiteral("Pages"));
        const QString text = ReadingText(pdf);
        for (qint32 i = 0; i < Guests()->Count(); ++i) {
            const QString name = Guests()->GetGuest(i)->GetFieldValue(QStringLiteral("FIRSTNAME")) + u' ' +
                                 Guests()->GetGuest(i)->GetFieldValue(QStringLiteral("SURNAME"));
            if (text.contains(name)) p.Names << name;
        }
        p.Names.sort();
        if (text.contains(QStringLiteral("Hochzeit Jäger & Weiß"))) p.Names.prepend(QStringLiteral("(the event's name)"));
        return p;
    }
    // Brings the page of that caption forward with a click on its tab; a review picture of it.
    void ShowPage(const QString& caption, const QString& picture) {
        QTabBar* tabs = S->Form().PageControl()->tabBar();
        for (int t = 0; t < tabs->count(); ++t)
            if (tabs->tabText(t).remove(u'&') == caption) {
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(t).center());
                TPlannerSession::Settle();
                if (!picture.isEmpty()) TPlannerSession::Picture(&S->Form(), picture);
                return;
            }
        ADD_FAILURE() << "no page " << caption.toStdString();
    }
    // The page count the report page in front shows beside its page number ("/ 4").
    QString ShownPages() const {
        for (QLabel* l : CurrentPage()->findChildren<QLabel*>())
            if (l->isVisible() && l->text().trimmed().startsWith(u'/')) return l->text().trimmed().mid(1).trimmed();
        return QStringLiteral("(none shown)");
    }
    // Every report of the event saved as PDF through Reports > Save as PDF, by report name.
    QMap<QString, TPrinted> PrintAll(const QString& suffix, const QStringList& path = {"Reports", "Save as PDF"}) {
        QMap<QString, TPrinted> out;
        for (qint32 r = 0; r < Event()->ReportList()->Count(); ++r) {
            const QString name = Event()->ReportList()->GetReport(r)->EName();
            // The planner looks at the report's page first.
            ShowPage(name, QStringLiteral("day2_report_") + name + suffix + QStringLiteral(".png"));
            EXPECT_EQ(ShownPages(), DayOnePrinted.value(name).Pages) << name.toStdString() << ": the report on screen has other pages";
            const QString pdf = Dir.filePath(name + suffix + QStringLiteral(".pdf"));
            S->OnFileDialog(pdf);
            if (!S->Menu(path + QStringList{name}) || !QFileInfo::exists(pdf)) {
                ADD_FAILURE() << "the report " << name.toStdString() << " was not saved as PDF";
                continue;
            }
            out.insert(name, Printed(pdf));
        }
        return out;
    }

    // ---- The second day ------------------------------------------------------------------------

    // Step 11: the program started again with a fresh user folder, the event file opened, every
    // report printed again: the same pages and names as on the first day; every seat's
    // reservation and every guest's picture as the first day left them. Then the same with the
    // event database.
    void ReopenOnAnotherComputer(const QString& file, bool printAll) {
        S.reset();
        S = std::make_unique<TPlannerSession>();
        S->OnFileDialog(file);
        ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
        ASSERT_NE(Event(), nullptr);
        ASSERT_EQ(Guests()->Count(), DayOneGuests);
        const QMap<QString, QString> reservations = Reservations();
        QStringList differ;
        for (auto it = DayOneReservations.cbegin(); it != DayOneReservations.cend(); ++it)
            if (reservations.value(it.key()) != it.value())
                differ << it.key() + QStringLiteral(": ") + it.value() + QStringLiteral(" -> ") + reservations.value(it.key());
        EXPECT_TRUE(differ.isEmpty()) << QFileInfo(file).fileName().toStdString() << ": " << differ.size()
                                      << " seat reservations or guests' pictures changed on another computer, e.g. "
                                      << differ.mid(0, 4).join(QStringLiteral("; ")).toStdString();
        const QString suffix = u'_' + QFileInfo(file).suffix();
        if (printAll) {
            const QMap<QString, TPrinted> printed = PrintAll(suffix);
            EXPECT_EQ(printed.keys(), DayOnePrinted.keys());
            for (auto it = DayOnePrinted.cbegin(); it != DayOnePrinted.cend(); ++it) {
                EXPECT_EQ(printed.value(it.key()).Pages, it.value().Pages) << it.key().toStdString() << ": other pages";
                EXPECT_EQ(printed.value(it.key()).Names, it.value().Names) << it.key().toStdString() << ": other names";
            }
            TPlannerSession::RenderPage(Dir.filePath(QStringLiteral("Tischkarten") + suffix + QStringLiteral(".pdf")), 1,
                                        QStringLiteral("day2_place_cards"), 60);
        } else {
            // The seating list alone from the event database.
            const QString name = QStringLiteral("Sitzordnung");
            ShowPage(name, QString());
            EXPECT_EQ(ShownPages(), DayOnePrinted.value(name).Pages) << "the seating list on screen has other pages";
            const QString pdf = Dir.filePath(name + suffix + QStringLiteral(".pdf"));
            S->OnFileDialog(pdf);
            ASSERT_TRUE(S->Menu({"Reports", "Save as PDF", name}));
            EXPECT_EQ(Printed(pdf), DayOnePrinted.value(name)) << "the seating list from the event database differs";
        }
    }

    // Step 12: a second list, shaped otherwise than the first (other columns in another order,
    // tabs, no byte order mark, English headings), imported while the program speaks German.
    // The dialog is taken as it opens: it must see the tabs and the headings itself.
    struct TLateGuest {
        QString Surname, First, City, Mail, Menu, Street, Country, Phone;
    };
    static QList<TLateGuest> SecondList() {
        return {{QStringLiteral("Lindqvist"), QStringLiteral("Astrid"), QStringLiteral("Malmö"), QStringLiteral("astrid@example.se"),
                 QStringLiteral("veggie"), QStringLiteral("Storgatan 1"), QStringLiteral("Schweden"), QStringLiteral("+46 40 123456")},
                {QStringLiteral("Ødegaard"), QStringLiteral("Nils"), QStringLiteral("Bergen"), QStringLiteral("nils@example.no"),
                 QString(), QStringLiteral("Bryggen 7"), QStringLiteral("Norwegen"), QString()},
                {QStringLiteral("Nowak"), QStringLiteral("Zofia"), QStringLiteral("Kraków"), QStringLiteral("zofia@example.pl"),
                 QStringLiteral("veggie"), QStringLiteral("Rynek 3"), QStringLiteral("PL"), QStringLiteral("+48 12 3456789")}};
    }
    static QByteArray SecondListFile() {
        QString text = QStringLiteral("Surname\tFirst name\tCity\tE-mail\tMenu\tStreet\tCountry\tPhone\n");
        for (const TLateGuest& g : SecondList())
            text += QStringList{g.Surname, g.First, g.City, g.Mail, g.Menu, g.Street, g.Country, g.Phone}.join(u'\t') + u'\n';
        return text.toUtf8();
    }
    void ImportSecondList() {
        ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
        const QString file = Dir.filePath(QStringLiteral("Nachzügler.txt"));
        test::WriteFile(file, SecondListFile());
        const qint32 before = Guests()->Count();
        S->OnFileDialog(file);
        S->OnDialog(QStringLiteral("FormDataImport"), [](QWidget* d) {
            TPlannerSession::Picture(d, QStringLiteral("day2_import_dialog.png"));
            TPlannerSession::Click(d, QStringLiteral("Gäste importieren"));
        });
        S->OnMessage(QStringLiteral("OK"));
        ASSERT_TRUE(S->Menu({"Datei", "Gäste importieren", "Aus einer Datei (CSV, Excel)..."}));
        ASSERT_EQ(Guests()->Count(), before + SecondList().size());
        for (const TLateGuest& l : SecondList()) {
            TQV_Guest* g = Guest(l.First, l.Surname);
            if (!g) continue;
            const QList<std::pair<const char*, QString>> fields{{"CITY", l.City},     {"EMAIL", l.Mail},       {"STREET", l.Street},
                                                                {"COUNTRY", l.Country}, {"PHONE", l.Phone}};
            for (const auto& [field, value] : fields)
                EXPECT_EQ(g->GetFieldValue(QString::fromLatin1(field)), value) << l.Surname.toStdString() << " " << field;
            // The import map turns "veggie" into the menu's own word.
            EXPECT_EQ(g->GetFieldValue(QStringLiteral("MENUE")), l.Menu.isEmpty() ? QString() : QStringLiteral("Vegetarian"))
                << l.Surname.toStdString();
        }
    }

    // Step 13: an imported guest whose country is longer than the form's limit of two letters:
    // the guest opened with a double-click, only the title changed, Apply. The country stays.
    void EditLongValues() {
        ASSERT_TRUE(S->Menu({"Ansicht", "Gäste"}));
        const QModelIndex row = TreeRow(QStringLiteral("Astrid"), QStringLiteral("Lindqvist"));
        ASSERT_TRUE(row.isValid()) << "the guest tree does not show Astrid Lindqvist";
        GuestTree()->scrollTo(row);
        const QPoint at = GuestTree()->visualRect(row).center();
        QTest::mouseClick(GuestTree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(GuestTree()->viewport(), Qt::LeftButton, {}, at);
        TPlannerSession::Settle();
        GuestFormTab(QStringLiteral("Kontakt"));
        auto* country = TPlannerSession::FieldByLabel<QLineEdit>(GuestFormPage(), QStringLiteral("Länderkennzeichen"));
        ASSERT_NE(country, nullptr);
        EXPECT_EQ(country->text(), QStringLiteral("Schweden")) << "the form cuts the stored country";
        GuestFormTab(QStringLiteral("Person"));
        auto* title = TPlannerSession::FieldByLabel<QLineEdit>(GuestFormPage(), QStringLiteral("Titel"));
        ASSERT_NE(title, nullptr);
        TPlannerSession::Type(title, QStringLiteral("Dr. med."));
        TPlannerSession::Click(GuestFormPage(), QStringLiteral("Übernehmen"));
        TPlannerSession::Settle();
        TQV_Guest* g = Guest(QStringLiteral("Astrid"), QStringLiteral("Lindqvist"));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->GetFieldValue(QStringLiteral("TITLE2")), QStringLiteral("Dr. med."));
        EXPECT_EQ(g->GetFieldValue(QStringLiteral("COUNTRY")), QStringLiteral("Schweden")) << "Apply cut the country";
    }

    // Step 14: a date typed into the German Event data page as the program writes dates.
    void TypeGermanDate() {
        ASSERT_TRUE(S->Menu({"Ansicht", "Veranstaltung"}));
        auto* date = TPlannerSession::FieldByLabel<QDateEdit>(CurrentPage(), QStringLiteral("Datum"));
        ASSERT_NE(date, nullptr);
        date->setFocus();
        QTest::keyClick(date, Qt::Key_Delete);
        TPlannerSession::KeyClicks(date, QStringLiteral("20.06.2027"));
        QTest::keyClick(date, Qt::Key_Tab);
        TPlannerSession::Click(CurrentPage(), QStringLiteral("Übernehmen"));
        TPlannerSession::Settle();
        EXPECT_EQ(date->date(), QDate(2027, 6, 20)) << "typed 20.06.2027, shown " << date->text().toStdString();
        EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_DATE")).left(10), QStringLiteral("2027-06-20"));
    }

    // A new group made after the day's history, with the guest form in front: the
    // guest tree shows it at once, empty as it is.
    void NewGroupAfterTheDay() {
        const int page = S->Form().PageControl()->indexOf(GuestFormPage());
        ASSERT_GE(page, 0);
        if (S->Form().PageControl()->currentIndex() != page) {
            QTabBar* tabs = S->Form().PageControl()->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
            TPlannerSession::Settle();
        }
        ASSERT_EQ(CurrentPage(), GuestFormPage()) << "the guest form is not in front";
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) {
            TPlannerSession::Type(TPlannerSession::FieldByLabel(d, QStringLiteral("Name der Gruppe")), QStringLiteral("Freunde aus Malmö"));
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        ASSERT_TRUE(S->Menu({"Gäste", "Neue Gruppe..."}));
        bool made = false;
        for (int g = 0; g < Event()->GroupList()->Count(); ++g)
            made = made || Event()->GroupList()->GetGroup(g)->GroupName() == QStringLiteral("Freunde aus Malmö");
        ASSERT_TRUE(made) << "Gäste > Neue Gruppe made no group";
        // In the tree and in sight, where the planner looks for it.
        const QModelIndex row = TreeRow(QStringLiteral("Freunde aus Malmö"), QStringLiteral("Freunde"));
        ASSERT_TRUE(row.isValid()) << "the new group is not in the guest tree";
        EXPECT_TRUE(GuestTree()->viewport()->rect().intersects(GuestTree()->visualRect(row)))
            << "the new group is out of sight in the guest tree";
    }

    // Step 15: a relation by drag and drop, as the Relations page asks for it: Astrid's form
    // open, Nils pressed in the guest tree and dragged onto the page. The form keeps Astrid while
    // the drag runs; after Apply she has Nils among her relations.
    void RelationByDrag() {
        TQV_Guest* astrid = Guest(QStringLiteral("Astrid"), QStringLiteral("Lindqvist"));
        TQV_Guest* nils = Guest(QStringLiteral("Nils"), QStringLiteral("Ødegaard"));
        ASSERT_TRUE(astrid && nils);
        ASSERT_TRUE(S->Menu({"Ansicht", "Gäste"}));
        const QModelIndex arow = TreeRow(QStringLiteral("Astrid"), QStringLiteral("Lindqvist"));
        ASSERT_TRUE(arow.isValid());
        GuestTree()->scrollTo(arow);
        QTest::mouseClick(GuestTree()->viewport(), Qt::LeftButton, {}, GuestTree()->visualRect(arow).center());
        QTest::mouseDClick(GuestTree()->viewport(), Qt::LeftButton, {}, GuestTree()->visualRect(arow).center());
        TPlannerSession::Settle();
        ASSERT_EQ(S->Form().GuestWindows()->GuestForm()->Guest(), astrid);
        GuestFormTab(QStringLiteral("Beziehungen"));
        auto* grid = GuestFormPage()->findChild<TRelationsGrid*>(QStringLiteral("GUESTLINKS"));
        ASSERT_TRUE(grid && grid->isVisible() && !grid->Rows().isEmpty()) << "the Relations page shows no rows";
        if (!S->Form().GuestWindows()->GuestForm()->FormEnabled()) TPlannerSession::Click(GuestFormPage(), QStringLiteral("Bearbeiten"));
        ASSERT_TRUE(S->Form().GuestWindows()->GuestForm()->FormEnabled()) << "Astrid's form is not open for editing";

        const QModelIndex nrow = TreeRow(QStringLiteral("Nils"), QStringLiteral("Ødegaard"));
        ASSERT_TRUE(nrow.isValid());
        GuestTree()->scrollTo(nrow);
        const QPoint from = GuestTree()->visualRect(nrow).center();
        const QPoint away = from + QPoint(0, 3 * QApplication::startDragDistance());
        QTest::mousePress(GuestTree()->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(GuestTree()->viewport(), away);
        EXPECT_EQ(S->Form().GuestWindows()->GuestForm()->Guest(), astrid) << "pressing on Nils replaced the guest being edited";
        // The drop onto the page with what the tree's drag carries, as the platform's drag
        // delivers it to the widget under the mouse.
        std::unique_ptr<TGuestDragObject> drag = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->MakeDragObject();
        ASSERT_NE(drag, nullptr);
        QWidget* target = grid->Rows().last()->GuestCombo();
        const QPoint at = target->mapTo(grid, target->rect().center());
        EXPECT_TRUE(DropOn(grid, *drag, at, kGuestDragActions)) << "the Relations page refuses Nils";
        QTest::mouseRelease(GuestTree()->viewport(), Qt::LeftButton, {}, away);
        TPlannerSession::Settle();
        TPlannerSession::Picture(&S->Form(), QStringLiteral("day2_relations_after_drop.png"));
        TPlannerSession::Click(GuestFormPage(), QStringLiteral("Übernehmen"));
        TPlannerSession::Settle();
        EXPECT_TRUE(astrid->GetFieldValue(QStringLiteral("GUESTLINKS")).contains(nils->EKey())) << "Astrid has no relation to Nils";
    }

    // Step 16: tickets printed on a computer without a printer, in German: the first goes
    // through the print dialog, where the planner picks a PDF file; the second prints once more
    // without asking, into a new file beside the first. Each ticket gets the next number and its
    // code.
    static void OnPrintDialog(TPlannerSession& s, const QString& pdf) {
        s.OnDialog(QStringLiteral("QPrintDialog"), [pdf](QWidget* d) {
            TPlannerSession::PrintToPdf(d, pdf, QStringLiteral("day2_print_dialog.png"));
        });
    }
    void TicketsWithoutAPrinter() {
        QList<TQV_Guest*> guests;
        for (qint32 i = 0; i < Guests()->Count() && guests.size() < 2; ++i) {
            TQV_Guest* g = Guests()->GetGuest(i);
            if (g->GetSeat() && Event()->Ticketing()->GetTicketNumber(g) == 0 && !HasEscortLink(g)) guests << g;
        }
        ASSERT_EQ(guests.size(), 2);
        ASSERT_TRUE(S->Menu({"Berichte", "Tickets"}));
        TQVTicketForm* window = S->Form().Ticketing() ? S->Form().Ticketing()->TicketForm() : nullptr;
        ASSERT_NE(window, nullptr) << "Berichte > Tickets shows no ticket window";
        // The numbers go on from the highest the first day gave.
        qint32 last = 0;
        for (qint32 i = 0; i < Guests()->Count(); ++i) last = std::max(last, Event()->Ticketing()->GetTicketNumber(Guests()->GetGuest(i)));
        EXPECT_GT(last, 0) << "the first day's ticket has no number";
        const QString pdf = Dir.filePath(QStringLiteral("Tickets/Tickets.pdf"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(pdf).absolutePath()));
        for (int n = 0; n < 2; ++n) {
            TQV_Guest* g = guests[n];
            ClickDayTicketCheck(*window->PrintTree(), window->PrintTree()->GuestNode(g));
            ASSERT_TRUE(g->IsSelectedForPrinting());
            S->OnMessage(QStringLiteral("OK"));
            S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) { TPlannerSession::Click(d, QStringLiteral("OK")); });
            if (n == 0) OnPrintDialog(*S, pdf);
            ASSERT_TRUE(S->Menu({"Tickets", "Drucken..."}));
            EXPECT_TRUE(g->TicketHasBeenPrinted()) << "ticket " << n + 1 << " was not printed";
            EXPECT_EQ(Event()->Ticketing()->GetTicketNumber(g), last + n + 1);
            const QString file = n == 0 ? pdf : Dir.filePath(QStringLiteral("Tickets/Tickets (2).pdf"));
            ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
            const QString code = QStringLiteral("https://tickets.quorvel.app/QVDB/ticketinfo?event=%1&guest=%2&seat=%3")
                                     .arg(Event()->EEventID().toString(QUuid::WithoutBraces), g->EGUID().toString(QUuid::WithoutBraces),
                                          g->GetSeat()->EGUID().toString(QUuid::WithoutBraces));
            EXPECT_EQ(TPlannerSession::BarCodes(TPlannerSession::RenderPage(file, 1, QStringLiteral("day2_ticket_%1").arg(n + 1))),
                      QStringList{code});
        }
        EXPECT_TRUE(S->Menu({"Tickets", "Tickets schließen"}));
    }

    static inline const QString kOwnRole = QStringLiteral("Trauzeugen");
    int OwnRoleID = -1;
    qint32 DayOneGuests = 0;
    QMap<QString, QString> DayOneReservations;
    QMap<QString, TPrinted> DayOnePrinted;
};

} // namespace
} // namespace qv
