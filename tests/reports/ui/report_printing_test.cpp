// Printing laid-out reports: a QPrinter writing into a PDF file stands in for the printer.

#include "common/test_support.h"
#include "reports/layout/layout_engine.h"
#include "reports/report_fixture.h"
#include "reports/ui/report_printing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace qv;
using namespace qv::test;

namespace {

// Lays out the given number of pages, each with a text of its own, sheet1, sheet2 and so on, so
// that a test can tell from the PDF which pages were printed. The height is used only together
// with a width; without them the engine's own page size holds.
QStringList PrintReport(int pages, const QString& width = QString(), const QString& height = QString()) {
    TLayoutEngine engine;
    if (!width.isEmpty()) {
        engine.StartElement(QStringLiteral("PAGE_STYLE"));
        engine.SetAttribute(QStringLiteral("page-width"), width);
        engine.SetAttribute(QStringLiteral("page-height"), height);
        engine.EndElement(QStringLiteral("PAGE_STYLE"));
    }
    for (int i = 0; i < pages; ++i) {
        // Breaks stand between pages and not before the first: 3 pages need 2 breaks, and one more
        // would add an empty sheet to the page counts the tests compare.
        if (i > 0) {
            engine.StartElement(QStringLiteral("PAGEBREAK"));
            engine.EndElement(QStringLiteral("PAGEBREAK"));
        }
        engine.StartElement(QStringLiteral("BLOCK"));
        engine.PrintText(QStringLiteral("sheet%1").arg(i + 1));
        engine.EndElement(QStringLiteral("BLOCK"));
    }
    return engine.Execute();
}

QString PrintInfo(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    // Waits up to 60 seconds. A program that fails to start or takes too long is recorded as a
    // failure, and the function still returns whatever was read, so the checks of the caller fail
    // with it.
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString PrintText(const QString& pdf) {
    QProcess p;
    // The dash as output name sends the text to standard output, from where it is read, instead of
    // into a file beside the PDF.
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(ReportPrinting, SilentPrintsRangesAndOrientation) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed (scripts/bootstrap)";
    QTemporaryDir dir;
    // From and To of 0 mean all pages. A range wholly behind the end, 5 to 9 of 3 pages, prints
    // the last page and not nothing, hence one page with sheet3. An empty Lacks switches that
    // check off.
    const struct {
        const char* Name;
        int From, To;
        TReportOrientation Orientation;
        const char* Pages;
        const char* Size;
        const char* Holds;
        const char* Lacks;
    } cases[] = {
        {"all", 0, 0, TReportOrientation::AsDescription, "3", "595 x 842", "sheet3", ""},
        {"second", 2, 2, TReportOrientation::AsDescription, "1", "595 x 842", "sheet2", "sheet1"},
        {"landscape", 0, 0, TReportOrientation::Landscape, "3", "842 x 595", "sheet1", ""},
        {"beyond", 5, 9, TReportOrientation::AsDescription, "1", "595 x 842", "sheet3", "sheet2"},
    };
    for (const auto& c : cases) {
        const QString pdf = dir.filePath(QLatin1String(c.Name) + QStringLiteral(".pdf"));
        // A new printer for each case keeps the orientation and page range of one case out of the
        // next.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        TReportPrintOptions options;
        options.Silent = true;
        options.FromPage = c.From;
        options.ToPage = c.To;
        options.Orientation = c.Orientation;
        // An empty string means success, anything else is the message for the user. The assertion
        // ends the test on a failure, since the PDF read below would be missing or incomplete.
        ASSERT_EQ(OutputToPrinter(PrintReport(3), printer, options), QString()) << c.Name;
        const QString info = PrintInfo(pdf);
        // The line break closes the pattern, so an expected 1 cannot match a count such as 10 or
        // 13.
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(QLatin1String(c.Pages))))) << c.Name << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+%1").arg(QLatin1String(c.Size))))) << c.Name << info.toStdString();
        const QString text = PrintText(pdf);
        EXPECT_TRUE(text.contains(QLatin1String(c.Holds))) << c.Name;
        // Every text contains the empty string, so without this condition a case with nothing to
        // exclude would fail.
        if (*c.Lacks) {
            EXPECT_FALSE(text.contains(QLatin1String(c.Lacks))) << c.Name;
        }
    }
}

