// What the settings changed in Options > Settings do to the running program, and after a
// restart: the grid of the room views and its snapping, the folder the
// event dialogs start in, the SMTP port of an emptied port field, and the guests an import
// brings in invited and confirmed.

#include "common/planner_session.h"
#include "common/test_support.h"
#include "dialogs/log_console.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "plan/guest.h"
#include "plan/room_group.h"
#include "server/mail_config.h"
#include "shell/main_window.h"
#include "views/room_pane.h"
#include "views/view_control.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

// Brings the settings page with that caption to the front with a click on its tab.
void SettingsPage(QWidget* d, const QString& caption) {
    bool found = false;
    for (QTabBar* bar : d->findChildren<QTabBar*>())
        for (int t = 0; t < bar->count(); ++t)
            if (bar->isVisible() && bar->tabText(t).remove(u'&') == caption) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
                found = true;
            }
    EXPECT_TRUE(found) << "no settings page " << caption.toStdString();
}

// The edit beside a caption of the settings page in front (a folder field's line edit too).
QLineEdit* SettingsEdit(QWidget* d, const QString& caption) {
    QWidget* w = TPlannerSession::FieldByLabel<QWidget>(d, caption);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit;
    return w ? w->findChild<QLineEdit*>() : nullptr;
}

// Empties a field with the keyboard and types the text, checking what the field shows after
// each step.
void Retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QString()) << "the emptied field does not stay empty";
    TPlannerSession::KeyClicks(edit, text);
    EXPECT_EQ(edit->text(), text);
}

void SetCheck(QWidget* d, const QString& caption, bool on) {
    QAbstractButton* box = TPlannerSession::Button(d, caption);
    ASSERT_NE(box, nullptr) << "no check box " << caption.toStdString();
    if (box->isChecked() != on) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_EQ(box->isChecked(), on) << caption.toStdString();
}

