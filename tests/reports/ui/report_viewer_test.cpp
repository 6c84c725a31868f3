// The report viewer on the real widget, offscreen: zoom buttons, the zoom list, fitting, page
// navigation, the page cache, the caption, a report that does not run, Send PDF through a
// stand-in mail client, and the review pictures of the viewer and of a saved PDF page.

#include "reports/report_fixture.h"

#include "common/scripted_prompts.h"
#include "common/stand_in_mail_client.h"
#include "dialogs/message_dialog.h"

#include "foundation/graphics_resources.h"
#include "foundation/localization.h"
#include "reports/report_output.h"
#include "reports/ui/report_viewer.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QLineEdit>
#include <QProcess>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

class ReportViewer : public ::testing::Test {
protected:
    ReportViewer() {
        InitGraphicsResources();
        Template = Files.filePath(QStringLiteral("three.xml"));
        WriteFile(Template, "<QV_REPORT><H1>Seating</H1><PARA>One</PARA><PAGEBREAK/><PARA>Two</PARA>"
                            "<PAGEBREAK/><PARA>Three</PARA></QV_REPORT>");
        Report = F.Event.ReportList()->AddReportInternal(QUuid::createUuid(), Template, QStringLiteral("Seating list"));
        Viewer.resize(900, 700);
        Viewer.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Viewer));
        Report->SetView(&Viewer);
        Viewer.ExecuteReport();
    }
    // The tool button of a viewer action.
    QToolButton* Button(const char* name) {
        QAction* action = Viewer.FindViewerAction(QLatin1String(name));
        for (QToolBar* bar : Viewer.findChildren<QToolBar*>())
            if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(action))) return b;
        return nullptr;
    }
    void Click(const char* name) {
        QToolButton* b = Button(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    bool Enabled(const char* name) { return Viewer.FindViewerAction(QLatin1String(name))->isEnabled(); }
    void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    TReportFixture F;
    QTemporaryDir Files;
    QString Template;
    TQV_Report* Report = nullptr;
    TTmfViewer Viewer;
};

TEST(ReportViewerZoom, StepsFollowTheZoomList) {
    const int cases[][3] = {{100, 125, 75}, {110, 150, 75}, {200, 200, 150}, {25, 50, 25}, {10, 50, 10}, {300, 300, 150}};
    for (const auto& c : cases) {
        EXPECT_EQ(TTmfViewer::ZoomStepUp(c[0]), c[1]) << c[0];
        EXPECT_EQ(TTmfViewer::ZoomStepDown(c[0]), c[2]) << c[0];
    }
}

TEST_F(ReportViewer, ZoomButtonsListAndFitting) {
    ASSERT_EQ(Viewer.ZoomFactor(), 100);
    Click("ZOOM_PLUS");
    EXPECT_EQ(Viewer.ZoomFactor(), 125);
    EXPECT_EQ(Viewer.ZoomCombo()->currentText(), QStringLiteral("125%"));
    const QSize at125 = Viewer.Painter()->size();
    Click("ZOOM_MINUS");
    Click("ZOOM_MINUS");
    EXPECT_EQ(Viewer.ZoomFactor(), 75);
    EXPECT_LT(Viewer.Painter()->width(), at125.width());

    Type(Viewer.ZoomCombo()->lineEdit(), QStringLiteral("125%"));
    EXPECT_EQ(Viewer.ZoomFactor(), 125);
    // Letters are not taken; nothing left keeps the zoom.
    Type(Viewer.ZoomCombo()->lineEdit(), QStringLiteral("abc"));
    EXPECT_EQ(Viewer.ZoomFactor(), 125);
    Type(Viewer.ZoomCombo()->lineEdit(), QStringLiteral("110"));
    EXPECT_EQ(Viewer.ZoomCombo()->currentText(), QStringLiteral("110%"));

    Click("ZOOM_WIDTH");
    EXPECT_EQ(Viewer.FitType(), zftFitWidth);
    const int fitted = Viewer.ZoomFactor();
    // The page fills the width of the scroll box but for the margin.
    EXPECT_NEAR(Viewer.Painter()->width(), Viewer.ScrollBox()->viewport()->width() - 10 + fitted / 10, 3);
    Click("ZOOM_PLUS");
    EXPECT_EQ(Viewer.FitType(), zftNone);
    EXPECT_EQ(Viewer.ZoomFactor(), TTmfViewer::ZoomStepUp(fitted));
    Click("ZOOM_HEIGHT");
    EXPECT_EQ(Viewer.FitType(), zftFitHeight);
    EXPECT_LE(Viewer.Painter()->height(), Viewer.ScrollBox()->viewport()->height() + Viewer.ZoomFactor() / 10 + 3);
}

TEST_F(ReportViewer, PagesAreNavigatedAndARunStartsAtTheFirst) {
    ASSERT_EQ(Viewer.PageCount(), 3);
    EXPECT_FALSE(Enabled("DOC_FIRST_PAGE"));
    EXPECT_FALSE(Enabled("DOC_PREV_PAGE"));
    Click("DOC_NEXT_PAGE");
    Click("DOC_NEXT_PAGE");
    EXPECT_EQ(Viewer.ECurrentPage(), 2);
    EXPECT_FALSE(Enabled("DOC_NEXT_PAGE"));
    EXPECT_FALSE(Enabled("DOC_LAST_PAGE"));
    EXPECT_TRUE(Enabled("DOC_PREV_PAGE"));
    Click("DOC_FIRST_PAGE");
    EXPECT_EQ(Viewer.ECurrentPage(), 0);
    Type(Viewer.PageEdit(), QStringLiteral("2"));
    EXPECT_EQ(Viewer.ECurrentPage(), 1);
    Type(Viewer.PageEdit(), QStringLiteral("9"));
    EXPECT_EQ(Viewer.ECurrentPage(), 1) << "a page outside the report keeps the page shown";
    EXPECT_EQ(Viewer.PageEdit()->text(), QStringLiteral("2"));

    Click("DOC_LAST_PAGE");
    Viewer.ExecuteReport();
    EXPECT_EQ(Viewer.ECurrentPage(), 0);

    WriteFile(Template, "<QV_REPORT><PARA>Only</PARA></QV_REPORT>");
    Report->ResetDocument();
    Viewer.ExecuteReport();
    EXPECT_EQ(Viewer.PageCount(), 1);
    for (const char* name : {"DOC_FIRST_PAGE", "DOC_PREV_PAGE", "DOC_NEXT_PAGE", "DOC_LAST_PAGE"})
        EXPECT_FALSE(Enabled(name)) << name;
}

TEST_F(ReportViewer, PagesShownBeforeComeFromTheCache) {
    Viewer.Painter()->repaint();
    const int drawn = Viewer.Painter()->DrawCount();
    Click("DOC_NEXT_PAGE");
    Viewer.Painter()->repaint();
    EXPECT_EQ(Viewer.Painter()->DrawCount(), drawn + 1);
    Click("DOC_PREV_PAGE");
    Viewer.Painter()->repaint();
    Click("DOC_NEXT_PAGE");
    Viewer.Painter()->repaint();
    EXPECT_EQ(Viewer.Painter()->DrawCount(), drawn + 1) << "both pages were drawn once";
}

TEST_F(ReportViewer, CaptionNamesTheReport) {
    EXPECT_EQ(Viewer.windowTitle(), QStringLiteral("Seating list"));
    Viewer.SetEMultiReportView(true);
    EXPECT_EQ(Viewer.windowTitle(), QStringLiteral("Report: Seating list"));
    Viewer.SetEReport(nullptr);
    EXPECT_EQ(Viewer.windowTitle(), QStringLiteral("Report:"));
    EXPECT_EQ(Viewer.PageCount(), 0);
    EXPECT_EQ(Report->ViewCount(), 0);
}

TEST_F(ReportViewer, AReportThatDoesNotRunShowsWhyOnAnEmptyPage) {
    WriteFile(Template, "<QV_REPORT><PARA>");
    Report->ResetDocument();
    Viewer.ExecuteReport();
    EXPECT_EQ(Viewer.PageCount(), 0);
    EXPECT_FALSE(Viewer.Painter()->FMessage.isEmpty());
    EXPECT_FALSE(Enabled("ActionPrint"));
    EXPECT_FALSE(Enabled("SAVE_PDF"));
    // Page lines that do not read: the message, whatever pages read.
    Viewer.ShowPages({QStringLiteral("SP 0")});
    EXPECT_TRUE(Viewer.Painter()->FMessage.startsWith(QStringLiteral("Line 1, column 1: "))) << Viewer.Painter()->FMessage.toStdString();
    Viewer.Painter()->repaint();
    QDir().mkpath(ArtifactDir());
    EXPECT_TRUE(Viewer.grab().save(ArtifactDir() + QStringLiteral("/report_viewer_error.png")));
}

// A template that never ends is cut by the step limit: the page says so in place of pages, and
// nothing can go out; a PDF of it says the same. Before, the page and the PDF showed what the run
// had made until then as the report.
TEST_F(ReportViewer, AReportThatNeverEndsIsCutAndSaysSo) {
    WriteFile(Template, "<QV_REPORT><PARA>Seating</PARA><for var=\"I\" start=\"1\" end=\"1000000000\"/></QV_REPORT>");
    Report->ResetDocument();
    Viewer.ExecuteReport();
    EXPECT_EQ(Viewer.PageCount(), 0);
    EXPECT_TRUE(Viewer.Painter()->FMessage.startsWith(QStringLiteral("The report was stopped before it was ready: it went on")))
        << Viewer.Painter()->FMessage.toStdString();
    for (const char* output : {"ActionPrint", "SAVE_PDF", "SEND_PDF"}) EXPECT_FALSE(Enabled(output)) << output;
    Viewer.Painter()->repaint();
    QDir().mkpath(ArtifactDir());
    EXPECT_TRUE(Viewer.grab().save(ArtifactDir() + QStringLiteral("/report_viewer_cut_EN.png")));
    // Reports > Save as PDF runs it afresh: the same reason, and no file.
    const QString pdf = Files.filePath(QStringLiteral("cut.pdf"));
    EXPECT_EQ(SaveReportPDF(*Report, pdf), Viewer.Painter()->FMessage);
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

// The shown viewer makes its pages anew on its own once the event changed, but not in the middle
// of a command (here a modal dialog) nor while the planner types in a field: meanwhile it says
// that the event changed since, and it follows once the dialog is closed or the field left.
TEST_F(ReportViewer, AShownViewerFollowsTheEventButNotInACommandOrUnderTyping) {
    ASSERT_EQ(Viewer.PageCount(), 3);
    const auto change = [this](const char* body) {
        WriteFile(Template, QByteArray("<QV_REPORT>") + body + "</QV_REPORT>");
        Report->ResetDocument();
        F.Event.NoteChange();
    };
    change("<PARA>One</PARA>");
    EXPECT_TRUE(QTest::qWaitFor([this] { return Viewer.PageCount() == 1; }, 60000)) << "the viewer kept its old pages";
    EXPECT_FALSE(Viewer.SaysOutOfDate());

    QDialog dialog;
    bool held = false;
    QTimer::singleShot(0, &dialog, [&] {
        change("<PARA>One</PARA><PAGEBREAK/><PARA>Two</PARA>");
        held = QTest::qWaitFor([this] { return Viewer.SaysOutOfDate(); }, 60000) && Viewer.PageCount() == 1;
        dialog.accept();
    });
    dialog.exec();
    EXPECT_TRUE(held) << "the viewer ran in the middle of the dialog";
    EXPECT_TRUE(QTest::qWaitFor([this] { return Viewer.PageCount() == 2 && !Viewer.SaysOutOfDate(); }, 60000));

    QLineEdit field;
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    field.activateWindow();
    field.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&field] { return field.hasFocus(); }, 60000));
    QTest::keyClicks(&field, QStringLiteral("Bonn"));
    change("<PARA>Three</PARA><PAGEBREAK/><PARA>pages</PARA><PAGEBREAK/><PARA>again</PARA>");
    EXPECT_TRUE(QTest::qWaitFor([this] { return Viewer.SaysOutOfDate(); }, 60000));
    EXPECT_EQ(Viewer.PageCount(), 2) << "the viewer ran under the planner's typing";
    EXPECT_EQ(field.text(), QStringLiteral("Bonn"));
    field.clearFocus();
    EXPECT_TRUE(QTest::qWaitFor([this] { return Viewer.PageCount() == 3 && !Viewer.SaysOutOfDate(); }, 60000));
}