// The print dialog chooses printer and pages, never the paper: a ticket page stays 210 x 99 mm,
// an A4 report A4, also when the printer held other paper and orientation before.
TEST(ReportPrinting, ThePaperSurvivesThePrintDialog) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed (scripts/bootstrap)";
    QTemporaryDir dir;
    // Sizes are in points, 72 to the inch of 25.4 mm: 210 mm are 595.3, 99 mm are 280.6 and 297 mm
    // are 841.9, which appear as 595, 281 and 842. Landscape swaps the two numbers of the A4 page.
    const struct {
        const char* Name;
        const char* Width;
        const char* Height;
        TReportOrientation Orientation;
        const char* Size;
    } cases[] = {
        {"ticket", "210mm", "99mm", TReportOrientation::AsDescription, "595 x 281"},
        {"a4", "210mm", "297mm", TReportOrientation::AsDescription, "595 x 842"},
        {"a4-turned", "210mm", "297mm", TReportOrientation::Landscape, "842 x 595"},
    };
    for (const auto& c : cases) {
        const QString pdf = dir.filePath(QLatin1String(c.Name) + QStringLiteral(".pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // Paper and orientation differ from the cases on purpose. If the printer's own setting
        // won, the PDF would be Letter size and the size check below would fail.
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setPageOrientation(QPageLayout::Landscape);
        int answered = 0;
        QTimer answer;
        // The dialog blocks OutputToPrinter, so it has to be answered from within its own event
        // loop. A timer with interval 0 fires again and again there, and the handler does nothing
        // until the dialog is both the active modal window and visible. Accepting it earlier could
        // miss it.
        QObject::connect(&answer, &QTimer::timeout, [&answered] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            ++answered;
            dialog->accept();
        });
        answer.start(0);
        TReportPrintOptions options;
        options.Orientation = c.Orientation;
        // Starts as true, so the check for false proves that OutputToPrinter set the value and did
        // not merely leave it alone.
        bool cancelled = true;
        ASSERT_EQ(OutputToPrinter(PrintReport(2, QLatin1String(c.Width), QLatin1String(c.Height)), printer, options, &cancelled),
                  QString()) << c.Name;
        // Exactly one dialog: 0 would mean that the print went ahead without asking, 2 that it
        // asked twice.
        EXPECT_EQ(answered, 1) << c.Name;
        EXPECT_FALSE(cancelled) << c.Name;
        const QString info = PrintInfo(pdf);
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << c.Name << info.toStdString();
        // The size goes into a regular expression, so it is escaped first. The following pts makes
        // sure that the whole number is compared.
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+%1 pts").arg(QRegularExpression::escape(QLatin1String(c.Size))))))
            << c.Name << info.toStdString();
    }
}

// A print without the dialog never writes over an earlier PDF: the next print goes to a new
// file, and the printer names it.
TEST(ReportPrinting, SilentPrintsKeepEarlierPdfFiles) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed (scripts/bootstrap)";
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("ticket.pdf"));
    // One printer serves all three prints and its file name is set just once. From the second
    // print on, the name it holds belongs to a file that already exists.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(first);
    TReportPrintOptions options;
    options.Silent = true;
    QStringList written;
    for (int i = 1; i <= 3; ++i) {
        TLayoutEngine engine;
        engine.StartElement(QStringLiteral("BLOCK"));
        engine.PrintText(QStringLiteral("guest%1").arg(i));
        engine.EndElement(QStringLiteral("BLOCK"));
        ASSERT_EQ(OutputToPrinter(engine.Execute(), printer, options), QString());
        // Read after each print, because the printer then carries the name that was really used
        // and not the one asked for.
        written.append(printer.outputFileName());
    }
    // Numbering starts at 2 for the second file. The third becomes ticket (3).pdf and not ticket
    // (2) (2).pdf, although the printer held ticket (2).pdf by then.
    EXPECT_EQ(written, QStringList({first, dir.filePath(QStringLiteral("ticket (2).pdf")), dir.filePath(QStringLiteral("ticket (3).pdf"))}));
    // The names alone do not show that nothing was overwritten; each file must still hold the
    // guest of its own print.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(PrintText(written[i]).contains(QStringLiteral("guest%1").arg(i + 1))) << written[i].toStdString();
    // A name that is not taken comes back unchanged.
    EXPECT_EQ(FreePdfFileName(dir.filePath(QStringLiteral("new.pdf"))), dir.filePath(QStringLiteral("new.pdf")));
}