// Options > Settings..., edited by `edit`, closed with OK.
void ChangeSettings(TPlannerSession& s, const std::function<void(QWidget*)>& edit) {
    s.OnDialog(QStringLiteral("ConfigForm"), [edit](QWidget* d) {
        edit(d);
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ASSERT_TRUE(s.Menu({"Options", "Settings..."}));
}

// Rooms > New Room, the proposed name taken; the new room's plan.
TQV_Group* NewRoom(TPlannerSession& s) {
    TRoomList* rooms = s.Form().Hub()->EventData()->RoomList();
    const qint32 before = rooms->Count();
    s.OnDialog(QStringLiteral("qv::TDynamicPromptForm"), [](QWidget* d) { TPlannerSession::Click(d, QStringLiteral("OK")); });
    EXPECT_TRUE(s.Menu({"Rooms", "New Room"}));
    if (rooms->Count() != before + 1) {
        ADD_FAILURE() << "no room added";
        return nullptr;
    }
    return rooms->GetRoomGroup(before);
}

// File > Import Guests > From a File: a list of first names and surnames, separated by
// semicolons under a heading line.
void ImportGuestLines(TPlannerSession& s, const QString& csv, const QByteArray& lines) {
    test::WriteFile(csv, "First name;Surname\r\n" + lines);
    s.OnFileDialog(csv);
    s.OnDialog(QStringLiteral("FormDataImport"), [](QWidget* d) {
        TPlannerSession::ImportSemicolonsWithHeadings(d);
        TPlannerSession::Click(d, QStringLiteral("Import guests"));
    });
    s.OnMessage(QStringLiteral("OK"));
    EXPECT_TRUE(s.Menu({"File", "Import Guests", "From a File (CSV, Excel)..."}));
}

TQV_ViewControl* RoomViewOf(TQV_Group* room) {
    auto* page = room && room->ViewCount() > 0 ? dynamic_cast<TTableView*>(room->GetView(0)) : nullptr;
    return page ? page->View() : nullptr;
}

TEST(SettingsEffects, NewRoomsAndTheRoomViewsFollowTheRoomSettings) {
    TPlannerSession s;
    SetDataServices(&s.Form());
    ASSERT_NE(s.Form().Hub()->EventData(), nullptr);
    TQV_Group* before = NewRoom(s);
    ASSERT_NE(RoomViewOf(before), nullptr);
    EXPECT_TRUE(RoomViewOf(before)->MagnetModes().Contains(mmGridMagnetic));

    ChangeSettings(s, [](QWidget* d) {
        SettingsPage(d, QStringLiteral("Rooms"));
        for (const auto& [caption, value] : {std::pair{"New room width", "1160"}, {"New room height", "900"}, {"Grid size", "120"}}) {
            QLineEdit* edit = SettingsEdit(d, QLatin1String(caption));
            ASSERT_NE(edit, nullptr) << caption;
            Retype(edit, QLatin1String(value));
        }
        SetCheck(d, QStringLiteral("Snap objects to the grid"), false);
        TPlannerSession::Picture(d, QStringLiteral("settings_rooms_EN.png"));
    });
    // The open room's page takes the grid and the snapping at once.
    EXPECT_EQ(RoomViewOf(before)->GridMod(), 12);
    EXPECT_FALSE(RoomViewOf(before)->MagnetModes().Contains(mmGridMagnetic));
    TQV_Group* room = NewRoom(s);
    ASSERT_NE(room, nullptr);
    ASSERT_NE(RoomViewOf(room), nullptr);
    EXPECT_EQ(RoomViewOf(room)->GridMod(), 12);
    EXPECT_FALSE(RoomViewOf(room)->MagnetModes().Contains(mmGridMagnetic));
    // The new room is as large as the settings say, also once its page has fitted it.
    EXPECT_EQ(room->GetObjectRect().Width, 1160);
    EXPECT_EQ(room->GetObjectRect().Height, 900);

    // After a restart the stored settings hold; snapping switched on again reaches the pages.
    s.OnMessage(QStringLiteral("No"));
    s.Restart();
    SetDataServices(&s.Form());
    ASSERT_NE(s.Form().Hub()->EventData(), nullptr);
    room = NewRoom(s);
    ASSERT_NE(room, nullptr);
    ASSERT_NE(RoomViewOf(room), nullptr);
    EXPECT_EQ(RoomViewOf(room)->GridMod(), 12);
    EXPECT_FALSE(RoomViewOf(room)->MagnetModes().Contains(mmGridMagnetic));
    ChangeSettings(s, [](QWidget* d) {
        SettingsPage(d, QStringLiteral("Rooms"));
        QLineEdit* width = SettingsEdit(d, QStringLiteral("New room width"));
        ASSERT_NE(width, nullptr);
        EXPECT_EQ(width->text(), QStringLiteral("1160"));
        SetCheck(d, QStringLiteral("Snap objects to the grid"), true);
    });
    EXPECT_TRUE(RoomViewOf(room)->MagnetModes().Contains(mmGridMagnetic));
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
}

// An emptied port is the port of the chosen encryption: 465 for TLS from the start, else 587.
// While the user types, the field keeps what was typed (empty, or "1" below the minimum).
TEST(SettingsEffects, AnEmptiedSmtpPortIsThePortOfTheEncryption) {
    TPlannerSession s;
    SetDataServices(&s.Form());
    const std::pair<const char*, int> cases[] = {{"TLS from the start", 465}, {"STARTTLS", 587}};
    for (const auto& item : cases) {
        const char* const encryption = item.first;
        const int port = item.second;
        SCOPED_TRACE(encryption);
        ChangeSettings(s, [encryption](QWidget* d) {
            SettingsPage(d, QStringLiteral("Mail"));
            QLineEdit* edit = SettingsEdit(d, QStringLiteral("Port"));
            ASSERT_NE(edit, nullptr);
            Retype(edit, QStringLiteral("160"));
            Retype(edit, QString());
            auto* tls = TPlannerSession::FieldByLabel<QComboBox>(d, QStringLiteral("Encryption"));
            ASSERT_NE(tls, nullptr);
            ASSERT_TRUE(TPlannerSession::Choose(tls, QLatin1String(encryption)));
            TPlannerSession::Picture(d, QStringLiteral("settings_mail_EN.png"));
        });
        EXPECT_EQ(s.Form().Hub()->SystemData()->GetField(QStringLiteral("SYS_SMTP_PORT")), QString::number(port));
        EXPECT_EQ(GetMailConfig().FSMTPPort, port);
    }
    s.Restart();
    SetDataServices(&s.Form());
    EXPECT_EQ(GetMailConfig().FSMTPPort, 587);
}

// The Open and Save dialogs of events start in the event folder of the settings, also after a
// restart.
TEST(SettingsEffects, TheEventDialogsStartInTheEventFolder) {
    QTemporaryDir dir;
    const QString events = QDir(dir.path()).filePath(QStringLiteral("Events"));
    ASSERT_TRUE(QDir().mkpath(events));
    TPlannerSession s;
    SetDataServices(&s.Form());
    ChangeSettings(s, [events](QWidget* d) {
        SettingsPage(d, QStringLiteral("General"));
        QLineEdit* folder = SettingsEdit(d, QStringLiteral("Event folder"));
        ASSERT_NE(folder, nullptr);
        Retype(folder, events);
        TPlannerSession::Picture(d, QStringLiteral("settings_general_EN.png"));
    });
    const auto startFolder = [&s](const QStringList& menu) {
        QString started;
        s.OnDialog(QStringLiteral("QFileDialog"), [&started](QWidget* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            if (dialog) started = dialog->directory().absolutePath();
            static_cast<QDialog*>(d)->reject();
        });
        EXPECT_TRUE(s.Menu(menu));
        return started;
    };
    EXPECT_EQ(startFolder({"File", "Open Event..."}), QDir(events).absolutePath());
    s.Restart();
    SetDataServices(&s.Form());
    EXPECT_EQ(startFolder({"File", "Open Event..."}), QDir(events).absolutePath());
    EXPECT_EQ(startFolder({"File", "Save Event As..."}), QDir(events).absolutePath());
}

// Auto-invite and auto-confirm switched on in the settings: the guests of an import arrive
// invited and confirmed; switched off again, the next import's guests do not.
TEST(SettingsEffects, ImportedGuestsAreInvitedAndConfirmedWhenTheSettingsSaySo) {
    QTemporaryDir dir;
    TPlannerSession s;
    SetDataServices(&s.Form());
    const auto import = [&s, &dir](const QString& name, const QByteArray& lines) {
        ImportGuestLines(s, QDir(dir.path()).filePath(name), lines);
    };
    const auto guest = [&s](const QString& surname) -> TQV_Guest* {
        TGuestList* guests = s.Form().Hub()->EventData()->GuestList();
        for (qint32 i = 0; i < guests->Count(); ++i)
            if (guests->GetGuest(i)->GetFieldValue(QStringLiteral("SURNAME")) == surname) return guests->GetGuest(i);
        ADD_FAILURE() << "no guest " << surname.toStdString();
        return nullptr;
    };
    ChangeSettings(s, [](QWidget* d) {
        SettingsPage(d, QStringLiteral("General"));
        SetCheck(d, QStringLiteral("Invite guests who get a seat or are imported"), true);
        SetCheck(d, QStringLiteral("Mark imported guests as confirmed"), true);
    });
    import(QStringLiteral("first.csv"), "Anna;Berg\r\nBen;Kurz\r\n");
    for (const QString& surname : {QStringLiteral("Berg"), QStringLiteral("Kurz")})
        if (TQV_Guest* g = guest(surname)) {
            EXPECT_TRUE(g->Invited()) << surname.toStdString();
            EXPECT_TRUE(g->GetEDataset()->GetFieldAsBoolean(QStringLiteral("CONFIRMED"), false)) << surname.toStdString();
        }

    // Stored: after a restart both boxes are still ticked; cleared, the next guests come plain.
    s.OnMessage(QStringLiteral("No"));
    s.Restart();
    SetDataServices(&s.Form());
    ChangeSettings(s, [](QWidget* d) {
        SettingsPage(d, QStringLiteral("General"));
        for (const char* caption : {"Invite guests who get a seat or are imported", "Mark imported guests as confirmed"}) {
            QAbstractButton* box = TPlannerSession::Button(d, QLatin1String(caption));
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->isChecked()) << caption;
            SetCheck(d, QLatin1String(caption), false);
        }
    });
    import(QStringLiteral("second.csv"), "Cora;Lang\r\n");
    if (TQV_Guest* g = guest(QStringLiteral("Lang"))) {
        EXPECT_FALSE(g->Invited());
        EXPECT_FALSE(g->GetEDataset()->GetFieldAsBoolean(QStringLiteral("CONFIRMED"), false));
    }
    EXPECT_TRUE(s.AllDialogsAnswered());
}

// The text export's save dialog starts in the export folder of the settings and keeps the
// folder of the file saved there for the next export, also after a restart.
TEST(SettingsEffects, TheGuestExportStartsInTheExportFolder) {
    QTemporaryDir dir;
    const QString exports = QDir(dir.path()).filePath(QStringLiteral("Exports"));
    const QString later = QDir(dir.path()).filePath(QStringLiteral("Later"));
    ASSERT_TRUE(QDir().mkpath(exports) && QDir().mkpath(later));
    TPlannerSession s;
    SetDataServices(&s.Form());
    ImportGuestLines(s, QDir(dir.path()).filePath(QStringLiteral("guests.csv")), "Anna;Berg\r\n");
    ChangeSettings(s, [exports](QWidget* d) {
        SettingsPage(d, QStringLiteral("General"));
        QLineEdit* folder = SettingsEdit(d, QStringLiteral("Export folder"));
        ASSERT_NE(folder, nullptr);
        Retype(folder, exports);
    });
    // Exports the guest list; the save dialog's folder goes to *started, the file is saved as
    // `file`.
    const auto exportTo = [&s](const QString& file, QString* started) {
        s.OnDialog(QStringLiteral("FormDataExport"), [](QWidget* d) { TPlannerSession::Click(d, QStringLiteral("OK")); });
        s.OnDialog(QStringLiteral("QFileDialog"), [file, started](QWidget* d) {
            if (auto* dialog = qobject_cast<QFileDialog*>(d)) *started = dialog->directory().absolutePath();
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            TPlannerSession::Type(name, file);
            QTest::keyClick(name, Qt::Key_Return);
        });
        EXPECT_TRUE(s.Menu({"File", "Export Guests", "To a Text File..."}));
    };
    QString started;
    exportTo(QDir(later).filePath(QStringLiteral("guests.csv")), &started);
    EXPECT_EQ(started, QDir(exports).absolutePath());
    EXPECT_TRUE(QFileInfo::exists(QDir(later).filePath(QStringLiteral("guests.csv"))));
    s.OnMessage(QStringLiteral("No"));
    s.Restart();
    SetDataServices(&s.Form());
    ImportGuestLines(s, QDir(dir.path()).filePath(QStringLiteral("guests.csv")), "Ben;Kurz\r\n");
    exportTo(QDir(later).filePath(QStringLiteral("again.csv")), &started);
    EXPECT_EQ(started, QDir(later).absolutePath());
    EXPECT_TRUE(s.AllDialogsAnswered());
}

// Review pictures of every settings page, in English and in German.
TEST(SettingsEffects, ReviewPicturesOfTheSettingsPages) {
    TPlannerSession s;
    const QStringList pagesEN{"General", "Auto-save", "Rooms", "Mail", "Mail service"};
    s.OnDialog(QStringLiteral("ConfigForm"), [&pagesEN](QWidget* d) {
        for (const QString& page : pagesEN) {
            SettingsPage(d, page);
            TPlannerSession::Picture(d, QStringLiteral("settings_page_EN_") + QString(page).replace(u' ', u'_') + QStringLiteral(".png"));
        }
        TPlannerSession::Click(d, QStringLiteral("Cancel"));
    });
    ASSERT_TRUE(s.Menu({"Options", "Settings..."}));
    ASSERT_TRUE(s.Menu({"Options", "Language", "German"}));
    s.OnDialog(QStringLiteral("ConfigForm"), [](QWidget* d) {
        QStringList tabs;
        for (QTabBar* bar : d->findChildren<QTabBar*>())
            for (int t = 0; t < bar->count(); ++t)
                if (bar->isVisible()) {
                    tabs << bar->tabText(t).remove(u'&');
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
                    TPlannerSession::Picture(d, QStringLiteral("settings_page_DE_%1.png").arg(t));
                }
        EXPECT_EQ(tabs.size(), 5) << tabs.join(u'|').toStdString();
        TPlannerSession::Click(d, QStringLiteral("Abbrechen"));
    });
    ASSERT_TRUE(s.Menu({"Optionen", "Einstellungen..."}));
    ASSERT_TRUE(s.Menu({"Optionen", "Sprache", "Englisch"}));
}

// A settings file that cannot be read (here a folder where the file belongs) is left as it is
// for the whole run: what the windows store in it is refused, said where the planner made the
// change and written to the log window, and the windows go on (here Tickets > Ticket Settings...
// with OK).
TEST(SettingsEffects, WhatTheWindowsStoreInAnUnreadableSettingsFileIsRefusedAndSaid) {
    QTemporaryDir user;
    ASSERT_TRUE(QDir(user.path()).mkpath(QStringLiteral("config/qvuser.ini")));
    test::TPlannerSession s(user.path());
    TQVMainForm& form = s.Form();
    ASSERT_TRUE(s.Menu({"Reports", "Tickets"}));
    s.OnDialog(QStringLiteral("TicketConfigForm1"), [](QWidget* d) { test::TPlannerSession::Click(d, QStringLiteral("OK")); });
    QString said;
    s.OnMessage(QStringLiteral("OK"), &said);
    ASSERT_TRUE(s.Menu({"Tickets", "Ticket Settings..."}));
    EXPECT_TRUE(said.startsWith(QStringLiteral("The settings could not be written to %1: ")
                                    .arg(QDir::toNativeSeparators(user.filePath(QStringLiteral("config/qvuser.ini"))))))
        << said.toStdString();
    const QString log = form.LogConsole()->Lines().join(u'\n');
    EXPECT_TRUE(log.contains(QStringLiteral("could not be written"))) << log.toStdString();
    EXPECT_TRUE(QFileInfo(user.filePath(QStringLiteral("config/qvuser.ini"))).isDir());
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
}

} // namespace
} // namespace qv
