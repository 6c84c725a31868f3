// PDF files of laid-out reports, checked with the PDF tools a user has.

#include "common/test_support.h"
#include "pdf_tools.h"
#include "reports/layout/layout_engine.h"
#include "reports/layout/layout_output.h"
#include "reports/report_barcode.h"
#include "reports/tmf/tmf_view.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace qv;
using namespace qv::test;

namespace {

// Takes the first line that starts with the key followed by a colon, so "Pages:   3" gives "3".
// The colon belongs to the match, so a key that is only the beginning of a longer label finds
// nothing. An absent key gives an empty string, which then fails the caller's comparison.
QString PdfInfoValue(const QString& info, const QString& key) {
    for (const QString& line : info.split(u'\n'))
        if (line.startsWith(key + u':'))
            return line.mid(key.size() + 1).trimmed();
    return {};
}

// A three-page report with names that need more than Latin-1's basics.
QStringList ThreePageReport(const QString& orientation = {}) {
    TLayoutEngine engine;
    engine.StartElement(QStringLiteral("QV_REPORT"));
    engine.StartElement(QStringLiteral("PAGE_STYLE"));
    engine.SetAttribute(QStringLiteral("page_width"), QStringLiteral("210mm"));
    engine.SetAttribute(QStringLiteral("page_height"), QStringLiteral("297mm"));
    engine.EndElement(QStringLiteral("PAGE_STYLE"));
    const char* names[] = {"Müller", "Groß", "Øberg"};
    // The break comes before the second and third names only, so three names make three pages with
    // no empty one at either end.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            engine.StartElement(QStringLiteral("PAGEBREAK"));
            engine.EndElement(QStringLiteral("PAGEBREAK"));
        }
        engine.StartElement(QStringLiteral("H1"));
        engine.PrintText(QString::fromUtf8(names[i]));
        engine.EndElement(QStringLiteral("H1"));
        engine.StartElement(QStringLiteral("BLOCK"));
        // The middle page asks for Times and the others for Arial, so the font check covers more
        // than one requested family besides the bold and italic runs.
        engine.SetAttribute(QStringLiteral("font"), i == 1 ? QStringLiteral("Times") : QStringLiteral("Arial"));
        engine.StartElement(QStringLiteral("B"));
        // The trailing space here and after "italic" separates the three runs; the text check
        // looks for them as one phrase.
        engine.PrintText(QStringLiteral("Bold "));
        engine.EndElement(QStringLiteral("B"));
        engine.StartElement(QStringLiteral("I"));
        engine.PrintText(QStringLiteral("italic "));
        engine.EndElement(QStringLiteral("I"));
        engine.StartElement(QStringLiteral("U"));
        engine.PrintText(QStringLiteral("underlined"));
        engine.EndElement(QStringLiteral("U"));
        engine.EndElement(QStringLiteral("BLOCK"));
    }
    engine.EndElement(QStringLiteral("QV_REPORT"));
    QStringList tmf = engine.Execute();
    // The property becomes the second entry, after the first line that Execute() returned, for
    // example P "printer-orientation" "landscape". With the default empty argument the list stays
    // as the engine made it.
    if (!orientation.isEmpty())
        tmf.insert(1, QStringLiteral("P \"printer-orientation\" \"%1\"").arg(orientation));
    return tmf;
}

} // namespace

TEST(LayoutOutput, PdfPagesSizeFontsAndText) {
    if (!HavePdfTools())
        GTEST_SKIP() << "poppler-utils are not installed (scripts/bootstrap)";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    const QStringList tmf = ThreePageReport();
    // An empty result means success and anything else is the error message. The test stops here on
    // failure because the tools below need the file.
    ASSERT_EQ(OutputToPDF(tmf, pdf), QString());
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    // Counts the entries that are exactly "NP" and expects one PDF page for each. The next check
    // fixes the number at 3, so the two counts cannot agree on a wrong value.
    EXPECT_EQ(PdfInfoValue(info, QStringLiteral("Pages")), QString::number(tmf.count(QStringLiteral("NP"))));
    EXPECT_EQ(PdfInfoValue(info, QStringLiteral("Pages")), QStringLiteral("3"));
    // 210 mm / 25.4 * 72 is 595.28 points and 297 mm is 841.89, hence 595 x 842. Only the start is
    // compared because pdfinfo writes the unit after the numbers.
    EXPECT_TRUE(PdfInfoValue(info, QStringLiteral("Page size")).startsWith(QLatin1String("595 x 842"))) // Qt writes whole points
        << info.toStdString();
    // Every font is embedded (the "emb" column of each font line).
    const QStringList fonts = RunTool(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts);
    // The first two lines are the column titles and a dashed rule. Without this check a PDF with
    // no fonts would skip the loop and pass.
    ASSERT_GT(fonts.size(), 2);
    for (qsizetype i = 2; i < fonts.size(); ++i)
        EXPECT_TRUE(fonts[i].contains(QLatin1String(" yes "))) << fonts[i].toStdString();
    // The "-" makes pdftotext write to standard output instead of a file beside the PDF.
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QString::fromUtf8("Müller")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Groß")));
    EXPECT_TRUE(text.contains(QStringLiteral("Bold italic underlined")));
    // A review picture of the first page.
    const QString out = ArtifactDir() + QStringLiteral("/layout");
    QDir().mkpath(out);
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         pdf, out + QStringLiteral("/three_pages")});
    EXPECT_FALSE(QDir(out).entryList({QStringLiteral("three_pages*.png")}).isEmpty());
}

