// The ticket settings dialog on a ticket report: Cancel leaves the settings alone, OK writes
// them back and marks the event changed, the card layout preview draws only a known layout,
// and "Edit card layout" opens the designer through the shell on that layout.

#include "cards/ui/card_dialog_fixture.h"

#include "cards/ui/ticket_config_dialog.h"
#include "controls/action_localization.h"
#include "dynforms/dynamic_frame.h"
#include "eventdata/generic_data_set.h"
#include "shell/window_shell.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

// The shell as far as the dialog uses it: the designer requests are recorded.
class TDesignerShell : public IQVWindowShell {
public:
    // The shell is a single global slot: the constructor puts this object in it and the destructor
    // empties it, so a second shell must not be alive at the same time.
    TDesignerShell() { SetWindowShell(this); }
    ~TDesignerShell() override { SetWindowShell(nullptr); }
    TCustomIniFile* UserIni() const override { return nullptr; }
    TCustomIniFile* ProgramIni() const override { return nullptr; }
    TGenericDataSet* SystemData() const override { return nullptr; }
    TQV_Event* EventData() const override { return nullptr; }
    bool IsLoading() override { return false; }
    float GetSeatScaleFactor() const override { return 1; }
    TQV_FilterSet* FilterSet() override { return nullptr; }
    void AddListener(TQVListenerList, QObject*) override {}
    void RemoveListener(TQVListenerList, QObject*) override {}
    void NotifyGuestListChange(bool) override {}
    void NotifySeatListChange(bool) override {}
    void BeginListUpdate() override {}
    void EndListUpdate() override {}
    QAction* FindAction(const QString&) const override { return nullptr; }
    TQVActionImages& ActionImages() override { return Images; }
    void SetActionUpdate(QAction*, std::function<void(QAction*)>) override {}
    void ScheduleActionUpdate() override {}
    void ConfigurePopupMenuFromDefinition(QMenu*, const QString&, const QList<QAction*>*) override {}
    void ConfigureToolbarFromDefinition(QToolBar*, const QString&, const QList<QAction*>*) override {}
    void AddTableView(TTableView*) override {}
    void RemoveTableView(TTableView*) override {}
    void UpdateRoomLists() override {}
    TViewmode RoomViewMode() const override { return vmGuestMode; }
    bool PageControl1DockDrop(TDockableForm*) override { return false; }
    bool LeftDockSiteDockDrop(TDockableForm*) override { return false; }
    bool IsDockedAsPage(const QWidget*) const override { return false; }
    void SetPageCaption(QWidget*, const QString&) override {}
    QWidget* DialogParent() override { return nullptr; }
    // Appends in call order, so comparing the list checks the layout names and the number of
    // requests together.
    void ShowCardDesigner(const QString& layoutName) override { DesignerLayouts.append(layoutName); }

    TQVActionImages Images;
    QStringList DesignerLayouts;
};

