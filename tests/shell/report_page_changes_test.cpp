// A report page made early in the day shows, prints, saves and mails the event as it is when it
// does so. The page of the guest costs and a page of place cards are made; then a price changes
// on the event's Costs page, a guest is renamed in the guest form, guests are imported and
// seated automatically. A page brought to the front shows the new figures and names; its PDF,
// mail and print buttons, File > Print, Ctrl+P and the toolbar's printer give them too, also when
// the event changed while the page stayed in front. In English and in German. Before, the pages
// kept the figures and names of their first run until the file was opened again.

#include "common/planner_session.h"
#include "common/stand_in_mail_client.h"
#include "common/test_support.h"
#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "foundation/localization.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/guest_tree_frame.h"
#include "new_report.h"
#include "plan/guest.h"
#include "plan/seat.h"
#include "report_pages.h"
#include "views/seated_room.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using test::TPlannerSession;

// What the planner sees and types, in one language.
struct TLanguage {
    const char* code;
    QStringList eventPage;     // the event's pages
    const char* costsTab;
    const char* standardMenu;  // the price field
    const char* apply;         // of the event and guest pages
    const char* total;         // the costs report's line
    const char* person;        // the guest form's page
    const char* surname;
    QStringList importFile;
    const char* separator;
    const char* semicolon;
    const char* headings;
    const char* importButton;
    QStringList seat;          // automatic seating
    QStringList print;         // File > Print
    const char* csvHeading;
};

const TLanguage kEnglish{"EN",
                         {"View", "Event"},
                         "Costs",
                         "Standard menu",
                         "Apply",
                         "Total",
                         "Person",
                         "Surname",
                         {"File", "Import Guests", "From a File (CSV, Excel)..."},
                         "Separator",
                         "Semicolon ( ; )",
                         "The first line holds column headings",
                         "Import guests",
                         {"Seating", "Seat Automatically"},
                         {"File", "Print..."},
                         "First name;Surname;Menu"};
const TLanguage kGerman{"DE",
                        {"Ansicht", "Veranstaltung"},
                        "Kosten",
                        "Standardmenü",
                        "Übernehmen",
                        "Gesamt",
                        "Person",
                        "Nachname",
                        {"Datei", "Gäste importieren", "Aus einer Datei (CSV, Excel)..."},
                        "Trennzeichen",
                        "Semikolon ( ; )",
                        "Die erste Zeile enthält Spaltenüberschriften",
                        "Gäste importieren",
                        {"Sitzordnung", "Automatisch platzieren"},
                        {"Datei", "Drucken..."},
                        "Vorname;Nachname;Menü"};

// The ways pages go out.
enum TOutput { ByPdfButton, ByMailButton, ByPrintButton, ByFilePrint, ByCtrlP, ByToolbarPrinter };
const char* OutputName(TOutput output) {
    switch (output) {
    case ByPdfButton: return "the page's PDF button";
    case ByMailButton: return "the page's mail button";
    case ByPrintButton: return "the page's print button";
    case ByFilePrint: return "File > Print";
    case ByCtrlP: return "Ctrl+P";
    case ByToolbarPrinter: return "the toolbar's printer";
    }
    return "";
}
const TOutput kOutputs[] = {ByPdfButton, ByMailButton, ByPrintButton, ByFilePrint, ByCtrlP, ByToolbarPrinter};

// Guests imported in batches of two, one batch before each step.
const char* const kImported[][2] = {{"Quirin", "Imhof"},   {"Rosalie", "Imhof"}, {"Siegfried", "Jansen"},
                                    {"Tamara", "Jansen"},  {"Ulrich", "Kranz"},  {"Vera", "Kranz"},
                                    {"Waltraud", "Lenz"},  {"Xaver", "Lenz"},    {"Yvonne", "Maurer"},
                                    {"Zacharias", "Maurer"}, {"Agathe", "Nolte"}, {"Bernhard", "Nolte"},
                                    {"Cäcilie", "Ortmann"}, {"Detlef", "Ortmann"}};

class ReportPageChanges : public ::testing::Test {
protected:
    // Four tables of ten; the guests of the last two have no seat yet. Every guest eats the
    // standard menu at 40.
    static constexpr int kTables = 4;
    static constexpr int kSeated = 20;

