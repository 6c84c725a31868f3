// The report commands of the main window on an open event: a report file imported gets its
// viewer page; the per-report submenus, rename and remove (asked) through the report's own
// actions; a second import asks whether to replace; the shared viewer of multi-report mode;
// File > Print for the report in front; Send PDF through a stand-in mail client.

#include "common/scripted_prompts.h"
#include "common/stand_in_mail_client.h"
#include "common/test_support.h"
#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "plan/guest.h"
#include "program_folders.h"
#include "reports/report_list.h"
#include "reports/ui/report_viewer.h"
#include "seated_event_form.h"
#include "shell/main_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Each test gets its own main window on a freshly saved seated event "Hall", and a report file
// that lies on disk but is not yet in the event. Importing that file through the window's report
// commands is the first step of most tests here; the checks then follow the report list, the
// viewer pages and the menu entries together.
class ReportCommands : public test::ProgramFolders {
protected:
    void SetUp() override {
        // The base sets the program and user folders in the environment, so it runs before the
        // language is chosen and the window is built.
        ProgramFolders::SetUp();
        SetLanguage(QStringLiteral("EN"));
        Form = std::make_unique<TQVMainForm>();
        test::OpenSeatedEvent(*Form, FUser.filePath(QStringLiteral("gala.qve")), 4, 2, QStringLiteral("Hall"));
        // A failed ASSERT in a called function only returns from that function, so the failure is
        // looked for here before the set-up goes on.
        if (HasFatalFailure()) return;
        // A report file to import.
        TQV_Report report(QUuid::createUuid(), QString(), QStringLiteral("Tables & Seats"));
        // The report is a local object that ends with SetUp. Only the saved file outlives it, so
        // the event holds no report until a test imports one.
        report.FReportData->SetField(QStringLiteral("RPT_TYPE"), QStringLiteral("RPT_TYPE_TABLES"));
        File = FUser.filePath(QStringLiteral("tables.qvx"));
        report.SaveReport(File);
    }
    void TearDown() override {
        // The window goes first, while the temporary user folder is still the one in the
        // environment; the base then puts the old folders back.
        Form.reset();
        ProgramFolders::TearDown();
    }
    TReportList* Reports() const { return Form->Hub()->EventData()->ReportList(); }
    // Callers use the result at once without a null check, so the name must be that of an action
    // the window knows.
    QAction* Action(const char* name) const { return Form->WindowServices()->FindAction(QString::fromLatin1(name)); }
    // The submenus follow the report list only after UpdateActions, so it is called before they
    // are read. The tests take an entry's place as the report's place in the list: entry 1 belongs
    // to GetReport(1).
    QList<QAction*> Entries(const char* name) const {
        Form->WindowServices()->UpdateActions();
        return Action(name)->menu()->actions();
    }
    // Lets the viewers closed with deleteLater go.
    static void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Built in SetUp rather than by the constructor, because the folders must be in the
    // environment first.
    std::unique_ptr<TQVMainForm> Form;
    QString File;
};

TEST_F(ReportCommands, AnImportedReportGetsItsPageAndItsMenuEntries) {
    // While it is in scope it answers the program's questions from Answers and ValueAnswers and
    // keeps what was asked in Asked, so no dialog waits for a user.
    test::TScriptedPrompts prompts;
    Form->WindowServices()->UpdateActions();
    EXPECT_FALSE(Action("REMOVEREPORT_SEL")->isEnabled()) << "no reports yet";
    EXPECT_TRUE(Action("ADDREPORT")->isEnabled());
    ASSERT_TRUE(Form->ReportCommands()->ImportReportFile(File));
    ASSERT_EQ(Reports()->Count(), 1);
    TTmfViewer* viewer = Form->ReportViewers()->FrontReportViewer();
    ASSERT_NE(viewer, nullptr) << "the report's page comes to the front";
    EXPECT_EQ(viewer->EReport(), Reports()->GetReport(0));
    EXPECT_GT(viewer->PageCount(), 0);
    // A tab reads "&" as the mark of a key, as a menu does: the name's own "&" is doubled.
    EXPECT_EQ(Form->PageControl()->tabText(Form->PageControl()->indexOf(viewer)), QStringLiteral("Tables && Seats"));
    EXPECT_TRUE(Form->Hub()->EventData()->IsModified());

    const QList<QAction*> entries = Entries("RENAMEREPORT_SEL");
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("Tables && Seats"));
    for (const char* name : {"REMOVEREPORT_SEL", "EDITREPORT_SEL", "EXPORTREPORT_SEL", "SAVEREPORTPDF_SEL", "SENDREPORTPDF_SEL"})
        EXPECT_EQ(Entries(name).size(), 1) << name;
    Form->WindowServices()->UpdateActions();
    EXPECT_TRUE(Action("PRINT")->isEnabled()) << "File > Print prints the report in front";
    EXPECT_TRUE(Action("REMOVEREPORTVIEW")->isEnabled());

    // One inner list for each prompt that asks for values; the rename asks for a single one, the
    // new name.
    prompts.ValueAnswers = {QStringList{QStringLiteral("Seating")}};
    entries[0]->trigger();
    EXPECT_EQ(Reports()->GetReport(0)->EName(), QStringLiteral("Seating"));
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Seating"));

    // No is the default answer: the report stays.
    prompts.Answers = {mrNo};
    Entries("REMOVEREPORT_SEL")[0]->trigger();
    EXPECT_EQ(Reports()->Count(), 1);
    prompts.Answers = {mrYes};
    Entries("REMOVEREPORT_SEL")[0]->trigger();
    // No event loop runs between these steps, so a page given to deleteLater would still be there.
    // The pages are counted only after this call.
    Settle();
    EXPECT_EQ(Reports()->Count(), 0);
    EXPECT_TRUE(Form->ReportViewers()->ReportViews().isEmpty()) << "the report's page closes with it";
    Form->WindowServices()->UpdateActions();
    EXPECT_FALSE(Action("REMOVEREPORT_SEL")->isEnabled());
}

