// The mail view: the shipped ticket mails with their QR code from "cid:", pictures from "data:",
// nothing fetched from elsewhere, and printing through the print dialog.

#include "common/event_services_fake.h"
#include "common/test_support.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "foundation/localization.h"
#include "plan/guest.h"
#include "server/mail_template.h"
#include "server/ui/mail_view.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Shows mails in the window that FormWebView() hands out and checks its text, its pictures and its
// printout. ShowMail and PrintMail fill that window from a template and a guest, while ShowHTML
// takes the markup and its picture parts directly. The window, the loaded templates and the
// language outlive a test, so the fixture clears them after each one. A template is fetched again
// after a change of language, which is why the templates are cleared between the two.
class MailView : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
        TMailTemplate::ClearTemplates();
    }
    void TearDown() override {
        delete FormWebView();
        TMailTemplate::ClearTemplates();
        SetLanguage(QStringLiteral("EN"));
    }
    TQV_Guest* AddGuest(const QString& first, const QString& last) { return test::AddNamedGuest(Event, first, last); }
    // Asks the document the way its layout does; a picture that could not be found comes back as a
    // null image, whose size matches no expected one.
    static QImage Resource(TFormWebView* view, const QString& url) {
        return view->EdgeBrowser1()->document()->resource(QTextDocument::ImageResource, QUrl(url)).value<QImage>();
    }

    // Declared before the services, which hold a pointer to it: members are built in this order
    // and destroyed in reverse.
    TQV_Event Event;
    test::FakeEventServices Services{&Event};
};

TEST_F(MailView, TheShippedMailsShowWithTheirCodeInBothLanguages) {
    const QString dir = test::ArtifactDir() + QStringLiteral("/mail_view");
    QDir().mkpath(dir);
    // The event the mails name (the pictures show the lines they make).
    Event.SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Hochzeit Jäger & Weiß"));
    Event.SetField(QStringLiteral("EVT_DATE"), QStringLiteral("2027-06-12"));
    Event.SetField(QStringLiteral("EVT_PLACE"), QStringLiteral("Gut Sonnenhof"));
    struct TLang {
        const char* code;
        const char* caption;
        const char* greeting;
    };
    for (const TLang& lang : {TLang{"EN", "Ticket Preview", "Dear Jörg Groß"}, TLang{"DE", "Ticketvorschau", "Guten Tag Jörg Groß"}}) {
        SetLanguage(QLatin1String(lang.code));
        // Has to follow SetLanguage, so that the next GetTemplate does not return a template
        // loaded for the language before.
        TMailTemplate::ClearTemplates();
        for (const char* name : {"default", "default_newseat"}) {
            ShowMail(TMailTemplate::GetTemplate(QLatin1String(name)), *AddGuest(QStringLiteral("Jörg"), QStringLiteral("Groß")));
            TFormWebView* view = FormWebView();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
            EXPECT_EQ(view->windowTitle(), QString::fromUtf8(lang.caption));
            EXPECT_TRUE(view->EdgeBrowser1()->toPlainText().contains(QString::fromUtf8(lang.greeting)))
                << view->EdgeBrowser1()->toPlainText().toStdString();
            const QImage picture = view->grab().toImage();
            EXPECT_TRUE(picture.save(QStringLiteral("%1/mail_%2_%3.png").arg(dir, QLatin1String(lang.code), QLatin1String(name))));
            // The code came from the mail's own part.
            EXPECT_EQ(Resource(view, QStringLiteral("cid:qrcode.png")).size(), QSize(305, 305)) << lang.code << name;
        }
    }
    // Without a template nothing opens.
    delete FormWebView();
    ShowMail(nullptr, *AddGuest(QStringLiteral("A"), QStringLiteral("B")));
    // Counts the visible windows rather than asking FormWebView(), which makes a window when there
    // is none.
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<TFormWebView*>(w)) ++shown;
    EXPECT_EQ(shown, 0);
}

TEST_F(MailView, DataPicturesShowAndNothingElseIsFetched) {
    TImageRec logo;
    logo.imgname = QStringLiteral("logo.png");
    logo.filename = QStringLiteral("logo.png");
    QImage red(4, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The buffer writes straight into the record's stream, so the encoded PNG is the content of
    // the part.
    QBuffer buffer(&logo.stream);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    // A data URI as the templates write it: Base64 in lines of 76 characters.
    QImage big(200, 150, QImage::Format_RGB32);
    big.fill(Qt::blue);
    // The copy keeps the PNG name but gets its own bytes. BMP stores the 200 x 150 pixels
    // uncompressed, so the Base64 text runs over many lines.
    TImageRec large = logo;
    large.stream.clear();
    QBuffer bigBuffer(&large.stream);
    bigBuffer.open(QIODevice::WriteOnly);
    big.save(&bigBuffer, "BMP");
    // Makes sure the address really holds line breaks; without them the test would not show that
    // the view copes with them.
    ASSERT_TRUE(large.GetAsBase64Data().contains(QStringLiteral("\r\n")));

    TFormWebView* view = FormWebView();
    // Only the logo is handed over as a part, so the blue picture can come from nowhere but its
    // data address. The third picture names a local file, which must not be read.
    view->ShowHTML(QStringLiteral("<p>x</p><img src=\"%1\"/><img src=\"cid:logo.png\"/><img src=\"file:///etc/hostname\"/>")
                       .arg(large.GetAsBase64Data()),
                   {&logo});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    TMailBrowser* browser = view->EdgeBrowser1();
    // Asks the browser itself, past any picture the document has already kept. The size 4 x 2 is
    // that of the red logo.
    EXPECT_EQ(browser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("cid:logo.png"))).value<QImage>().size(),
              QSize(4, 2));
    EXPECT_TRUE(browser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("cid:other.png"))).isNull());
    EXPECT_TRUE(browser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/hostname"))).isNull());
    const QImage shown = view->grab().toImage();
    bool blue = false;
    // Every fifth pixel in both directions is enough: a picture 200 pixels wide and 150 high
    // covers about 40 x 30 of these points. The search ends at the first pure blue one.
    for (int y = 0; y < shown.height() && !blue; y += 5)
        for (int x = 0; x < shown.width() && !blue; x += 5)
            blue = shown.pixel(x, y) == qRgb(0, 0, 255);
    EXPECT_TRUE(blue) << "the data picture is not shown";
}

TEST_F(MailView, PrintingGoesThroughThePrintDialog) {
    SetLanguage(QStringLiteral("EN"));
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("ticket.pdf"));
    TMailTemplate* t = TMailTemplate::GetTemplate(QStringLiteral("default"));
    ASSERT_NE(t, nullptr);
    TQV_Guest* guest = AddGuest(QStringLiteral("Zoë"), QStringLiteral("Nakamura"));
    QPrinter* printer = FormWebView()->Printer();
    // Set beforehand on the window's own printer, so that accepting the dialog writes a file the
    // test can look for.
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);

    // Escape has to come first: the file must still be missing after it, and Return then creates
    // it.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        QString title;
        // PrintMail does not return while its dialog is open, so the key press is queued before
        // the call and runs in the dialog's own event loop. The title is kept for the check after
        // the return.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            QTest::keyClick(dialog, key);
        });
        PrintMail(t, *guest);
        EXPECT_EQ(title, QStringLiteral("Ticket Preview"));
        EXPECT_EQ(QFileInfo::exists(pdf), key == Qt::Key_Return);
    }
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // Only the check of the printed text needs the tool; the checks of the dialog and the file
    // have run by now.
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    QProcess text;
    text.start(pdftotext, {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Dear Zoë Nakamura")));
}

} // namespace
} // namespace qv
