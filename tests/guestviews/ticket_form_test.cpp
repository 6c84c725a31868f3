// The ticket window in the main window's ticketing mode: print jobs into a PDF printer (one job
// for all tickets or one per ticket, with and without the printer dialog), marking as printed,
// mailing to a loopback SMTP server, numbering, comments, the ticket log, the settings, and the
// mode switch with its menu bar and forwarded commands.

#include "guestviews_fixture.h"

#include "cards/ui/ticket_config_dialog.h"
#include "common/mail_test_servers.h"
#include "controls/dock_controls.h"
#include "dialogs/message_dialog.h"
#include "dynforms/dynamic_frame.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/ticketing.h"
#include "foundation/event_log.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "guestviews/ticket_form.h"
#include "guestviews/ticket_tree_frame.h"
#include "reports/report_list.h"
#include "server/mail_config.h"
#include "server/mail_template.h"
#include "server/secret_store.h"
#include "shell/ticketing_mode.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Answers every modal dialog of type T that shows while it lives: accepts the first `accept`
// of them and rejects the rest; counts them.
template <class T>
class TDialogAnswers {
public:
    explicit TDialogAnswers(int accept) : FAccept(accept) {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            ++FCount;
            if (FCount <= FAccept)
                dialog->accept();
            else
                dialog->reject();
        });
        FTimer.start(0);
    }
    int Count() const { return FCount; }

private:
    QTimer FTimer;
    int FAccept;
    int FCount = 0;
};

int PdfPages(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(30000)) return -1;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
}

// The size of the PDF's first page in points ("Page size: 595.276 x 280.63 pts").
QSizeF PdfPageSize(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(30000)) return {};
    static const QRegularExpression size(QStringLiteral("^Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QRegularExpressionMatch m = size.match(QString::fromUtf8(line));
        if (m.hasMatch()) return {m.captured(1).toDouble(), m.captured(2).toDouble()};
    }
    return {};
}

// What a QR reader reads in a picture file (the codes found, one a line).
QString ReadQRCodes(const QString& picture) {
    QProcess zbar;
    // Only QR codes: a scanner looking for every symbology now and then reads a stray
    // one-dimensional code out of the picture's edges.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                                           QStringLiteral("-Sqrcode.enable"), picture});
    if (!zbar.waitForStarted(30000)) return QStringLiteral("<zbarimg (zbar-tools) is needed>");
    zbar.waitForFinished(60000);
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// The entry of the window's menu bar at the visible path (captions without their "&"), as a
// user finds it: every menu on the way and the entry itself visible and enabled (the program's
// own update rules run meanwhile). Null, with the failure naming the path, otherwise.
QAction* MenuBarEntry(QMainWindow& window, const QStringList& path) {
    const auto plain = [](QString text) { return text.remove(u'&'); };
    const QString where = path.join(QStringLiteral(" > "));
    QList<QAction*> level = window.menuBar()->actions();
    QAction* found = nullptr;
    for (const QString& caption : path) {
        found = nullptr;
        for (QAction* action : level)
            if (!action->isSeparator() && plain(action->text()) == caption) found = action;
        if (!found) {
            ADD_FAILURE() << "no menu entry " << caption.toStdString() << " on the way to " << where.toStdString();
            return nullptr;
        }
        if (!QTest::qWaitFor([found] { return found->isVisible() && found->isEnabled(); }, 3000)) {
            ADD_FAILURE() << caption.toStdString() << " is hidden or greyed on the way to " << where.toStdString();
            return nullptr;
        }
        if (found->menu()) {
            emit found->menu()->aboutToShow();
            level = found->menu()->actions();
        }
    }
    return found;
}

// Clicks the check box of a node of a ticket tree with the mouse.
void ClickTicketCheck(TTicketSelFrame& tree, TTreeNode* node) {
    QTreeView* view = tree.Tree();
    const QModelIndex index = tree.Model()->IndexOf(node);
    view->scrollTo(index);
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                       QStyleOptionViewItem::HasDecoration;
    option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
    option.showDecorationSelected = true;
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
}

// Clicks the page tab of the ticket window with that caption.
void ClickTicketPage(TQVTicketForm& window, const QString& caption) {
    for (QTabBar* bar : window.findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i).remove(u'&') == caption) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                return;
            }
    ADD_FAILURE() << "no page " << caption.toStdString() << " in the ticket window";
}

class TicketWindow : public test::GuestViewsTest {
protected:
    void SetUp() override {
        GuestViewsTest::SetUp();
        ASSERT_TRUE(Dir.isValid());
        Smith = AddGroup(QStringLiteral("Smith"));
        Anna = AddGuest(QStringLiteral("Anna"), QStringLiteral("Smith"), Smith);
        Ben = AddGuest(QStringLiteral("Ben"), QStringLiteral("Smith"), Smith);
        Carl = AddGuest(QStringLiteral("Carl"), QStringLiteral("Lone"));
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(Pdf());
        Form->resize(1100, 760);
        Form->WindowServices()->FindAction(QStringLiteral("TICKETING"))->trigger();
        Window = Form->Ticketing()->TicketForm();
        ASSERT_NE(Window, nullptr);
        Window->SetPrinter(&Printer);
        // A card layout is chosen: printing goes straight to the job.
        Setting("RPT_CARDLAYOUT_SEL", "Ticket");
        QFile::remove(GetEventLogPath(QStringLiteral("TICKETING")));
    }

    QString Pdf() const { return Dir.filePath(QStringLiteral("tickets.pdf")); }
    void Setting(const char* field, const char* value) {
        Window->ETicketReport()->FReportData->SetField(QLatin1String(field), QLatin1String(value));
    }
    // Marks the guests' tickets and shows the marks as check marks of the tree.
    void Check(TTicketSelFrame* tree, const QList<TQV_Guest*>& guests) {
        for (TQV_Guest* guest : guests)
            ASSERT_TRUE(tree->GetENature() == tsnPrint ? guest->SelectForPrinting(true) : guest->SelectForMailing(true));
        tree->UncheckAllPrinted();
    }
    // The ticket log's texts without their time stamps.
    static QStringList Log() {
        QStringList lines;
        QFile file(GetEventLogPath(QStringLiteral("TICKETING")));
        if (!file.open(QIODevice::ReadOnly)) return lines;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
            lines.append(line.section(QStringLiteral(" - "), 1));
        return lines;
    }
    QString Printed(const TQV_Guest* guest, const QString& file = QString()) const {
        return QStringLiteral("Print Request for Ticket '%1' (%2) was sent to printer %3.")
            .arg(guest->GuestName2(), guest->GetFieldValue(QStringLiteral("TICKET_ID")), file.isEmpty() ? Pdf() : file);
    }
    // The line that says where a job's tickets went.
    QString Where(const QString& file = QString()) const {
        return QStringLiteral("The tickets were printed into the file %1.").arg(file.isEmpty() ? Pdf() : file);
    }
    int TicketNumber(const TQV_Guest* guest) const { return Event()->Ticketing()->GetTicketNumber(guest); }

    QTemporaryDir Dir;
    QPrinter Printer{QPrinter::HighResolution};
    TQVTicketForm* Window = nullptr;
    TQV_GuestGroup* Smith = nullptr;
    TQV_Guest* Anna = nullptr;
    TQV_Guest* Ben = nullptr;
    TQV_Guest* Carl = nullptr;
};

// One job for three checked guests: one print with the three keys, numbered tickets, and the
// log lines of the job; the main window's Print goes to the ticket window.
TEST_F(TicketWindow, OneJobForAllTicketsPrintsOnceAndLogsEachTicket) {
    Check(Window->PrintTree(), {Anna, Ben, Carl});
    Prompts.Answers = {mrOk};
    QAction* print = Form->WindowServices()->FindAction(QStringLiteral("PRINT"));
    Form->WindowServices()->UpdateActions();
    ASSERT_TRUE(print->isEnabled());
    print->trigger();

    ASSERT_EQ(Prompts.Asked.size(), 1);
    EXPECT_EQ(Prompts.Asked[0].key, QStringLiteral("TICKETS_PRINTING_MULTI"));
    EXPECT_EQ(Prompts.Asked[0].text, QStringLiteral("Print 3 tickets now?"));
    EXPECT_EQ(Window->LastKeyList(), QStringList({Anna->EKey(), Ben->EKey(), Carl->EKey()}).join(u','));
    EXPECT_EQ(PdfPages(Pdf()), 3);
    for (TQV_Guest* guest : {Anna, Ben, Carl}) {
        EXPECT_TRUE(guest->TicketHasBeenPrinted());
        EXPECT_FALSE(guest->IsSelectedForPrinting());
    }
    EXPECT_EQ(TicketNumber(Anna), 1);
    EXPECT_EQ(TicketNumber(Carl), 3);
    EXPECT_EQ(Log(), QStringList({"Ticket Print Job started (3 Tickets)", Where(), Printed(Anna), Printed(Ben), Printed(Carl),
                                  "Ticket Print Job finished. 3 tickets have been printed."}));
    EXPECT_TRUE(Printed(Anna).contains(QStringLiteral("'Smith, Anna' (00001/01)"))) << Printed(Anna).toStdString();
    EXPECT_EQ(Window->PrintTree()->GetTicketSelCount(), 0);
    Form->WindowServices()->UpdateActions();
    EXPECT_FALSE(print->isEnabled());
}