    void TearDown() override {
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }

    void Start(const TLanguage& l) {
        L = &l;
        S = std::make_unique<TPlannerSession>();
        const QString file = S->UserDir() + QStringLiteral("/wedding.qve");
        {
            test::TSeatedRoom seated(kTables, 2);
            for (TQV_Table* table : seated.Tables)
                if (table == seated.Tables[2] || table == seated.Tables[3])
                    for (qint32 s = 0; s < table->GetSeatCount(); ++s) table->GetSeat(s)->setGuestInternal(nullptr);
            seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Hall"));
            for (qint32 i = 0; i < seated.Event.GuestList()->Count(); ++i) {
                TQV_Guest* g = seated.Event.GuestList()->GetGuest(i);
                g->FGuestData->SetField(QStringLiteral("MENUE"), QStringLiteral("Standard"));
                (i < kSeated ? Seated : Unseated) << NameOf(g);
            }
            seated.Event.SetField(QStringLiteral("EVT_Standard_COST"), QStringLiteral("40.00"));
            QString error;
            ASSERT_TRUE(SaveEventXMLFile(seated.Event, file, error)) << error.toStdString();
        }
        SetDataServices(&S->Form());
        S->OnFileDialog(file);
        ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
        Guests = Event()->GuestList()->Count();
        ASSERT_TRUE(test::NewReport(*S, QStringLiteral("Costs"), QStringLiteral("Guest costs")));
        ASSERT_TRUE(test::NewReport(*S, QStringLiteral("Cards"), QStringLiteral("Place cards"), QStringLiteral("Place card")));
        if (QLatin1String(l.code) == QLatin1String("DE")) {
            ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
        }
    }

    TQV_Event* Event() const { return S->Form().Hub()->EventData(); }
    static QString NameOf(const TQV_Guest* g) {
        return g->FGuestData->GetField(QStringLiteral("FIRSTNAME")) + u' ' + g->FGuestData->GetField(QStringLiteral("SURNAME"));
    }
    // An amount as the report prints it in the language, with the currency of the settings.
    QString Money(double value) const {
        const bool german = QLatin1String(L->code) == QLatin1String("DE");
        const QString number = QLocale(german ? QLocale::German : QLocale::English).toString(value, 'f', 2);
        return german ? number + QStringLiteral(" €") : QStringLiteral("€") + number;
    }
    QString TotalLine(int guests, double price) const {
        return QString::fromUtf8(L->total) + u' ' + Money(guests * price);
    }
    // The text of the pages a viewer shows.
    // The texts of the pages a viewer shows, word after word ("T x y text" lines of the page
    // description); amounts keep their currency with a space that does not break.
    static QString PageText(const TTmfViewer* viewer) {
        QString text;
        if (viewer)
            for (const QString& line : viewer->PageLines())
                if (line.startsWith(QStringLiteral("T "))) text += line.section(u' ', 3);
        return text.replace(QChar(0xA0), u' ');
    }

    // The price of the standard menu typed on the event's Costs page and applied there.
    void ChangeStandardPrice(const QString& price) {
        ASSERT_TRUE(S->Menu(L->eventPage));
        QWidget* page = S->Form().PageControl()->currentWidget();
        ASSERT_NE(page, nullptr);
        for (QTabBar* bar : page->findChildren<QTabBar*>())
            for (int t = 0; t < bar->count(); ++t)
                if (bar->isVisible() && bar->tabText(t).remove(u'&') == QString::fromUtf8(L->costsTab))
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
        TPlannerSession::Settle();
        auto* field = TPlannerSession::FieldByLabel<QLineEdit>(page, QString::fromUtf8(L->standardMenu));
        ASSERT_NE(field, nullptr);
        TPlannerSession::Type(field, price);
        QTest::keyClick(field, Qt::Key_Return);
        TPlannerSession::Click(page, QString::fromUtf8(L->apply));
        ASSERT_EQ(Event()->GetField(QStringLiteral("EVT_Standard_COST")).toDouble(), price.toDouble());
    }

