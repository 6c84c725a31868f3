// Prints into a PDF file on a full disk (the disk is a file-size limit on the test process), as a
// planner without a printer makes them through File > Print...: a report page and a room page.
// The print that fails is said, naming the file and why, and leaves no file behind; once there
// is room again, the next print gives a whole file. Before, the failed print left a cut-off file
// without a word, and a room printed empty files from then on.

#include "common/planner_session.h"
#include "common/test_support.h"
#include "eventdata/event_xml_file.h"
#include "full_disk.h"
#include "eventdata/room_list.h"
#include "new_report.h"
#include "room_page.h"
#include "views/seated_room.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

class PrintIntoFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Out()));
        S = std::make_unique<TPlannerSession>();
    }
    void TearDown() override {
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }
    QString Out() const { return Dir.filePath(QStringLiteral("out")); }
    // The files of the output folder, hidden ones too.
    QStringList OutFiles() const {
        return QDir(Out()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // The print dialog answered with a PDF file.
    void OnPrintDialog(const QString& pdf, const QString& picture = QString()) {
        S->OnDialog(QStringLiteral("QPrintDialog"), [pdf, picture](QWidget* d) { TPlannerSession::PrintToPdf(d, pdf, picture); });
    }
    // The room's print settings closed with OK.
    void OnRoomSettings() {
        S->OnDialog(QStringLiteral("qv::TRoomPrintConfigForm"), [](QWidget* d) { TPlannerSession::Click(d, QStringLiteral("CLOSE_OK")); });
    }
    // File > Print... on a full disk, the dialogs queued first; the message it gives.
    QString PrintOnAFullDisk(const std::function<void()>& dialogs, const QString& picture) {
        return test::SaidOnAFullDisk(*S, dialogs, [this] { EXPECT_TRUE(S->Menu({"File", "Print..."})); }, picture);
    }

    QTemporaryDir Dir;
    std::unique_ptr<TPlannerSession> S;
};

TEST_F(PrintIntoFile, AReportPrintedOnAFullDiskIsSaidAndTheNextPrintIsWhole) {
    ASSERT_TRUE(test::NewReport(*S, QStringLiteral("Seating"), QStringLiteral("Guests by table")));
    const QString pdf = QDir(Out()).filePath(QStringLiteral("Seating.pdf"));
    const QString said = PrintOnAFullDisk([&] { OnPrintDialog(pdf); }, QStringLiteral("print_report_full_disk.png"));
    EXPECT_EQ(said, QStringLiteral("The report could not be printed: ") + test::PdfNotMadeOnAFullDisk(pdf));
    EXPECT_TRUE(OutFiles().isEmpty()) << OutFiles().join(u'|').toStdString();

    // Room on the disk again.
    OnPrintDialog(pdf);
    ASSERT_TRUE(S->Menu({"File", "Print..."}));
    EXPECT_EQ(TPlannerSession::PdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_TRUE(TPlannerSession::PdfText(pdf).contains(QStringLiteral("Seating")));
    EXPECT_EQ(OutFiles(), QStringList{QStringLiteral("Seating.pdf")});
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
}

// The room keeps its printer from print to print: the first print goes through the print
// dialog, the next ones into new files beside the first. The one on the full disk is said and
// leaves no file; the next one, with room again, takes the free name and is whole.
TEST_F(PrintIntoFile, ARoomPrintedOnAFullDiskIsSaidAndTheNextPrintIsWhole) {
    const QString event = Dir.filePath(QStringLiteral("gala.qve"));
    {
        test::TSeatedRoom seated(2, 4);
        seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Ballroom"));
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(seated.Event, event, error)) << error.toStdString();
    }
    SetDataServices(&S->Form());
    ASSERT_NE(test::OpenRoomPageAtHalfSize(*S, event, {"View", "Room Design"}), nullptr);
    const QString first = QDir(Out()).filePath(QStringLiteral("Ballroom.pdf"));
    const QString second = QDir(Out()).filePath(QStringLiteral("Ballroom (2).pdf"));
    OnRoomSettings();
    OnPrintDialog(first);
    ASSERT_TRUE(S->Menu({"File", "Print..."}));
    ASSERT_EQ(TPlannerSession::PdfInfo(first, QStringLiteral("Pages")), QStringLiteral("1"));
    const QByteArray printed = test::ReadAll(first);

    const QString said = PrintOnAFullDisk([&] { OnRoomSettings(); }, QStringLiteral("print_room_full_disk.png"));
    EXPECT_EQ(said, QStringLiteral("The room could not be printed: ") + test::PdfNotMadeOnAFullDisk(second));
    EXPECT_EQ(OutFiles(), QStringList{QStringLiteral("Ballroom.pdf")});
    EXPECT_EQ(test::ReadAll(first), printed) << "the earlier print changed";

    // Room on the disk again: the same room prints whole, into the name the failure left free.
    OnRoomSettings();
    ASSERT_TRUE(S->Menu({"File", "Print..."}));
    EXPECT_EQ(TPlannerSession::PdfInfo(second, QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_GE(test::ReadAll(second).size(), printed.size() * 9 / 10) << "the print after the failure is not whole";
    TPlannerSession::RenderPage(second, 1, QStringLiteral("print_room_after_full_disk"));
    EXPECT_EQ(OutFiles(), (QStringList{QStringLiteral("Ballroom (2).pdf"), QStringLiteral("Ballroom.pdf")}));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
}

} // namespace
} // namespace qv
