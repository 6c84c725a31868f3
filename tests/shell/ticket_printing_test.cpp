// Tickets printed as a planner prints them on a computer without a printer: Reports > Tickets,
// a guest checked with the mouse, Tickets > Print... The first print goes through the print
// dialog, where a PDF file is chosen; the next ones print into new files beside it. A print that
// fails (the file's folder is gone) says so in the program's language, uses up no ticket number
// and leaves printing usable. Review pictures of the ticket settings, the print dialog (English
// and German), the failure message and the printed tickets.

#include "common/planner_session.h"
#include "full_disk.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/room_list.h"
#include "eventdata/ticketing.h"
#include "foundation/event_log.h"
#include "foundation/localization.h"
#include "guestviews/ticket_form.h"
#include "guestviews/ticket_tree_frame.h"
#include "plan/guest.h"
#include "plan/seat.h"
#include "shell/ticketing_mode.h"
#include "views/seated_room.h"

#include <QDialogButtonBox>
#include <QPrinterInfo>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

class TicketPrinting : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        // The program's documents folder, where the print dialog suggests the PDF file.
        FOldDocs = qgetenv("QUORVEL_DOCUMENTS_DIR");
        qputenv("QUORVEL_DOCUMENTS_DIR", QFile::encodeName(Dir.filePath(QStringLiteral("documents"))));
        S = std::make_unique<TPlannerSession>();
        const QString file = Dir.filePath(QStringLiteral("gala.qve"));
        {
            test::TSeatedRoom seated(1, 1);
            seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Ballroom"));
            QString error;
            ASSERT_TRUE(SaveEventXMLFile(seated.Event, file, error)) << error.toStdString();
        }
        SetDataServices(&S->Form());
        S->OnFileDialog(file);
        ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
        ASSERT_TRUE(S->Menu({"Reports", "Tickets"}));
        Window = S->Form().Ticketing() ? S->Form().Ticketing()->TicketForm() : nullptr;
        ASSERT_NE(Window, nullptr) << "Reports > Tickets shows no ticket window";
    }
    void TearDown() override {
        S.reset();
        SetLanguage(QStringLiteral("EN"));
        qputenv("QUORVEL_DOCUMENTS_DIR", FOldDocs);
    }

    TQV_Event* Event() const { return S->Form().Hub()->EventData(); }
    TQV_Guest* Guest(int i) const { return Event()->GuestList()->GetGuest(i); }
    int TicketNumber(const TQV_Guest* g) const { return Event()->Ticketing()->GetTicketNumber(g); }

    // Clicks the check box of the guest in the print tree with the mouse.
    void CheckTicket(TQV_Guest* guest) {
        TTicketSelFrame* tree = Window->PrintTree();
        TPlannerSession::ClickCheckBox(tree->Tree(), tree->Model()->IndexOf(tree->GuestNode(guest)));
        ASSERT_TRUE(guest->IsSelectedForPrinting()) << "the click did not check the ticket";
    }

    // The question before the job and the comment prompt of the shipped settings, both with OK.
    void OnJobQuestions(const QString& ok) {
        S->OnMessage(ok);
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [ok](QWidget* d) { TPlannerSession::Click(d, ok); });
    }

    // The print dialog answered as a planner does: the PDF entry chosen from the printers, the
    // file name typed, the dialog's review picture taken, Print clicked. *suggested gets the
    // file name the dialog started with.
    void OnPrintDialog(const QString& pdf, const QString& picture, QString* suggested = nullptr) {
        S->OnDialog(QStringLiteral("QPrintDialog"), [pdf, picture, suggested](QWidget* d) {
            TPlannerSession::PrintToPdf(d, pdf, picture, suggested);
        });
    }

    // The URL of a guest's ticket code as the shipped settings make it.
    QString TicketCode(const TQV_Guest* g) const {
        return QStringLiteral("https://tickets.quorvel.app/QVDB/ticketinfo?event=%1&guest=%2&seat=%3")
            .arg(Event()->EEventID().toString(QUuid::WithoutBraces), g->EGUID().toString(QUuid::WithoutBraces),
                 g->GetSeat()->EGUID().toString(QUuid::WithoutBraces));
    }

    // The files of a folder, hidden ones too.
    static QStringList Files(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir Dir;
    QByteArray FOldDocs;
    std::unique_ptr<TPlannerSession> S;
    TQVTicketForm* Window = nullptr;
};