// One job per ticket: three prints, the printer dialog only before the first; a Cancel there
// prints nothing, changes no ticket, but the tickets keep the numbers they got.
TEST_F(TicketWindow, OneJobPerTicketShowsThePrinterDialogOnlyOnce) {
    Setting("TCK_MULTIPLE_PRINTJOBS", "1");
    Setting("TCK_SHOWPRINTDIALOG", "1");
    Check(Window->PrintTree(), {Anna, Ben, Carl});
    {
        TDialogAnswers<QPrintDialog> dialogs(0);
        Prompts.Answers = {mrOk};
        const TTicketJobResult r = Window->PRINT_TICKETSELExecute();
        EXPECT_EQ(dialogs.Count(), 1);
        EXPECT_TRUE(r.Confirmed);
        EXPECT_EQ(r.Done, 0);
    }
    EXPECT_EQ(Log(), QStringList({"Ticket Print Job started (3 Tickets)", "Ticket Print Job cancelled. 0 tickets have been printed."}));
    EXPECT_FALSE(QFile::exists(Pdf()));
    EXPECT_EQ(TicketNumber(Anna), 1);
    for (TQV_Guest* guest : {Anna, Ben, Carl}) {
        EXPECT_FALSE(guest->TicketHasBeenPrinted());
        EXPECT_TRUE(guest->IsSelectedForPrinting());
    }

    QFile::remove(GetEventLogPath(QStringLiteral("TICKETING")));
    TDialogAnswers<QPrintDialog> dialogs(1);
    Prompts.Answers = {mrOk};
    const TTicketJobResult r = Window->PRINT_TICKETSELExecute();
    EXPECT_EQ(dialogs.Count(), 1);
    EXPECT_EQ(r.Done, 3);
    // Each job writes its own file and overwrites none: the jobs after the dialog were asked
    // nothing, so they take new names, and the log names the file each ticket went to.
    const QStringList files = {Pdf(), Dir.filePath(QStringLiteral("tickets (2).pdf")), Dir.filePath(QStringLiteral("tickets (3).pdf"))};
    for (const QString& file : files) EXPECT_EQ(PdfPages(file), 1) << file.toStdString();
    EXPECT_EQ(Printer.outputFileName(), files[2]);
    EXPECT_EQ(TicketNumber(Anna), 1);
    EXPECT_EQ(TicketNumber(Carl), 3);
    EXPECT_EQ(Log(), QStringList({"Ticket Print Job started (3 Tickets)", Where(files[0]), Printed(Anna, files[0]),
                                  Where(files[1]), Printed(Ben, files[1]), Where(files[2]), Printed(Carl, files[2]),
                                  "Ticket Print Job finished. 3 tickets have been printed."}));
}

// Without a card layout the ticket settings come first; Cancel there stops the print job.
TEST_F(TicketWindow, CancelInTheTicketSettingsPrintsNothing) {
    Setting("RPT_CARDLAYOUT_SEL", "");
    Check(Window->PrintTree(), {Anna});
    {
        TDialogAnswers<TTicketConfigForm1> settings(0);
        EXPECT_FALSE(Window->PRINT_TICKETSELExecute().Confirmed);
        EXPECT_EQ(settings.Count(), 1);
    }
    EXPECT_TRUE(Prompts.Asked.isEmpty());
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_EQ(TicketNumber(Anna), 0);
    EXPECT_FALSE(QFile::exists(Pdf()));

    // OK in the settings (Tickets › Ticket Settings) saves them.
    TDialogAnswers<TTicketConfigForm1> ok(1);
    Form->WindowServices()->UpdateActions();
    Form->WindowServices()->FindAction(QStringLiteral("TICKETING_CONFIG"))->trigger();
    EXPECT_EQ(ok.Count(), 1);
    EXPECT_TRUE(Form->Hub()->UserIni()->ValueExists(QStringLiteral("Ticketing Settings"), QStringLiteral("MultiplePrintJobs")));
}

// Cancel at the confirmation: nothing logged, numbered or changed; the tree shows the search again.
TEST_F(TicketWindow, CancelAtTheConfirmationChangesNothing) {
    Check(Window->PrintTree(), {Anna});
    Prompts.Answers = {mrCancel, mrCancel, mrCancel};
    Window->PRINT_TICKETSELExecute();
    Window->PRINTMARK_TICKETSELExecute();
    EXPECT_EQ(Prompts.Asked.size(), 2);
    EXPECT_EQ(Prompts.Asked.value(0).key, QStringLiteral("TICKETS_PRINTING_SINGLE"));
    EXPECT_EQ(Prompts.Asked.value(1).key, QStringLiteral("TICKETS_MARKPRINTED_SINGLE"));
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_EQ(TicketNumber(Anna), 0);
    EXPECT_TRUE(Anna->IsSelectedForPrinting());
    EXPECT_FALSE(Window->PrintTree()->GuestNode(Carl)->Hidden);
}

// Marking as printed records the tickets without printing, under its own log lines.
TEST_F(TicketWindow, MarkAsPrintedRecordsWithoutPrinting) {
    Check(Window->PrintTree(), {Anna, Ben});
    Prompts.Answers = {mrOk};
    QAction* mark = Window->PrintTree()->FindFrameAction(QStringLiteral("PRINTMARK_TICKETSEL"));
    Window->PrintTree()->UpdateActions();
    ASSERT_TRUE(mark->isEnabled());
    mark->trigger();
    EXPECT_FALSE(QFile::exists(Pdf()));
    for (TQV_Guest* guest : {Anna, Ben}) EXPECT_TRUE(guest->TicketHasBeenPrinted());
    const auto marked = [](const TQV_Guest* g) {
        return QStringLiteral("Ticket '%1' (%2) was marked as printed. No printer output was generated")
            .arg(g->GuestName2(), g->GetFieldValue(QStringLiteral("TICKET_ID")));
    };
    EXPECT_EQ(Log(), QStringList({"2 Tickets will be marked as printed.", marked(Anna), marked(Ben),
                                  "2 tickets have been marked as printed."}));
}

// The log lines come from the language: German texts in German.
TEST_F(TicketWindow, TheLogSpeaksTheUsersLanguage) {
    SetLanguage(QStringLiteral("DE"));
    Check(Window->PrintTree(), {Anna});
    // Marked, then (Yes to the question about the ticket printed before) printed.
    Prompts.Answers = {mrOk, mrYes, mrOk};
    Window->PRINTMARK_TICKETSELExecute();
    Check(Window->PrintTree(), {Anna});
    Window->PRINT_TICKETSELExecute();
    // (A new event's log is named after the event's default name, which is German too.)
    const QStringList log = Log();
    SetLanguage(QStringLiteral("EN"));
    ASSERT_EQ(log.size(), 7);
    EXPECT_EQ(log[0], QStringLiteral("1 Tickets werden als gedruckt markiert."));
    EXPECT_EQ(log[2], QStringLiteral("1 Tickets wurden als gedruckt markiert."));
    EXPECT_EQ(log[3], QStringLiteral("Ticket-Druckauftrag gestartet (1 Tickets)"));
    EXPECT_TRUE(log[4].startsWith(QStringLiteral("Die Tickets wurden in die Datei "))) << log[4].toStdString();
    EXPECT_TRUE(log[5].startsWith(QStringLiteral("Druckauftrag für Ticket 'Smith, Anna' (00001/02)"))) << log[5].toStdString();
    EXPECT_EQ(log[6], QStringLiteral("Ticket-Druckauftrag beendet. 1 Tickets wurden gedruckt."));
}

// A comment for two guests goes below their comments after a line feed; a blank one changes
// nothing. The ticket information shows one message per guest with personal information.
TEST_F(TicketWindow, CommentAndTicketInformation) {
    Anna->FGuestData->SetField(QStringLiteral("TICKET_COMMENT"), QStringLiteral("VIP  "));
    Anna->FGuestData->SetField(QStringLiteral("PERINF"), QStringLiteral("Wheelchair"));
    Check(Window->PrintTree(), {Anna, Ben});
    Window->UpdateActions();
    QAction* comment = Window->FindTicketAction(QStringLiteral("PROMPT_TICKETCOMMENT"));
    Prompts.ValueAnswers = {QStringList{QStringLiteral("Row 1 please")}, QStringList{QStringLiteral("   ")}};
    comment->trigger();
    comment->trigger();
    EXPECT_EQ(Prompts.ValuesAsked.value(0).formid, QStringLiteral("TICKET_COMMENT"));
    EXPECT_EQ(Anna->FGuestData->GetField(QStringLiteral("TICKET_COMMENT")), QStringLiteral("VIP\nRow 1 please"));
    EXPECT_EQ(Ben->FGuestData->GetField(QStringLiteral("TICKET_COMMENT")), QStringLiteral("Row 1 please"));

    Window->FindTicketAction(QStringLiteral("PROMPT_TICKETINFO"))->trigger();
    ASSERT_EQ(Prompts.Asked.size(), 1);
    EXPECT_EQ(Prompts.Asked[0].key, QStringLiteral("TICKET_INFO"));
    EXPECT_TRUE(Prompts.Asked[0].text.contains(QStringLiteral("Wheelchair")));
    EXPECT_TRUE(Prompts.Asked[0].text.contains(QStringLiteral("Anna")));
}