TEST_F(ReportViewer, SendPDFHandsTheReportToTheMailClient) {
    test::TStandInMailClient client;
    client.EndsWith(0);
    Click("SEND_PDF");
    const QStringList sent = client.Args();
    ASSERT_EQ(sent.size(), 2) << sent.join(u'|').toStdString();
    EXPECT_EQ(sent[0], QStringLiteral("--attach"));
    EXPECT_TRUE(sent[1].endsWith(QStringLiteral("/Seating list.pdf"))) << sent[1].toStdString();
    EXPECT_TRUE(ReadAll(sent[1]).startsWith("%PDF"));
}

TEST_F(ReportViewer, ReviewPicturesInBothLanguages) {
    F.AddGuest({{"FIRSTNAME", "Anna"}, {"SURNAME", "Lindqvist"}, {"CITY", "Bonn"}});
    F.AddGuest({{"FIRSTNAME", "Jörg"}, {"SURNAME", "Müller"}, {"CITY", "Köln"}});
    TQV_Report* list = F.Event.ReportList()->AddReportInternal(QUuid::createUuid(), QString(), QStringLiteral("Guest list"));
    QDir().mkpath(ArtifactDir());
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QLatin1String(lang));
        TTmfViewer viewer;
        viewer.resize(900, 650);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        list->SetView(&viewer);
        viewer.ExecuteReport();
        viewer.SetRulersVisible(true);
        viewer.ZoomByTag(-1);
        QApplication::processEvents();
        EXPECT_TRUE(viewer.grab().save(ArtifactDir() + QStringLiteral("/report_viewer_%1.png").arg(QLatin1String(lang))));
        viewer.SetEMultiReportView(true);
        viewer.ZoomByTag(75);
        QApplication::processEvents();
        EXPECT_TRUE(viewer.grab().save(ArtifactDir() + QStringLiteral("/report_viewer_multi_%1.png").arg(QLatin1String(lang))));
        EXPECT_TRUE(viewer.windowTitle().startsWith(
            LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"), QStringLiteral("REPORT_PREFIX"), QString())));
        list->RemoveView(&viewer);
        viewer.SetEReport(nullptr);
    }
    SetLanguage(QStringLiteral("EN"));
    // A saved PDF page as a picture.
    const QString pdf = Files.filePath(QStringLiteral("guest list.pdf"));
    ASSERT_TRUE(SaveReportPDF(*list, pdf).isEmpty());
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) GTEST_SKIP() << "pdftoppm is missing";
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         pdf, ArtifactDir() + QStringLiteral("/report_pdf_page")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
}

