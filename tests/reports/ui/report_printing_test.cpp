// Printing laid-out reports: a QPrinter writing into a PDF file stands in for the printer.

#include "common/test_support.h"
#include "reports/layout/layout_engine.h"
#include "reports/ui/report_printing.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace qv;
using namespace qv::test;

namespace {

QStringList PrintReport(int pages) {
    TLayoutEngine engine;
    for (int i = 0; i < pages; ++i) {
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
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString PrintText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(ReportPrinting, SilentPrintsRangesAndOrientation) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed (scripts/bootstrap)";
    QTemporaryDir dir;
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
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        TReportPrintOptions options;
        options.Silent = true;
        options.FromPage = c.From;
        options.ToPage = c.To;
        options.Orientation = c.Orientation;
        ASSERT_EQ(OutputToPrinter(PrintReport(3), printer, options), QString()) << c.Name;
        const QString info = PrintInfo(pdf);
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(QLatin1String(c.Pages))))) << c.Name << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+%1").arg(QLatin1String(c.Size))))) << c.Name << info.toStdString();
        const QString text = PrintText(pdf);
        EXPECT_TRUE(text.contains(QLatin1String(c.Holds))) << c.Name;
        if (*c.Lacks)
            EXPECT_FALSE(text.contains(QLatin1String(c.Lacks))) << c.Name;
    }
}
