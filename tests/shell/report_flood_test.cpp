// A report list far beyond a planner's few, opened through the window: the first reports get
// pages of their own, the others share one page whose list offers every report, and the
// Reports menu lists the first ones and leads to that page. Every report is kept and saved back.

#include "common/planner_session.h"
#include "common/test_support.h"

#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "reports/report_list.h"
#include "reports/ui/report_viewer.h"
#include "shell/report_views.h"
#include "shell/window_services.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

// An event of `count` reports, as a list from elsewhere may hold them: bare ones, and every
// tenth named.
QByteArray ReportFloodEvent(int count) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<quorvel-event version=\"3.0\" guid=\"" +
                     QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() +
                     "\" >\r\n<event-data>\r\n<EVT_TITLE>Flood</EVT_TITLE>\r\n</event-data>\r\n<reports>\r\n";
    for (int i = 0; i < count; ++i)
        xml += i % 10 == 0 ? "<report description=\"List " + QByteArray::number(i) + "\"/>\r\n" : QByteArray("<report/>\r\n");
    return xml + "</reports>\r\n</quorvel-event>\r\n";
}

// The report pages of the window, in tab order.
QList<TTmfViewer*> ReportPages(TQVMainForm& form) {
    QList<TTmfViewer*> pages;
    QTabWidget* control = form.PageControl();
    for (int i = 0; i < control->count(); ++i)
        if (auto* viewer = qobject_cast<TTmfViewer*>(control->widget(i))) pages.append(viewer);
    return pages;
}

// 20,000 reports: each got a page of its own while the file was read, and the page control's
// work grew with the pages (minutes for a list of this length, more for longer ones).
TEST(ReportFlood, AReportListFarBeyondAPlannersOpensWithBoundedPagesAndSavesWhole) {
    constexpr int kReports = 20000;
    TPlannerSession s;
    QTemporaryDir dir;
    const QString flood = dir.filePath(QStringLiteral("flood.qve"));
    test::WriteFile(flood, ReportFloodEvent(kReports));
    s.OnFileDialog(flood);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    TReportList* reports = s.Form().Hub()->EventData()->ReportList();
    ASSERT_EQ(reports->Count(), kReports);

    // The first reports have their pages; one more page is shared by the others.
    const QList<TTmfViewer*> pages = ReportPages(s.Form());
    ASSERT_EQ(pages.size(), MaxOwnReportPages + 1);
    EXPECT_EQ(s.Form().ReportViewers()->ReportViews().size(), pages.size());
    QList<TTmfViewer*> shared;
    for (TTmfViewer* page : pages) {
        if (page->EMultiReportView()) shared.append(page);
        else EXPECT_LT(reports->IndexOf(page->EReport()), MaxOwnReportPages);
    }
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared[0]->EReport(), reports->GetReport(MaxOwnReportPages));
    EXPECT_EQ(shared[0]->ReportCombo()->count(), kReports) << "the shared page's list offers every report";

    // The Reports menu lists the reports that have pages and leads to the others.
    const QStringList menus = s.MenuTexts();
    EXPECT_EQ(menus.count(QStringLiteral("%1 More Reports...").arg(kReports - MaxOwnReportPages)), 6)
        << "each per-report submenu ends in the entry";
    if (QAction* edit = s.Form().WindowServices()->FindAction(QStringLiteral("EDITREPORT_SEL")); edit && edit->menu()) {
        QMenu* menu = edit->menu();
        menu->popup(s.Form().mapToGlobal(QPoint(10, 10)));
        if (QTest::qWaitForWindowExposed(menu))
            menu->grab().save(test::ArtifactDir() + QStringLiteral("/report_flood_edit_menu.png"));
        menu->hide();
    }
    QTabBar* tabs = s.Form().PageControl()->tabBar();
    const int first = s.Form().PageControl()->indexOf(pages[0]);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(first).center());
    ASSERT_EQ(s.Form().PageControl()->currentWidget(), pages[0]);
    ASSERT_TRUE(s.Menu({"Reports", "Edit Report", QStringLiteral("%1 More Reports...").arg(kReports - MaxOwnReportPages)}));
    EXPECT_EQ(s.Form().PageControl()->currentWidget(), shared[0]);
    TPlannerSession::Picture(&s.Form(), QStringLiteral("report_flood_shared_page.png"));

    // Saved, every report is written.
    const QString copy = dir.filePath(QStringLiteral("flood copy.qve"));
    s.OnFileDialog(copy);
    ASSERT_TRUE(s.Menu({"File", "Save Event As..."}));
    EXPECT_EQ(test::ReadAll(copy).count("<report "), kReports);
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'\n').toStdString();
}

// A report without a name (a file or the server gave none) stood in Reports > Edit Report and
// the other per-report menus as a blank entry, and its page as a blank tab. It is shown by its
// place in the list, in the program's language; a named report keeps its name.
TEST(ReportFlood, AReportWithoutANameIsShownByItsPlaceInTheList) {
    TPlannerSession s;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("names.qve"));
    test::WriteFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<quorvel-event version=\"3.0\">\r\n"
                          "<event-data>\r\n<EVT_TITLE>Names</EVT_TITLE>\r\n</event-data>\r\n<reports>\r\n"
                          "<report description=\"Family\"/>\r\n<report/>\r\n<report description=\" \"/>\r\n"
                          "</reports>\r\n</quorvel-event>\r\n");
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    ASSERT_EQ(s.Form().Hub()->EventData()->ReportList()->Count(), 3);
    QStringList tabs;
    for (TTmfViewer* page : ReportPages(s.Form())) tabs.append(s.Form().PageControl()->tabText(s.Form().PageControl()->indexOf(page)));
    EXPECT_EQ(tabs, (QStringList{"Family", "Report 2 (no name)", "Report 3 (no name)"}));
    for (const char* entry : {"Family", "Report 2 (no name)", "Report 3 (no name)"}) {
        bool opened = false;
        s.OnDialog(QStringLiteral("ReportForm1"), [&opened](QWidget* d) {
            opened = true;
            TPlannerSession::Click(d, QStringLiteral("Cancel"));
        });
        ASSERT_TRUE(s.Menu({"Reports", "Edit Report", entry})) << entry;
        EXPECT_TRUE(opened) << entry;
    }
    // The names are kept as they were: a report without one is saved without one.
    EXPECT_TRUE(s.Form().Hub()->EventData()->ReportList()->GetReport(1)->EName().isEmpty());

    // Review pictures of the menu in both languages.
    const auto picture = [&s](const QString& name) {
        QAction* edit = s.Form().WindowServices()->FindAction(QStringLiteral("EDITREPORT_SEL"));
        ASSERT_TRUE(edit && edit->menu());
        QMenu* menu = edit->menu();
        menu->popup(s.Form().mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        TPlannerSession::Picture(menu, name);
        menu->hide();
    };
    picture(QStringLiteral("report_without_name_edit_menu_en.png"));
    ASSERT_TRUE(s.Menu({"Options", "Language", "German"}));
    EXPECT_TRUE(s.MenuTexts().contains(QStringLiteral("Bericht 3 (ohne Namen)")));
    picture(QStringLiteral("report_without_name_edit_menu_de.png"));
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace
} // namespace qv