// A ticket code too long for a QR symbol leaves that guest's ticket without a code, and the
// viewer names the guest; the other tickets keep theirs.
TEST_F(ReportViewer, ATicketCodeTooLongForAQRCodeNamesItsGuest) {
    TScriptedPrompts prompts;
    F.AddGuest({{"FIRSTNAME", "Ann"}, {"SURNAME", "Short"}})->UpdateGuestName();
    const std::string notes(3000, 'x');
    F.AddGuest({{"FIRSTNAME", "Bob"}, {"SURNAME", "Long"}, {"NOTES", notes.c_str()}})->UpdateGuestName();
    Report->FReportData->SetField(QStringLiteral("TCK_BARCODE_DATA"), QStringLiteral("{{surname}}{{notes}}"));
    WriteFile(Template, "<QV_REPORT><for-each select=\"GUEST\"><PARA><QV_FIELD field-name=\"GUESTDATA.SURNAME\"/>"
                        "</PARA><QV_BARCODE width=\"90\" height=\"90\"/></for-each></QV_REPORT>");
    Report->ResetDocument();
    Viewer.ExecuteReport();
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked[0].type, mtWarning);
    EXPECT_TRUE(prompts.Asked[0].text.contains(QLatin1String("Long, Bob"))) << prompts.Asked[0].text.toStdString();
    EXPECT_FALSE(prompts.Asked[0].text.contains(QLatin1String("Short")));
    // The same in German; both warnings as the user sees them.
    SetLanguage(QStringLiteral("DE"));
    Viewer.ExecuteReport();
    SetLanguage(QStringLiteral("EN"));
    ASSERT_EQ(prompts.Asked.size(), 2);
    EXPECT_TRUE(prompts.Asked[1].text.contains(QLatin1String("Long, Bob")));
    QDir().mkpath(ArtifactDir());
    for (int i = 0; i < 2; ++i) {
        const TQVPromptRequest& asked = prompts.Asked[i];
        std::unique_ptr<TMessageForm> dialog(CreateMessageDialog(asked.text, asked.type, asked.buttons, asked.defaultButton));
        dialog->setWindowTitle(asked.caption);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        EXPECT_TRUE(dialog->grab().save(ArtifactDir() + (i == 0 ? QStringLiteral("/ticket_codes_not_drawn_EN.png")
                                                                 : QStringLiteral("/ticket_codes_not_drawn_DE.png"))));
    }
    // Drawn again without the long value: no warning.
    Report->FReportData->SetField(QStringLiteral("TCK_BARCODE_DATA"), QStringLiteral("{{surname}}"));
    Report->ResetDocument();
    Viewer.ExecuteReport();
    EXPECT_EQ(prompts.Asked.size(), 2);
}