// The report is still laid out as 210 x 297 mm; only the inserted property differs from the test
// above, so the swapped width and height must come from it.
TEST(LayoutOutput, OrientationPropertyTurnsThePages) {
    if (!HavePdfTools())
        GTEST_SKIP() << "poppler-utils are not installed (scripts/bootstrap)";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("landscape.pdf"));
    ASSERT_EQ(OutputToPDF(ThreePageReport(QStringLiteral("landscape")), pdf), QString());
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(PdfInfoValue(info, QStringLiteral("Page size")).startsWith(QLatin1String("842 x 595")))
        << info.toStdString();
}

TEST(LayoutOutput, AFailedWriteSaysWhyAndLeavesNoFile) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/report.pdf"));
    EXPECT_FALSE(OutputToPDF(ThreePageReport(), missing).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(missing));
    // A description that cannot be read gives its reader's message.
    EXPECT_TRUE(OutputToPDF({QStringLiteral("FCr 300 0 0")}, dir.filePath(QStringLiteral("bad.pdf"))).contains(QLatin1String("Line 1")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("bad.pdf"))));
    // A read-only folder: the reason comes back and nothing is left in the folder.
    const QString ro = dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(ro));
    // Read and execute still let the folder be listed and entered, while the missing write
    // permission stops new files from being created in it.
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString error = OutputToPDF(ThreePageReport(), ro + QStringLiteral("/report.pdf"));
    if (!QFileInfo(ro).isWritable()) { // root ignores folder permissions
        EXPECT_FALSE(error.isEmpty());
        // Hidden files are listed too, so a leftover temporary file with a leading dot would also
        // be found.
        EXPECT_TRUE(QDir(ro).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    // A full disk in the last part of the file, which was still in a buffer at the end: the
    // save was said to succeed and left a PDF cut off. It fails now, and the older file stays.
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    ASSERT_EQ(OutputToPDF(ThreePageReport(), pdf), QString());
    const QByteArray older = ReadAll(pdf);
    // The limit is 100 bytes short of the complete file just saved, so nearly everything fits and
    // only the end fails. The lambda reports whether the save succeeded; the expected value is a
    // definite false, and an empty optional would not match.
    EXPECT_EQ(RunWithFileSizeLimit(older.size() - 100, [&] { return OutputToPDF(ThreePageReport(), pdf).isEmpty(); }),
              std::optional<bool>(false));
    EXPECT_EQ(ReadAll(pdf), older);
}

TEST(LayoutOutput, QrCodeDrawnAt300DpiDecodesToItsText) {
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg is not installed (scripts/bootstrap)";
    const QString payload = QString::fromUtf8("Müller|Table 7|Seat 3");
    TLayoutEngine engine;
    engine.PrintXml(QStringLiteral("<BLOCK>") + QRCodeSvg(payload, 80, 80) + QStringLiteral("</BLOCK>"));
    TTmfView view;
    ASSERT_EQ(view.SetTmfData(engine.Execute()), QString());
    // The 100 given here must match the one given to OutputPage, so that the image has the size
    // the page is drawn at.
    const QSize px = view.PagePixelSize(100, 300, 300);
    QImage image(px, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the code needs a light background to be readable.
    image.fill(Qt::white);
    // 300 / 0.0254 is about 11811 dots per metre. It is set before the painter is opened on the
    // image.
    image.setDotsPerMeterX(11811); // 300 dpi
    image.setDotsPerMeterY(11811);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&image);
        view.OutputPage(painter, 0, 100);
    }
    const QString out = ArtifactDir() + QStringLiteral("/layout");
    QDir().mkpath(out);
    const QString png = out + QStringLiteral("/qr_300dpi.png");
    ASSERT_TRUE(image.save(png));
    // With --raw zbarimg prints only the decoded text, without the symbol type in front; the
    // newline it adds is trimmed before comparing.
    const QString decoded = RunTool(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), png});
    EXPECT_EQ(decoded.trimmed(), payload);
}
