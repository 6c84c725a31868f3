// Small things a planner meets on the way, reached through the menus in English and German:
// Help > Help Contents on a computer where nothing shows the help, the name of a new guest,
// the page that comes forward after Rooms > Close Room View, and the order of the guests on
// the ticket window's mailing page.

#include "controls/dock_controls.h"
#include "common/planner_session.h"
#include "common/test_support.h"
#include "foundation/paths.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "foundation/localization.h"
#include "guestviews/ticket_form.h"
#include "guestviews/ticket_tree_frame.h"
#include "plan/guest.h"
#include "shell/ticketing_mode.h"
#include "views/room_pane.h"
#include "views/seated_room.h"

#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

// A user folder whose settings start the program in the language.
QString UserFolderIn(const QTemporaryDir& dir, const char* language) {
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    QFile ini(dir.filePath(QStringLiteral("config/qvuser.ini")));
    if (ini.open(QIODevice::WriteOnly)) ini.write(QByteArray("[Settings]\nLANGUAGE=") + language + "\n");
    return dir.path();
}

struct TLanguageCase {
    const char* language;
    QStringList helpContents, newGuest, newRoom, newRoomView, closeRoomView;
    QString ok, guestName;
};

const TLanguageCase kLanguages[] = {
    {"EN",
     {"Help", "Help Contents"},
     {"Guests", "New Guest"},
     {"Rooms", "New Room"},
     {"Rooms", "New Room View"},
     {"Rooms", "Close Room View"},
     "OK",
     "New Guest"},
    {"DE",
     {"Hilfe", "Hilfethemen"},
     {"Gäste", "Neuer Gast"},
     {"Räume", "Neuer Raum"},
     {"Räume", "Neue Raumansicht"},
     {"Räume", "Raumansicht schließen"},
     "OK",
     "Neuer Gast"},
};

void PrintTo(const TLanguageCase& c, std::ostream* out) { *out << c.language; }

class SmallThings : public ::testing::TestWithParam<TLanguageCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(User.isValid());
        S = std::make_unique<TPlannerSession>(UserFolderIn(User, GetParam().language));
        ASSERT_EQ(GetLanguage(), QLatin1String(GetParam().language));
    }
    void TearDown() override {
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }
    QString Shot(const char* what) const {
        return QStringLiteral("small_things_%1_%2.png").arg(QLatin1String(what), QLatin1String(GetParam().language));
    }

    QTemporaryDir User;
    std::unique_ptr<TPlannerSession> S;
};

// A new guest is named with the whole text of the language, once: no first name is split off it.
// The second guest of the session gets the same name.
TEST_P(SmallThings, ANewGuestIsNamedOnce) {
    TQV_Event* event = S->Form().Hub()->EventData();
    ASSERT_NE(event, nullptr);
    for (int round = 0; round < 2; ++round) {
        const qint32 before = event->GuestList()->Count();
        ASSERT_TRUE(S->Menu(GetParam().newGuest));
        ASSERT_EQ(event->GuestList()->Count(), before + 1);
        TQV_Guest* guest = event->GuestList()->GetGuest(before);
        // Without a first name the name keeps its leading blank, as for every such guest.
        EXPECT_EQ(guest->GuestName().trimmed(), GetParam().guestName) << "guest " << round;
        EXPECT_EQ(guest->GuestName2(), GetParam().guestName) << "guest " << round;
        EXPECT_EQ(guest->FGuestData->GetField(QStringLiteral("FIRSTNAME")), QString()) << "guest " << round;
        EXPECT_EQ(guest->FGuestData->GetField(QStringLiteral("SURNAME")), GetParam().guestName) << "guest " << round;
    }
    TPlannerSession::Picture(&S->Form(), Shot("new_guests"));
}

// Closing the room view in front brings the remaining room view forward, each time.
TEST_P(SmallThings, AfterClosingARoomViewTheOtherRoomViewIsInFront) {
    // The room's name is asked; the proposal is taken.
    S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) { TPlannerSession::Click(d, GetParam().ok); });
    ASSERT_TRUE(S->Menu(GetParam().newRoom));
    QTabWidget* pages = S->Form().PageControl();
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(S->Menu(GetParam().newRoomView));
        auto* added = qobject_cast<TTableView*>(pages->currentWidget());
        ASSERT_NE(added, nullptr) << "the new room view is not in front";
        ASSERT_TRUE(S->Menu(GetParam().closeRoomView));
        TPlannerSession::Settle();
        EXPECT_EQ(pages->indexOf(added), -1) << "round " << round;
        auto* front = qobject_cast<TTableView*>(pages->currentWidget());
        EXPECT_NE(front, nullptr) << "round " << round << ": in front is " << pages->tabText(pages->currentIndex()).toStdString();
        if (round == 0) TPlannerSession::Picture(&S->Form(), Shot("room_view_closed"));
    }
}

