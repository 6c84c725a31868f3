// The smaller parts of the shell: version information, colour names, cursors, folder picker.

#include "common/test_support.h"

#include "foundation/errors.h"
#include "shell/color_names.h"
#include "shell/cursors.h"
#include "dialogs/folder_picker.h"
#include "shell/version_info.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ShellVersionInfo, ProgramHasItsBuildVersionOtherFilesNone) {
    TVerInfo own;
    ASSERT_TRUE(own.HaveInfo());
    // Three dots mean four numbers, which the comparison below rebuilds from FileVersionNumber, so
    // text and numbers cannot drift apart.
    EXPECT_EQ(own.FileVersion().count(u'.'), 3);
    const auto n = own.FileVersionNumber();
    EXPECT_EQ(own.FileVersion(),
              QStringLiteral("%1.%2.%3.%4").arg(n[0]).arg(n[1]).arg(n[2]).arg(n[3]));
    EXPECT_EQ(own.GetByIndex(3), own.FileVersion());
    EXPECT_EQ(ProgramVersion(), own.FileVersion());
    // An index beyond the known entries raises an error instead of returning an empty text.
    EXPECT_THROW(own.GetByIndex(12), ERangeError);

    // A file without version information is no error: the text is empty and all four numbers are
    // zero.
    TVerInfo other(QStringLiteral("/bin/sh"));
    EXPECT_FALSE(other.HaveInfo());
    EXPECT_TRUE(other.FileVersion().isEmpty());
    EXPECT_EQ(other.FileVersionNumber(), (std::array<quint16, 4>{}));
    EXPECT_TRUE(other.StringFileInfo(QStringLiteral("NoSuchValue")).isEmpty());
}

TEST(ShellColorNames, NamesNumbersAndRubbish) {
    bool ok = false;
    EXPECT_EQ(ColorFromName(QStringLiteral("clRed"), Qt::black, &ok), QColor(255, 0, 0));
    EXPECT_TRUE(ok);
    // Names are matched without regard to case, and this one follows the application's palette, so
    // no fixed colour can be expected.
    EXPECT_EQ(ColorFromName(QStringLiteral("clbtnface"), Qt::black),
              QGuiApplication::palette().color(QPalette::Button));
    // Stored numbers are blue-green-red.
    EXPECT_EQ(ColorFromName(QStringLiteral("$0000FF"), Qt::black), QColor(255, 0, 0));
    // 16711680 is 0xFF0000. Its high byte counts as blue, so the result is pure blue, whereas
    // "#336699" on the next line is read in the usual red-green-blue order.
    EXPECT_EQ(ColorFromName(QStringLiteral("16711680"), Qt::black), QColor(0, 0, 255));
    EXPECT_EQ(ColorFromName(QStringLiteral("#336699"), Qt::black), QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(ColorFromName(QStringLiteral("clNoSuch"), Qt::green, &ok), QColor(Qt::green));
    EXPECT_FALSE(ok);
    // A negative number is not taken as a colour, so the fallback passed in comes back.
    EXPECT_EQ(ColorFromName(QStringLiteral("-5"), Qt::green), QColor(Qt::green));
}

TEST(ShellCursors, EveryCursorHasItsPictureAndHotSpot) {
    const QByteArray old = qgetenv("QUORVEL_PROGRAM_DIR");
    qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
    const int found = RegisterCursors();
    // Put back at once, so a failing check below cannot leave the changed folder behind for other
    // tests.
    qputenv("QUORVEL_PROGRAM_DIR", old);
    EXPECT_EQ(found, 27);
    EXPECT_EQ(CursorFileName(crSeat), QStringLiteral("seat_cursor.png"));
    EXPECT_EQ(CursorFileName(crDragCopy), QStringLiteral("cat_drag_copy.png"));
    EXPECT_TRUE(CursorFileName(10).isEmpty());
    const QCursor seat = ScreenCursor(crSeat);
    EXPECT_EQ(seat.shape(), Qt::BitmapCursor);
    EXPECT_EQ(seat.hotSpot(), QPoint(2, 2));
    EXPECT_EQ(ScreenCursor(crCross).hotSpot(), QPoint(15, 15));
    EXPECT_EQ(ScreenCursor(crHandPoint).shape(), Qt::PointingHandCursor);
    // A number with no registered cursor gives the arrow, just as it gives an empty file name
    // above.
    EXPECT_EQ(ScreenCursor(10).shape(), Qt::ArrowCursor);
}

TEST(ShellFolderPicker, DialogOffersFoldersFromTheStartFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::unique_ptr<QFileDialog> dialog(
        TQVFolderPicker::CreateDialog(nullptr, QStringLiteral("Pick"), dir.path(), false));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Pick"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_TRUE(dialog->testOption(QFileDialog::ReadOnly));
    // Both sides are made canonical because the temporary folder may be reached through a symbolic
    // link, which would make equal folders differ as text.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    std::unique_ptr<QFileDialog> writable(
        TQVFolderPicker::CreateDialog(nullptr, QStringLiteral("Pick"), QString(), true));
    // The last argument decides whether the dialog may change folders: false sets the ReadOnly
    // option, true leaves it off.
    EXPECT_FALSE(writable->testOption(QFileDialog::ReadOnly));
}

TEST(ShellFolderPicker, AcceptGivesTheFolderCancelGivesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TQVFolderPicker picker;
    // The dialog runs its own loop: answer it as soon as it is shown.
    const auto answer = [](bool accept) {
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // QFileDialog narrows accept() to protected, while QDialog has it public, so the call
            // goes through the base class pointer and still reaches the override.
            QDialog* d = dialog;
            accept ? d->accept() : d->reject();
        });
    };
    // Must come before BrowseForFolder, which blocks until the queued answer closes the dialog.
    answer(true);
    const QString chosen = picker.BrowseForFolder(QStringLiteral("Pick"), dir.path(), true);
    EXPECT_EQ(QDir(chosen).canonicalPath(), QDir(dir.path()).canonicalPath());
    answer(false);
    EXPECT_TRUE(picker.BrowseForFolder(QStringLiteral("Pick"), dir.path(), true).isEmpty());
}

} // namespace
} // namespace qv