TEST_F(ReportCommands, ASecondImportReplacesTheReportOrAddsACopy) {
    test::TScriptedPrompts prompts;
    ASSERT_TRUE(Form->ReportCommands()->ImportReportFile(File));
    // The first import finds an empty list and needs no answer. The second brings the same report
    // again: No keeps both, so the count goes from 1 to 2 and the copy must have a key of its own.
    // Yes on the third replaces a report, and the count stays 2.
    const QUuid key = Reports()->GetReport(0)->EGUID();
    prompts.Answers = {mrNo};
    ASSERT_TRUE(Form->ReportCommands()->ImportReportFile(File));
    ASSERT_EQ(Reports()->Count(), 2);
    EXPECT_NE(Reports()->GetReport(1)->EGUID(), key);
    prompts.Answers = {mrYes};
    ASSERT_TRUE(Form->ReportCommands()->ImportReportFile(File));
    Settle();
    EXPECT_EQ(Reports()->Count(), 2);
    EXPECT_EQ(Form->ReportViewers()->ReportViews().size(), 2) << "the replaced report's page went";

    // A file that is no report file adds nothing and says why.
    test::WriteFile(FUser.filePath(QStringLiteral("bad.qvx")), "<quorvel-event/>");
    EXPECT_FALSE(Form->ReportCommands()->ImportReportFile(FUser.filePath(QStringLiteral("bad.qvx"))));
    EXPECT_EQ(Reports()->Count(), 2);
    ASSERT_FALSE(prompts.Asked.isEmpty());
    EXPECT_EQ(prompts.Asked.last().key, QStringLiteral("REPORT_IMPORT_FAILED"));
    // Nor does a named pipe, which the import waited on for good (it is let go of after a
    // minute, so that the test fails rather than hangs).
    const QString fifo = FUser.filePath(QStringLiteral("pipe.qvx"));
    test::MakeFifo(fifo);
    // Cleared so that the count of 1 below covers the pipe's import alone, not the questions of
    // the imports before it.
    prompts.Asked.clear();
    // Starts as true, so that the check for false also proves that the import ran and returned.
    bool imported = true;
    EXPECT_TRUE(test::RunLettingGoOfPipe(fifo, 60, [&] { imported = Form->ReportCommands()->ImportReportFile(fifo); }))
        << "the import waited on the pipe";
    EXPECT_FALSE(imported);
    EXPECT_EQ(Reports()->Count(), 2);
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked.last().key, QStringLiteral("REPORT_IMPORT_FAILED"));
    EXPECT_TRUE(prompts.Asked.last().text.contains(QStringLiteral("not a regular file")))
        << prompts.Asked.last().text.toStdString();
}

