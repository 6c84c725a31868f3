#pragma once

// A planner's held changes met by the commands that leave the event: the words of the steps in
// the program's two languages, and a fixture whose program runs against the loopback server's
// gala and opens event files of its own ("local.qve", "other.qve").

#include "eventdata/event_xml_file.h"
#include "foundation/localization.h"
#include "plan/table.h"
#include "shell/event_locks.h"
#include "shell/main_window_layout.h"
#include "views/event_forms.h"
#include "role_manager_steps.h"
#include "server_event_fixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

namespace qv {

// The words of the steps in the program's two languages.
struct THeldWords {
    const char* Code;
    QStringList Open, LoadFromServer, EventPage, RoomDesign, Exit, Synchronize;
    QString Venue, Apply, Yes, No, Cancel, RotateRight, SaveQuestion, ApplyQuestion, UserName, Password;
};

inline const THeldWords& HeldWords(const char* code) {
    static const THeldWords en{"EN",
                               {"File", "Open Event..."},
                               {"File", "Load from Server"},
                               {"View", "Event"},
                               {"View", "Room Design"},
                               {"File", "Exit"},
                               {"File", "Synchronize with Server"},
                               QStringLiteral("Venue"),
                               QStringLiteral("Apply"),
                               QStringLiteral("Yes"),
                               QStringLiteral("No"),
                               QStringLiteral("Cancel"),
                               QStringLiteral("Rotate Right"),
                               QStringLiteral("The event has been changed. Do you want to save the changes?"),
                               QStringLiteral("The event data has been changed. Apply the changes?"),
                               QStringLiteral("User name"),
                               QStringLiteral("Password")};
    static const THeldWords de{"DE",
                               {"Datei", "Veranstaltung öffnen..."},
                               {"Datei", "Vom Server laden"},
                               {"Ansicht", "Veranstaltung"},
                               {"Ansicht", "Raumplanung"},
                               {"Datei", "Beenden"},
                               {"Datei", "Mit dem Server abgleichen"},
                               QStringLiteral("Veranstaltungsort"),
                               QStringLiteral("Übernehmen"),
                               QStringLiteral("Ja"),
                               QStringLiteral("Nein"),
                               QStringLiteral("Abbrechen"),
                               QStringLiteral("Nach rechts drehen"),
                               QStringLiteral("Die Veranstaltung wurde geändert. Möchten Sie die Änderungen speichern?"),
                               QStringLiteral("Die Veranstaltungsdaten wurden geändert. Sollen die Änderungen übernommen werden?"),
                               QStringLiteral("Benutzername"),
                               QStringLiteral("Kennwort")};
    return QByteArray(code) == "DE" ? de : en;
}

// An event file of its own, without rooms or guests.
inline void WriteHeldEvent(const QString& file, const QString& title) {
    TQV_Event event;
    event.SetField(QStringLiteral("EVT_TITLE"), title);
    QString error;
    ASSERT_TRUE(SaveEventXMLFile(event, file, error)) << error.toStdString();
}

// The venue the event file holds.
inline QString HeldVenueOf(const QString& file) {
    const auto places = test::TPlannerSession::XmlElements(file, QStringLiteral("EVT_PLACE"));
    return places.isEmpty() ? QString() : places.first().value(QStringLiteral("#text"));
}

class THeldChangesFixture : public test::TServerEventFixture {
protected:
    THeldChangesFixture() = default;
    // A server started with these arguments (see tests/tools/odata_server.py).
    explicit THeldChangesFixture(const QStringList& serverargs) : TServerEventFixture(serverargs) {}
    void TearDown() override {
        delete TFormRoleManager::Instance(false);
        S.reset();
    }
    // The program started anew in the language, its server holding the gala afresh, and the
    // local event file "local.qve" (with a second one, "other.qve") written anew.
    void Start(const char* code) {
        S.reset();
        TServerEventFixture::SetUp();
        S.reset();
        W = &HeldWords(code);
        FUser = std::make_unique<QTemporaryDir>();
        test::WriteFile(FUser->filePath(QStringLiteral("config/qvuser.ini")), "[Settings]\r\nLANGUAGE=" + QByteArray(code) + "\r\n");
        FFiles = std::make_unique<QTemporaryDir>();
        FLocal = FFiles->filePath(QStringLiteral("local.qve"));
        FOther = FFiles->filePath(QStringLiteral("other.qve"));
        WriteHeldEvent(FLocal, QStringLiteral("Local"));
        WriteHeldEvent(FOther, QStringLiteral("Other"));
        S = std::make_unique<test::TPlannerSession>(FUser->path(), QSize(1280, 860), FProgram->Path());
        S->LetPass(QStringLiteral("ServerWaitForm"));
        S->WatchForDialogs();
        ASSERT_EQ(GetLanguage(), QString::fromLatin1(code));
    }
    void OpenLocal() {
        S->OnFileDialog(FLocal);
        ASSERT_TRUE(S->Menu(W->Open));
        ASSERT_EQ(S->Form().Hub()->ELoadedEventFileName(), FLocal);
        ASSERT_TRUE(QFile::exists(LockFileName(FLocal)));
    }
    // The venue typed on the Event page; applied when asked.
    void TypeVenue(const QString& venue, bool apply) {
        ASSERT_TRUE(S->Menu(W->EventPage));
        QWidget* page = Pages()->currentWidget();
        auto* field = test::TPlannerSession::FieldByLabel<QLineEdit>(page, W->Venue);
        ASSERT_NE(field, nullptr);
        test::TPlannerSession::Type(field, venue);
        if (apply) test::TPlannerSession::Click(page, W->Apply);
        test::TPlannerSession::Settle();
        ASSERT_TRUE(S->Form().windowTitle().endsWith(u'*')) << S->Form().windowTitle().toStdString();
    }
    // Hall's table turned in Room Design (which holds the change until it is left); the plan
    // as it is then.
    QString TurnHallsTable() {
        EXPECT_TRUE(S->Menu(W->RoomDesign));
        TTableView* page = ShowRoom(QStringLiteral("Hall"));
        if (!page) return {};
        TRoom* hall = RoomNamed(QStringLiteral("Hall"));
        const QString before = hall->GetAsXML();
        auto* table = dynamic_cast<TQV_Table*>(hall->group()->GetChild(0));
        EXPECT_NE(table, nullptr);
        if (!table) return {};
        TQV_ViewControl* view = page->View();
        view->ScrollIntoView(table);
        test::TPlannerSession::Settle();
        const TGPPointF middle = table->GetCenterPt();
        const TPoint p = view->ViewToScreen(TPoint{qint32(middle.X), qint32(middle.Y)});
        const QPoint at(p.X, p.Y);
        QTest::mouseClick(view, Qt::LeftButton, {}, at);
        EXPECT_TRUE(S->ContextMenu(view, at, {W->RotateRight}));
        const QString turned = hall->GetAsXML();
        EXPECT_NE(turned, before) << "the table did not turn";
        EXPECT_TRUE(S->Form().windowTitle().endsWith(u'*')) << S->Form().windowTitle().toStdString();
        EXPECT_FALSE(ServerHasHall(turned)) << "Room Design sent its change before it was left";
        return turned;
    }
    // Whether the server's plan of Hall reads as the plan given.
    bool ServerHasHall(const QString& plan) const {
        const QJsonObject stored = FServer.Dump(QStringLiteral("EventRoomlayouts"));
        for (const QJsonValue& room : stored)
            if (room[QStringLiteral("Layout_name")].toString() == QLatin1String("Hall"))
                return SameHall(room[QStringLiteral("Layout_data")].toString(), plan);
        return false;
    }
    // Two plans of Hall read alike.
    bool SameHall(const QString& a, const QString& b) const {
        const TRoom hall(nullptr, std::make_unique<TQV_Group>(FHall, nullptr, TGPRect{0, 0, 10, 10}));
        return hall.SameRESTValue(QStringLiteral("Layout_data"), a, b);
    }
    QStringList Unexpected() const { return S->UnexpectedDialogs(); }
    // The next message kept in *said, pictured under the name, and answered with the button.
    void OnMessagePictured(QString* said, const QString& picture, const QString& button) const {
        S->OnDialog(QStringLiteral("MessageForm"), [said, picture, button](QWidget* d) {
            if (auto* message = d->findChild<QLabel*>(QStringLiteral("Message"))) *said = message->text();
            test::TPlannerSession::Picture(d, picture);
            test::TPlannerSession::Click(d, button);
        });
    }
    // The server has confirmed every change.
    void WaitUntilConfirmed() const {
        const TQVRESTModule* module = S->Form().ServerHost()->RESTModule();
        ASSERT_TRUE(QTest::qWaitFor([module] { return module->UnconfirmedCount() == 0 && !module->PersistModifiedBusy(); }, 20000));
        test::TPlannerSession::Settle();
    }
    // The server asks for the sign-in, which the planner cancels at File > Synchronize: the
    // program goes offline and keeps what is done meanwhile for the next sign-in.
    void GoOffline() {
        RequireSignIn(true);
        CancelNextSignIn();
        ASSERT_TRUE(S->Menu(W->Synchronize));
        ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    }
    // The planner signs in when the next step asks.
    void OnSignIn() {
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [this](QWidget* d) {
            test::TPlannerSession::Type(test::TPlannerSession::FieldByLabel<QLineEdit>(d, W->UserName), QStringLiteral("planner"));
            test::TPlannerSession::Type(test::TPlannerSession::FieldByLabel<QLineEdit>(d, W->Password), QStringLiteral("new"));
            test::TPlannerSession::Click(d, QStringLiteral("OK"));
        });
    }
    // The rooms on the server, once a test: later starts find them as the steps before left
    // them (seeded again, Hall would get new seats while the seatings of the old ones stayed).
    void SeedRoomsOnce() {
        if (FHallSeats.isEmpty()) SeedRooms();
    }
    // A key pressed in the window, where the focus is, as a planner presses it.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) const {
        S->Form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&S->Form()));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == &S->Form() ? focus : &S->Form(), key, modifiers);
    }
    // The file dropped on the window as a file manager drops it.
    void DropFile(const QString& file) const {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        const QPoint at(S->Form().width() / 2, S->Form().height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&S->Form(), &enter);
        ASSERT_TRUE(enter.isAccepted()) << "the window takes no file";
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&S->Form(), &drop);
        test::TPlannerSession::Settle();
    }
    // Every message the next steps show, its text kept, answered with the button.
    void OnMessages(const QStringList& buttons) {
        for (const QString& button : buttons)
            S->OnDialog(QStringLiteral("MessageForm"), [this, button](QWidget* d) {
                if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) FAsked << label->text();
                test::TPlannerSession::Click(d, button);
            });
    }

    const THeldWords* W = nullptr;
    std::unique_ptr<QTemporaryDir> FUser;
    std::unique_ptr<QTemporaryDir> FFiles;
    QString FLocal, FOther;
    QStringList FAsked;
};

} // namespace qv