// Fresh: the ticket settings offer the shipped ticket layout; the first ticket goes through the print dialog, which offers a PDF file in the
// documents folder; the ticket page carries its code. The second ticket then prints without
// asking, into a new file beside the first.
TEST_F(TicketPrinting, WithoutAPrinterTheFirstTicketGoesThroughThePrintDialog) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this computer has a printer";
    TQV_Guest* anna = Guest(0);
    TQV_Guest* ben = Guest(1);
    // The ticket settings start with the shipped ticket layout (its preview in the review picture).
    QString layout;
    S->OnDialog(QStringLiteral("TicketConfigForm1"), [&layout](QWidget* d) {
        if (auto* box = TPlannerSession::FieldByLabel<QComboBox>(d, QStringLiteral("Card layout"))) layout = box->currentText();
        TPlannerSession::Picture(d, QStringLiteral("ticket_settings_fresh.png"));
        TPlannerSession::Click(d, QStringLiteral("Cancel"));
    });
    ASSERT_TRUE(S->Menu({"Tickets", "Ticket Settings..."}));
    EXPECT_EQ(layout, QStringLiteral("Ticket"));

    CheckTicket(anna);
    OnJobQuestions(QStringLiteral("OK"));
    const QString pdf = Dir.filePath(QStringLiteral("tickets/Anna.pdf"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(pdf).absolutePath()));
    QString suggested;
    OnPrintDialog(pdf, QStringLiteral("ticket_print_dialog.png"), &suggested);
    ASSERT_TRUE(S->Menu({"Tickets", "Print..."}));
    EXPECT_EQ(QDir::fromNativeSeparators(suggested),
              Dir.filePath(QStringLiteral("documents/Quorvel Data/Tickets.pdf")));
    EXPECT_TRUE(anna->TicketHasBeenPrinted());
    EXPECT_EQ(TicketNumber(anna), 1);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_EQ(TPlannerSession::PdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_EQ(TPlannerSession::BarCodes(TPlannerSession::RenderPage(pdf, 1, QStringLiteral("ticket_printed_page"))),
              QStringList{TicketCode(anna)});

    CheckTicket(ben);
    OnJobQuestions(QStringLiteral("OK"));
    ASSERT_TRUE(S->Menu({"Tickets", "Print..."}));
    const QString second = Dir.filePath(QStringLiteral("tickets/Anna (2).pdf"));
    EXPECT_TRUE(ben->TicketHasBeenPrinted());
    EXPECT_EQ(TicketNumber(ben), 2);
    EXPECT_EQ(TPlannerSession::BarCodes(TPlannerSession::RenderPage(second, 1, QStringLiteral("ticket_printed_page_2"))),
              QStringList{TicketCode(ben)});
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
}