// The settings: loaded from the user's settings with their defaults, saved as "1"/"0" and text.
TEST_F(TicketWindow, SettingsRoundTripThroughTheUserSettings) {
    TCustomIniFile* ini = Form->Hub()->UserIni();
    ini->WriteBool(QStringLiteral("Ticketing Settings"), QStringLiteral("AutoSelectEscort"), false);
    ini->WriteBool(QStringLiteral("Ticketing Settings"), QStringLiteral("MultiplePrintJobs"), true);
    ini->WriteString(QStringLiteral("Ticketing Settings"), QStringLiteral("TicketPrintOrient"), QStringLiteral("LANDSCAPE"));
    ini->WriteString(QStringLiteral("Barcode Settings"), QStringLiteral("BarcodeData"), QStringLiteral("{{guestid}}"));
    Window->LoadTicketingSettings();
    const TGenericDataSet& data = *Window->ETicketReport()->FReportData;
    const struct {
        const char* field;
        const char* value;
    } loaded[] = {{"TCK_AUTOSELECT_ESCORT", "0"}, {"TCK_AUTOSELECT_GROUP", "1"}, {"TCK_MULTIPLE_PRINTJOBS", "1"},
                  {"TCK_SHOWPRINTDIALOG", "0"},   {"TCK_SHOWCOMMENTPROMPT", "1"}, {"CARD_PRINTERORIENT", "LANDSCAPE"},
                  {"TCK_BARCODE_TYPE", "QRCode"}, {"TCK_BARCODE_DATA", "{{guestid}}"}};
    for (const auto& c : loaded) EXPECT_EQ(data.GetField(QLatin1String(c.field)), QLatin1String(c.value)) << c.field;
    EXPECT_FALSE(Window->EAutoSelectEscort());
    EXPECT_FALSE(Window->PrintTree()->AutoSelectEscort());
    EXPECT_TRUE(Window->MailTree()->AutoSelectGroup());

    Setting("TCK_SHOWPRINTDIALOG", "1");
    Setting("RPT_CARDLAYOUT_SEL", "Gala ticket");
    Window->SaveTicketingSettings();
    EXPECT_TRUE(ini->ReadBool(QStringLiteral("Ticketing Settings"), QStringLiteral("ShowPrintDialog"), false));
    EXPECT_FALSE(ini->ReadBool(QStringLiteral("Ticketing Settings"), QStringLiteral("AutoSelectEscort"), true));
    EXPECT_EQ(ini->ReadString(QStringLiteral("Ticketing Settings"), QStringLiteral("TicketCardLayout"), {}), QStringLiteral("Gala ticket"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("Barcode Settings"), QStringLiteral("BarcodeType"), {}), QStringLiteral("QRCode"));
}

// A printed ticket page carries a QR code that a reader decodes to the ticket's data.
TEST_F(TicketWindow, ThePrintedTicketsCodeReads) {
    Setting("TCK_BARCODE_DATA", "{{guestid}}");
    Check(Window->PrintTree(), {Anna});
    Prompts.Answers = {mrOk};
    Window->PRINT_TICKETSELExecute();
    ASSERT_EQ(PdfPages(Pdf()), 1);
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"),
                                              QStringLiteral("-singlefile"), Pdf(), Dir.filePath(QStringLiteral("ticket"))});
    ASSERT_TRUE(render.waitForFinished(60000));
    const QString png = Dir.filePath(QStringLiteral("ticket.png"));
    ASSERT_TRUE(QFile::exists(png));
    QFile::copy(png, test::ArtifactDir() + QStringLiteral("/ticket_page.png"));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), png});
    ASSERT_TRUE(zbar.waitForStarted(30000)) << "zbarimg (zbar-tools) is needed";
    ASSERT_TRUE(zbar.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), Anna->EKey());
}

// The ticket prints the card layout of the ticket settings, as their preview shows it, on the
// paper of the layout's card format, also through the printer dialog of a printer that had
// Letter landscape set: the ticket on its 210 x 99 mm page, the badge on an A4 sheet, each with
// the guest's code. Review picture of the ticket printed through the dialog.
TEST_F(TicketWindow, TheTicketPrintsTheChosenCardLayoutThroughTheDialog) {
    Setting("TCK_BARCODE_DATA", "{{guestid}}");
    Setting("TCK_SHOWPRINTDIALOG", "1");
    const struct {
        const char* Layout;
        TQV_Guest* Guest;
        double Width, Height;
        const char* Shows;
        const char* Picture;
    } cases[] = {
        {"Ticket", Anna, 595.28, 280.63, "Anna Smith", "ticket_through_dialog"},
        {"Name badge", Ben, 595.28, 841.89, "Ben", "ticket_name_badge"},
    };
    QDir().mkpath(test::ArtifactDir());
    for (const auto& c : cases) {
        Setting("RPT_CARDLAYOUT_SEL", c.Layout);
        const QString pdf = Dir.filePath(QLatin1String(c.Picture) + QStringLiteral(".pdf"));
        Printer.setOutputFileName(pdf);
        Printer.setPageSize(QPageSize(QPageSize::Letter));
        Printer.setPageOrientation(QPageLayout::Landscape);
        Check(Window->PrintTree(), {c.Guest});
        Prompts.Answers = {mrOk};
        TDialogAnswers<QPrintDialog> dialogs(1);
        EXPECT_EQ(Window->PRINT_TICKETSELExecute().Done, 1) << c.Layout;
        EXPECT_EQ(dialogs.Count(), 1) << c.Layout;
        EXPECT_EQ(PdfPages(pdf), 1) << c.Layout;
        const QSizeF size = PdfPageSize(pdf);
        EXPECT_NEAR(size.width(), c.Width, 0.5) << c.Layout;
        EXPECT_NEAR(size.height(), c.Height, 0.5) << c.Layout;
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(60000));
        EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(QLatin1String(c.Shows))) << c.Layout;
        QProcess render;
        const QString base = test::ArtifactDir() + u'/' + QLatin1String(c.Picture);
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"),
                                                  QStringLiteral("-singlefile"), pdf, base});
        ASSERT_TRUE(render.waitForFinished(60000));
        EXPECT_EQ(ReadQRCodes(base + QStringLiteral(".png")), c.Guest->EKey()) << c.Layout;
    }
}

// Guests deleted while their tickets are checked are left out; a printer that cannot be opened
// ends the job with its reason, and nothing is recorded.
TEST_F(TicketWindow, DeletedGuestsAndAFailingPrinter) {
    Check(Window->PrintTree(), {Anna, Ben});
    std::unique_ptr<TQV_Guest> gone = Event()->GuestList()->RemoveGuest(Ben);
    Prompts.Answers = {mrOk};
    EXPECT_EQ(Window->PRINT_TICKETSELExecute().Done, 1);
    EXPECT_TRUE(Anna->TicketHasBeenPrinted());

    Printer.setOutputFileName(Dir.filePath(QStringLiteral("no/such/folder/tickets.pdf")));
    Check(Window->PrintTree(), {Carl});
    QFile::remove(GetEventLogPath(QStringLiteral("TICKETING")));
    Prompts.Answers = {mrOk, mrOk};
    EXPECT_EQ(Window->PRINT_TICKETSELExecute().Done, 0);
    EXPECT_FALSE(Carl->TicketHasBeenPrinted());
    const QStringList log = Log();
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("Ticket printing failed: "))) << log[1].toStdString();
    EXPECT_EQ(log[2], QStringLiteral("Ticket Print Job cancelled. 0 tickets have been printed."));
    EXPECT_EQ(Prompts.Asked.last().key, QStringLiteral("TICKET_PRINTING_FAILED"));
}

// A print that fails uses up no ticket number, in one job for all tickets and in one job per
// ticket: the tickets keep no number, are not printed and stay checked; the message names the
// file. The next print that works numbers them on from the last number printed.
TEST_F(TicketWindow, AFailedPrintUsesUpNoTicketNumber) {
    Check(Window->PrintTree(), {Anna});
    Prompts.Answers = {mrOk};
    ASSERT_EQ(Window->PRINT_TICKETSELExecute().Done, 1);
    ASSERT_EQ(TicketNumber(Anna), 1);

    const QString unwritable = Dir.filePath(QStringLiteral("gone/tickets.pdf"));
    for (const char* multiple : {"0", "1"}) {
        SCOPED_TRACE(multiple);
        Setting("TCK_MULTIPLE_PRINTJOBS", multiple);
        Printer.setOutputFileName(unwritable);
        Check(Window->PrintTree(), {Ben, Carl});
        Prompts.Asked.clear();
        Prompts.Answers = {mrOk, mrOk};
        EXPECT_EQ(Window->PRINT_TICKETSELExecute().Done, 0);
        ASSERT_FALSE(Prompts.Asked.isEmpty());
        EXPECT_EQ(Prompts.Asked.last().text, QStringLiteral("The tickets could not be printed: The file %1 could not be written.")
                                                 .arg(QDir::toNativeSeparators(unwritable)));
        for (TQV_Guest* guest : {Ben, Carl}) {
            EXPECT_EQ(TicketNumber(guest), 0);
            EXPECT_FALSE(guest->TicketHasBeenPrinted());
            EXPECT_TRUE(guest->IsSelectedForPrinting());
        }
        EXPECT_EQ(Event()->Ticketing()->LastTicketNumber(), 1);
    }

    Printer.setOutputFileName(Pdf());
    Prompts.Answers = {mrOk};
    EXPECT_EQ(Window->PRINT_TICKETSELExecute().Done, 2);
    EXPECT_EQ(TicketNumber(Ben), 2);
    EXPECT_EQ(TicketNumber(Carl), 3);
}

