// The report settings dialog: old selection fields folded into the conditions, headings of new
// columns, the export of the settings to the clipboard and to a file, the card preview's
// placement, and OK and Cancel on the real dialog.

#include "reports/report_fixture.h"

#include "dynforms/dynamic_frame.h"
#include "exchange/export_run.h"
#include "foundation/paths.h"
#include "reports/ui/report_form.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

// Each condition is written as && at the start and a colon at the end. Fixed selections become
// %FIELD/ with their comparison, so "==1" gives "&&%RPTSEL_GUEST/==1:", while the free field,
// match type and content are joined to "&&CITY==Bonn:". ANY restricts nothing and yields no
// condition, but its field is removed all the same. Converted conditions go in front of those
// already there.
TEST(ReportSettings, LegacySelectionsBecomeConditions) {
    TGenericDataSet s;
    s.SetField(QStringLiteral("RPTSEL_PHASE"), QStringLiteral("ANY"));
    s.SetField(QStringLiteral("RPTSEL_GUEST"), QStringLiteral("==1"));
    s.SetField(QStringLiteral("RPTSEL_FREE_FIELD"), QStringLiteral("CITY"));
    s.SetField(QStringLiteral("RPTSEL_FREE_MATCHTYPE"), QStringLiteral("=="));
    s.SetField(QStringLiteral("RPTSEL_FREE_CONTENT"), QStringLiteral("Bonn"));
    s.SetField(QStringLiteral("RPTSEL_CONDITIONS"), QStringLiteral("&&MENUE==Vegan:"));
    ConvertLegacyReportSelections(s);
    EXPECT_EQ(s.GetField(QStringLiteral("RPTSEL_CONDITIONS")),
              QStringLiteral("&&%RPTSEL_GUEST/==1:&&CITY==Bonn:&&MENUE==Vegan:"));
    for (const char* gone : {"RPTSEL_PHASE", "RPTSEL_GUEST", "RPTSEL_FREE_FIELD", "RPTSEL_FREE_CONTENT"})
        EXPECT_FALSE(s.ContainsField(QLatin1String(gone))) << gone;
    // Nothing to convert leaves the conditions alone.
    ConvertLegacyReportSelections(s);
    EXPECT_EQ(s.GetField(QStringLiteral("RPTSEL_CONDITIONS")),
              QStringLiteral("&&%RPTSEL_GUEST/==1:&&CITY==Bonn:&&MENUE==Vegan:"));
}

TEST(ReportSettings, NewColumnsAreHeadedByTheFieldsText) {
    TReportFixture f;
    TGenericDataSet row;
    row.SetField(QStringLiteral("RPT_GUESTLIST_COLS"), QStringLiteral("MENUE"));
    // The flag chooses the pair of fields: true reads RPT_GUESTLIST_COLS and fills
    // RPT_GUESTLIST_DESCS, false does the same for the RPT_PLACARD fields.
    DefaultColumnHeading(row, true);
    EXPECT_EQ(row.GetField(QStringLiteral("RPT_GUESTLIST_DESCS")), QStringLiteral("Menu"));
    // A column that names no known field gets its own name as heading, so the heading is not left
    // empty.
    row.SetField(QStringLiteral("RPT_PLACARD_COLS"), QStringLiteral("X_UNKNOWN"));
    DefaultColumnHeading(row, false);
    EXPECT_EQ(row.GetField(QStringLiteral("RPT_PLACARD_DESCS")), QStringLiteral("X_UNKNOWN"));
}

TEST(ReportSettings, ACardIsPreviewedScaledAndCentred) {
    // 60 mm × 60 mm usable at 25.4 dpi (one pixel a millimetre), plus the 10-pixel margin.
    const TCardPreviewPlacement p = CardPreviewPlacement(70, 70, 25.4, 25.4, 100, 50);
    // The card is 100 mm wide and 50 mm high, and 60 pixels are free each way. Width allows 60 /
    // 100 = 0.6 and height 60 / 50 = 1.2; the smaller one counts, so the whole card fits. It
    // becomes 60 x 30 pixels, and the 30 pixels left over in height are halved into a top of 15.
    EXPECT_DOUBLE_EQ(p.Scale, 0.6);
    EXPECT_DOUBLE_EQ(p.CardRect.height(), 30);
    EXPECT_DOUBLE_EQ(p.CardRect.width(), 60);
    EXPECT_DOUBLE_EQ(p.CardRect.top(), 15);
    EXPECT_DOUBLE_EQ(p.CardRect.left(), 0);
    // A card without a width has nothing to scale by, so the scale falls back to 1.0 instead of
    // dividing by zero.
    EXPECT_DOUBLE_EQ(CardPreviewPlacement(70, 70, 25.4, 25.4, 0, 50).Scale, 1.0);
}