// A list of 700 guests on some fifteen pages. Each guest's line reads the local data set, where
// the run is held, however quick the machine or the build: at the first line until the run's
// window is due (it comes up after 0.4 s), once it is up until the test has seen it, and once
// more after that for longer than the run waits between two looks at its window, so that the
// run looks again (and sees a Stop) before it ends. The run's window is what these tests look at.
class ReportViewerRun : public ReportViewer {
protected:
    static constexpr qint64 WindowDueMs = 450;
    static constexpr qint64 LongerThanTheRunsLookMs = 100;
    ReportViewerRun() {
        static const char* const firsts[] = {"Jürgen", "Anna", "Zoë", "Marek", "Élodie", "Tom", "Ines"};
        for (int i = 0; i < 700; ++i)
            F.AddGuest({{"FIRSTNAME", firsts[i % 7]},
                        {"SURNAME", QStringLiteral("Family %1").arg((i * 7919) % 997).toUtf8().constData()},
                        {"CITY", i % 2 ? "Bonn" : "Zürich"}});
        WriteFile(Template, "<QV_REPORT><PAGE_STYLE page-width=\"210mm\" page-height=\"297mm\" body-margin-left=\"20mm\"/>"
                            "<FOOTER>Page <pagefunc type=\"#\"/> of <pagefunc type=\"#t\"/></FOOTER>"
                            "<for-each select=\"GUEST\"><PARA><QV_FIELD field-name=\"GUESTDATA.SURNAME\"/> "
                            "<QV_FIELD field-name=\"GUESTDATA.FIRSTNAME\"/> <QV_FIELD field-name=\"GUESTDATA.CITY\"/>"
                            "<QV_FIELD field-name=\"LOCAL.HOLD\"/></PARA></for-each></QV_REPORT>");
        Report->ResetDocument();
        F.Services.OnLocalRead = [this] {
            if (!Started.isValid() || HeldAfterSeen) return;
            // The event loop turns while the run is held, as it does between the run's steps.
            if (Seen) {
                HeldAfterSeen = true;
                QElapsedTimer held;
                held.start();
                (void)QTest::qWaitFor([&held] { return held.elapsed() >= LongerThanTheRunsLookMs; }, 5000);
            } else if (!RunWindow()) {
                (void)QTest::qWaitFor([this] { return Started.elapsed() >= WindowDueMs; }, int(WindowDueMs) + 5000);
            } else {
                (void)QTest::qWaitFor([this] { return Seen; }, 5000);
            }
        };
    }
    // Runs the report, held until the test has seen its window (Seen).
    void Run() {
        Started.start();
        Seen = false;
        HeldAfterSeen = false;
        Viewer.ExecuteReport();
    }
    static QProgressDialog* RunWindow() {
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        return dialog && dialog->isVisible() && dialog->objectName() == QLatin1String("REPORT_PROGRESS") ? dialog : nullptr;
    }
    QElapsedTimer Started;
    bool Seen = false;
    bool HeldAfterSeen = false;
};