// Ticketing mode: the ticket window fills the window, the menu bar is the ticket menu, and
// leaving it brings the event's pages back. Review pictures of both trees, English and German.
TEST_F(TicketWindow, TicketingModeSwitchesTheWindowAndBack) {
    TQVTicketingMode* mode = Form->Ticketing();
    EXPECT_TRUE(mode->Active());
    EXPECT_EQ(Form->centralWidget()->objectName(), QStringLiteral("TicketArea"));
    EXPECT_EQ(Form->menuBar()->actions().value(0)->text(), QStringLiteral("&Tickets"));
    Form->WindowServices()->UpdateActions();
    EXPECT_TRUE(Form->WindowServices()->FindAction(QStringLiteral("TICKETING_CONFIG"))->isEnabled());
    EXPECT_FALSE(Form->WindowServices()->FindAction(QStringLiteral("MAIL"))->isEnabled());

    Form->show();
    Form->resize(1100, 700);
    EXPECT_FALSE(Form->MainToolBar()->isVisible());
    for (QDockWidget* dock : Form->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) EXPECT_FALSE(dock->isVisible());
    QDir().mkpath(test::ArtifactDir());
    Anna->SetTicketNumber(7);
    Anna->TicketPrinted();
    Check(Window->PrintTree(), {Ben});
    for (const char* language : {"EN", "DE"}) {
        SetLanguage(QLatin1String(language));
        Form->ApplyLanguage();
        for (const char* page : {"TCK_PRINT", "TCK_MAIL"}) {
            ASSERT_TRUE(Window->DynForm()->ShowPage(QLatin1String(page)));
            QApplication::processEvents();
            Form->grab().save(test::ArtifactDir() + QStringLiteral("/ticketing_%1_%2.png").arg(QLatin1String(page), QLatin1String(language)));
        }
    }
    SetLanguage(QStringLiteral("EN"));
    Form->ApplyLanguage();
    // The search of the print tree: Find puts the focus into the name and the tree follows.
    Form->activateWindow();
    Form->WindowServices()->FindAction(QStringLiteral("FINDGUEST"))->trigger();
    auto* name = qobject_cast<QLineEdit*>(Window->DynForm()->GetField(QStringLiteral("NAME"))->GetWinControl());
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, QStringLiteral("Car*"));
    EXPECT_EQ(Window->PrintTree()->ESelString(), QStringLiteral("|Car*"));
    EXPECT_TRUE(Window->PrintTree()->GuestNode(Anna)->Hidden);

    Form->WindowServices()->FindAction(QStringLiteral("TICKETING_EXIT_ACTION"))->trigger();
    EXPECT_FALSE(mode->Active());
    EXPECT_EQ(Form->centralWidget(), static_cast<QWidget*>(Form->PageControl()));
    EXPECT_TRUE(Form->MainToolBar()->isVisible());
    EXPECT_TRUE(Form->GuestWindows()->GuestTreeForm()->isVisible());
    EXPECT_NE(Form->menuBar()->actions().value(0)->text(), QStringLiteral("&Tickets"));
    Form->WindowServices()->UpdateActions();
    EXPECT_FALSE(Form->WindowServices()->FindAction(QStringLiteral("MAIL"))->isEnabled());
    // The window stays for the next time, with its settings.
    Form->WindowServices()->FindAction(QStringLiteral("TICKETING"))->trigger();
    EXPECT_EQ(Form->Ticketing()->TicketForm(), Window);
}

// In a window of 1920 pixels the guest column of both ticket trees shows the longest name whole
// (the print tree of a search too). Review pictures of both pages.
TEST_F(TicketWindow, TheGuestColumnIsAsWideAsItsNames) {
    TQV_Guest* longest = AddGuest(QStringLiteral("Alexandra-Katharina Maria"), QStringLiteral("von Hohenberg-Lüdenscheidt"));
    Form->show();
    Form->resize(1920, 1000);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Window->PrintTree()->UpdateSelection();
    Window->MailTree()->UpdateSelection();
    QDir().mkpath(test::ArtifactDir());
    for (const char* page : {"TCK_PRINT", "TCK_MAIL"}) {
        ASSERT_TRUE(Window->DynForm()->ShowPage(QLatin1String(page)));
        TTicketSelFrame* tree = QByteArray(page) == "TCK_PRINT" ? Window->PrintTree() : Window->MailTree();
        ASSERT_TRUE(QTest::qWaitFor([tree] { return tree->Tree()->isVisible(); }, 3000));
        QTreeView* view = tree->Tree();
        const QRect name = view->visualRect(tree->Model()->IndexOf(tree->GuestNode(longest)));
        const int text = view->fontMetrics().horizontalAdvance(longest->GuestName2());
        EXPECT_GE(view->header()->sectionSize(0), text + 40) << page;
        EXPECT_GE(name.width(), text) << page;
        Form->grab().save(test::ArtifactDir() + QStringLiteral("/ticketing_name_column_%1.png").arg(QLatin1String(page)));
    }
    ClickTicketPage(*Window, QStringLiteral("Print tickets"));
    Window->PrintTree()->SetESelString(QStringLiteral("|von*"));
    EXPECT_GE(Window->PrintTree()->Tree()->header()->sectionSize(0),
              Window->PrintTree()->Tree()->fontMetrics().horizontalAdvance(longest->GuestName2()) + 40);
}

// The program as shipped, reached through its menus: Reports > Tickets, the guest checked with
// the mouse, Tickets > Print. The shipped ticket layout is chosen, so no settings come first;
// the ticket is one page of 210 x 99 mm whose QR code reads as the ticket code of the shipped
// settings.
class ShippedTicketWindow : public test::GuestViewsTest {
protected:
    void SetUp() override {
        GuestViewsTest::SetUp();
        ASSERT_TRUE(Dir.isValid());
        Event()->SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Summer Wedding of Anna and Ben"));
        Anna = AddGuest(QStringLiteral("Anna"), QStringLiteral("Müller"));
        Ben = AddGuest(QStringLiteral("Ben"), QStringLiteral("Schröder"));
        TQV_SeatList seats;
        AddRoundTable(QStringLiteral("Hall"), 8)->GetSeats(seats);
        seats[3]->SetGuest(Anna);
        seats[4]->SetGuest(Ben);
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(Dir.filePath(QStringLiteral("ticket.pdf")));
        Form->resize(1100, 760);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }

    QTemporaryDir Dir;
    QPrinter Printer{QPrinter::HighResolution};
    TQV_Guest* Anna = nullptr;
    TQV_Guest* Ben = nullptr;
};

TEST_F(ShippedTicketWindow, ATicketIsOnePageWithItsCode) {
    QAction* tickets = MenuBarEntry(*Form, {QStringLiteral("Reports"), QStringLiteral("Tickets")});
    ASSERT_NE(tickets, nullptr);
    tickets->trigger();
    TQVTicketForm* window = Form->Ticketing()->TicketForm();
    ASSERT_NE(window, nullptr);
    window->SetPrinter(&Printer);
    ClickTicketCheck(*window->PrintTree(), window->PrintTree()->GuestNode(Anna));
    ASSERT_TRUE(Anna->IsSelectedForPrinting());

    QAction* print = MenuBarEntry(*Form, {QStringLiteral("Tickets"), QStringLiteral("Print...")});
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(window->ETicketReport()->FReportData->GetField(QStringLiteral("RPT_CARDLAYOUT_SEL")), QStringLiteral("Ticket"));
    TDialogAnswers<TTicketConfigForm1> settings(0);
    Prompts.Answers = {mrOk};
    print->trigger();
    EXPECT_EQ(settings.Count(), 0);
    ASSERT_EQ(Prompts.Asked.size(), 1);
    EXPECT_EQ(Prompts.Asked[0].key, QStringLiteral("TICKETS_PRINTING_SINGLE"));
    ASSERT_TRUE(Anna->TicketHasBeenPrinted());

    const QString pdf = Printer.outputFileName();
    EXPECT_EQ(PdfPages(pdf), 1);
    const QSizeF size = PdfPageSize(pdf);
    EXPECT_NEAR(size.width(), 595.28, 0.5);
    EXPECT_NEAR(size.height(), 280.63, 0.5);
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"),
                                              QStringLiteral("-singlefile"), pdf, Dir.filePath(QStringLiteral("ticket"))});
    ASSERT_TRUE(render.waitForFinished(60000));
    const QString png = Dir.filePath(QStringLiteral("ticket.png"));
    ASSERT_TRUE(QFile::exists(png));
    QDir().mkpath(test::ArtifactDir());
    QFile::remove(test::ArtifactDir() + QStringLiteral("/ticket_page_shipped.png"));
    QFile::copy(png, test::ArtifactDir() + QStringLiteral("/ticket_page_shipped.png"));
    const QString code = QStringLiteral("https://tickets.quorvel.app/QVDB/ticketinfo?event=%1&guest=%2&seat=%3")
                             .arg(Event()->EEventID().toString(QUuid::WithoutBraces), Anna->EGUID().toString(QUuid::WithoutBraces),
                                  Anna->GetSeat()->EGUID().toString(QUuid::WithoutBraces));
    EXPECT_EQ(ReadQRCodes(png), code);
}

// A ticket code stored empty by an earlier version counts as unset; a code of the user's own
// stays.
TEST_F(ShippedTicketWindow, TheStoredTicketCodeAndItsDefault) {
    TCustomIniFile* ini = Form->Hub()->UserIni();
    ini->WriteString(QStringLiteral("Barcode Settings"), QStringLiteral("BarcodeData"), QString());
    MenuBarEntry(*Form, {QStringLiteral("Reports"), QStringLiteral("Tickets")})->trigger();
    TQVTicketForm* window = Form->Ticketing()->TicketForm();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->ETicketReport()->FReportData->GetField(QStringLiteral("TCK_BARCODE_DATA"))
                    .startsWith(QStringLiteral("https://tickets.quorvel.app/QVDB/ticketinfo?event={{eventid}}")));
    ini->WriteString(QStringLiteral("Barcode Settings"), QStringLiteral("BarcodeData"), QStringLiteral("{{guestid}}"));
    window->LoadTicketingSettings();
    EXPECT_EQ(window->ETicketReport()->FReportData->GetField(QStringLiteral("TCK_BARCODE_DATA")), QStringLiteral("{{guestid}}"));
}

