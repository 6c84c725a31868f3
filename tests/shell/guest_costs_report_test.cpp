// A planner types the prices per guest on the Costs page of the event data and prints the
// report of the guest costs: the prices as typed, the menus and drinks summed over the guests'
// choices, music and photography, and the total, in the currency of the settings. Then, in
// German, one price changed and the same report printed again. Prices stored in either number
// format stay as they are until the planner types over them; a drink and a menu of the same
// name each have their own price; a short date typed over the event's date is taken by a click
// on Apply.

#include "common/planner_session.h"
#include "common/test_support.h"
#include "controls/dock_controls.h"
#include "controls/numeric_edit.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "foundation/localization.h"
#include "eventdata/event_xml_file.h"
#include "new_report.h"
#include "plan/guest.h"

#include <QClipboard>
#include <QDateEdit>
#include <QTabBar>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

struct TCostGuest {
    const char* first;
    const char* menu;
    const char* drink;
};

class GuestCosts : public ::testing::Test {
protected:
    void SetUp() override { S = std::make_unique<TPlannerSession>(); }

    // The language chosen in the test is the process's: the next test starts in English.
    void TearDown() override {
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }

    // Writes an event file with these event fields and guests and opens it through the File menu.
    void Open(const QList<std::pair<const char*, const char*>>& fields, const QList<TCostGuest>& guests) {
        const QString path = S->UserDir() + QStringLiteral("/costs.qve");
        {
            TQV_Event event;
            for (const auto& [name, value] : fields) event.SetField(QLatin1String(name), QString::fromUtf8(value));
            for (const TCostGuest& g : guests) {
                TQV_Guest* guest = event.AddNewGuest();
                guest->GetEDataset()->SetField(QStringLiteral("FIRSTNAME"), QLatin1String(g.first));
                guest->GetEDataset()->SetField(QStringLiteral("SURNAME"), QStringLiteral("Brandt"));
                if (*g.menu) guest->GetEDataset()->SetField(QStringLiteral("MENUE"), QLatin1String(g.menu));
                if (*g.drink) guest->GetEDataset()->SetField(QStringLiteral("DRINK"), QLatin1String(g.drink));
                guest->UpdateGuestName();
            }
            QString error;
            ASSERT_TRUE(SaveEventXMLFile(event, path, error)) << error.toStdString();
        }
        SetDataServices(&S->Form());
        S->OnFileDialog(path);
        ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
    }
    // A fresh program in the language given ("EN", "DE"), Anna's event with these fields opened.
    void OpenIn(const char* lang, const QList<std::pair<const char*, const char*>>& fields) {
        S.reset();
        S = std::make_unique<TPlannerSession>();
        ASSERT_NO_FATAL_FAILURE(Open(fields, {{"Anna", "Vegan", ""}}));
        if (QLatin1String(lang) == QLatin1String("DE")) {
            ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
        }
    }
    TQV_Event* Event() const { return S->Form().Hub()->EventData(); }

    // A page of the event data in front, shown through the given menu path.
    QWidget* EventPage(const QStringList& menu, const QString& tab) {
        if (!S->Menu(menu)) return nullptr;
        QWidget* page = S->Form().PageControl()->currentWidget();
        if (page == nullptr) return nullptr;
        for (QTabBar* bar : page->findChildren<QTabBar*>())
            for (int t = 0; t < bar->count(); ++t)
                if (bar->isVisible() && bar->tabText(t).remove(u'&') == tab)
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
        TPlannerSession::Settle();
        return page;
    }
    static QLineEdit* PriceField(QWidget* page, const QString& label) {
        auto* field = TPlannerSession::FieldByLabel<QLineEdit>(page, label);
        EXPECT_NE(field, nullptr) << "no field " << label.toStdString();
        return field;
    }
    // A click into a field, its window brought to the front first as the window system does.
    static void ClickInto(QWidget* field, QPoint at = QPoint()) {
        field->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(field->window()));
        QTest::mouseClick(field, Qt::LeftButton, {}, at.isNull() ? field->rect().center() : at);
        TPlannerSession::Settle();
        ASSERT_TRUE(field->hasFocus());
    }
    static void TypePrice(QWidget* page, const QString& label, const QString& price) {
        QWidget* field = PriceField(page, label);
        ASSERT_NE(field, nullptr);
        TPlannerSession::Type(field, price);
        // The amount is taken when the typing is finished.
        QTest::keyClick(field, Qt::Key_Return);
    }
    // The report saved as PDF through the report menu; its text, blanks folded.
    QString SavedAsPdf(const QStringList& menu, const QString& name, const QString& picture) {
        QString text = S->MenuToPdf(menu + QStringList{name}, FOut.filePath(picture + QStringLiteral(".pdf")), picture);
        text.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
        return text;
    }

    QTemporaryDir FOut;
    std::unique_ptr<TPlannerSession> S;
};