// A silent print on a printer with nowhere to print (neither a printer of the system nor a file,
// as a computer without printers gives it) asks with the print dialog instead of failing; after
// a Cancel there, and after a print whose file cannot be written, the printer takes the next
// file and prints.
TEST(ReportPrinting, APrinterWithNowhereToPrintAsksAndStaysUsable) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed (scripts/bootstrap)";
    TReportFixture texts; // the messages in English
    QTemporaryDir dir;
    const QByteArray oldDocs = qgetenv("QUORVEL_DOCUMENTS_DIR");
    // Sends the documents folder into the temporary directory, so that the suggested path is known
    // and the real folder of the user is left alone. The variable holds for the whole process and
    // is set back right after the print.
    qputenv("QUORVEL_DOCUMENTS_DIR", QFile::encodeName(dir.filePath(QStringLiteral("documents"))));
    QPrinter printer(QPrinter::HighResolution);
    // PDF format without a file name leaves the printer without a target, which HasPrintTarget
    // confirms below. The document name set next becomes the name of the suggested file.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setDocName(QStringLiteral("Seating list"));
    EXPECT_FALSE(HasPrintTarget(printer));
    TReportPrintOptions options;
    options.Silent = true;
    int asked = 0;
    QString suggested;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        ++asked;
        // Read while the dialog is still open, since Cancel takes the suggestion back and the name
        // is empty again afterwards.
        suggested = printer.outputFileName();
        dialog->reject();
    });
    answer.start(0);
    bool cancelled = false;
    // Cancel is no error: the returned message is empty just as after a successful print, and only
    // the cancelled flag tells the two apart. It starts as false here, so true must come from the
    // call.
    EXPECT_EQ(OutputToPrinter(PrintReport(1), printer, options, &cancelled), QString());
    // The prints below have a file name and need no dialog, so nothing is left for the timer to
    // answer.
    answer.stop();
    qputenv("QUORVEL_DOCUMENTS_DIR", oldDocs);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(cancelled);
    // Without any printer the dialog can only write a PDF file: it offers one in the documents
    // folder, named after the document. Cancel leaves the printer as it was.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        EXPECT_EQ(suggested, dir.filePath(QStringLiteral("documents/Quorvel Data/Seating list.pdf")));
    }
    EXPECT_EQ(printer.outputFileName(), QString());

    // The folder gone is never created, so the file cannot be opened for writing.
    const QString unwritable = dir.filePath(QStringLiteral("gone/report.pdf"));
    printer.setOutputFileName(unwritable);
    // QPrinter ignores a new file name while a print is still active on it. Reading the name back
    // therefore shows that the cancelled print was properly ended; the same check follows the
    // failed print.
    ASSERT_EQ(printer.outputFileName(), unwritable) << "the printer refuses a file after the cancelled print";
    EXPECT_EQ(OutputToPrinter(PrintReport(1), printer, options),
              QStringLiteral("The file %1 could not be written.").arg(QDir::toNativeSeparators(unwritable)));
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    printer.setOutputFileName(pdf);
    ASSERT_EQ(printer.outputFileName(), pdf) << "the printer refuses a file after the failed print";
    // The same printer object has now been through a Cancel and a failure, and has to produce a
    // readable PDF without being set up again.
    EXPECT_EQ(OutputToPrinter(PrintReport(1), printer, options), QString());
    EXPECT_TRUE(PrintText(pdf).contains(QStringLiteral("sheet1")));
}