// Mailing: a seated guest with an address gets the mail and is recorded; a failing guest is
// logged with the reason and not recorded; an unseated guest gets nothing; the finish line
// counts what was sent.
class TicketMailing : public TicketWindow {
protected:
    static void SetUpTestSuite() {
        Certs = new QTemporaryDir;
        CertsMade = test::MakeMailTestCertificates(test::SourceDir(), Certs->path());
    }
    static void TearDownTestSuite() {
        delete Certs;
        Certs = nullptr;
    }
    void SetUp() override {
        TicketWindow::SetUp();
        ASSERT_TRUE(CertsMade) << "openssl could not make the test certificates";
        Secrets = std::make_unique<TQVFileSecretStore>(Dir.filePath(QStringLiteral("secrets.json")));
        SetMailSecretStore(Secrets.get());
        TMailTemplate::ClearTemplates();
    }
    void TearDown() override {
        SetMailSecretStore(nullptr);
        ReleaseMailConfig();
        TMailTemplate::ClearTemplates();
        TicketWindow::TearDown();
    }
    void Configure(int port) {
        TGenericDataSet* s = Form->Hub()->SystemData();
        s->SetField(mailfields::kServer, QStringLiteral("127.0.0.1"));
        s->SetField(mailfields::kPort, QString::number(port));
        s->SetField(mailfields::kCAFile, QDir(Certs->path()).filePath(QStringLiteral("ca.pem")));
        s->SetField(mailfields::kUser, QStringLiteral("planner"));
        s->SetField(mailfields::kFromAddr, QStringLiteral("events@planner.test"));
        s->SetField(mailfields::kFromName, QStringLiteral("Events"));
        s->SetField(mailfields::kReplyTo, QStringLiteral("answers@planner.test"));
        ASSERT_TRUE(StoreMailSecret(mailfields::kPassword, QStringLiteral("s3cret")));
        ReleaseMailConfig();
    }
    void Seat(TQV_Guest* guest, int index) {
        if (Seats.empty()) AddRoundTable(QStringLiteral("Hall"), 8)->GetSeats(Seats);
        Seats[index]->SetGuest(guest);
    }

    static QTemporaryDir* Certs;
    static bool CertsMade;
    std::unique_ptr<TQVFileSecretStore> Secrets;
    TQV_SeatList Seats;
};

QTemporaryDir* TicketMailing::Certs = nullptr;
bool TicketMailing::CertsMade = false;

TEST_F(TicketMailing, OnlySentMailsAreRecordedAndCounted) {
    test::TSmtpTestServer server(test::SourceDir(), Certs->path(), Dir.filePath(QStringLiteral("smtp")), {});
    ASSERT_TRUE(server.Running());
    Configure(server.Port());
    Anna->FGuestData->SetField(QStringLiteral("EMAIL"), QStringLiteral("anna@guests.test"));
    Carl->FGuestData->SetField(QStringLiteral("EMAIL"), QStringLiteral("carl@guests.test"));
    Seat(Anna, 0);
    Seat(Carl, 2);
    TTicketSelFrame* tree = Window->MailTree();
    Check(tree, {Anna, Carl});
    // Carl loses his seat after his ticket was checked.
    Seats[2]->SetGuest(nullptr);
    ASSERT_EQ(Carl->GetSeat(), nullptr);
    Form->WindowServices()->FindAction(QStringLiteral("TICKETING"))->trigger();
    Form->WindowServices()->UpdateActions();
    QAction* mail = Form->WindowServices()->FindAction(QStringLiteral("MAIL"));
    ASSERT_TRUE(mail->isEnabled());
    Prompts.Answers = {mrOk};
    mail->trigger();

    EXPECT_EQ(server.Events(QStringLiteral("mail")).size(), 1);
    EXPECT_TRUE(Anna->TicketHasBeenMailed());
    EXPECT_FALSE(Carl->TicketHasBeenMailed());
    EXPECT_EQ(Log(), QStringList({"Ticket Mail Job started (2 Tickets)", "Ticket for 'Smith, Anna' has been mailed to anna@guests.test",
                                  "Ticket Mailing Job finished. 1 tickets have been mailed."}));

    // The server is gone: the failure is logged with the guest, the ticket stays unmailed.
    QFile::remove(GetEventLogPath(QStringLiteral("TICKETING")));
    Configure(1);
    // Carl's mark stayed (nothing was sent to him); Anna's ticket is marked again (Yes to the
    // question about the ticket mailed before).
    EXPECT_TRUE(Carl->IsSelectedForMailing());
    Carl->SelectForMailing(false);
    Prompts.Answers = {mrYes, mrOk};
    Check(tree, {Anna});
    const TTicketJobResult r = Window->EMAIL_TICKETSELExecute();
    EXPECT_EQ(r.Done, 0);
    EXPECT_EQ(Event()->Ticketing()->GetTicketMailCount(Anna), 1);
    const QStringList log = Log();
    ASSERT_EQ(log.size(), 3) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("Ticket for 'Smith, Anna' could not be mailed: "))) << log[1].toStdString();
    EXPECT_EQ(log[2], QStringLiteral("Ticket Mailing Job finished. 0 tickets have been mailed."));
}

// The mail flow as a planner runs it: the guests checked with the mouse on the page "Mail
// tickets", Tickets > Send by E-mail, the progress window watched while it runs.
class TicketMailingByMenu : public TicketMailing {
protected:
    void SetUp() override {
        TicketMailing::SetUp();
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Dora = AddGuest(QStringLiteral("Dora"), QStringLiteral("Weiß"));
        int seat = 0;
        for (TQV_Guest* guest : {Anna, Carl, Dora}) {
            guest->FGuestData->SetField(QStringLiteral("EMAIL"), guest->GetFieldValue(QStringLiteral("FIRSTNAME")).toLower() +
                                                                    QStringLiteral("@guests.test"));
            Seat(guest, seat++);
        }
        Window->MailTree()->UpdateSelection();
        ClickTicketPage(*Window, QStringLiteral("Mail tickets"));
        // What the progress window says whenever the event loop runs.
        QObject::connect(&Watch, &QTimer::timeout, [this] {
            for (QProgressDialog* dialog : Form->findChildren<QProgressDialog*>())
                if (dialog->isVisible() && !ProgressTexts.contains(dialog->labelText())) {
                    ProgressTexts.append(dialog->labelText());
                    // A review picture of the German window.
                    if (dialog->labelText().startsWith(QStringLiteral("Ticket 1 von"))) {
                        QDir().mkpath(test::ArtifactDir());
                        dialog->grab().save(test::ArtifactDir() + QStringLiteral("/ticket_mail_progress_DE.png"));
                    }
                }
        });
        Watch.start(5);
    }
    void TearDown() override {
        Watch.stop();
        TicketMailing::TearDown();
    }
    void CheckForMailing(const QList<TQV_Guest*>& guests) {
        for (TQV_Guest* guest : guests) {
            ClickTicketCheck(*Window->MailTree(), Window->MailTree()->GuestNode(guest));
            ASSERT_TRUE(guest->IsSelectedForMailing()) << guest->GuestName2().toStdString();
        }
    }
    void MailByMenu() {
        QAction* mail = MenuBarEntry(*Form, {LocalizeString(QStringLiteral("MENU_CAPTIONS"), QStringLiteral("MENU_TICKETS"), {}).remove(u'&'),
                                             LocalizeString(QStringLiteral("ACTION_CAPTIONS"), QStringLiteral("MAIL"), {}).remove(u'&')});
        ASSERT_NE(mail, nullptr);
        Prompts.Answers = {mrOk};
        mail->trigger();
    }
    // The summary as the program's message dialog shows it, saved as a review picture.
    static void SaveSummaryPicture(const TQVPromptRequest& request, const QString& name) {
        std::unique_ptr<TMessageForm> dialog(CreateMessageDialog(request.text, request.type, request.buttons, request.defaultButton));
        dialog->setWindowTitle(request.caption);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        QDir().mkpath(test::ArtifactDir());
        dialog->grab().save(test::ArtifactDir() + u'/' + name);
    }

    // What the main window's status line says.
    QString StatusLine() const {
        auto* line = Form->statusBar()->findChild<QLabel*>(QStringLiteral("StatusText"));
        return line ? line->text() : QStringLiteral("(no status line)");
    }

    TQV_Guest* Dora = nullptr;
    QTimer Watch;
    QStringList ProgressTexts;
};