// Runs the real dialog without a user: the constructor installs an export runner built on the
// export template, and ShowAndPress does the edits and closes the dialog from inside its own event
// loop.
class ReportSettingsDialog : public ::testing::Test {
protected:
    ReportSettingsDialog() {
        TReportForm1::SetExportRunner([](const TGenericDataSet& settings, QString& text) {
            auto exporter = CreateTextExporter(GetReportTemplatePath(QStringLiteral("process_export.xml")));
            text = RunTextExport(*exporter, settings, nullptr);
            return true;
        });
    }
    // The runner belongs to the form class and not to one form, so it would outlast the test if it
    // were not taken back here.
    ~ReportSettingsDialog() override { TReportForm1::SetExportRunner(nullptr); }
    // Runs f once the dialog is open, then leaves it with the button of that id.
    int ShowAndPress(TReportForm1& form, TQV_Report* report, std::function<void()> f, const char* button) {
        // ShowReportConfigForm returns only after the dialog has closed, so the work must be
        // queued before the call. The timer fires once the dialog's event loop runs. f is captured
        // by value, and form as context object cancels the call should the form be gone.
        QTimer::singleShot(0, &form, [&form, f, button] {
            if (f) f();
            // Buttons are found by object name. If there is none, done(2) closes the dialog so
            // that the test does not hang; 2 is also the result of Cancel, so the result alone
            // does not show that the button was found.
            auto* b = form.findChild<QPushButton*>(QLatin1String(button));
            if (b) QTest::mouseClick(b, Qt::LeftButton);
            else form.done(2);
        });
        return form.ShowReportConfigForm(report);
    }
    TReportFixture F;
};

TEST_F(ReportSettingsDialog, OKTakesTheEditsCancelKeepsTheOldValues) {
    TQV_Report* report = F.Event.ReportList()->AddReportInternal(QUuid::createUuid(), QString(), QStringLiteral("Seating"));
    report->FReportData->SetField(QStringLiteral("RPTSEL_MENUE"), QStringLiteral("==Vegan"));
    TReportForm1 form;
    // Writes into the data of the form, not into the report. UpdateFields then shows the change in
    // the controls, and Cancel must still leave the report's name alone.
    const auto rename = [&form] { form.Frame()->LocalFormData()->SetField(QStringLiteral("RPT_NAME"), QStringLiteral("Renamed")); };
    EXPECT_EQ(ShowAndPress(form, report, [&] {
                  rename();
                  form.Frame()->UpdateFields();
              }, "CLOSE_CANCEL"),
              2);
    EXPECT_EQ(report->EName(), QStringLiteral("Seating"));
    // Opening the dialog turns the old RPTSEL_MENUE field into a condition directly in the
    // report's data, before any button is pressed.
    EXPECT_EQ(report->FReportData->GetField(QStringLiteral("RPTSEL_CONDITIONS")), QStringLiteral("&&%RPTSEL_MENUE/==Vegan:"))
        << "the conversion stays even when cancelled";
    // Cleared first, so that the check at the end proves that OK marked the event as modified, not
    // the steps before it.
    F.Event.SetModified(false);
    EXPECT_EQ(ShowAndPress(form, report, [&] {
                  auto* edit = form.Frame()->GetField(QStringLiteral("RPT_NAME"))->GetWinControl();
                  // The page with the edit is shown before the focus is set, because a hidden
                  // control cannot take keyboard input. End puts the cursor behind the text, so
                  // the typed characters are appended: "Seating" becomes "Seating 2".
                  form.Frame()->ShowPage(QStringLiteral("RPT_GENERAL"));
                  edit->setFocus();
                  QTest::keyClick(edit, Qt::Key_End);
                  QTest::keyClicks(edit, QStringLiteral(" 2"));
              }, "CLOSE_OK"),
              1);
    EXPECT_EQ(report->EName(), QStringLiteral("Seating 2"));
    EXPECT_TRUE(F.Event.IsModified());
}