    // A guest opened with a double-click in the guest list, renamed in the guest form, applied.
    void Rename(TQV_Guest* guest, const QString& surname) {
        TGuestTreeviewFrame* list = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame();
        QTreeView* tree = list->Tree();
        TTreeNode* node = list->GuestNode(guest);
        ASSERT_NE(node, nullptr);
        const QModelIndex row = list->Model()->IndexOf(node);
        tree->scrollTo(row);
        const QPoint at = tree->visualRect(row).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        TPlannerSession::Settle();
        TGuestForm1* form = S->Form().GuestWindows()->GuestForm();
        ASSERT_TRUE(form && form->Guest() == guest) << "the guest form did not open on the guest";
        for (QTabBar* bar : form->findChildren<QTabBar*>())
            for (int t = 0; t < bar->count(); ++t)
                if (bar->isVisible() && bar->tabText(t).remove(u'&') == QString::fromUtf8(L->person))
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
        QWidget* field = TPlannerSession::FieldByLabel(form, QString::fromUtf8(L->surname));
        ASSERT_NE(field, nullptr);
        TPlannerSession::Type(field, surname);
        TPlannerSession::Click(form, QString::fromUtf8(L->apply));
        TPlannerSession::Settle();
        ASSERT_EQ(guest->FGuestData->GetField(QStringLiteral("SURNAME")), surname);
    }

    // The next batch of two guests (standard menu) through File > Import Guests; their names.
    QStringList ImportBatch() {
        QStringList names;
        QByteArray csv = QByteArray(L->csvHeading) + "\r\n";
        for (int i = 0; i < 2; ++i, ++FImported) {
            csv += QByteArray(kImported[FImported][0]) + ';' + kImported[FImported][1] + ";Standard\r\n";
            names << QString::fromUtf8(kImported[FImported][0]) + u' ' + QString::fromUtf8(kImported[FImported][1]);
        }
        const QString file = Out.filePath(QStringLiteral("guests%1.csv").arg(FImported));
        test::WriteFile(file, csv);
        const TLanguage* l = L;
        S->OnFileDialog(file);
        S->OnDialog(QStringLiteral("FormDataImport"), [l](QWidget* d) {
            auto* sep = TPlannerSession::FieldByLabel<QComboBox>(d, QString::fromUtf8(l->separator));
            ASSERT_NE(sep, nullptr);
            ASSERT_TRUE(TPlannerSession::Choose(sep, QString::fromUtf8(l->semicolon)));
            TPlannerSession::Tick(d, QString::fromUtf8(l->headings));
            TPlannerSession::Click(d, QString::fromUtf8(l->importButton));
        });
        S->OnMessage(QStringLiteral("OK"));
        EXPECT_TRUE(S->Menu(L->importFile));
        Guests += 2;
        EXPECT_EQ(Event()->GuestList()->Count(), Guests);
        return names;
    }