// A server that offers no STARTTLS while TLS is required: nothing is sent, the progress window
// counts the guests, and the summary names each guest with the reason (a guest who lost the seat
// too), in English and German.
TEST_F(TicketMailingByMenu, TheSummaryNamesEachGuestNotMailed) {
    test::TSmtpTestServer::TOptions plain;
    plain.mode = QStringLiteral("plain");
    test::TSmtpTestServer server(test::SourceDir(), Certs->path(), Dir.filePath(QStringLiteral("smtp")), plain);
    ASSERT_TRUE(server.Running());
    Configure(server.Port());
    CheckForMailing({Anna, Carl, Dora});
    Seats[2]->SetGuest(nullptr);
    MailByMenu();

    EXPECT_EQ(server.Events(QStringLiteral("mail")).size(), 0);
    EXPECT_FALSE(Anna->TicketHasBeenMailed());
    EXPECT_FALSE(Carl->TicketHasBeenMailed());
    EXPECT_TRUE(ProgressTexts.contains(QStringLiteral("Mailing ticket 1 of 3: Smith, Anna\nStop ends the job; the tickets not mailed stay checked.")))
        << ProgressTexts.join(u'|').toStdString();
    EXPECT_TRUE(ProgressTexts.contains(QStringLiteral("Mailing ticket 2 of 3: Lone, Carl\nStop ends the job; the tickets not mailed stay checked.")))
        << ProgressTexts.join(u'|').toStdString();
    ASSERT_EQ(Prompts.Asked.size(), 2);
    const TQVPromptRequest summary = Prompts.Asked[1];
    EXPECT_EQ(summary.key, QStringLiteral("TICKET_MAILING_SUMMARY"));
    const QString reason = QStringLiteral("The mail could not be sent through 127.0.0.1:%1: the server offers no encrypted connection (STARTTLS)")
                               .arg(server.Port());
    EXPECT_TRUE(summary.text.startsWith(QStringLiteral("0 of 3 tickets were mailed."))) << summary.text.toStdString();
    EXPECT_TRUE(summary.text.contains(QStringLiteral("\u2022 Smith, Anna: ") + reason)) << summary.text.toStdString();
    EXPECT_TRUE(summary.text.contains(QStringLiteral("\u2022 Lone, Carl: ") + reason)) << summary.text.toStdString();
    EXPECT_TRUE(summary.text.contains(QStringLiteral("Weiß, Dora: The guest has no seat, so there is no ticket to mail.")))
        << summary.text.toStdString();
    // The tickets not mailed stay checked for the next try.
    EXPECT_TRUE(Anna->IsSelectedForMailing());
    EXPECT_EQ(Window->MailTree()->CheckState(Window->MailTree()->GuestNode(Carl)), Qt::Checked);
    SaveSummaryPicture(summary, QStringLiteral("ticket_mail_summary_EN.png"));

    SetLanguage(QStringLiteral("DE"));
    Form->ApplyLanguage();
    Prompts.Asked.clear();
    MailByMenu();
    ASSERT_EQ(Prompts.Asked.size(), 2);
    const QString de = Prompts.Asked[1].text;
    EXPECT_TRUE(de.startsWith(QStringLiteral("0 von 3 Tickets wurden versendet."))) << de.toStdString();
    EXPECT_TRUE(de.contains(QStringLiteral("\u2022 Smith, Anna: Die E-Mail konnte nicht über 127.0.0.1:%1 gesendet werden: der Server bietet keine "
                                           "verschlüsselte Verbindung an (STARTTLS)").arg(server.Port())))
        << de.toStdString();
    EXPECT_FALSE(de.contains(QStringLiteral("could not"))) << de.toStdString();
    SaveSummaryPicture(Prompts.Asked[1], QStringLiteral("ticket_mail_summary_DE.png"));
    SetLanguage(QStringLiteral("EN"));
}

// Stop in the progress window while a server keeps the first mail waiting: the window still
// answers, the job ends at once, nothing is sent or counted as failed, the tickets stay checked.
TEST_F(TicketMailingByMenu, StopEndsTheMailUnderWay) {
    test::TSilentServer silent;
    ASSERT_GT(silent.Port(), 0);
    Configure(silent.Port());
    CheckForMailing({Anna, Carl});
    bool clicked = false;
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (clicked || !silent.HasClient()) return;
        for (QProgressDialog* dialog : Form->findChildren<QProgressDialog*>())
            if (dialog->isVisible())
                for (QPushButton* button : dialog->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("Stop")) {
                        // A review picture of the window while the mail is under way.
                        QDir().mkpath(test::ArtifactDir());
                        dialog->grab().save(test::ArtifactDir() + QStringLiteral("/ticket_mail_progress_EN.png"));
                        clicked = true;
                        QTest::mouseClick(button, Qt::LeftButton);
                    }
    });
    stopper.start(20);
    QElapsedTimer clock;
    clock.start();
    MailByMenu();
    EXPECT_TRUE(clicked);
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_FALSE(Anna->TicketHasBeenMailed());
    EXPECT_TRUE(Anna->IsSelectedForMailing());
    EXPECT_TRUE(Carl->IsSelectedForMailing());
    EXPECT_EQ(Prompts.Asked.size(), 1); // the confirmation; no summary of failures
    // The log names the ticket the job stopped at.
    EXPECT_EQ(Log(), QStringList({"Ticket Mail Job started (2 Tickets)",
                                  "Ticket for 'Smith, Anna' was not mailed: the job was stopped before the mail server took the mail.",
                                  "Ticket Mailing Job stopped. 0 tickets have been mailed."}));
    EXPECT_EQ(StatusLine(), QStringLiteral("Ticket Mailing Job stopped. 0 tickets have been mailed."));
}

// Three tickets through a STARTTLS server with the test CA: three messages, each with the
// guest's QR code as an inline picture that the HTML shows and a reader decodes.
TEST_F(TicketMailingByMenu, ThreeTicketsArriveWithTheirCodes) {
    test::TSmtpTestServer server(test::SourceDir(), Certs->path(), Dir.filePath(QStringLiteral("smtp")), {});
    ASSERT_TRUE(server.Running());
    Configure(server.Port());
    CheckForMailing({Anna, Carl, Dora});
    // The status line of an earlier job goes: it tells what the mail job did.
    Form->WindowServices()->ShowStatusText(QStringLiteral("The tickets were printed into the file /tmp/Tickets.pdf."));
    MailByMenu();

    EXPECT_EQ(Prompts.Asked.size(), 1);
    EXPECT_EQ(StatusLine(), QStringLiteral("Ticket Mailing Job finished. 3 tickets have been mailed."));
    const QJsonArray mails = server.Events(QStringLiteral("mail"));
    ASSERT_EQ(mails.size(), 3);
    const QList<TQV_Guest*> guests{Anna, Carl, Dora};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject mail = mails[i].toObject();
        EXPECT_TRUE(mail.value(QStringLiteral("tls")).toBool());
        EXPECT_EQ(mail.value(QStringLiteral("rcpt")).toArray().first().toString(), guests[i]->GetFieldValue(QStringLiteral("EMAIL")));
        const auto [html, cid, base64] = test::ReceivedMail(mail);
        ASSERT_EQ(cid, QStringLiteral("<qrcode.png>"));
        EXPECT_TRUE(html.contains(QStringLiteral("src=\"cid:qrcode.png\""))) << html.toStdString();
        const QString png = Dir.filePath(QStringLiteral("code%1.png").arg(i));
        QFile file(png);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromBase64(base64.toLatin1()));
        file.close();
        EXPECT_EQ(ReadQRCodes(png), Event()->EEventID().toString(QUuid::WithoutBraces) + u'|' + guests[i]->EGUID().toString(QUuid::WithoutBraces));
        EXPECT_TRUE(guests[i]->TicketHasBeenMailed());
    }
}

// The ticket mail speaks the program's language: a ticket mailed in English, the program then
// switched to German through Options > Language, and the next ticket mail is German throughout.
TEST_F(TicketMailingByMenu, TheTicketMailSpeaksTheProgramsLanguage) {
    test::TSmtpTestServer server(test::SourceDir(), Certs->path(), Dir.filePath(QStringLiteral("smtp")), {});
    ASSERT_TRUE(server.Running());
    Configure(server.Port());
    CheckForMailing({Anna});
    MailByMenu();
    QAction* german = MenuBarEntry(*Form, {QStringLiteral("Options"), QStringLiteral("Language"), QStringLiteral("German")});
    ASSERT_NE(german, nullptr);
    german->trigger();
    ASSERT_EQ(GetLanguage(), QStringLiteral("DE"));
    CheckForMailing({Carl});
    MailByMenu();
    SetLanguage(QStringLiteral("EN"));

    const QJsonArray mails = server.Events(QStringLiteral("mail"));
    ASSERT_EQ(mails.size(), 2);
    const struct {
        const char* subject;
        const char* greeting;
        const char* foreign;
    } expected[] = {{"Your ticket", "Dear Anna Smith,", "Guten Tag"}, {"Ihre Eintrittskarte", "Guten Tag Carl Lone,", "Dear "}};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject mail = mails[i].toObject();
        const QString subject = mail.value(QStringLiteral("headers")).toObject().value(QStringLiteral("Subject")).toString();
        const QString html = test::ReceivedMail(mail).html;
        EXPECT_TRUE(subject.startsWith(QLatin1String(expected[i].subject))) << subject.toStdString();
        EXPECT_TRUE(html.contains(QLatin1String(expected[i].greeting))) << html.toStdString();
        EXPECT_FALSE(html.contains(QLatin1String(expected[i].foreign))) << html.toStdString();
    }
}

// The program with its shipped mail templates changed: `from` replaced by `to` in both
// languages.
class TProgramWithMailTemplates {
public:
    TProgramWithMailTemplates(const QByteArray& from, const QByteArray& to) : FOld(qgetenv("QUORVEL_PROGRAM_DIR")) {
        const QDir program(GetAppFilePath(QString()));
        Link(program, QDir(FDir.path()), {QStringLiteral("config")});
        Link(QDir(program.filePath(QStringLiteral("config"))), QDir(FDir.filePath(QStringLiteral("config"))),
             {QStringLiteral("templates")});
        const QDir templates(program.filePath(QStringLiteral("config/templates")));
        const QDir copy(FDir.filePath(QStringLiteral("config/templates")));
        Link(templates, copy, {QStringLiteral("mailtemplates_EN.xml"), QStringLiteral("mailtemplates_DE.xml")});
        for (const char* lang : {"EN", "DE"}) {
            const QString name = QStringLiteral("mailtemplates_%1.xml").arg(QLatin1String(lang));
            QByteArray xml = test::ReadAll(templates.filePath(name));
            xml.replace(from, to);
            test::WriteFile(copy.filePath(name), xml);
        }
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(FDir.path()));
    }
    ~TProgramWithMailTemplates() {
        if (FOld.isNull()) qunsetenv("QUORVEL_PROGRAM_DIR");
        else qputenv("QUORVEL_PROGRAM_DIR", FOld);
    }

private:
    static void Link(const QDir& from, const QDir& to, const QStringList& except) {
        QDir().mkpath(to.path());
        for (const QString& entry : from.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (!except.contains(entry)) QFile::link(from.filePath(entry), to.filePath(entry));
    }
    QTemporaryDir FDir;
    QByteArray FOld;
};