// Every print says where it went, in the status bar and in the ticket log: the first through
// the dialog, two more without it (each into a new file beside the last), and a fourth through
// the dialog again once the settings ask for it, which suggests a free file, not the last one.
TEST_F(TicketPrinting, EveryPrintSaysWhereItWentAndTheDialogSuggestsAFreeFile) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this computer has a printer";
    const QString first = Dir.filePath(QStringLiteral("tickets/Tickets.pdf"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(first).absolutePath()));
    const auto told = [this](const QString& file) {
        const QString where = QDir::toNativeSeparators(file);
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        auto* line = S->Form().statusBar()->findChild<QLabel*>(QStringLiteral("StatusText"));
        ASSERT_TRUE(line && line->isVisible()) << "the status bar says nothing";
        EXPECT_TRUE(line->text().contains(where)) << "status bar: " << line->text().toStdString();
        QFile log(GetEventLogPath(QStringLiteral("TICKETING")));
        EXPECT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(where)) << "the ticket log does not name " << where.toStdString();
    };
    CheckTicket(Guest(0));
    OnJobQuestions(QStringLiteral("OK"));
    OnPrintDialog(first, QString());
    ASSERT_TRUE(S->Menu({"Tickets", "Print..."}));
    told(first);
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        CheckTicket(Guest(i));
        OnJobQuestions(QStringLiteral("OK"));
        ASSERT_TRUE(S->Menu({"Tickets", "Print..."}));
        told(Dir.filePath(QStringLiteral("tickets/Tickets (%1).pdf").arg(i + 1)));
    }

    S->OnDialog(QStringLiteral("TicketConfigForm1"), [](QWidget* d) {
        TPlannerSession::Tick(d, QStringLiteral("Show the printer dialog before printing"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ASSERT_TRUE(S->Menu({"Tickets", "Ticket Settings..."}));
    CheckTicket(Guest(3));
    OnJobQuestions(QStringLiteral("OK"));
    QString suggested;
    const QString fourth = Dir.filePath(QStringLiteral("tickets/Tickets (4).pdf"));
    // The file the dialog shows as it opens on the PDF printer of the last print.
    S->OnDialog(QStringLiteral("QPrintDialog"), [fourth, &suggested](QWidget* d) {
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(name, nullptr);
        suggested = name->text();
        TPlannerSession::PrintToPdf(d, fourth, QStringLiteral("ticket_print_dialog_free_file.png"));
    });
    ASSERT_TRUE(S->Menu({"Tickets", "Print..."}));
    EXPECT_EQ(QDir::fromNativeSeparators(suggested), fourth) << "the dialog suggests a file that exists";
    told(fourth);
    EXPECT_TRUE(Guest(3)->TicketHasBeenPrinted());
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
}

// The status bar's line about the last print stays while its event is open, also after the
// ticket window is closed, and goes when another event is opened.
TEST_F(TicketPrinting, TheLastPrintsLineGoesWithItsEvent) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this computer has a printer";
    const QString pdf = Dir.filePath(QStringLiteral("tickets/Tickets.pdf"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(pdf).absolutePath()));
    CheckTicket(Guest(0));
    OnJobQuestions(QStringLiteral("OK"));
    OnPrintDialog(pdf, QString());
    ASSERT_TRUE(S->Menu({"Tickets", "Print..."}));
    auto* line = S->Form().statusBar()->findChild<QLabel*>(QStringLiteral("StatusText"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->text().contains(QDir::toNativeSeparators(pdf))) << line->text().toStdString();
    ASSERT_TRUE(S->Menu({"Tickets", "Close Tickets"}));
    EXPECT_TRUE(line->text().contains(QDir::toNativeSeparators(pdf))) << "the line went with the ticket window";

    const QString other = Dir.filePath(QStringLiteral("other.qve"));
    {
        test::TSeatedRoom seated(1, 1);
        seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Garden"));
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(seated.Event, other, error)) << error.toStdString();
    }
    SetDataServices(&S->Form());
    S->OnFileDialog(other);
    // The printed ticket changed the event: it is not saved.
    S->OnMessage(QStringLiteral("No"));
    ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
    EXPECT_EQ(S->Form().Hub()->ELoadedEventFileName(), other);
    EXPECT_TRUE(line->text().isEmpty()) << "the line of the other event's print stays: " << line->text().toStdString();
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
}

// The documents folder the print dialog suggests is named once: made in English, it stays the
// folder after a switch to German; one that a German day made already is the folder in English.
TEST_F(TicketPrinting, TheDocumentsFolderIsNamedOnceWhateverTheLanguage) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this computer has a printer";
    const QDir documents(Dir.filePath(QStringLiteral("documents")));
    // The folder of the file the print dialog suggests; the dialog is cancelled.
    int next = 0;
    const auto suggestedFolder = [this, &next](const QStringList& print) {
        // Each time another guest: a cancelled print leaves its tickets checked.
        CheckTicket(Guest(next++));
        OnJobQuestions(QStringLiteral("OK"));
        QString folder;
        S->OnDialog(QStringLiteral("QPrintDialog"), [&folder](QWidget* d) {
            auto* printers = d->findChild<QComboBox*>(QStringLiteral("printers"));
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("filename"));
            ASSERT_TRUE(printers && name);
            ASSERT_TRUE(TPlannerSession::Choose(printers, QCoreApplication::translate("QPrintDialog", "Print to File (PDF)")));
            folder = QFileInfo(QDir::fromNativeSeparators(name->text())).absolutePath();
            auto* buttons = d->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        EXPECT_TRUE(S->Menu(print));
        return folder;
    };
    EXPECT_EQ(suggestedFolder({"Tickets", "Print..."}), documents.filePath(QStringLiteral("Quorvel Data")));
    ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
    EXPECT_EQ(suggestedFolder({"Tickets", "Drucken..."}), documents.filePath(QStringLiteral("Quorvel Data")));
    EXPECT_FALSE(QFileInfo::exists(documents.filePath(QStringLiteral("Quorvel-Daten")))) << "a second folder was made";

    // A documents folder whose data folder a German day made: English keeps to it.
    qputenv("QUORVEL_DOCUMENTS_DIR", QFile::encodeName(Dir.filePath(QStringLiteral("documents2"))));
    const QDir german(Dir.filePath(QStringLiteral("documents2/Quorvel-Daten")));
    ASSERT_TRUE(german.mkpath(QStringLiteral(".")));
    ASSERT_TRUE(S->Menu({"Optionen", "Sprache", "Englisch"}));
    EXPECT_EQ(suggestedFolder({"Tickets", "Print..."}), german.path());
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath(QStringLiteral("documents2/Quorvel Data")))) << "a second folder was made";
}

