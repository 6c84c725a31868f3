// A planner types the prices per guest on the Costs page of the event data and prints the
// report of the guest costs: the prices as typed, the menus and drinks summed over the guests'
// choices, music and photography, and the total. Then, in German, one price changed and the
// same report printed again.

#include "common/planner_session.h"
#include "common/test_support.h"
#include "controls/dock_controls.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "foundation/localization.h"
#include "eventdata/event_xml_file.h"
#include "new_report.h"
#include "plan/guest.h"

#include <QTabBar>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

class GuestCostsReport : public ::testing::Test {
protected:
    void SetUp() override {
        S = std::make_unique<TPlannerSession>();
        const QString path = S->UserDir() + QStringLiteral("/costs.qve");
        {
            TQV_Event event;
            // Two vegan menus and a children's one; one non-alcoholic drink, one guest without.
            for (const auto& [first, menu, drink] : {std::tuple{"Anna", "Vegan", "Non-alcoholic"},
                                                     std::tuple{"Bert", "Vegan", ""},
                                                     std::tuple{"Clara", "Children", ""}}) {
                TQV_Guest* guest = event.AddNewGuest();
                guest->GetEDataset()->SetField(QStringLiteral("FIRSTNAME"), QLatin1String(first));
                guest->GetEDataset()->SetField(QStringLiteral("SURNAME"), QStringLiteral("Brandt"));
                guest->GetEDataset()->SetField(QStringLiteral("MENUE"), QLatin1String(menu));
                if (*drink) guest->GetEDataset()->SetField(QStringLiteral("DRINK"), QLatin1String(drink));
                guest->UpdateGuestName();
            }
            QString error;
            ASSERT_TRUE(SaveEventXMLFile(event, path, error)) << error.toStdString();
        }
        SetDataServices(&S->Form());
        S->OnFileDialog(path);
        ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
    }

    // The language chosen in the test is the process's: the next test starts in English.
    void TearDown() override {
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }

    // The Costs page of the event data in front, shown through the given menu path.
    QWidget* CostsPage(const QStringList& menu, const QString& tab) {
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
    static void TypePrice(QWidget* page, const QString& label, const QString& price) {
        QWidget* field = TPlannerSession::FieldByLabel(page, label);
        ASSERT_NE(field, nullptr) << "no field " << label.toStdString();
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

TEST_F(GuestCostsReport, PricesOfTheEventDataSumToTheGuestCostsAndTheirTotal) {
    QWidget* page = CostsPage({"View", "Event"}, QStringLiteral("Costs"));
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
    // Menus: 2 x 42.50 + 15; drinks: 8.25; music and photography: 600 + 450.50.
    for (const char* line : {"Vegan menu 42.50", "Children's menu 15", "Menus 100.00", "Drinks 8.25",
                             "Music and photography 1,050.50", "Total 1,158.75"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << text.toStdString();

    // In German: the vegan menu costs more now; the same report follows.
    ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
    page = CostsPage({"Ansicht", "Veranstaltung"}, QStringLiteral("Kosten"));
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(TypePrice(page, QStringLiteral("Veganes Menü"), QStringLiteral("50")));
    TPlannerSession::Picture(page, QStringLiteral("guest_costs_page_DE.png"));
    TPlannerSession::Click(page, QStringLiteral("Übernehmen"));
    const QString german = SavedAsPdf({"Berichte", "Als PDF speichern"}, QStringLiteral("Costs"), QStringLiteral("guest_costs_report_DE"));
    for (const char* line : {"Veganes Menü 50", "Menüs 115,00", "Gesamt 1.173,75"})
        EXPECT_TRUE(german.contains(QString::fromUtf8(line))) << line << "\n" << german.toStdString();
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace
} // namespace qv