// The progress window of the mail job that is showing, and its Stop button.
QProgressDialog* ShownMailingProgress(QWidget& main) {
    for (QProgressDialog* dialog : main.findChildren<QProgressDialog*>())
        if (dialog->isVisible()) return dialog;
    return nullptr;
}
QPushButton* ProgressButton(QProgressDialog& dialog) {
    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    return buttons.size() == 1 ? buttons.front() : nullptr;
}

// Stop pressed in the progress window while the mail server holds its answer to the end of
// Anna's mail: the window stays, says that it waits and takes no second Stop; then the server
// answers. Refused, the ticket stays checked and the log and the summary say why; taken, the
// ticket is mailed (its state, the log), the job stops there, and the next mailing sends only
// Carl's.
TEST_F(TicketMailingByMenu, AMailTheServerTakesAfterStopIsMarkedMailed) {
    test::TSmtpTestServer::TOptions options;
    options.hold = 2;
    test::TSmtpTestServer server(test::SourceDir(), Certs->path(), Dir.filePath(QStringLiteral("smtp")), options);
    ASSERT_TRUE(server.Running());
    Configure(server.Port());
    CheckForMailing({Anna, Carl});
    const QByteArray answers[] = {"554 5.7.1 Refused", "250 OK"};
    QStringList waiting;
    server.OnHeld([&](int n) {
        QProgressDialog* dialog = ShownMailingProgress(*Form);
        QPushButton* stop = dialog ? ProgressButton(*dialog) : nullptr;
        if (stop) {
            EXPECT_EQ(stop->text(), QStringLiteral("Stop"));
            QTest::mouseClick(stop, Qt::LeftButton);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_FALSE(stop->isEnabled());
            waiting.append(dialog->labelText());
            QDir().mkpath(test::ArtifactDir());
            dialog->grab().save(test::ArtifactDir() + QStringLiteral("/ticket_mail_stopping_EN.png"));
        }
        server.Answer(answers[n - 1]);
    });
    const QString stopping = QStringLiteral("Stopping at the ticket of Smith, Anna.\nIf the mail server is already taking this mail, "
                                            "its answer is awaited; the tickets not mailed stay checked.");

    // Refused after Stop: not mailed, said in the log and the summary.
    MailByMenu();
    EXPECT_EQ(waiting, QStringList{stopping});
    EXPECT_FALSE(Anna->TicketHasBeenMailed());
    EXPECT_TRUE(Anna->IsSelectedForMailing());
    EXPECT_TRUE(Carl->IsSelectedForMailing());
    QStringList log = Log();
    ASSERT_EQ(log.size(), 3) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("Ticket for 'Smith, Anna' could not be mailed: ")) && log[1].endsWith(QStringLiteral("(554 5.7.1 Refused)")))
        << log[1].toStdString();
    EXPECT_EQ(log[2], QStringLiteral("Ticket Mailing Job stopped. 0 tickets have been mailed."));
    ASSERT_EQ(Prompts.Asked.size(), 2);
    EXPECT_EQ(Prompts.Asked[1].key, QStringLiteral("TICKET_MAILING_SUMMARY"));
    EXPECT_TRUE(Prompts.Asked[1].text.contains(QStringLiteral("Smith, Anna"))) << Prompts.Asked[1].text.toStdString();

    // Taken after Stop: mailed and logged; the job ends there.
    QFile::remove(GetEventLogPath(QStringLiteral("TICKETING")));
    Prompts.Asked.clear();
    MailByMenu();
    EXPECT_EQ(waiting.size(), 2);
    EXPECT_TRUE(Anna->TicketHasBeenMailed());
    EXPECT_EQ(Event()->Ticketing()->GetTicketMailCount(Anna), 1);
    EXPECT_FALSE(Anna->IsSelectedForMailing());
    EXPECT_FALSE(Carl->TicketHasBeenMailed());
    EXPECT_TRUE(Carl->IsSelectedForMailing());
    EXPECT_EQ(Log(), QStringList({"Ticket Mail Job started (2 Tickets)", "Ticket for 'Smith, Anna' has been mailed to anna@guests.test",
                                  "Ticket Mailing Job stopped. 1 tickets have been mailed."}));
    EXPECT_EQ(Prompts.Asked.size(), 1); // the confirmation; no summary of failures
    EXPECT_EQ(StatusLine(), QStringLiteral("Ticket Mailing Job stopped. 1 tickets have been mailed."));

    // The next mailing sends Carl's ticket only.
    MailByMenu();
    const QJsonArray mails = server.Events(QStringLiteral("mail"));
    ASSERT_EQ(mails.size(), 2);
    EXPECT_EQ(mails[0].toObject().value(QStringLiteral("rcpt")).toArray().first().toString(), QStringLiteral("anna@guests.test"));
    EXPECT_EQ(mails[1].toObject().value(QStringLiteral("rcpt")).toArray().first().toString(), QStringLiteral("carl@guests.test"));
    EXPECT_TRUE(Carl->TicketHasBeenMailed());
    EXPECT_EQ(Event()->Ticketing()->GetTicketMailCount(Anna), 1);
}

// A mail that went out while its guest was deleted (by another window, or the server) is logged
// and counted: it reached the guest.
TEST_F(TicketMailingByMenu, AMailToAGuestDeletedWhileItWentOutIsLoggedAndCounted) {
    test::TSmtpTestServer::TOptions options;
    options.hold = 1;
    test::TSmtpTestServer server(test::SourceDir(), Certs->path(), Dir.filePath(QStringLiteral("smtp")), options);
    ASSERT_TRUE(server.Running());
    Configure(server.Port());
    CheckForMailing({Anna, Carl});
    std::unique_ptr<TQV_Guest> gone;
    server.OnHeld([&](int) {
        gone = Event()->GuestList()->RemoveGuest(Anna);
        server.Answer("250 OK");
    });
    MailByMenu();
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(server.Events(QStringLiteral("mail")).size(), 2);
    EXPECT_TRUE(Carl->TicketHasBeenMailed());
    EXPECT_EQ(Log(), QStringList({"Ticket Mail Job started (2 Tickets)", "Ticket for 'Smith, Anna' has been mailed to anna@guests.test",
                                  "Ticket for 'Lone, Carl' has been mailed to carl@guests.test",
                                  "Ticket Mailing Job finished. 2 tickets have been mailed."}));
}

// The same through the mail web API, in German, with Escape in the progress window: the job
// the service takes after the Stop is mailed, and the next mailing does not send it again.
TEST_F(TicketMailingByMenu, AJobTheWebApiTakesAfterEscapeIsMarkedMailed) {
    const TProgramWithMailTemplates program("<mailtemplate name=\"default\">",
                                            "<mailtemplate name=\"default\" channel=\"MailJet\">"
                                            "<mailjet><mailjet-templateid>4711</mailjet-templateid></mailjet>");
    test::TMailApiTestServer api(test::SourceDir(), Dir.filePath(QStringLiteral("api.jsonl")), 200, 1);
    ASSERT_TRUE(api.Running());
    Configure(25);
    Form->Hub()->SystemData()->SetField(mailfields::kWebApiURL, api.URL());
    ASSERT_TRUE(StoreMailSecret(mailfields::kWebApiKey, QStringLiteral("0123456789abcdef0123456789abcdef")));
    ASSERT_TRUE(StoreMailSecret(mailfields::kWebApiSecret, QStringLiteral("fedcba9876543210fedcba9876543210")));
    ReleaseMailConfig();
    const auto english = qScopeGuard([] { SetLanguage(QStringLiteral("EN")); });
    SetLanguage(QStringLiteral("DE"));
    Form->ApplyLanguage();
    CheckForMailing({Anna, Carl});
    QString waiting;
    bool shown = false;
    api.OnHeld([&](int) {
        if (QProgressDialog* dialog = ShownMailingProgress(*Form)) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            shown = dialog->isVisible();
            waiting = dialog->labelText();
            QDir().mkpath(test::ArtifactDir());
            dialog->grab().save(test::ArtifactDir() + QStringLiteral("/ticket_mail_stopping_DE.png"));
        }
        api.Answer("200");
    });
    MailByMenu();
    EXPECT_TRUE(shown);
    EXPECT_EQ(waiting, QStringLiteral("Beim Ticket von Smith, Anna wird angehalten.\nNimmt der Mailserver diese E-Mail bereits an, "
                                      "wird seine Antwort abgewartet; die nicht versendeten Tickets bleiben angehakt."));
    EXPECT_TRUE(Anna->TicketHasBeenMailed());
    EXPECT_FALSE(Carl->TicketHasBeenMailed());
    EXPECT_TRUE(Carl->IsSelectedForMailing());
    EXPECT_EQ(Log(), QStringList({"Ticket-Mailauftrag gestartet (2 Tickets)", "Das Ticket für 'Smith, Anna' wurde an anna@guests.test gesendet.",
                                  "Ticket-Mailauftrag angehalten. 1 Tickets wurden versendet."}))
        << GetEventLogPath(QStringLiteral("TICKETING")).toStdString();
    ASSERT_EQ(api.Requests().size(), 1);

    MailByMenu();
    const QJsonArray requests = api.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[1].toObject().value(QStringLiteral("body")).toString().contains(QStringLiteral("carl@guests.test")));
    EXPECT_TRUE(Carl->TicketHasBeenMailed());
    EXPECT_EQ(Event()->Ticketing()->GetTicketMailCount(Anna), 1);
}