    // The guests of these names picked in the guest list and seated automatically.
    void SeatAutomatically(const QStringList& names) {
        TGuestTreeviewFrame* list = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame();
        QTreeView* tree = list->Tree();
        bool first = true;
        for (const QString& name : names) {
            TQV_Guest* guest = nullptr;
            for (qint32 i = 0; i < Event()->GuestList()->Count(); ++i)
                if (NameOf(Event()->GuestList()->GetGuest(i)) == name) guest = Event()->GuestList()->GetGuest(i);
            ASSERT_NE(guest, nullptr) << name.toStdString();
            TTreeNode* node = list->GuestNode(guest);
            ASSERT_NE(node, nullptr) << name.toStdString();
            const QModelIndex row = list->Model()->IndexOf(node);
            tree->scrollTo(row);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, first ? Qt::KeyboardModifiers() : Qt::ControlModifier,
                              tree->visualRect(row).center());
            first = false;
        }
        TPlannerSession::Settle();
        S->LetPass(QStringLiteral("qv::TFormProgressDialog"));
        ASSERT_TRUE(S->Menu(L->seat));
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 20000));
        for (const QString& name : names)
            for (qint32 i = 0; i < Event()->GuestList()->Count(); ++i)
                if (NameOf(Event()->GuestList()->GetGuest(i)) == name) {
                    EXPECT_NE(Event()->GuestList()->GetGuest(i)->GetSeat(), nullptr) << name.toStdString() << " has no seat";
                }
    }

    // The names of the guests with a seat.
    QStringList SeatedNames() const {
        QStringList names;
        for (qint32 i = 0; i < Event()->GuestList()->Count(); ++i)
            if (Event()->GuestList()->GetGuest(i)->GetSeat()) names << NameOf(Event()->GuestList()->GetGuest(i));
        return names;
    }
    // Whether the page shows one card of each of these guests and of nobody else of the event.
    bool ShowsCardsOf(const TTmfViewer* page, const QStringList& names) const {
        const QString text = PageText(page);
        for (qint32 i = 0; i < Event()->GuestList()->Count(); ++i) {
            const QString name = NameOf(Event()->GuestList()->GetGuest(i));
            if (text.count(name) != (names.contains(name) ? 1 : 0)) return false;
        }
        return true;
    }
    // The page, left where it is, shows the cards of these guests once the change has settled;
    // or it says that the event changed since it was made, and its Refresh shows them.
    void ExpectPageFollows(TTmfViewer* page, const QStringList& names, const char* after) {
        SCOPED_TRACE(after);
        if (QTest::qWaitFor([&] { return ShowsCardsOf(page, names); }, 10000)) {
            EXPECT_FALSE(page->SaysOutOfDate());
            return;
        }
        ASSERT_TRUE(page->SaysOutOfDate()) << "the page shows the old cards as current:\n" << PageText(page).toStdString();
        auto* refresh = page->OutOfDateNote()->findChild<QToolButton*>(QStringLiteral("OutOfDateRefresh"));
        ASSERT_TRUE(refresh && refresh->isVisible());
        QTest::mouseClick(refresh, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsCardsOf(page, names); }, 10000)) << PageText(page).toStdString();
        EXPECT_FALSE(page->SaysOutOfDate());
    }

    // The pages of the report in front sent out that way; the text of what went out.
    QString SendOut(TOutput output, const QString& name) {
        TTmfViewer* viewer = qobject_cast<TTmfViewer*>(S->Form().PageControl()->currentWidget());
        EXPECT_NE(viewer, nullptr) << "no report page in front";
        if (!viewer) return {};
        const QString pdf = Out.filePath(name + QStringLiteral(".pdf"));
        const auto printDialog = [this, pdf] {
            S->OnDialog(QStringLiteral("QPrintDialog"), [pdf](QWidget* d) { TPlannerSession::PrintToPdf(d, pdf, QString()); });
        };
        switch (output) {
        case ByPdfButton:
            S->OnFileDialog(pdf);
            EXPECT_TRUE(test::ClickViewerButton(*S, *viewer, QStringLiteral("SAVE_PDF")));
            break;
        case ByMailButton: {
            Mail.EndsWith(0);
            EXPECT_TRUE(test::ClickViewerButton(*S, *viewer, QStringLiteral("SEND_PDF")));
            QString attached;
            for (const QString& arg : Mail.Args())
                if (arg.endsWith(QStringLiteral(".pdf"))) attached = arg;
            EXPECT_FALSE(attached.isEmpty()) << "no PDF went to the mail client";
            if (attached.isEmpty()) return {};
            EXPECT_TRUE(QFile::copy(attached, pdf));
            break;
        }
        case ByPrintButton:
            printDialog();
            EXPECT_TRUE(test::ClickViewerButton(*S, *viewer, QStringLiteral("ActionPrint")));
            break;
        case ByFilePrint:
            printDialog();
            EXPECT_TRUE(S->Menu(L->print));
            break;
        case ByCtrlP:
            printDialog();
            S->Form().activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&S->Form()));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &S->Form(), Qt::Key_P,
                            Qt::ControlModifier);
            TPlannerSession::Settle();
            EXPECT_TRUE(S->AllDialogsAnswered());
            break;
        case ByToolbarPrinter:
            printDialog();
            EXPECT_TRUE(S->ToolButton(
                LocalizeString(QStringLiteral("ACTION_CAPTIONS"), QStringLiteral("PRINT"), QStringLiteral("Print...")).remove(u'&')));
            break;
        }
        EXPECT_TRUE(QFileInfo::exists(pdf)) << OutputName(output) << " gave no pages";
        QString text = TPlannerSession::PdfText(pdf);
        return text.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
    }

    const TLanguage* L = nullptr;
    std::unique_ptr<TPlannerSession> S;
    test::TStandInMailClient Mail;
    QTemporaryDir Out;
    QStringList Seated;
    QStringList Unseated;
    int Guests = 0;
    int FImported = 0;
};