// While the report runs the program's event loop keeps turning: a 10 ms timer is never held up
// for long, the run's window comes up with the report's name, and the pages arrive.
TEST_F(ReportViewerRun, TheWindowKeepsPaintingDuringARun) {
    QElapsedTimer clock;
    qint64 last = -1, longest = 0;
    int ticks = 0;
    QString shown;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (last >= 0) longest = std::max(longest, now - last);
        last = now;
        ++ticks;
        if (QProgressDialog* dialog = RunWindow()) {
            shown = dialog->labelText();
            Seen = true;
        }
    });
    timer.start(10);
    clock.start();
    Run();
    const qint64 took = clock.elapsed();
    timer.stop();
    EXPECT_GT(Viewer.PageCount(), 10);
    EXPECT_TRUE(Viewer.Painter()->FMessage.isEmpty()) << Viewer.Painter()->FMessage.toStdString();
    ASSERT_TRUE(Seen) << "the run's window never came up";
    ASSERT_GE(took, WindowDueMs);
    // A loop that stands still while the report runs gives a handful of ticks and one gap as
    // long as the run; the bounds leave room for a machine busy with other work.
    EXPECT_GT(ticks, took / 400) << "the timer hardly ran during " << took << " ms";
    EXPECT_LT(longest, std::max<qint64>(500, took / 4)) << "the event loop stood still for " << longest << " ms of " << took;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("The report Seating list is being prepared"))) << shown.toStdString();
    EXPECT_EQ(RunWindow(), nullptr);
}