TEST_F(ReportSettingsDialog, SettingsExportWithTabsOrCommasAndAByteOrderMark) {
    TQV_Report* report = F.Event.ReportList()->AddReportInternal(QUuid::createUuid(), QString(), QStringLiteral("Seating"));
    // The tab inside the surname is also the separator of the clipboard text, so that value has to
    // be put in quotation marks there.
    F.AddGuest({{"FIRSTNAME", "Ann"}, {"SURNAME", "Tab\there"}});
    F.AddGuest({{"FIRSTNAME", "Bob"}, {"SURNAME", "Jones"}});
    report->FReportData->SetField(QStringLiteral("EXP_COLUMNS"), QStringLiteral("FIRSTNAME,SURNAME"));
    TReportForm1 form;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.csv"));
    // Supplies the path for the export to a file, so the test does not depend on someone choosing
    // one.
    form.FChooseExportFile = [&] { return file; };
    // Both exports run while the dialog is open. Cancel drops edits but does not undo an export,
    // so clipboard and file can be read afterwards.
    ShowAndPress(form, report, [&] {
        form.FindFormAction(QStringLiteral("RPT_EXPORT_CLIP"))->trigger();
        form.FindFormAction(QStringLiteral("RPT_EXPORT_FILE"))->trigger();
    }, "CLOSE_CANCEL");
    const QString clip = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(clip.contains(QStringLiteral("Bob\tJones\r\n"))) << clip.toStdString();
    EXPECT_TRUE(clip.contains(QStringLiteral("Ann\t\"Tab\there\""))) << clip.toStdString();
    const QByteArray bytes = ReadAll(file);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << bytes.constData();
    // Either form is accepted, since quotation marks around plain values do not change what a CSV
    // reader gets.
    EXPECT_TRUE(bytes.contains("\"Bob\",\"Jones\"") || bytes.contains("Bob,Jones")) << bytes.constData();

    // A report's own kind lists its own columns, under its headings.
    report->FReportData->SetField(QStringLiteral("RPT_TYPE"), QStringLiteral("RPT_TYPE_GUESTS"));
    report->FReportData->SetField(QStringLiteral("RPT_GUESTLIST_COLS"), QStringLiteral("SURNAME"));
    // The heading is stored in quotation marks but comes out without them, as it holds no
    // separator.
    report->FReportData->SetField(QStringLiteral("RPT_GUESTLIST_DESCS"), QStringLiteral("\"Family name\""));
    ShowAndPress(form, report, [&] { form.FindFormAction(QStringLiteral("RPT_EXPORT_CLIP"))->trigger(); }, "CLOSE_CANCEL");
    const QString rows = QGuiApplication::clipboard()->text();
    // Ann was added first, yet Jones comes before her surname: rows are sorted and not listed in
    // the order of entry. A tab is quoted even when there is a single column.
    EXPECT_TRUE(rows.startsWith(QStringLiteral("Family name\r\nJones\r\n\"Tab\there\"\r\n"))) << rows.toStdString();

    // Without columns chosen it lists what its page lists then: name, city, table and seat.
    // Before, it listed no column, and Copy list and Export list put out nothing, saying nothing.
    report->FReportData->SetField(QStringLiteral("RPT_GUESTLIST_COLS"), QString());
    report->FReportData->SetField(QStringLiteral("RPT_GUESTLIST_DESCS"), QString());
    // Emptied so that the text of the previous export cannot satisfy the checks below if nothing
    // is put out.
    QGuiApplication::clipboard()->clear();
    ShowAndPress(form, report, [&] { form.FindFormAction(QStringLiteral("RPT_EXPORT_CLIP"))->trigger(); }, "CLOSE_CANCEL");
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    // Stops the test here if rows are missing, because the next lines index into the list. A
    // heading and two guests, each ended by a line break, split into four parts with an empty last
    // one.
    ASSERT_GE(lines.size(), 3) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Surname\tFirst name\tCity\tTable number\tSeat"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Jones\tBob\t"))) << lines[1].toStdString();
}

} // namespace