TEST_F(GuestCosts, PricesOfTheEventDataSumToTheGuestCostsAndTheirTotal) {
    // Two vegan menus and a children's one; one non-alcoholic drink, one guest without.
    ASSERT_NO_FATAL_FAILURE(Open({}, {{"Anna", "Vegan", "Non-alcoholic"}, {"Bert", "Vegan", ""}, {"Clara", "Children", ""}}));
    QWidget* page = EventPage({"View", "Event"}, QStringLiteral("Costs"));
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(TypePrice(page, QStringLiteral("Vegan menu"), QStringLiteral("42.50")));
    ASSERT_NO_FATAL_FAILURE(TypePrice(page, QStringLiteral("Children's menu"), QStringLiteral("15")));
    ASSERT_NO_FATAL_FAILURE(TypePrice(page, QStringLiteral("Non-alcoholic drinks"), QStringLiteral("8.25")));
    ASSERT_NO_FATAL_FAILURE(TypePrice(page, QStringLiteral("DJ (whole event)"), QStringLiteral("600")));
    ASSERT_NO_FATAL_FAILURE(TypePrice(page, QStringLiteral("Photographer (whole event)"), QStringLiteral("450.50")));
    TPlannerSession::Picture(page, QStringLiteral("guest_costs_page_EN.png"));
    TPlannerSession::Click(page, QStringLiteral("Apply"));

    ASSERT_TRUE(test::NewReport(*S, QStringLiteral("Costs"), QStringLiteral("Guest costs")));
    const QString text = SavedAsPdf({"Reports", "Save as PDF"}, QStringLiteral("Costs"), QStringLiteral("guest_costs_report_EN"));
    // Menus: 2 x 42.50 + 15; drinks: 8.25; music and photography: 600 + 450.50. Every amount
    // in the program's number format with the currency of the settings (euros unless changed).
    for (const char* line : {"Vegan menu €42.50", "Children's menu €15.00", "Standard menu €0.00", "Menus €100.00",
                             "Drinks €8.25", "Music and photography €1,050.50", "Total €1,158.75"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();

    // In German: the vegan menu costs more now; the same report follows.
    ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
    page = EventPage({"Ansicht", "Veranstaltung"}, QStringLiteral("Kosten"));
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(TypePrice(page, QStringLiteral("Veganes Menü"), QStringLiteral("50")));
    TPlannerSession::Picture(page, QStringLiteral("guest_costs_page_DE.png"));
    TPlannerSession::Click(page, QStringLiteral("Übernehmen"));
    const QString german = SavedAsPdf({"Berichte", "Als PDF speichern"}, QStringLiteral("Costs"), QStringLiteral("guest_costs_report_DE"));
    for (const char* line : {"Veganes Menü 50,00 €", "Kindermenü 15,00 €", "DJ 600,00 €", "Menüs 115,00 €",
                             "Gesamt 1.173,75 €"})
        EXPECT_TRUE(german.contains(QString::fromUtf8(line))) << line << "\n" << german.toStdString();
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// The currency is one setting: the price fields and the report show the one chosen there, in
// English and in German alike.
TEST_F(GuestCosts, TheCurrencyOfTheSettingsShowsOnThePageAndInTheReport) {
    ASSERT_NO_FATAL_FAILURE(Open({{"EVT_Vegan_COST", "42.50"}}, {{"Anna", "Vegan", ""}}));
    S->OnDialog(QStringLiteral("ConfigForm"), [](QWidget* d) {
        auto* currency = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Currency"));
        ASSERT_NE(currency, nullptr);
        EXPECT_EQ(currency->text(), QStringLiteral("€"));
        TPlannerSession::Type(currency, QStringLiteral("CHF"));
        TPlannerSession::Picture(d, QStringLiteral("settings_currency_EN.png"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ASSERT_TRUE(S->Menu({"Options", "Settings..."}));
    ASSERT_TRUE(test::NewReport(*S, QStringLiteral("Costs"), QStringLiteral("Guest costs")));
    for (const char* lang : {"EN", "DE"}) {
        SCOPED_TRACE(lang);
        const bool german = QLatin1String(lang) == QLatin1String("DE");
        if (german) {
            ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
        }
        QWidget* page = german ? EventPage({"Ansicht", "Veranstaltung"}, QStringLiteral("Kosten"))
                               : EventPage({"View", "Event"}, QStringLiteral("Costs"));
        ASSERT_NE(page, nullptr);
        QLineEdit* vegan = PriceField(page, german ? QStringLiteral("Veganes Menü") : QStringLiteral("Vegan menu"));
        ASSERT_NE(vegan, nullptr);
        auto* unit = vegan->findChild<QLabel*>();
        ASSERT_NE(unit, nullptr) << "the price field shows no currency";
        EXPECT_EQ(unit->text(), QStringLiteral("CHF"));
        const QString text = german ? SavedAsPdf({"Berichte", "Als PDF speichern"}, QStringLiteral("Costs"), QStringLiteral("guest_costs_chf_DE"))
                                    : SavedAsPdf({"Reports", "Save as PDF"}, QStringLiteral("Costs"), QStringLiteral("guest_costs_chf_EN"));
        const char* line = german ? "Veganes Menü 42,50 CHF" : "Vegan menu CHF 42.50";
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    }
}

// Prices stored in the program's number format or the plain one show as amounts, and a field
// the planner only clicked into or passed with Tab keeps its stored text through Apply; text
// that is no number cannot be typed.
TEST_F(GuestCosts, StoredPricesAreKeptUntilTypedOver) {
    const QList<std::pair<const char*, const char*>> stored = {{"EVT_PHO_PRICE", "950,00"},
                                                               {"EVT_DJ_PRICE", "1.200,00"},
                                                               {"EVT_Vegan_COST", "4,50"},
                                                               {"EVT_Children_COST", "1234.50"}};
    struct TCase {
        const char* lang;
        QStringList menu;
        const char* tab;
        const char* apply;
        QList<std::pair<const char*, const char*>> shown; // label, text
        const char* typedLabel;
    };
    const TCase cases[] = {
        {"EN", {"View", "Event"}, "Costs", "Apply",
         {{"Photographer (whole event)", "950.00"}, {"DJ (whole event)", "1,200.00"}, {"Vegan menu", "4.50"},
          {"Children's menu", "1,234.50"}},
         "Vegetarian menu"},
        {"DE", {"Ansicht", "Veranstaltung"}, "Kosten", "Übernehmen",
         {{"Fotograf (ganze Feier)", "950,00"}, {"DJ (ganze Feier)", "1.200,00"}, {"Veganes Menü", "4,50"},
          {"Kindermenü", "1.234,50"}},
         "Vegetarisches Menü"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.lang);
        ASSERT_NO_FATAL_FAILURE(OpenIn(c.lang, stored));
        QWidget* page = EventPage(c.menu, QString::fromUtf8(c.tab));
        ASSERT_NE(page, nullptr);
        QAbstractButton* apply = TPlannerSession::Button(page, QString::fromUtf8(c.apply));
        ASSERT_NE(apply, nullptr);
        // Each stored price shows as an amount; a click into it and Tab change nothing.
        for (const auto& [label, text] : c.shown) {
            QLineEdit* field = PriceField(page, QString::fromUtf8(label));
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(), QString::fromUtf8(text)) << label;
        }
        for (const auto& [label, text] : c.shown) {
            QLineEdit* field = PriceField(page, QString::fromUtf8(label));
            ASSERT_NO_FATAL_FAILURE(ClickInto(field));
            QTest::keyClick(field, Qt::Key_Tab);
            EXPECT_FALSE(apply->isEnabled()) << "Apply turned on after a click and Tab into " << label;
        }
        // Letters are refused; a number typed over another price is the one change applied.
        QLineEdit* typed = PriceField(page, QString::fromUtf8(c.typedLabel));
        ASSERT_NE(typed, nullptr);
        ASSERT_NO_FATAL_FAILURE(ClickInto(typed));
        TPlannerSession::KeyClicks(typed, QStringLiteral("abc"));
        EXPECT_FALSE(typed->text().contains(u'a')) << typed->text().toStdString();
        EXPECT_FALSE(apply->isEnabled());
        TPlannerSession::Type(typed, QStringLiteral("12"));
        QTest::keyClick(typed, Qt::Key_Tab);
        TPlannerSession::Click(page, QString::fromUtf8(c.apply));
        EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_Vegetarian_COST")), QStringLiteral("12.00"));
        for (const auto& [name, value] : stored)
            EXPECT_EQ(Event()->GetField(QLatin1String(name)), QString::fromUtf8(value)) << name;
        // The sums read the stored prices in both formats.
        const QLocale l = ProgramLocale();
        EXPECT_EQ(Event()->GetField(QStringLiteral("COSTSUM_DJ")), l.toString(2150.0, 'f', 2));
        EXPECT_EQ(Event()->GetField(QStringLiteral("COSTSUM_MENUES")), l.toString(4.5, 'f', 2));
    }
}

// A price typed with thousands, as the field shows it without focus, is stored whole: "1,200.00"
// in English, then "1.200,00" in German over the event the English run saved; so is a round
// price written the way a planner writes it, "1,200" in English and "1.200" in German. Decimals
// alone (".5", ",5", "0.75") are amounts below one; the "." of the keypad and the "." typed before
// one or two digits type the decimal comma in German ("4.5" is 4,50); a separator that would
// change the number is refused with a message beside the field, and the price stays as typed
// before. The German run types one price anew: the others it types are what the file holds.
TEST_F(GuestCosts, APriceTypedWithThousandsIsStoredWhole) {
    const QString file = FOut.filePath(QStringLiteral("costs.qve"));
    struct TCase {
        const char* lang;
        QStringList menu;
        const char* tab;
        const char* apply;
        QList<std::pair<const char*, const char*>> typed; // label, keys ("K" the keypad's ".")
        QList<std::pair<const char*, const char*>> shown; // label, text after Tab
        const char* refusedLabel;
    };
    const TCase cases[] = {
        {"EN", {"View", "Event"}, "Costs", "Apply",
         {{"DJ (whole event)", "1,200.00"}, {"Vegan menu", ".5"}, {"Children's menu", "0.75"},
          {"Photographer (whole event)", "4K5"}, {"Standard drinks", "1,200"}, {"Non-alcoholic drinks", "4,5"},
          {"Vegetarian menu", "45.50"}},
         {{"DJ (whole event)", "1,200.00"}, {"Vegan menu", "0.50"}, {"Children's menu", "0.75"},
          {"Photographer (whole event)", "4.50"}, {"Standard drinks", "1,200.00"}, {"Non-alcoholic drinks", "4.50"},
          {"Vegetarian menu", "45.50"}},
         "Standard menu"},
        {"DE", {"Ansicht", "Veranstaltung"}, "Kosten", "Übernehmen",
         {{"DJ (ganze Feier)", "1.200,00"}, {"Veganes Menü", ",5"}, {"Kindermenü", "0,75"},
          {"Fotograf (ganze Feier)", "4K5"}, {"Standardgetränke", "1.200"}, {"Alkoholfreie Getränke", "4.5"},
          {"Vegetarisches Menü", "46,50"}},
         {{"DJ (ganze Feier)", "1.200,00"}, {"Veganes Menü", "0,50"}, {"Kindermenü", "0,75"},
          {"Fotograf (ganze Feier)", "4,50"}, {"Standardgetränke", "1.200,00"}, {"Alkoholfreie Getränke", "4,50"},
          {"Vegetarisches Menü", "46,50"}},
         "Standardmenü"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.lang);
        const bool german = QLatin1String(c.lang) == QLatin1String("DE");
        if (german) {
            // The event the English run saved, opened again; its prices are typed over.
            S.reset();
            S = std::make_unique<TPlannerSession>();
            SetDataServices(&S->Form());
            S->OnFileDialog(file);
            ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
            ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
        } else {
            ASSERT_NO_FATAL_FAILURE(Open({{"EVT_DJ_PRICE", "950.00"}}, {{"Anna", "Vegan", ""}}));
        }
        QWidget* page = EventPage(c.menu, QString::fromUtf8(c.tab));
        ASSERT_NE(page, nullptr);
        for (const auto& [label, keys] : c.typed) {
            QLineEdit* field = PriceField(page, QString::fromUtf8(label));
            ASSERT_NE(field, nullptr);
            ASSERT_NO_FATAL_FAILURE(ClickInto(field));
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            for (const char* k = keys; *k; ++k) {
                if (*k == 'K') QTest::keyClick(field, Qt::Key_Period, Qt::KeypadModifier);
                else QTest::keyClick(field, *k);
            }
            EXPECT_TRUE(InputHintOf(field) == nullptr || !InputHintOf(field)->isVisible())
                << "refused a key of " << keys;
            QTest::keyClick(field, Qt::Key_Tab);
        }
        for (const auto& [label, text] : c.shown) {
            QLineEdit* field = PriceField(page, QString::fromUtf8(label));
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(), QString::fromUtf8(text)) << label;
        }
        // A second decimal separator that makes no groups of three is refused, and said.
        QLineEdit* refused = PriceField(page, QString::fromUtf8(c.refusedLabel));
        ASSERT_NE(refused, nullptr);
        ASSERT_NO_FATAL_FAILURE(ClickInto(refused));
        QTest::keyClick(refused, Qt::Key_A, Qt::ControlModifier);
        TPlannerSession::KeyClicks(refused, german ? QStringLiteral("3,5,") : QStringLiteral("3.5."));
        auto* hint = InputHintOf(refused);
        ASSERT_NE(hint, nullptr) << "the refused key was only a beep";
        EXPECT_TRUE(hint->isVisible());
        EXPECT_TRUE(hint->text().contains(german ? QStringLiteral("1.234.567,89") : QStringLiteral("1,234,567.89")))
            << hint->text().toStdString();
        TPlannerSession::Picture(hint, QStringLiteral("price_refused_hint_%1.png").arg(QLatin1String(c.lang)));
        EXPECT_EQ(refused->text(), german ? QStringLiteral("3,5") : QStringLiteral("3.5"));
        QTest::keyClick(refused, Qt::Key_Tab);
        EXPECT_FALSE(hint->isVisible());
        TPlannerSession::Picture(page, QStringLiteral("price_thousands_%1.png").arg(QLatin1String(c.lang)));
        TPlannerSession::Click(page, QString::fromUtf8(c.apply));
        for (const auto& [name, value] : {std::pair{"EVT_DJ_PRICE", "1200.00"}, std::pair{"EVT_Vegan_COST", "0.50"},
                                          std::pair{"EVT_Children_COST", "0.75"}, std::pair{"EVT_PHO_PRICE", "4.50"},
                                          std::pair{"EVT_Standard_COST", "3.50"}, std::pair{"EVT_DRINK_Standard_COST", "1200.00"},
                                          std::pair{"EVT_DRINK_Non-alcoholic_COST", "4.50"},
                                          std::pair{"EVT_Vegetarian_COST", german ? "46.50" : "45.50"}})
            EXPECT_EQ(Event()->GetField(QLatin1String(name)), QLatin1String(value)) << name;
        if (!german) {
            ASSERT_TRUE(S->Menu({"File", "Save Event"}));
            ASSERT_TRUE(QFile::copy(S->UserDir() + QStringLiteral("/costs.qve"), file));
        }
    }
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// A price left unfinished in the other language's writing ("1,200,00" in English) is not taken
// when the planner tabs on: the field shows the stored price again and the message says what was
// not taken. A pasted price in the other writing is refused and said, as a key is. The
// whole-number field beside reads the round number alike: "1,200" guests are 1200, "2.400" in
// German 2400.
TEST_F(GuestCosts, APriceInTheOtherLanguagesWritingIsRefusedAndSaid) {
    ASSERT_NO_FATAL_FAILURE(Open({{"EVT_Standard_COST", "42.50"}, {"EVT_Vegan_COST", "42.50"}, {"EVT_Children_COST", "15.00"}},
                                 {{"Anna", "Vegan", ""}}));
    struct TCase {
        const char* lang;
        QStringList menu;
        const char* costs;
        const char* event;
        const char* apply;
        std::pair<const char*, const char*> unfinished; // label, keys
        const char* unfinishedShown;                    // the stored price again
        std::pair<const char*, const char*> pasted;     // label, clipboard
        const char* pastedShown;
        std::pair<const char*, const char*> guests;     // label, keys
        const char* guestCount;
    };
    const TCase cases[] = {
        {"EN", {"View", "Event"}, "Costs", "Event", "Apply", {"Vegan menu", "1,200,00"}, "42.50", {"Children's menu", "12,50"},
         "15.00", {"Expected guests", "1,200"}, "1200"},
        {"DE", {"Ansicht", "Veranstaltung"}, "Kosten", "Veranstaltung", "Übernehmen", {"Veganes Menü", "1.200.00"}, "42,50",
         {"Kindermenü", "12.50"}, "15,00", {"Erwartete Gäste", "2.400"}, "2400"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.lang);
        const bool german = QLatin1String(c.lang) == QLatin1String("DE");
        if (german) {
            ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
        }
        QWidget* page = EventPage(c.menu, QString::fromUtf8(c.costs));
        ASSERT_NE(page, nullptr);
        const auto hintOf = [](QWidget* field) { return InputHintOf(field); };
        const auto typeInto = [](QLineEdit* field, const char* keys) {
            ASSERT_NO_FATAL_FAILURE(ClickInto(field));
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            for (const char* k = keys; *k; ++k) QTest::keyClick(field, *k);
        };

        QLineEdit* unfinished = PriceField(page, QString::fromUtf8(c.unfinished.first));
        ASSERT_NE(unfinished, nullptr);
        ASSERT_NO_FATAL_FAILURE(typeInto(unfinished, c.unfinished.second));
        EXPECT_EQ(unfinished->text(), QString::fromLatin1(c.unfinished.second));
        QTest::keyClick(unfinished, Qt::Key_Tab);
        EXPECT_EQ(unfinished->text(), QString::fromUtf8(c.unfinishedShown));
        QLabel* notTaken = hintOf(unfinished);
        ASSERT_NE(notTaken, nullptr) << "the price left unfinished was dropped unseen";
        EXPECT_TRUE(notTaken->isVisible());
        EXPECT_TRUE(notTaken->text().contains(QString::fromLatin1(c.unfinished.second))) << notTaken->text().toStdString();
        TPlannerSession::Picture(notTaken, QStringLiteral("price_not_taken_hint_%1.png").arg(QLatin1String(c.lang)));

        QLineEdit* pasted = PriceField(page, QString::fromUtf8(c.pasted.first));
        ASSERT_NE(pasted, nullptr);
        ASSERT_NO_FATAL_FAILURE(ClickInto(pasted));
        QTest::keyClick(pasted, Qt::Key_A, Qt::ControlModifier);
        QApplication::clipboard()->setText(QString::fromLatin1(c.pasted.second));
        QTest::keyClick(pasted, Qt::Key_V, Qt::ControlModifier);
        ASSERT_NE(hintOf(pasted), nullptr) << "the refused paste was only a beep";
        EXPECT_TRUE(hintOf(pasted)->isVisible());
        EXPECT_EQ(pasted->text(), QString::fromUtf8(c.pastedShown));
        QTest::keyClick(pasted, Qt::Key_Tab);

        // The whole-number field on the event's own page.
        page = EventPage(c.menu, QString::fromUtf8(c.event));
        ASSERT_NE(page, nullptr);
        auto* guests = TPlannerSession::FieldByLabel<QLineEdit>(page, QString::fromUtf8(c.guests.first));
        ASSERT_NE(guests, nullptr);
        ASSERT_NO_FATAL_FAILURE(typeInto(guests, c.guests.second));
        EXPECT_EQ(guests->text(), QLatin1String(c.guestCount));
        QTest::keyClick(guests, Qt::Key_Tab);
        TPlannerSession::Click(page, QString::fromUtf8(c.apply));
        EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_GUESTCOUNT")), QLatin1String(c.guestCount));
        EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_Vegan_COST")), QStringLiteral("42.50"));
        EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_Children_COST")), QStringLiteral("15.00"));
    }
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// A price typed key by key the other language's way, "1.200,00" in English and "1,200.00" in
// German, loses keys the field refuses; what is left ("1.20") is no price the planner typed. Left
// by Tab, by Enter or by a click into another field, the field shows the stored price again and
// the message says what was not taken, in words of the other writing, not of decimal places. The
// prices stay as stored when the event is applied, saved and opened again.
TEST_F(GuestCosts, APriceTypedTheOtherLanguagesWayIsNotTakenHoweverTheFieldIsLeft) {
    const QList<std::pair<const char*, const char*>> stored = {
        {"EVT_Standard_COST", "42.50"}, {"EVT_Vegan_COST", "38.00"}, {"EVT_Children_COST", "15.00"}};
    enum TLeave { ByTab, ByEnter, ByClick };
    struct TCase {
        const char* lang;
        QStringList menu;
        const char* costs;
        const char* apply;
        const char* keys;
        QList<std::tuple<const char*, TLeave, const char*>> fields; // label, how it is left, the stored price shown
        const char* said;                                          // the message speaks of this
        const char* changed;                                       // a price typed right, to apply
    };
    const TCase cases[] = {
        {"EN", {"View", "Event"}, "Costs", "Apply", "1.200,00",
         {{"Standard menu", ByTab, "42.50"}, {"Vegan menu", ByEnter, "38.00"}, {"Children's menu", ByClick, "15.00"}},
         "The point and the comma were typed the other way round.", "DJ (whole event)"},
        {"DE", {"Ansicht", "Veranstaltung"}, "Kosten", "Übernehmen", "1,200.00",
         {{"Standardmenü", ByTab, "42,50"}, {"Veganes Menü", ByEnter, "38,00"}, {"Kindermenü", ByClick, "15,00"}},
         "Punkt und Komma wurden andersherum eingegeben.", "DJ (ganze Feier)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.lang);
        S.reset();
        S = std::make_unique<TPlannerSession>();
        ASSERT_NO_FATAL_FAILURE(Open(stored, {{"Anna", "Vegan", ""}}));
        const bool german = QLatin1String(c.lang) == QLatin1String("DE");
        if (german) {
            ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
        }
        QWidget* page = EventPage(c.menu, QString::fromUtf8(c.costs));
        ASSERT_NE(page, nullptr);
        QLineEdit* clickedInto = PriceField(page, QString::fromUtf8(c.changed));
        ASSERT_NE(clickedInto, nullptr);
        for (const auto& [label, leave, shown] : c.fields) {
            SCOPED_TRACE(label);
            QLineEdit* field = PriceField(page, QString::fromUtf8(label));
            ASSERT_NE(field, nullptr);
            ASSERT_NO_FATAL_FAILURE(ClickInto(field));
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            for (const char* k = c.keys; *k; ++k) QTest::keyClick(field, *k);
            if (leave == ByTab) QTest::keyClick(field, Qt::Key_Tab);
            else if (leave == ByEnter) QTest::keyClick(field, Qt::Key_Return);
            else ASSERT_NO_FATAL_FAILURE(ClickInto(clickedInto));
            EXPECT_EQ(field->text(), QString::fromUtf8(shown));
            auto* hint = InputHintOf(field);
            ASSERT_NE(hint, nullptr) << "nothing was said";
            EXPECT_TRUE(hint->isVisible());
            EXPECT_TRUE(hint->text().contains(QString::fromLatin1(c.keys))) << hint->text().toStdString();
            EXPECT_TRUE(hint->text().contains(QString::fromUtf8(c.said))) << hint->text().toStdString();
            if (leave == ByEnter)
                TPlannerSession::Picture(hint, QStringLiteral("price_other_writing_not_taken_%1.png").arg(QLatin1String(c.lang)));
        }
        // Another price typed right is the change applied and saved.
        ASSERT_NO_FATAL_FAILURE(ClickInto(clickedInto));
        QTest::keyClick(clickedInto, Qt::Key_A, Qt::ControlModifier);
        TPlannerSession::KeyClicks(clickedInto, QStringLiteral("600"));
        QTest::keyClick(clickedInto, Qt::Key_Tab);
        TPlannerSession::Click(page, QString::fromUtf8(c.apply));
        ASSERT_TRUE(S->Menu(german ? QStringList{"Datei", "Veranstaltung speichern"} : QStringList{"File", "Save Event"}));
        const QString path = FOut.filePath(QStringLiteral("costs_%1.qve").arg(QLatin1String(c.lang)));
        ASSERT_TRUE(QFile::copy(S->UserDir() + QStringLiteral("/costs.qve"), path));

        // Read back from the file.
        S.reset();
        S = std::make_unique<TPlannerSession>();
        SetDataServices(&S->Form());
        S->OnFileDialog(path);
        ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
        for (const auto& [name, value] : stored) EXPECT_EQ(Event()->GetField(QLatin1String(name)), QLatin1String(value)) << name;
        EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_DJ_PRICE")), QStringLiteral("600.00"));
        page = EventPage({"View", "Event"}, QStringLiteral("Costs"));
        ASSERT_NE(page, nullptr);
        QLineEdit* standard = PriceField(page, QStringLiteral("Standard menu"));
        ASSERT_NE(standard, nullptr);
        EXPECT_EQ(standard->text(), QStringLiteral("42.50"));
    }
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// "1.200,00" typed the other language's way into the Vegetarian menu's price and left by Tab: the
// message that says it was not taken lies beside the field, not over the Vegan menu's price the
// focus went on to. A click on the message reaches the price field under it, as the window system
// hands the click on (on the desktop the message took the click, and the "7" typed next replaced
// the vegan price), and the price typed there is the one applied.
TEST_F(GuestCosts, AClickOnTheMessageBesideAPriceReachesTheFieldUnderIt) {
    struct TCase {
        const char* lang;
        QStringList view;
        const char* costs;
        const char* apply;
        const char* keys;
        const char* vegetarian;
        const char* vegan;
    };
    const TCase cases[] = {
        {"EN", {"View", "Event"}, "Costs", "Apply", "1.200,00", "Vegetarian menu", "Vegan menu"},
        {"DE", {"Ansicht", "Veranstaltung"}, "Kosten", "Übernehmen", "1,200.00", "Vegetarisches Menü", "Veganes Menü"},
    };
    const QList<std::pair<const char*, const char*>> stored = {{"EVT_Standard_COST", "42.50"},
                                                               {"EVT_Vegetarian_COST", "40.00"},
                                                               {"EVT_Vegan_COST", "44.00"},
                                                               {"EVT_Children_COST", "15.00"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.lang);
        ASSERT_NO_FATAL_FAILURE(OpenIn(c.lang, stored));
        QWidget* page = EventPage(c.view, QString::fromUtf8(c.costs));
        ASSERT_NE(page, nullptr);
        QLineEdit* vegetarian = PriceField(page, QString::fromUtf8(c.vegetarian));
        QLineEdit* vegan = PriceField(page, QString::fromUtf8(c.vegan));
        ASSERT_TRUE(vegetarian && vegan);
        ASSERT_NO_FATAL_FAILURE(ClickInto(vegetarian));
        QTest::keyClick(vegetarian, Qt::Key_A, Qt::ControlModifier);
        for (const char* k = c.keys; *k; ++k) QTest::keyClick(vegetarian, *k);
        QTest::keyClick(vegetarian, Qt::Key_Tab);
        ASSERT_TRUE(vegan->hasFocus());
        QLabel* hint = InputHintOf(vegetarian);
        ASSERT_TRUE(hint && hint->isVisible()) << "nothing was said";
        const QRect shown(hint->mapToGlobal(QPoint(0, 0)), hint->size());
        const auto place = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
        EXPECT_FALSE(shown.intersects(place(vegan))) << "the message covers the field typed into next";
        EXPECT_FALSE(shown.intersects(place(vegetarian))) << "the message covers its field";
        TPlannerSession::Picture(page->window(), QStringLiteral("price_hint_beside_field_%1.png").arg(QLatin1String(c.lang)));
        // A price field under the message, other than the two.
        QLineEdit* under = nullptr;
        for (QLineEdit* field : page->findChildren<QLineEdit*>())
            if (field != vegetarian && field != vegan && field->isVisible() && shown.intersects(place(field))) under = field;
        ASSERT_NE(under, nullptr) << "the message lies over no other field";
        const QPoint on = shown.intersected(place(under)).center();
        ASSERT_TRUE(TPlannerSession::ClickOnScreen(on));
        EXPECT_TRUE(under->hasFocus()) << "the click did not reach the field under the message";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        TPlannerSession::Click(page, QString::fromUtf8(c.apply));
        EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_Vegan_COST")), QStringLiteral("44.00"));
        EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_Vegetarian_COST")), QStringLiteral("40.00"));
        int sevens = 0;
        for (const auto& [name, value] : stored) sevens += Event()->GetField(QLatin1String(name)) == QLatin1String("7.00");
        EXPECT_EQ(sevens, 1) << "the 7 went into no price under the message";
    }
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// The same price typed the other language's way, and the field left through the menu with the
// mouse: File > Exit and File > New Event. The menu takes the field as Tab does: the stored price
// shows again and the message says what was not taken. The command stops there (nothing is
// asked, the program and the event stay), and nothing is stored.
TEST_F(GuestCosts, APriceTypedTheOtherLanguagesWayIsNotTakenWhenTheMenuLeavesTheField) {
    struct TCase {
        const char* lang;
        QStringList view;
        const char* costs;
        const char* keys;
        const char* label;
        const char* shown;
        QStringList leave;
        const char* said;
    };
    const TCase cases[] = {
        {"EN", {"View", "Event"}, "Costs", "1.200,00", "Standard menu", "42.50", {"File", "Exit"},
         "The point and the comma were typed the other way round."},
        {"EN", {"View", "Event"}, "Costs", "1.200,00", "Standard menu", "42.50", {"File", "New Event"},
         "The point and the comma were typed the other way round."},
        {"DE", {"Ansicht", "Veranstaltung"}, "Kosten", "1,200.00", "Standardmenü", "42,50", {"Datei", "Beenden"},
         "Punkt und Komma wurden andersherum eingegeben."},
        {"DE", {"Ansicht", "Veranstaltung"}, "Kosten", "1,200.00", "Standardmenü", "42,50", {"Datei", "Neue Veranstaltung"},
         "Punkt und Komma wurden andersherum eingegeben."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(c.lang), c.leave.join(QStringLiteral(" > "))).toStdString());
        ASSERT_NO_FATAL_FAILURE(OpenIn(c.lang, {{"EVT_Standard_COST", "42.50"}}));
        QWidget* page = EventPage(c.view, QString::fromUtf8(c.costs));
        ASSERT_NE(page, nullptr);
        QLineEdit* field = PriceField(page, QString::fromUtf8(c.label));
        ASSERT_NE(field, nullptr);
        ASSERT_NO_FATAL_FAILURE(ClickInto(field));
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        for (const char* k = c.keys; *k; ++k) QTest::keyClick(field, *k);
        EXPECT_TRUE(S->Menu(c.leave));
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
        EXPECT_TRUE(S->Form().isVisible()) << "the program ended";
        EXPECT_EQ(QFileInfo(S->Form().Hub()->ELoadedEventFileName()).fileName(), QStringLiteral("costs.qve")) << "the event was left";
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shown));
        auto* hint = InputHintOf(field);
        ASSERT_NE(hint, nullptr) << "nothing was said";
        EXPECT_TRUE(hint->isVisible());
        EXPECT_TRUE(hint->text().contains(QString::fromLatin1(c.keys))) << hint->text().toStdString();
        EXPECT_TRUE(hint->text().contains(QString::fromUtf8(c.said))) << hint->text().toStdString();
        EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_Standard_COST")), QStringLiteral("42.50"));
        EXPECT_FALSE(S->Form().Hub()->EModified());
    }
}

// Menus and drinks of the same name have a price each; a drink price a file keeps under the
// older key still counts and shows on the page.
TEST_F(GuestCosts, AStandardDrinkIsChargedTheDrinkPriceNotTheMenuPrice) {
    ASSERT_NO_FATAL_FAILURE(Open({{"EVT_Standard_COST", "1234.50"}, {"EVT_Non-alcoholic_COST", "8.25"}},
                                 {{"Anna", "Standard", "Standard"}, {"Bert", "Standard", "Non-alcoholic"}}));
    QWidget* page = EventPage({"View", "Event"}, QStringLiteral("Costs"));
    ASSERT_NE(page, nullptr);
    QLineEdit* nonalcoholic = PriceField(page, QStringLiteral("Non-alcoholic drinks"));
    ASSERT_NE(nonalcoholic, nullptr);
    EXPECT_EQ(nonalcoholic->text(), QStringLiteral("8.25"));
    ASSERT_NO_FATAL_FAILURE(TypePrice(page, QStringLiteral("Standard drinks"), QStringLiteral("37.40")));
    TPlannerSession::Click(page, QStringLiteral("Apply"));

    ASSERT_TRUE(test::NewReport(*S, QStringLiteral("Costs"), QStringLiteral("Guest costs")));
    const QString text = SavedAsPdf({"Reports", "Save as PDF"}, QStringLiteral("Costs"), QStringLiteral("guest_costs_standard_drink"));
    for (const char* line : {"Standard menu €1,234.50", "Standard drinks €37.40", "Non-alcoholic drinks €8.25",
                             "Menus €2,469.00", "Drinks €45.65", "Total €2,514.65"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
}

// The guest costs and the seating history count the whole event: the report dialog's Guests
// page is off for them, as for the kinds that list every seat.
TEST_F(GuestCosts, TheGuestsPageIsOffForKindsThatCountTheWholeEvent) {
    ASSERT_NO_FATAL_FAILURE(Open({}, {{"Anna", "Vegan", ""}}));
    S->OnDialog(QStringLiteral("QDialog"), [](QWidget* d) {
        auto* type = d->findChild<QComboBox*>(QStringLiteral("RPT_TYPE"));
        ASSERT_NE(type, nullptr);
        QTabBar* bar = nullptr;
        int report = -1, guests = -1;
        for (QTabBar* b : d->findChildren<QTabBar*>())
            for (int t = 0; t < b->count(); ++t) {
                if (!b->isVisible()) continue;
                if (b->tabText(t).remove(u'&') == QLatin1String("Report")) report = t;
                if (b->tabText(t).remove(u'&') == QLatin1String("Guests")) {
                    bar = b;
                    guests = t;
                }
            }
        ASSERT_TRUE(bar && report >= 0) << "no Report and Guests pages";
        const auto clickTab = [bar](int t) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
            TPlannerSession::Settle();
        };
        // A click on the page's tab shows it only where it applies.
        for (const auto& [kind, on] : {std::pair{"Guest costs", false}, std::pair{"Guest list", true},
                                       std::pair{"Seating history", false}, std::pair{"Meals by table", true}}) {
            clickTab(report);
            ASSERT_TRUE(TPlannerSession::Choose(type, QLatin1String(kind)));
            clickTab(guests);
            EXPECT_EQ(bar->currentIndex() == guests, on) << kind;
        }
        clickTab(report);
        ASSERT_TRUE(TPlannerSession::Choose(type, QStringLiteral("Guest costs")));
        TPlannerSession::Picture(d, QStringLiteral("report_settings_costs_EN.png"));
        TPlannerSession::Click(d, QStringLiteral("CLOSE_CANCEL"));
    });
    ASSERT_TRUE(S->Menu({"Reports", "New Report..."}));
}

// A date typed in short over the event's date is taken by a click on Apply, without leaving
// the field first.
TEST_F(GuestCosts, AShortDateTypedOverTheEventDateIsAppliedByAClick) {
    ASSERT_NO_FATAL_FAILURE(Open({{"EVT_DATE", "2027-06-20"}}, {}));
    ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
    QWidget* page = EventPage({"Ansicht", "Veranstaltung"}, QStringLiteral("Veranstaltung"));
    ASSERT_NE(page, nullptr);
    auto* date = TPlannerSession::FieldByLabel<QDateEdit>(page, QStringLiteral("Datum"));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->text(), QStringLiteral("20.06.2027"));
    // The click lands in the date's text.
    auto* text = date->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    ASSERT_NO_FATAL_FAILURE(ClickInto(text, QPoint(10, text->height() / 2)));
    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    TPlannerSession::KeyClicks(date, QStringLiteral("2.6.27"));
    TPlannerSession::Click(page, QStringLiteral("Übernehmen"));
    EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_DATE")), QStringLiteral("2027-06-02"));
    EXPECT_EQ(date->text(), QStringLiteral("02.06.2027"));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace
} // namespace qv