// Stop in the run's window ends the run at once: no pages, the reason on the empty page, and
// Refresh runs the report in full again.
TEST_F(ReportViewerRun, StopEndsTheRun) {
    QElapsedTimer clock;
    qint64 clickedAt = -1;
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        QProgressDialog* dialog = RunWindow();
        if (!dialog || clickedAt >= 0) return;
        QPushButton* stop = nullptr;
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text().remove(u'&') == QStringLiteral("Stop")) stop = b;
        ASSERT_NE(stop, nullptr);
        clickedAt = clock.elapsed();
        Seen = true;
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    stopper.start(20);
    clock.start();
    Run();
    const qint64 ended = clock.elapsed();
    stopper.stop();
    ASSERT_GE(clickedAt, 0) << "the run's window never came up";
    EXPECT_LT(ended - clickedAt, 500);
    EXPECT_EQ(Viewer.PageCount(), 0);
    EXPECT_TRUE(Viewer.Painter()->FMessage.startsWith(QStringLiteral("The report was stopped"))) << Viewer.Painter()->FMessage.toStdString();
    EXPECT_FALSE(Enabled("SAVE_PDF"));
    EXPECT_EQ(RunWindow(), nullptr);
    // Refresh report, from the page's context menu (the context-menu key on the page).
    Viewer.Painter()->setFocus();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(40, 40), Viewer.Painter()->mapToGlobal(QPoint(40, 40)));
    QApplication::sendEvent(Viewer.Painter(), &request);
    QMenu* menu = Viewer.PopupMenu();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 3000));
    QAction* refresh = nullptr;
    for (QAction* a : menu->actions())
        if (a->text().remove(u'&') == QStringLiteral("Refresh report")) refresh = a;
    ASSERT_NE(refresh, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(refresh).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 3000));
    EXPECT_GT(Viewer.PageCount(), 10);
    EXPECT_TRUE(Viewer.Painter()->FMessage.isEmpty());
}