// Incomplete mail settings are said once per mailing, not once per ticket; the summary names
// each guest not mailed with the short reason. In English and German.
TEST_F(TicketMailingByMenu, IncompleteSettingsAreSaidOncePerMailing) {
    Configure(25);
    Form->Hub()->SystemData()->SetField(mailfields::kServer, QString());
    ReleaseMailConfig();
    CheckForMailing({Anna, Carl, Dora});
    const auto english = qScopeGuard([] { SetLanguage(QStringLiteral("EN")); });
    const struct {
        const char* language;
        const char* reason;
    } cases[] = {{"EN", "The mail settings are incomplete (Options, Settings, pages Mail and Mail service)."},
                 {"DE", "Die E-Mail-Einstellungen sind unvollständig (Optionen, Einstellungen, Seiten E-Mail und Mail-Dienst)."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        SetLanguage(QLatin1String(c.language));
        Form->ApplyLanguage();
        Prompts.Asked.clear();
        MailByMenu();
        QStringList keys;
        for (const TQVPromptRequest& asked : Prompts.Asked) keys.append(asked.key);
        EXPECT_EQ(keys, QStringList({"TICKETS_MAILING_MULTI", "MAIL_CONFIG_ERROR", "TICKET_MAILING_SUMMARY"}));
        ASSERT_EQ(Prompts.Asked.size(), 3);
        const QString summary = Prompts.Asked[2].text;
        EXPECT_EQ(summary.count(QString::fromUtf8(c.reason)), 3) << summary.toStdString();
        for (TQV_Guest* guest : {Anna, Carl, Dora}) {
            EXPECT_TRUE(summary.contains(guest->GuestName2())) << summary.toStdString();
            EXPECT_TRUE(guest->IsSelectedForMailing());
        }
        SaveSummaryPicture(Prompts.Asked[2], QStringLiteral("ticket_mail_settings_incomplete_%1.png").arg(QLatin1String(c.language)));
    }
}

// Ticket codes that carry more than a version-11 QR code holds: a longer code takes the
// version it needs and arrives readable; one too long for any QR code is not mailed (it went
// out with the picture's bare name), and the summary names the guest, in English and German.
TEST_F(TicketMailingByMenu, ACodeTooLongForAnyQrCodeIsNotMailedAndNamesTheGuest) {
    test::TSmtpTestServer server(test::SourceDir(), Certs->path(), Dir.filePath(QStringLiteral("smtp")), {});
    ASSERT_TRUE(server.Running());
    Configure(server.Port());
    const TProgramWithMailTemplates program("<barcodedata>{{eventid}}|{{guestid}}</barcodedata>",
                                            "<barcodedata>{{eventid}}|{{guestid}}|{{perinf}}</barcodedata>");
    const QString longInfo = QString(400, u'a');
    Anna->FGuestData->SetField(QStringLiteral("PERINF"), longInfo);
    Carl->FGuestData->SetField(QStringLiteral("PERINF"), QString(2400, u'c'));
    CheckForMailing({Anna, Carl, Dora});
    MailByMenu();

    const QJsonArray mails = server.Events(QStringLiteral("mail"));
    ASSERT_EQ(mails.size(), 2);
    EXPECT_TRUE(Anna->TicketHasBeenMailed());
    EXPECT_FALSE(Carl->TicketHasBeenMailed());
    EXPECT_TRUE(Dora->TicketHasBeenMailed());
    QString base64;
    for (const QJsonValue& v : mails[0].toObject().value(QStringLiteral("parts")).toArray())
        if (v.toObject().value(QStringLiteral("type")).toString() == QStringLiteral("image/png"))
            base64 = v.toObject().value(QStringLiteral("base64")).toString();
    const QString png = Dir.filePath(QStringLiteral("anna.png"));
    test::WriteFile(png, QByteArray::fromBase64(base64.toLatin1()));
    EXPECT_EQ(ReadQRCodes(png), Event()->EEventID().toString(QUuid::WithoutBraces) + u'|' +
                                    Anna->EGUID().toString(QUuid::WithoutBraces) + u'|' + longInfo);

    const int bytes = QStringLiteral("%1|%2|").arg(Event()->EEventID().toString(QUuid::WithoutBraces),
                                                   Carl->EGUID().toString(QUuid::WithoutBraces)).size() + 2400;
    ASSERT_EQ(Prompts.Asked.size(), 2);
    const QString summary = Prompts.Asked[1].text;
    EXPECT_TRUE(summary.startsWith(QStringLiteral("2 of 3 tickets were mailed."))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("\u2022 Lone, Carl: The ticket code does not fit into a QR code: it is %1 bytes long.")
                                     .arg(bytes)))
        << summary.toStdString();
    EXPECT_EQ(summary.count(QStringLiteral("Lone, Carl")), 1) << summary.toStdString();
    EXPECT_TRUE(Carl->IsSelectedForMailing());
    SaveSummaryPicture(Prompts.Asked[1], QStringLiteral("ticket_mail_code_too_long_EN.png"));

    SetLanguage(QStringLiteral("DE"));
    Form->ApplyLanguage();
    Prompts.Asked.clear();
    MailByMenu();
    ASSERT_EQ(Prompts.Asked.size(), 2);
    const QString de = Prompts.Asked[1].text;
    EXPECT_TRUE(de.contains(QStringLiteral("\u2022 Lone, Carl: Der Ticketcode passt in keinen QR-Code: er ist %1 Bytes lang.")
                                .arg(bytes)))
        << de.toStdString();
    EXPECT_EQ(de.count(QStringLiteral("Lone, Carl")), 1) << de.toStdString();
    SaveSummaryPicture(Prompts.Asked[1], QStringLiteral("ticket_mail_code_too_long_DE.png"));
    SetLanguage(QStringLiteral("EN"));
}

// A mail text filled in far beyond what a mail may hold (a long field repeated in the
// template) is not sent, neither empty nor whole: the summary names the guest and why, the
// ticket stays checked, and the others go out with their texts.
TEST_F(TicketMailingByMenu, AMailThatCannotBeFilledInIsNotSentAndNamesTheGuest) {
    test::TSmtpTestServer server(test::SourceDir(), Certs->path(), Dir.filePath(QStringLiteral("smtp")), {});
    ASSERT_TRUE(server.Running());
    Configure(server.Port());
    QByteArray flood;
    for (int i = 0; i < 2000; ++i) flood += "{{perinf}}";
    const TProgramWithMailTemplates program("</body></html>", flood + "</body></html>");
    Carl->FGuestData->SetField(QStringLiteral("PERINF"), QString(10000, u'c'));
    CheckForMailing({Anna, Carl, Dora});
    MailByMenu();

    const QJsonArray mails = server.Events(QStringLiteral("mail"));
    ASSERT_EQ(mails.size(), 2);
    for (const QJsonValue& mail : mails) {
        QString html;
        for (const QJsonValue& v : mail.toObject().value(QStringLiteral("parts")).toArray())
            if (v.toObject().value(QStringLiteral("type")).toString() == QStringLiteral("text/html"))
                html = v.toObject().value(QStringLiteral("text")).toString();
        EXPECT_TRUE(html.contains(QStringLiteral("Kind regards"))) << html.left(200).toStdString();
    }
    EXPECT_TRUE(Anna->TicketHasBeenMailed());
    EXPECT_FALSE(Carl->TicketHasBeenMailed());
    EXPECT_TRUE(Carl->IsSelectedForMailing());
    EXPECT_TRUE(Dora->TicketHasBeenMailed());
    ASSERT_EQ(Prompts.Asked.size(), 2);
    const QString summary = Prompts.Asked[1].text;
    EXPECT_TRUE(summary.startsWith(QStringLiteral("2 of 3 tickets were mailed."))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("\u2022 Lone, Carl: No mail was written: the HTML text could not be "
                                                "filled in (the text would be larger than 16 MB).")))
        << summary.toStdString();
    EXPECT_EQ(summary.count(QStringLiteral("Lone, Carl")), 1) << summary.toStdString();
    SaveSummaryPicture(Prompts.Asked[1], QStringLiteral("ticket_mail_not_filled_in_EN.png"));
}

// A mail template the template library cannot read is named as the planner knows it and
// refused in the program's language, with the place of the fault: the library's English
// reason and the template's stored name reached the German summary.
TEST_F(TicketMailingByMenu, AnUnreadableMailTemplateIsExplainedInGerman) {
    test::TSmtpTestServer server(test::SourceDir(), Certs->path(), Dir.filePath(QStringLiteral("smtp")), {});
    ASSERT_TRUE(server.Running());
    Configure(server.Port());
    const TProgramWithMailTemplates program("<barcodedata>{{eventid}}|{{guestid}}</barcodedata>",
                                            "<barcodedata>{{eventid}}\n{{#guestid}}|{{guestid}}</barcodedata>");
    SetLanguage(QStringLiteral("DE"));
    Form->ApplyLanguage();
    CheckForMailing({Anna, Carl});
    MailByMenu();
    EXPECT_TRUE(server.Events(QStringLiteral("mail")).isEmpty());
    ASSERT_EQ(Prompts.Asked.size(), 2);
    const QString summary = Prompts.Asked[1].text;
    EXPECT_TRUE(summary.contains(QStringLiteral(
        "die Mailvorlage für Tickets ist nicht verwendbar: Ticketcode: der Abschnitt „guestid“, "
        "der in Zeile 2 beginnt, ist nicht geschlossen")))
        << summary.toStdString();
    EXPECT_FALSE(summary.contains(QStringLiteral("default"))) << summary.toStdString();
    EXPECT_FALSE(summary.contains(QStringLiteral("Unclosed"))) << summary.toStdString();
    EXPECT_EQ(summary.count(QStringLiteral("Lone, Carl")), 1) << summary.toStdString();
    // The second guest is told the same reason, not that the template is missing.
    EXPECT_EQ(summary.count(QStringLiteral("ist nicht geschlossen")), 2) << summary.toStdString();
    EXPECT_FALSE(summary.contains(QStringLiteral("fehlt"))) << summary.toStdString();
    SaveSummaryPicture(Prompts.Asked[1], QStringLiteral("ticket_mail_template_unreadable_DE.png"));
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