// The guest costs: a price changed on the event's page shows once the page is brought to the
// front; guests imported while the page stays in front are in every way out.
TEST_F(ReportPageChanges, TheGuestCostsFollowThePricesAndGuests) {
    for (const TLanguage* l : {&kEnglish, &kGerman}) {
        SCOPED_TRACE(l->code);
        FImported = 0;
        ASSERT_NO_FATAL_FAILURE(Start(*l));
        TTmfViewer* costs = test::ShowReportPage(*S, QStringLiteral("Costs"));
        ASSERT_NE(costs, nullptr);
        EXPECT_TRUE(PageText(costs).contains(Money(Guests * 40.0))) << PageText(costs).toStdString();

        ASSERT_NO_FATAL_FAILURE(ChangeStandardPrice(QStringLiteral("47")));
        ASSERT_EQ(test::ShowReportPage(*S, QStringLiteral("Costs")), costs);
        EXPECT_TRUE(PageText(costs).contains(Money(Guests * 47.0))) << "the page kept its first figures";
        TPlannerSession::Picture(&S->Form(), QStringLiteral("report_page_after_price_%1.png").arg(QLatin1String(l->code)));

        // The report's settings from its tab's menu, confirmed with OK: the report runs again.
        ImportBatch();
        S->OnDialog(QStringLiteral("ReportForm1"), [](QWidget* d) { TPlannerSession::Click(d, QStringLiteral("CLOSE_OK")); });
        QTabBar* tabs = S->Form().PageControl()->tabBar();
        ASSERT_TRUE(S->ContextMenu(tabs, tabs->tabRect(S->Form().PageControl()->indexOf(costs)).center(),
                                   {LocalizeString(QStringLiteral("ACTION_CAPTIONS"), QStringLiteral("EDITREPORT"), QString())}));
        EXPECT_TRUE(PageText(costs).contains(Money(Guests * 47.0))) << "the report's settings confirmed kept the figures";

        for (const TOutput output : kOutputs) {
            SCOPED_TRACE(OutputName(output));
            ImportBatch();
            ASSERT_EQ(S->Form().PageControl()->currentWidget(), costs) << "the page did not stay in front";
            const QString text = SendOut(output, QStringLiteral("costs_%1_%2").arg(QLatin1String(l->code)).arg(int(output)));
            EXPECT_TRUE(text.contains(TotalLine(Guests, 47.0))) << TotalLine(Guests, 47.0).toStdString() << "\n" << text.toStdString();
            EXPECT_TRUE(PageText(costs).contains(Money(Guests * 47.0))) << "the page shows other figures than went out";
        }
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }
}