TEST_F(ReportCommands, TheSharedViewerShowsAnyReportAndClosesWithTheLast) {
    test::TScriptedPrompts prompts;
    // Set before the first import, because that import already opens the viewer page.
    Form->Hub()->SystemData()->SetField(QStringLiteral("SYS_MULTIREPORTVIEW"), QStringLiteral("1"));
    ASSERT_TRUE(Form->ReportCommands()->ImportReportFile(File));
    prompts.Answers = {mrNo};
    ASSERT_TRUE(Form->ReportCommands()->ImportReportFile(File));
    ASSERT_EQ(Form->ReportViewers()->ReportViews().size(), 1) << "one viewer for all reports";
    TTmfViewer* viewer = Form->ReportViewers()->ReportViews().first();
    EXPECT_TRUE(viewer->EMultiReportView());
    EXPECT_EQ(viewer->ReportCombo()->count(), 2);
    EXPECT_TRUE(viewer->windowTitle().startsWith(QStringLiteral("Report: ")));

    // One Yes for each of the two removals. The second report goes first, which leaves the viewer
    // open on the remaining one; removing that one closes the viewer, so its pointer must not be
    // used after Settle.
    prompts.Answers = {mrYes, mrYes};
    Entries("REMOVEREPORT_SEL")[1]->trigger();
    EXPECT_EQ(viewer->EReport(), Reports()->GetReport(0)) << "the shared viewer turns to the first report";
    Entries("REMOVEREPORT_SEL")[0]->trigger();
    Settle();
    EXPECT_TRUE(Form->ReportViewers()->ReportViews().isEmpty());
}

// The shared viewer's list: the report shown, chosen again after the event changed, shows the
// event as it is now. Before, choosing the report shown did nothing.
TEST_F(ReportCommands, TheSharedViewerRunsTheReportChosenAgainWhenTheEventChanged) {
    Form->Hub()->SystemData()->SetField(QStringLiteral("SYS_MULTIREPORTVIEW"), QStringLiteral("1"));
    TQV_Report seats(QUuid::createUuid(), QString(), QStringLiteral("Seats"));
    seats.FReportData->SetField(QStringLiteral("RPT_TYPE"), QStringLiteral("RPT_TYPE_SEATS"));
    const QString file = FUser.filePath(QStringLiteral("seats.qvx"));
    seats.SaveReport(file);
    ASSERT_TRUE(Form->ReportCommands()->ImportReportFile(file));
    TTmfViewer* viewer = Form->ReportViewers()->ReportViews().first();
    ASSERT_EQ(Form->PageControl()->currentWidget(), viewer);
    // Reads the page lines anew at each call, so the same check serves before and after the report
    // is run again.
    const auto shown = [viewer] { return viewer->PageLines().join(u'\n'); };
    ASSERT_TRUE(shown().contains(QStringLiteral("Berger"))) << shown().toStdString();

    // Every guest called Berger renamed, as the guest form does it.
    TQV_Event* event = Form->Hub()->EventData();
    for (qint32 i = 0; i < event->GuestList()->Count(); ++i)
        if (TQV_Guest* g = event->GuestList()->GetGuest(i); g->FGuestData->GetField(QStringLiteral("SURNAME")) == u"Berger") {
            // The field is written straight into the guest's data, so the guest's name has to be
            // updated separately.
            g->FGuestData->SetField(QStringLiteral("SURNAME"), QStringLiteral("Quendel"));
            g->UpdateGuestName();
        }
    event->SetEModified(true);
    // The page must still show the old name here; if it changed by itself, the check after the
    // click would prove nothing about choosing the report again.
    EXPECT_TRUE(shown().contains(QStringLiteral("Berger")));

    QComboBox* list = viewer->ReportCombo();
    // The entry is clicked in the open list because setting the combo box to the index it already
    // has emits no change signal. Only a user's choice reports the same entry again.
    list->showPopup();
    QAbstractItemView* items = list->view();
    ASSERT_TRUE(QTest::qWaitFor([items] { return items->isVisible(); }));
    const QModelIndex entry = items->model()->index(list->findText(QStringLiteral("Seats")), 0);
    QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, items->visualRect(entry).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown().contains(QStringLiteral("Quendel")); }))
        << "the report chosen again kept the old names";
    EXPECT_FALSE(shown().contains(QStringLiteral("Berger")));
}

TEST_F(ReportCommands, SendPDFAttachesTheReportNamedAfterIt) {
    test::TScriptedPrompts prompts;
    ASSERT_TRUE(Form->ReportCommands()->ImportReportFile(File));
    test::TStandInMailClient client;
    client.EndsWith(0);
    Entries("SENDREPORTPDF_SEL")[0]->trigger();
    const QStringList sent = client.Args();
    ASSERT_EQ(sent.size(), 2) << sent.join(u'|').toStdString();
    EXPECT_EQ(sent[0], QStringLiteral("--attach"));
    // The file name keeps the single "&" of the report's name; only tab and menu texts double it.
    EXPECT_TRUE(sent[1].endsWith(QStringLiteral("/Tables & Seats.pdf"))) << sent[1].toStdString();
    // The attachment must still be on disk after the command returns, and a PDF file begins with
    // these four characters.
    EXPECT_TRUE(test::ReadAll(sent[1]).startsWith("%PDF"));
}

} // namespace
} // namespace qv
