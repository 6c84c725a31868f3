// Guests with Arabic and Hebrew names on the planner's reports: the guest list and the place
// cards saved as PDF through the Reports menu hold the names as typed, their letters standing
// from right to left on the page, the Arabic ones in their joined forms; the same once the event
// was saved, the program started again and the event opened anew.

#include "common/planner_session.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "new_report.h"
#include "plan/guest.h"
#include "reports/pdf_tools.h"
#include "views/seated_room.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

struct TRtlGuest {
    const char* First;
    const char* Last;
    const char* Joined; // the full name as the page shows it joined (presentation forms), or none
};

const TRtlGuest kRtlGuests[] = {
    {"محمد", "العلي", "ﻣﺤﻤﺪ"},
    {"שרה", "כהן", nullptr},
    {"ليلى", "حداد", "ﺣﺪاد"},
};

// The first three guests of a seated table take the right-to-left names.
void WriteRtlEvent(const QString& file) {
    test::TSeatedRoom seated(1, 1);
    for (size_t i = 0; i < std::size(kRtlGuests); ++i) {
        TQV_Guest* g = seated.Event.GuestList()->GetGuest(static_cast<qint32>(i));
        g->FGuestData->SetField(QStringLiteral("FIRSTNAME"), QString::fromUtf8(kRtlGuests[i].First));
        g->FGuestData->SetField(QStringLiteral("SURNAME"), QString::fromUtf8(kRtlGuests[i].Last));
    }
    seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Hall"));
    QString error;
    ASSERT_TRUE(SaveEventXMLFile(seated.Event, file, error)) << error.toStdString();
}

// Reports > Save as PDF > name; the file's first page as word boxes, its text as typed and as
// the reader gives it (presentation forms kept), and a review picture.
struct TSavedReport {
    std::vector<test::TWordBox> Boxes;
    QString Text;
    QString Raw;
};

TSavedReport SaveReportPdf(TPlannerSession& s, const QString& pdf, const QString& name, const QString& picture) {
    QFile::remove(pdf);
    s.OnFileDialog(pdf);
    EXPECT_TRUE(s.Menu({"Reports", "Save as PDF", name}));
    EXPECT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
    TSavedReport out;
    out.Raw = test::RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    out.Text = test::AsTyped(out.Raw);
    out.Boxes = test::WordBoxes(pdf);
    EXPECT_TRUE(QFileInfo::exists(TPlannerSession::RenderPage(pdf, 1, picture, 110)));
    return out;
}

// The box of the first word of that text (none: a failure and an empty box).
test::TWordBox Word(const std::vector<test::TWordBox>& boxes, const QString& text) {
    for (const test::TWordBox& b : boxes)
        if (b.Text == text) return b;
    ADD_FAILURE() << "no word " << text.toStdString();
    return {};
}

bool RightToLeft(const QString& text) {
    return !text.isEmpty() && (text.at(0).script() == QChar::Script_Arabic || text.at(0).script() == QChar::Script_Hebrew);
}

bool AnyLineHolds(const std::map<int, QString>& lines, const QString& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.second.contains(text); });
}

TEST(ReportRtl, GuestListAndPlaceCardsOfRightToLeftNames) {
    if (!test::HavePdfTools()) GTEST_SKIP() << "poppler-utils are not installed";
    TPlannerSession s;
    const QString file = s.UserDir() + QStringLiteral("/rtl.qve");
    WriteRtlEvent(file);
    SetDataServices(&s.Form());
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    ASSERT_TRUE(test::NewReport(s, QStringLiteral("Guests"), QStringLiteral("Guest list")));
    ASSERT_TRUE(test::NewReport(s, QStringLiteral("Cards"), QStringLiteral("Place cards"), QStringLiteral("Place card")));
    // The new report's page in front: the cards as the viewer shows them.
    TPlannerSession::Picture(&s.Form(), QStringLiteral("rtl_place_cards_viewer.png"));

    for (const char* round : {"fresh", "reopened"}) {
        SCOPED_TRACE(round);
        if (round == std::string("reopened")) {
            ASSERT_TRUE(s.Menu({"File", "Save Event"}));
            s.Restart();
            SetDataServices(&s.Form());
            s.OnFileDialog(file);
            ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
        }
        const TSavedReport list = SaveReportPdf(s, s.UserDir() + QStringLiteral("/guests.pdf"), QStringLiteral("Guests"),
                                                QStringLiteral("rtl_guest_list_%1").arg(QLatin1String(round)));
        const TSavedReport cards = SaveReportPdf(s, s.UserDir() + QStringLiteral("/cards.pdf"), QStringLiteral("Cards"),
                                                 QStringLiteral("rtl_place_cards_%1").arg(QLatin1String(round)));
        // In the list the names stand at the left of their columns, as the Latin ones do:
        // the surname where "Berger" starts, the first name where "David" does.
        const double surnameLeft = Word(list.Boxes, QStringLiteral("Berger")).Left;
        const double firstLeft = Word(list.Boxes, QStringLiteral("David")).Left;
        const double cityLeft = Word(list.Boxes, QStringLiteral("City")).Left;
        std::map<int, std::pair<double, double>> surnameSpan, firstSpan; // leftmost and rightmost glyph on each line
        for (const test::TWordBox& b : list.Boxes) {
            if (!RightToLeft(b.Text)) continue;
            auto& span = (b.Left < firstLeft - 1 ? surnameSpan : firstSpan)[static_cast<int>(b.Top)];
            span.first = span.second == 0 ? b.Left : std::min(span.first, b.Left);
            span.second = std::max(span.second, b.Right);
        }
        EXPECT_EQ(surnameSpan.size(), std::size(kRtlGuests));
        EXPECT_EQ(firstSpan.size(), std::size(kRtlGuests));
        for (const auto& [top, span] : surnameSpan) {
            EXPECT_NEAR(span.first, surnameLeft, 1.0) << "surname at " << top;
            EXPECT_LT(span.second, firstLeft) << "surname at " << top;
        }
        for (const auto& [top, span] : firstSpan) {
            EXPECT_NEAR(span.first, firstLeft, 1.0) << "first name at " << top;
            EXPECT_LT(span.second, cityLeft) << "first name at " << top;
        }
        const std::map<int, QString> listLines = test::LinesRightToLeft(list.Boxes);
        const std::map<int, QString> cardLines = test::LinesRightToLeft(cards.Boxes);
        for (const TRtlGuest& g : kRtlGuests) {
            const QString first = QString::fromUtf8(g.First), last = QString::fromUtf8(g.Last);
            // The list has a column for each name, a card the whole name on one line.
            EXPECT_TRUE(list.Text.contains(first) && list.Text.contains(last)) << g.First << ' ' << g.Last;
            EXPECT_TRUE(cards.Text.contains(first + u' ' + last)) << g.First << ' ' << g.Last;
            EXPECT_TRUE(AnyLineHolds(listLines, first) && AnyLineHolds(listLines, last)) << g.First << ' ' << g.Last;
            EXPECT_TRUE(AnyLineHolds(cardLines, first + last)) << g.First << ' ' << g.Last;
            if (g.Joined) {
                EXPECT_TRUE(list.Raw.contains(QString::fromUtf8(g.Joined))) << g.Joined;
                EXPECT_TRUE(cards.Raw.contains(QString::fromUtf8(g.Joined))) << g.Joined;
            }
        }
    }
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
}

} // namespace
} // namespace qv
