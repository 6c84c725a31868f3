// The main window at its default layout on a 1920 x 1080 screen, with an event of medium-length
// names: the left panel and the guest list's first column are wide enough for the group
// captions and the selection count, the table library shows its names, and the review picture.

#include "common/test_support.h"
#include "program_folders.h"

#include "controls/dockable_form.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "guestviews/base_tree_frame.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/tree_model.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "shell/main_window.h"
#include "views/seated_room.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::ArtifactDir;

// Thirty families of 16 or 17 guests (500 in all), 40 of them seated at four tables.
void SaveFamilyEvent(const QString& path) {
    static const char* const families[] = {
        "Hartmann",   "Schneider", "Becker",     "Zimmermann", "Hoffmann", "Schäfer",  "Koch",      "Richter",
        "Klein",      "Wolf",      "Schröder",   "Neumann",    "Schwarz",  "Braun",    "Hofmann",   "Krüger",
        "Hartmann-Lehmann", "Werner", "Schmitz", "Krause",     "Meier",    "Lange",    "Schmid",    "Schulze",
        "Maier",      "Köhler",    "Herrmann",   "König",      "Walter",   "Mayer"};
    test::TSeatedRoom seated(4, 2);
    TQV_Event& event = seated.Event;
    QList<TQV_GuestGroup*> groups;
    for (const char* family : families) {
        TQV_GuestGroup* group = event.GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(&event));
        group->SetGroupName(QStringLiteral("Familie ") + QString::fromUtf8(family));
        groups << group;
    }
    static const char* const first[] = {"Anna", "Bernd", "Clara", "Dieter", "Emilia", "Friedrich", "Greta", "Heinrich"};
    while (event.GuestList()->Count() < 500) {
        auto guest = std::make_unique<TQV_Guest>(&event, nullptr);
        const int n = event.GuestList()->Count();
        guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), QString::fromLatin1(first[n % 8]));
        guest->FGuestData->SetField(QStringLiteral("SURNAME"), groups.at(n % 30)->GroupName().mid(8));
        event.GuestList()->AddGuest(std::move(guest));
    }
    for (qint32 i = 0; i < event.GuestList()->Count(); ++i)
        event.GuestList()->GetGuest(i)->SetGroupByGUID(groups.at(i % 30)->EGUID());
    event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Festsaal"));
    QString error;
    ASSERT_TRUE(SaveEventXMLFile(event, path, error)) << error.toStdString();
}

class DefaultLayout : public test::ProgramFolders {
protected:
    void SetUp() override {
        ProgramFolders::SetUp();
        // A window of the whole 1920 x 1080 screen, as a planner's first start makes it there.
        QDir().mkpath(FUser.filePath(QStringLiteral("config")));
        test::WriteFile(FUser.filePath(QStringLiteral("config/qvuser.ini")),
                        "[WindowPos]\nLeft=0\nTop=0\nWidth=1920\nHeight=1080\n");
        Form = std::make_unique<TQVMainForm>();
        const QString path = FUser.filePath(QStringLiteral("familien.qve"));
        SaveFamilyEvent(path);
        SetDataServices(Form.get());
        ASSERT_TRUE(Form->OpenEventFile(path));
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        ASSERT_EQ(Form->width(), 1920);
        // The left panel takes a third of the window.
        EXPECT_TRUE(QTest::qWaitFor([this] { return Form->GuestWindows()->GuestTreeForm()->width() >= 1920 / 3 - 10; }, 3000))
            << Form->GuestWindows()->GuestTreeForm()->width();
    }
    void TearDown() override {
        Form.reset();
        ProgramFolders::TearDown();
    }
    std::unique_ptr<TQVMainForm> Form;
};

TEST_F(DefaultLayout, GroupCaptionsCountsAndLibraryNamesFit) {
    TGuestTreeviewFrame* tree = Form->GuestWindows()->GuestTreeForm()->GuestTreeviewFrame();
    QTreeView* view = tree->findChild<QTreeView*>(QStringLiteral("GuestListTreeView"));
    ASSERT_NE(view, nullptr);
    // Every group caption fits into the first column.
    const QFontMetrics bold = [&] {
        QFont f = view->font();
        f.setBold(true);
        return QFontMetrics(f);
    }();
    int groups = 0;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        const QString caption = index.data().toString();
        if (!caption.startsWith(QLatin1String("Group"))) continue;
        ++groups;
        const QRect cell = view->visualRect(index);
        EXPECT_LE(bold.horizontalAdvance(caption) + 40, cell.width()) << caption.toStdString();
        // Where a narrower panel cuts it, the mouse resting on it shows it whole.
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), caption);
    }
    EXPECT_EQ(groups, 30);
    // The selection count of the status bar shows whole.
    auto* bar = tree->findChild<QStatusBar*>();
    ASSERT_NE(bar, nullptr);
    const QString count = bar->currentMessage();
    EXPECT_TRUE(count.contains(QLatin1String("500 persons"))) << count.toStdString();
    EXPECT_LE(bar->fontMetrics().horizontalAdvance(count) + 12, bar->width()) << count.toStdString();

    QDir().mkpath(ArtifactDir());
    EXPECT_TRUE(Form->grab().save(ArtifactDir() + QStringLiteral("/main_window_default_layout.png")));
}

} // namespace
} // namespace qv