class TicketSettings : public ::testing::Test {
protected:
    // Gives each test the same start: both autoselect settings on, multiple print jobs off and a
    // layout that the preview can draw. The members already exist when this body runs, so Report
    // can be filled here.
    TicketSettings() {
        TGenericDataSet& s = *Report.FReportData;
        s.SetField(QStringLiteral("TCK_AUTOSELECT_ESCORT"), QStringLiteral("1"));
        s.SetField(QStringLiteral("TCK_AUTOSELECT_GROUP"), QStringLiteral("1"));
        s.SetField(QStringLiteral("TCK_MULTIPLE_PRINTJOBS"), QStringLiteral("0"));
        s.SetField(QStringLiteral("RPT_CARDLAYOUT_SEL"), QStringLiteral("Name badge"));
        // Comes after the SetField calls, so that a later IsModified tells of the dialog and not
        // of this preparation.
        F.Report.Event.SetModified(false);
    }
    // Shows the dialog and runs f in it.
    int Show(std::function<void(TTicketConfigForm1&)> f) {
        // The handler has to be in place before ShowTicketConfig, which returns only once the
        // dialog is closed. Each f therefore ends by pressing CLOSE_OK or CLOSE_CANCEL, and that
        // button decides the returned result.
        OnModal<TTicketConfigForm1>(std::move(f));
        return Form.ShowTicketConfig(&Report);
    }
    // ASSERT_NE needs a function returning void. When it fails it leaves Press alone, and the
    // calling test goes on.
    static void Press(TTicketConfigForm1& d, const char* button) {
        auto* b = d.findChild<QPushButton*>(QLatin1String(button));
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void Toggle(TTicketConfigForm1& d, const char* check) {
        auto* box = d.findChild<QCheckBox*>(QLatin1String(check));
        ASSERT_NE(box, nullptr) << check;
        // A check box reacts to clicks on its indicator and label, not on the empty space to the
        // right of them. The centre of a wide box can miss both, so the click goes 6 pixels from
        // the left edge at half height, on the indicator.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    // Reads the report's own data, not the copy the open dialog edits, so it shows what was really
    // written back.
    QString Setting(const char* field) const { return Report.FReportData->GetField(QLatin1String(field)); }

    // The order of these members matters. Report holds a pointer to the event inside F, and Shell
    // is installed before Form is built. Destruction runs in reverse, so Form goes while the
    // shell, the report and the event still exist.
    TCardDialogFixture F;
    TDesignerShell Shell;
    TQV_Report Report{&F.Report.Event, QStringLiteral("process_tickets.xml")};
    TTicketConfigForm1 Form;
};

TEST_F(TicketSettings, CancelKeepsTheSettingsOKWritesThemBack) {
    EXPECT_EQ(Show([](TTicketConfigForm1& d) {
                  Toggle(d, "TCK_AUTOSELECT_ESCORT");
                  Toggle(d, "TCK_MULTIPLE_PRINTJOBS");
                  // Shows that the click reached the dialog's working copy. Without this, the
                  // checks after Cancel would also pass if the toggles had done nothing.
                  EXPECT_EQ(d.Frame()->LocalFormData()->GetField(QStringLiteral("TCK_AUTOSELECT_ESCORT")), QStringLiteral("0"));
                  Press(d, "CLOSE_CANCEL");
              }),
              QDialog::Rejected);
    EXPECT_EQ(Setting("TCK_AUTOSELECT_ESCORT"), QStringLiteral("1"));
    EXPECT_EQ(Setting("TCK_MULTIPLE_PRINTJOBS"), QStringLiteral("0"));
    EXPECT_FALSE(F.Report.Event.IsModified());

    // Opens the same Form object again, so leftovers of the cancelled round would show here: the
    // box must be checked from the stored "1", not cleared from the discarded "0".
    EXPECT_EQ(Show([](TTicketConfigForm1& d) {
                  EXPECT_TRUE(d.findChild<QCheckBox*>(QStringLiteral("TCK_AUTOSELECT_ESCORT"))->isChecked())
                      << "a new opening shows the stored settings";
                  Toggle(d, "TCK_AUTOSELECT_ESCORT");
                  Toggle(d, "TCK_MULTIPLE_PRINTJOBS");
                  EXPECT_FALSE(d.findChild<QCheckBox*>(QStringLiteral("TCK_SHOWCOMMENTPROMPT"))->isEnabled())
                      << "no comment prompt with one job per ticket";
                  Press(d, "CLOSE_OK");
              }),
              QDialog::Accepted);
    EXPECT_EQ(Setting("TCK_AUTOSELECT_ESCORT"), QStringLiteral("0"));
    // This box was not touched. OK must leave its value as it was while the two toggled settings
    // change from "1" to "0" and from "0" to "1".
    EXPECT_EQ(Setting("TCK_AUTOSELECT_GROUP"), QStringLiteral("1"));
    EXPECT_EQ(Setting("TCK_MULTIPLE_PRINTJOBS"), QStringLiteral("1"));
    EXPECT_TRUE(F.Report.Event.IsModified());
}

TEST_F(TicketSettings, ThePreviewAndTheDesignerFollowTheChosenLayout) {
    // The share of the preview's pixels that differ from its corner.
    const auto drawn = [](QWidget* area) {
        const QImage image = area->grab().toImage();
        // The pixel at (2, 2) is taken as the background colour. The scan also keeps 2 pixels away
        // from each edge, so that a frame around the area does not count as drawing.
        const QRgb corner = image.pixel(2, 2);
        int differing = 0;
        for (int y = 2; y < image.height() - 2; ++y)
            for (int x = 2; x < image.width() - 2; ++x) differing += image.pixel(x, y) != corner;
        // Divides by the whole area, margin included, so the share stays below 1: in a 100 by 50
        // image at most 96 * 46 = 4416 of 5000 pixels can differ, which is 0.88.
        return double(differing) / (image.width() * image.height());
    };
    Show([&](TTicketConfigForm1& d) {
        QWidget* preview = d.findChild<QWidget*>(QStringLiteral("CARD_LAYOUT_PREVIEW"));
        ASSERT_NE(preview, nullptr);
        EXPECT_GT(drawn(preview), 0.2) << "the badge fills much of the area";
        Press(d, "EDIT_CARDLAYOUT");
        SaveReviewPicture(d, QStringLiteral("ticket_config_EN"));

        // Changes the dialog's working copy alone. The unknown name never gets into the report, as
        // the dialog is cancelled below.
        d.Frame()->LocalFormData()->SetField(QStringLiteral("RPT_CARDLAYOUT_SEL"), QStringLiteral("No such layout"));
        // An exact comparison is fine here: with no differing pixel the result is 0 divided by the
        // area, which is exactly 0.0.
        EXPECT_EQ(drawn(preview), 0.0);
        Press(d, "EDIT_CARDLAYOUT");
        EXPECT_TRUE(d.isVisible());
        Press(d, "CLOSE_CANCEL");
    });
    // The button was pressed twice but one request is expected: the press with the known layout
    // made it, and the press with the unknown name must add nothing.
    EXPECT_EQ(Shell.DesignerLayouts, QStringList{QStringLiteral("Name badge")});
}

TEST_F(TicketSettings, GermanForm) {
    // Set before the dialog is shown, so that it opens with German texts.
    SetLanguage(QStringLiteral("DE"));
    Show([](TTicketConfigForm1& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Ticket-Einstellungen"));
        SaveReviewPicture(d, QStringLiteral("ticket_config_DE"));
        Press(d, "CLOSE_CANCEL");
    });
    // The language is global and outlives the fixture, so it is put back for the tests that run
    // later in the same process.
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