// After a failed print: the folder of the chosen PDF file is gone when the next ticket prints.
// The message says so in German and names the file; the ticket keeps no number and is not
// printed. With the folder back, the same ticket prints and gets the number the failure left.
TEST_F(TicketPrinting, AFailedPrintLeavesPrintingUsableAndUsesUpNoNumber) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this computer has a printer";
    ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
    TQV_Guest* anna = Guest(0);
    TQV_Guest* ben = Guest(1);
    const QString folder = Dir.filePath(QStringLiteral("stick"));
    const QString pdf = QDir(folder).filePath(QStringLiteral("Tickets.pdf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    CheckTicket(anna);
    OnJobQuestions(QStringLiteral("OK"));
    OnPrintDialog(pdf, QStringLiteral("ticket_print_dialog_de.png"));
    ASSERT_TRUE(S->Menu({"Tickets", "Drucken..."}));
    ASSERT_TRUE(anna->TicketHasBeenPrinted());
    ASSERT_TRUE(QFileInfo::exists(pdf));

    ASSERT_TRUE(QDir(folder).removeRecursively());
    CheckTicket(ben);
    OnJobQuestions(QStringLiteral("OK"));
    QString message;
    S->OnDialog(QStringLiteral("MessageForm"), [&message](QWidget* d) {
        if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) message = label->text();
        TPlannerSession::Picture(d, QStringLiteral("ticket_print_failed_de.png"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ASSERT_TRUE(S->Menu({"Tickets", "Drucken..."}));
    EXPECT_EQ(message, QStringLiteral("Die Tickets konnten nicht gedruckt werden: Die Datei %1 konnte nicht geschrieben werden.")
                           .arg(QDir::toNativeSeparators(pdf)));
    EXPECT_FALSE(ben->TicketHasBeenPrinted());
    EXPECT_EQ(TicketNumber(ben), 0);
    EXPECT_EQ(Event()->Ticketing()->LastTicketNumber(), 1);
    EXPECT_TRUE(ben->IsSelectedForPrinting()) << "the ticket that failed is no longer marked for printing";

    ASSERT_TRUE(QDir().mkpath(folder));
    OnJobQuestions(QStringLiteral("OK"));
    ASSERT_TRUE(S->Menu({"Tickets", "Drucken..."}));
    EXPECT_TRUE(ben->TicketHasBeenPrinted());
    EXPECT_EQ(TicketNumber(ben), 2);
    EXPECT_EQ(TPlannerSession::BarCodes(TPlannerSession::RenderPage(pdf, 1, QStringLiteral("ticket_after_failure"))),
              QStringList{TicketCode(ben)});
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
}

// Two tickets marked as printed lose their ticks with their selection. Ticking one of them again
// asks whether to print it a second time; the print then asks for that one ticket and prints it
// alone: the other marked ticket is not printed again unasked.
TEST_F(TicketPrinting, AMarkedTicketIsPrintedAgainOnlyWhenAskedFor) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this computer has a printer";
    TQV_Guest* anna = Guest(0);
    TQV_Guest* ben = Guest(1);
    TTicketSelFrame* tree = Window->PrintTree();
    const auto index = [tree](const TQV_Guest* g) { return tree->Model()->IndexOf(tree->GuestNode(g)); };
    CheckTicket(anna);
    CheckTicket(ben);
    QString question;
    S->OnMessage(QStringLiteral("OK"), &question);
    ASSERT_TRUE(S->ContextMenu(tree->Tree()->viewport(), tree->Tree()->visualRect(index(anna)).center(),
                               {QStringLiteral("Mark as Printed...")}));
    EXPECT_EQ(question, QStringLiteral("Mark 2 tickets as printed without printing them?"));
    for (TQV_Guest* g : {anna, ben}) {
        EXPECT_TRUE(g->TicketHasBeenPrinted());
        EXPECT_EQ(Event()->Ticketing()->GetTicket(g)->FTicketPrintCount, 1);
        EXPECT_EQ(index(g).data(Qt::CheckStateRole).toInt(), Qt::Unchecked) << "a marked ticket keeps its tick";
    }
    EXPECT_EQ(tree->GetTicketSelCount(), 0);

    QString again;
    S->OnMessage(QStringLiteral("Yes"), &again);
    CheckTicket(anna);
    ASSERT_TRUE(S->AllDialogsAnswered());
    EXPECT_FALSE(again.isEmpty());
    question.clear();
    S->OnMessage(QStringLiteral("OK"), &question);
    S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) { TPlannerSession::Click(d, QStringLiteral("OK")); });
    const QString pdf = Dir.filePath(QStringLiteral("again.pdf"));
    OnPrintDialog(pdf, QString());
    ASSERT_TRUE(S->Menu({"Tickets", "Print..."}));
    EXPECT_EQ(question, QStringLiteral("Print 1 ticket now?"));
    EXPECT_EQ(Event()->Ticketing()->GetTicket(anna)->FTicketPrintCount, 2);
    EXPECT_EQ(Event()->Ticketing()->GetTicket(ben)->FTicketPrintCount, 1) << "the other marked ticket was printed again";
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_EQ(TPlannerSession::PdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
}

// A ticket printed on a full disk: the printer keeps the PDF file chosen in the print dialog, so
// the ticket goes into a new file beside the first. The failure is said, leaves no file, prints
// no ticket and uses up no number; with room again the same ticket prints whole into that name.
// Before, the cut-off file counted as printed, and every later print was empty.
TEST_F(TicketPrinting, ATicketPrintedOnAFullDiskIsSaidAndTheNextPrintIsWhole) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this computer has a printer";
    TQV_Guest* anna = Guest(0);
    TQV_Guest* ben = Guest(1);
    const QString folder = Dir.filePath(QStringLiteral("tickets"));
    const QString first = QDir(folder).filePath(QStringLiteral("Tickets.pdf"));
    const QString second = QDir(folder).filePath(QStringLiteral("Tickets (2).pdf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    CheckTicket(anna);
    OnJobQuestions(QStringLiteral("OK"));
    OnPrintDialog(first, QString());
    ASSERT_TRUE(S->Menu({"Tickets", "Print..."}));
    ASSERT_TRUE(anna->TicketHasBeenPrinted());

    CheckTicket(ben);
    const QString said = test::SaidOnAFullDisk(*S, [this] { OnJobQuestions(QStringLiteral("OK")); },
                                         [this] { EXPECT_TRUE(S->Menu({"Tickets", "Print..."})); },
                                         QStringLiteral("ticket_print_full_disk.png"));
    EXPECT_EQ(said, QStringLiteral("The tickets could not be printed: ") + test::PdfNotMadeOnAFullDisk(second));
    EXPECT_EQ(Files(folder), QStringList{QStringLiteral("Tickets.pdf")});
    EXPECT_FALSE(ben->TicketHasBeenPrinted());
    EXPECT_EQ(TicketNumber(ben), 0);

    OnJobQuestions(QStringLiteral("OK"));
    ASSERT_TRUE(S->Menu({"Tickets", "Print..."}));
    EXPECT_TRUE(ben->TicketHasBeenPrinted());
    EXPECT_EQ(TicketNumber(ben), 2);
    EXPECT_EQ(TPlannerSession::BarCodes(TPlannerSession::RenderPage(second, 1, QStringLiteral("ticket_after_full_disk"))),
              QStringList{TicketCode(ben)});
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
}

// A guest's ticket mail printed from the mailing page's context menu into a PDF file on a full
// disk: said, and no file is left; with room again the mail prints whole. Before, the cut-off
// file was left without a word and the mail view printed empty files from then on.
TEST_F(TicketPrinting, ATicketMailPrintedOnAFullDiskIsSaidAndTheNextPrintIsWhole) {
    TQV_Guest* anna = Guest(0);
    for (QTabBar* bar : Window->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i).remove(u'&') == QLatin1String("Mail tickets"))
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    TTicketSelFrame* tree = Window->MailTree();
    ASSERT_TRUE(tree && tree->Tree()->isVisible()) << "the mailing page is not shown";
    const QModelIndex row = tree->Model()->IndexOf(tree->GuestNode(anna));
    tree->Tree()->scrollTo(row);
    const QPoint at = tree->Tree()->visualRect(row).center();
    QTest::mouseClick(tree->Tree()->viewport(), Qt::LeftButton, {}, at);
    const QString folder = Dir.filePath(QStringLiteral("mails"));
    const QString pdf = QDir(folder).filePath(QStringLiteral("Anna.pdf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto printDialog = [&] { OnPrintDialog(pdf, QString()); };
    const auto printMail = [&] {
        EXPECT_TRUE(S->ContextMenu(tree->Tree()->viewport(), at, {QStringLiteral("Print Ticket Mail...")}));
    };

    const QString said = test::SaidOnAFullDisk(*S, printDialog, printMail, QStringLiteral("ticket_mail_print_full_disk.png"));
    EXPECT_EQ(said, QStringLiteral("The ticket mail could not be printed: ") + test::PdfNotMadeOnAFullDisk(pdf));
    EXPECT_TRUE(Files(folder).isEmpty()) << Files(folder).join(u'|').toStdString();

    printDialog();
    printMail();
    EXPECT_EQ(TPlannerSession::PdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_TRUE(TPlannerSession::PdfText(pdf).contains(QStringLiteral("Dear Anna Berger"))) << TPlannerSession::PdfText(pdf).toStdString();
    EXPECT_EQ(Files(folder), QStringList{QStringLiteral("Anna.pdf")});
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
}

} // namespace
} // namespace qv