// Help > Help Contents where the desktop's opener finds no browser (it fails after it started),
// where there is no opener at all, and where the page opens: the first two say so, naming the
// help file; the last says nothing.
TEST_P(SmallThings, HelpContentsSaysWhenNoBrowserShowsTheHelp) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QByteArray oldPath = qgetenv("PATH");
    const QString help = QDir::toNativeSeparators(GetHelpFilePath(QStringLiteral("index.htm")));
    ASSERT_TRUE(help.endsWith(QStringLiteral("/help/%1/index.htm").arg(QLatin1String(GetParam().language))))
        << help.toStdString();
    // The opener the test puts in place: it logs what it was given and exits with the code.
    const auto opener = [&bin](int code) {
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\nexit %2\n")
                         .arg(bin.filePath(QStringLiteral("opened.txt")))
                         .arg(code)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    qputenv("PATH", QFile::encodeName(bin.path()));

    // No browser: the opener runs and gives up (its code for a missing tool).
    opener(3);
    QString text;
    S->OnDialog(QStringLiteral("MessageForm"), [&text, this](QWidget* d) {
        if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) text = label->text();
        TPlannerSession::Picture(d, Shot("help_not_opened"));
        TPlannerSession::Click(d, GetParam().ok);
    });
    EXPECT_TRUE(S->Menu(GetParam().helpContents));
    EXPECT_TRUE(S->AllDialogsAnswered());
    EXPECT_TRUE(text.contains(help)) << text.toStdString();
    EXPECT_EQ(QString::fromUtf8(test::ReadAll(bin.filePath(QStringLiteral("opened.txt")))).trimmed(),
              QUrl::fromLocalFile(GetHelpFilePath(QStringLiteral("index.htm"))).toString());

    // No opener at all.
    QFile::remove(bin.filePath(QStringLiteral("xdg-open")));
    text.clear();
    S->OnMessage(GetParam().ok, &text);
    EXPECT_TRUE(S->Menu(GetParam().helpContents));
    EXPECT_TRUE(S->AllDialogsAnswered());
    EXPECT_TRUE(text.contains(help)) << text.toStdString();

    // The page opens: nothing is said.
    opener(0);
    EXPECT_TRUE(S->Menu(GetParam().helpContents));
    EXPECT_TRUE(QTest::qWaitFor([&bin] {
        return test::ReadAll(bin.filePath(QStringLiteral("opened.txt"))).count('\n') == 2;
    }));
    QTest::qWait(200);
    qputenv("PATH", oldPath);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, SmallThings, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<TLanguageCase>& info) {
                             return std::string(info.param.language);
                         });

// The ticket window's pages list the guests in the same order, by name, not in the order of
// the event file; also after the window was closed and opened again.
TEST(SmallThingsTickets, TheMailingPageListsTheGuestsByName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto session = std::make_unique<TPlannerSession>();
    TPlannerSession& s = *session;
    const QString file = dir.filePath(QStringLiteral("gala.qve"));
    {
        test::TSeatedRoom seated(1, 1);
        // The first guest of the file sorts last.
        seated.Event.GuestList()->GetGuest(0)->FGuestData->SetField(QStringLiteral("SURNAME"), QStringLiteral("Zander"));
        seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Ballroom"));
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(seated.Event, file, error)) << error.toStdString();
    }
    SetDataServices(&s.Form());
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    const auto rows = [](TTicketSelFrame* tree) {
        QStringList names;
        QAbstractItemModel* model = tree->Tree()->model();
        for (int r = 0; r < model->rowCount(); ++r) names.append(model->index(r, 0).data().toString());
        return names;
    };
    const auto clickPage = [](QWidget* window, const QString& caption) {
        for (QTabBar* bar : window->findChildren<QTabBar*>())
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabText(i).remove(u'&') == caption) {
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                    return true;
                }
        return false;
    };
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(s.Menu({"Reports", "Tickets"}));
        TQVTicketForm* window = s.Form().Ticketing() ? s.Form().Ticketing()->TicketForm() : nullptr;
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(clickPage(window, QStringLiteral("Mail tickets")));
        const QStringList mailing = rows(window->MailTree());
        ASSERT_EQ(mailing.size(), 10);
        EXPECT_EQ(mailing.first(), QStringLiteral("Berger, Ben")) << mailing.join(u'|').toStdString();
        EXPECT_EQ(mailing.last(), QStringLiteral("Zander, Anna")) << mailing.join(u'|').toStdString();
        EXPECT_EQ(mailing, rows(window->PrintTree()));
        if (round == 0) TPlannerSession::Picture(window, QStringLiteral("small_things_mailing_page.png"));
        ASSERT_TRUE(s.Menu({"Tickets", "Close Tickets"}));
    }
}

} // namespace
} // namespace qv