// Place cards: a guest renamed in the guest form shows once the page is brought to the front;
// guests imported and seated automatically while the page stays in front have their cards in
// every way out.
TEST_F(ReportPageChanges, PlaceCardsFollowTheSeatingAndTheNames) {
    for (const TLanguage* l : {&kEnglish, &kGerman}) {
        SCOPED_TRACE(l->code);
        FImported = 0;
        Seated.clear();
        Unseated.clear();
        ASSERT_NO_FATAL_FAILURE(Start(*l));
        TTmfViewer* cards = test::ShowReportPage(*S, QStringLiteral("Cards"));
        ASSERT_NE(cards, nullptr);
        for (const QString& name : std::as_const(Seated)) EXPECT_TRUE(PageText(cards).contains(name)) << name.toStdString();

        TQV_Guest* renamed = nullptr;
        for (qint32 i = 0; i < Event()->GuestList()->Count(); ++i)
            if (NameOf(Event()->GuestList()->GetGuest(i)) == Seated.first()) renamed = Event()->GuestList()->GetGuest(i);
        ASSERT_NE(renamed, nullptr);
        const QString before = Seated.first();
        ASSERT_NO_FATAL_FAILURE(Rename(renamed, QStringLiteral("Bergmann-Ost")));
        Seated.first() = NameOf(renamed);
        ASSERT_EQ(test::ShowReportPage(*S, QStringLiteral("Cards")), cards);
        EXPECT_TRUE(PageText(cards).contains(Seated.first())) << "the page kept the name of its first run";
        EXPECT_FALSE(PageText(cards).contains(before));

        for (const TOutput output : kOutputs) {
            SCOPED_TRACE(OutputName(output));
            const QStringList batch = ImportBatch();
            ASSERT_NO_FATAL_FAILURE(SeatAutomatically(batch));
            Seated << batch;
            ASSERT_EQ(S->Form().PageControl()->currentWidget(), cards) << "the page did not stay in front";
            const QString text = SendOut(output, QStringLiteral("cards_%1_%2").arg(QLatin1String(l->code)).arg(int(output)));
            for (const QString& name : std::as_const(Seated)) EXPECT_EQ(text.count(name), 1) << name.toStdString();
            EXPECT_EQ(text.count(before), 0) << "the old name went out";
            for (const QString& name : batch) EXPECT_TRUE(PageText(cards).contains(name)) << name.toStdString();
        }
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }
}

// Place cards in front, Guests > Select All, Seating > Seat Automatically: the page in front shows
// the cards of every guest seated, without a switch of pages. The same page undocked into a
// window of its own follows a guest taken off his seat in the main window. Before, a page on
// screen kept the cards of its last run until it was brought to the front again.
TEST_F(ReportPageChanges, PlaceCardsOnScreenFollowTheEventWithoutATabSwitch) {
    ASSERT_NO_FATAL_FAILURE(Start(kEnglish));
    TTmfViewer* cards = test::ShowReportPage(*S, QStringLiteral("Cards"));
    ASSERT_NE(cards, nullptr);
    ASSERT_TRUE(ShowsCardsOf(cards, Seated)) << PageText(cards).toStdString();
    QTabWidget* pages = S->Form().PageControl();
    const int tab = pages->indexOf(cards);

    ASSERT_TRUE(S->Menu({"Guests", "Select All"}));
    S->LetPass(QStringLiteral("qv::TFormProgressDialog"));
    ASSERT_TRUE(S->Menu({"Seating", "Seat Automatically"}));
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 20000));
    ASSERT_EQ(SeatedNames().size(), Guests) << "Seat Automatically left guests without a seat";
    ExpectPageFollows(cards, SeatedNames(), "Seat Automatically");
    EXPECT_EQ(pages->currentWidget(), cards);
    EXPECT_EQ(pages->indexOf(cards), tab);

    // The page dragged out of the tabs into a window of its own; the planner takes a guest off
    // his seat in the main window's guest list.
    QTabBar* bar = pages->tabBar();
    const QPoint at = bar->tabRect(tab).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, at);
    QTest::mouseMove(bar, at + QPoint(0, bar->height() + 80));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at + QPoint(0, bar->height() + 80));
    TPlannerSession::Settle();
    ASSERT_EQ(pages->indexOf(cards), -1) << "the page was not undocked";
    ASSERT_TRUE(cards->isWindow() && cards->isVisible());
    S->Form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&S->Form()));
    TGuestTreeviewFrame* list = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame();
    TQV_Guest* unseated = Event()->GuestList()->GetGuest(0);
    const QModelIndex row = list->Model()->IndexOf(list->GuestNode(unseated));
    list->Tree()->scrollTo(row);
    const QPoint on = list->Tree()->visualRect(row).center();
    QTest::mouseClick(list->Tree()->viewport(), Qt::LeftButton, {}, on);
    ASSERT_TRUE(S->ContextMenu(list->Tree()->viewport(), on, {QStringLiteral("Unseat")}));
    ASSERT_EQ(unseated->GetSeat(), nullptr);
    ExpectPageFollows(cards, SeatedNames(), "a guest unseated in the main window");
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace
} // namespace qv
