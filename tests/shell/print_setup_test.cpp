// File > Print Setup: the page set-up works for the printer a system without printers has (the
// PDF printer), warns about nothing, takes paper, orientation and margins by mouse and keys (a
// margin with decimals typed with "." in German too) and speaks the user's language.

#include "common/test_support.h"
#include "program_folders.h"

#include "controls/themed_dialogs.h"
#include "foundation/localization.h"
#include "shell/main_window.h"
#include "shell/menu_path.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPrinter>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::ArtifactDir;

// This is a global because a Qt message handler is a plain function pointer, so the lambda
// installed below cannot capture a local list.
QStringList gPrintSetupWarnings;

class PrintSetup : public test::ProgramFolders {};

// Each pass builds its own form and queues the dialog's answers on a timer before opening the
// menu, then reads the result back from the printer's page layout.
TEST_F(PrintSetup, PdfPrinterTakesPaperOrientationAndMarginsWithoutWarnings) {
    for (const char* lang : {"EN", "DE"}) {
        SCOPED_TRACE(lang);
        const bool german = QLatin1String(lang) == QLatin1String("DE");
        TQVMainForm form;
        // The form was built before the language was switched, so ApplyLanguage has to follow to
        // bring its texts into the language of this pass.
        SetLanguage(QString::fromLatin1(lang));
        form.ApplyLanguage();
        form.resize(1000, 700);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QPrinter* printer = form.RoomCommands()->Printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        // A known start makes each later check tell a change from a default: A4 becomes A5,
        // portrait becomes landscape, the left margin goes from 10 to 12.5 mm, and the untouched
        // top margin must stay at 10.
        printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                           QPageLayout::Millimeter));

        gPrintSetupWarnings.clear();
        // The handler is process-wide, so the previous one is kept and put back once the dialog is
        // done.
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                // The offscreen platform's own notes are no warnings of the program.
                if (type != QtDebugMsg && type != QtInfoMsg && !text.startsWith(QLatin1String("This plugin does not support")))
                    gPrintSetupWarnings.append(text);
            });
        bool answered = false;
        QStringList texts;
        QTimer poll;
        poll.setInterval(20);
        // A modal dialog holds up the code that opened it, so the timer answers it from inside the
        // event loop. Ticks before the dialog is visible do nothing, and the first one that finds
        // it stops the timer, so the input is sent only once.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TQVPrinterSetupDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            poll.stop();
            texts << dialog->windowTitle();
            for (QLabel* l : dialog->findChildren<QLabel*>()) texts << l->text();
            for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) texts << b->text();
            EXPECT_EQ(dialog->PaperSize()->currentText(), QStringLiteral("A4"));
            // A5 is the next paper size: chosen with the arrow key.
            dialog->PaperSize()->setFocus();
            QTest::keyClick(dialog->PaperSize(), Qt::Key_Down);
            // The click lands near the left edge at mid-height, since a button stretched wider
            // than its label may ignore a click at its centre.
            QTest::mouseClick(dialog->Landscape(), Qt::LeftButton, {}, QPoint(8, dialog->Landscape()->height() / 2));
            QDoubleSpinBox* left = dialog->Margin(0);
            left->setFocus();
            // Selecting the whole value first lets the typed digits replace it instead of being
            // inserted into it.
            QTest::keyClick(left, Qt::Key_A, Qt::ControlModifier);
            // "." types the decimal separator in either language ("12,5" in German).
            QTest::keyClicks(left, QStringLiteral("12.5"));
            QDir().mkpath(ArtifactDir());
            EXPECT_TRUE(dialog->grab().save(ArtifactDir() + QStringLiteral("/print_setup_%1.png").arg(QLatin1String(lang))));
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            answered = true;
        });
        poll.start();
        const bool chosen = test::ChooseMenuPath(
            form.menuBar(), german ? QStringList{QStringLiteral("Datei"), QStringLiteral("Drucker einrichten")}
                                   : QStringList{QStringLiteral("File"), QStringLiteral("Print Setup")});
        const bool waited = QTest::qWaitFor([&] { return answered; }, 5000);
        // The handler goes back before the ASSERT lines, because a failing ASSERT returns from the
        // test at once and would leave it installed.
        qInstallMessageHandler(previous);
        ASSERT_TRUE(chosen);
        ASSERT_TRUE(waited);

        const QPageLayout layout = printer->pageLayout();
        EXPECT_EQ(layout.pageSize().id(), QPageSize::A5);
        EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
        // The tolerance is tight enough to catch rounding to whole points: 12.5 mm is about 35.43
        // pt, and 35 pt would come back as about 12.35 mm.
        EXPECT_NEAR(layout.margins(QPageLayout::Millimeter).left(), 12.5, 0.01);
        EXPECT_NEAR(layout.margins(QPageLayout::Millimeter).top(), 10.0, 0.1);
        EXPECT_TRUE(gPrintSetupWarnings.isEmpty()) << gPrintSetupWarnings.join(u'\n').toStdString();
        EXPECT_TRUE(texts.contains(german ? QStringLiteral("Seite einrichten") : QStringLiteral("Page Setup")))
            << texts.join(u'|').toStdString();
        // A text that still starts with this prefix is a raw key that was shown without being
        // translated.
        for (const QString& t : std::as_const(texts)) EXPECT_FALSE(t.startsWith(QLatin1String("PAGESETUP"))) << t.toStdString();
        if (german) {
            EXPECT_TRUE(texts.contains(QStringLiteral("&Querformat"))) << texts.join(u'|').toStdString();
        }
    }
    // The last pass leaves the language at German, so it is set back for the tests that run after
    // this one.
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