// Stop in the window of a run an output asked for: nothing goes out, and the planner is told why
// in the output's own message; after a stopped run the outputs are off like Print and PDF. Before,
// the mail button stayed on and opened an empty mail without a word.
TEST_F(ReportViewerRun, AnOutputWhoseRunIsStoppedSendsNothingAndSaysWhy) {
    TScriptedPrompts prompts;
    test::TStandInMailClient client;
    client.EndsWith(0);
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        QProgressDialog* dialog = RunWindow();
        if (!dialog || Seen) return;
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text().remove(u'&') == QStringLiteral("Stop")) {
                Seen = true;
                QTest::mouseClick(b, Qt::LeftButton);
            }
    });
    stopper.start(20);
    // Refresh report, stopped: no output is offered, and the mail button hands nothing on.
    Run();
    ASSERT_TRUE(Seen) << "the run's window never came up";
    ASSERT_EQ(Viewer.PageCount(), 0);
    for (const char* output : {"ActionPrint", "SAVE_PDF", "SEND_PDF"}) EXPECT_FALSE(Enabled(output)) << output;
    Click("SEND_PDF");
    EXPECT_FALSE(client.Started(500)) << "the mail client was called without the report";

    const struct {
        const char* output;
        const char* said;
    } outputs[] = {{"SEND_PDF", "The report was not handed to the mail client as a PDF.\nThe report was stopped"},
                   {"SAVE_PDF", "The report was not saved as a PDF file.\nThe report was stopped"},
                   {"ActionPrint", "The report was not printed.\nThe report was stopped"}};
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.output);
        // Another user's change: the pages are out of date, the outputs run the report first.
        F.Event.NoteChange();
        QApplication::processEvents();
        ASSERT_TRUE(Enabled(o.output));
        prompts.Asked.clear();
        Started.start();
        Seen = false;
        HeldAfterSeen = false;
        Click(o.output);
        ASSERT_TRUE(Seen) << "the output's run showed no window";
        ASSERT_EQ(prompts.Asked.size(), 1);
        EXPECT_TRUE(prompts.Asked[0].text.startsWith(QLatin1String(o.said))) << prompts.Asked[0].text.toStdString();
        EXPECT_EQ(RunWindow(), nullptr);
    }
    EXPECT_FALSE(client.Started(500)) << "the mail client was called without the report";
}

// A report whose run takes longer than a moment is not run again on its own when the event
// changes: the page keeps its pages and says that the event changed since they were made, beside
// its Refresh, which makes them anew. Review pictures in English and German.
TEST_F(ReportViewerRun, ALongReportSaysItIsOutOfDateInsteadOfRunningOnItsOwn) {
    QTimer seer;
    QObject::connect(&seer, &QTimer::timeout, [&] {
        if (RunWindow()) Seen = true;
    });
    seer.start(20);
    Run();
    ASSERT_TRUE(Seen) << "the run's window never came up";
    ASSERT_GT(Viewer.PageCount(), 10);
    const QStringList pages = Viewer.PageLines();
    EXPECT_FALSE(Viewer.SaysOutOfDate());
    QDir().mkpath(ArtifactDir());
    for (const char* lang : {"EN", "DE"}) {
        // Run again in the language, as long as before.
        SetLanguage(QLatin1String(lang));
        Started.start();
        Seen = false;
        HeldAfterSeen = false;
        Viewer.UpdateFormUIL();
        ASSERT_TRUE(QTest::qWaitFor([this] { return Seen && !RunWindow() && !Viewer.OutOfDate(); }, 20000));
        Started = QElapsedTimer();
        // A change of the event while the page is shown.
        F.Event.NoteChange();
        ASSERT_TRUE(QTest::qWaitFor([this] { return Viewer.SaysOutOfDate(); }, 5000)) << lang;
        QApplication::processEvents();
        EXPECT_EQ(RunWindow(), nullptr);
        EXPECT_TRUE(Viewer.OutOfDate());
        EXPECT_GT(Viewer.PageCount(), 10) << "the old pages went";
        EXPECT_TRUE(Viewer.grab().save(ArtifactDir() + QStringLiteral("/report_viewer_out_of_date_%1.png").arg(QLatin1String(lang))));
    }
    SetLanguage(QStringLiteral("EN"));
    Viewer.UpdateFormUIL();
    auto* refresh = Viewer.OutOfDateNote()->findChild<QToolButton*>(QStringLiteral("OutOfDateRefresh"));
    ASSERT_TRUE(refresh && refresh->isVisible());
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Viewer.OutOfDate() && !RunWindow(); }, 20000));
    EXPECT_FALSE(Viewer.SaysOutOfDate());
    EXPECT_EQ(Viewer.PageLines(), pages);
}

} // namespace
