// What the program keeps for a server event while the server refuses its sign-in belongs to that
// event. Every way of leaving it takes it along: No drops it as the question says, and Save As
// carries it into the local copy, whose upload then sends it. The same event loaded again holds
// nothing that nobody did in it: no "*", and neither File > Exit, the termination signal nor a
// later Synchronize sends anything of the event left. The message of the sign-in refused says
// what is kept, and the status bar holds no line of an earlier Synchronize.

#include "held_changes.h"

#include "cards/card_objects.h"
#include "cards/card_store.h"
#include "cards/ui/card_designer.h"
#include "cards/ui/card_text_input.h"
#include "cards/ui/card_view_control.h"
#include "eventdata/generic_data_set.h"
#include "server/guid_text.h"
#include "shell/menu_path.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

namespace qv {
namespace {

using test::TPlannerSession;

// The steps of these tests that held_changes.h does not name, in the program's two languages.
struct TLeavingWords {
    QStringList New, SaveAs, Upload, Guests;
    QString DeleteGuest, KeptSoFar;
};

const TLeavingWords& LeavingWords(const char* code) {
    static const TLeavingWords en{{"File", "New Event"},
                                  {"File", "Save Event As..."},
                                  {"File", "Upload to Server"},
                                  {"View", "Guests"},
                                  QStringLiteral("Delete Guest"),
                                  QStringLiteral("Changes kept so far")};
    static const TLeavingWords de{{"Datei", "Neue Veranstaltung"},
                                  {"Datei", "Veranstaltung speichern unter..."},
                                  {"Datei", "Zum Server hochladen"},
                                  {"Ansicht", "Gäste"},
                                  QStringLiteral("Gast löschen"),
                                  QStringLiteral("Bisher aufbewahrte Änderungen")};
    return QByteArray(code) == "DE" ? de : en;
}

class ServerKeptLeaving : public THeldChangesFixture, public ::testing::WithParamInterface<const char*> {
protected:
    // The gala loaded (Anna seated in Hall), then the server asks for the sign-in and the planner
    // cancels it at File > Synchronize; the message it shows goes to *said.
    void LoadThenGoOffline(QString* said = nullptr) {
        // A server left asking for the sign-in by a case before answers the next program as usual.
        RequireSignIn(false);
        ASSERT_NO_FATAL_FAILURE(Start(GetParam()));
        L = &LeavingWords(GetParam());
        SeedRoomsOnce();
        ASSERT_TRUE(S->Menu(W->LoadFromServer));
        ASSERT_EQ(Event()->EEventID(), FEvent);
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        RequireSignIn(true);
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
        S->OnDialog(QStringLiteral("MessageForm"), [said](QWidget* d) {
            if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message")); label && said) *said = label->text();
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        ASSERT_TRUE(S->Menu(W->Synchronize));
        ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    }
    // Guests page, Anna's row, its context menu's Delete Guest, Yes: kept for the next sign-in.
    void DeleteAnnaOffline() {
        ASSERT_TRUE(S->Menu(L->Guests));
        S->OnMessage(W->Yes);
        ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Anna"), {L->DeleteGuest}));
        ASSERT_EQ(Guest(0), nullptr);
        ASSERT_TRUE(S->Form().windowTitle().endsWith(u'*')) << S->Form().windowTitle().toStdString();
    }
    bool AnnaOnServer() const { return NamesOnServer().contains(QStringLiteral("Anna Meier")); }
    bool Marked() const { return S->Form().windowTitle().endsWith(u'*'); }

    const TLeavingWords* L = nullptr;
};

class ServerPollOfEventLeft : public THeldChangesFixture {
protected:
    bool Marked() const { return S->Form().windowTitle().endsWith(u'*'); }
};

class ServerOwnWrites : public THeldChangesFixture {
protected:
    void TearDown() override {
        FreeCardDesigner();
        THeldChangesFixture::TearDown();
        ProgramCards().Layouts().TakeAll();
        ProgramCards().Formats().TakeAll();
    }
    bool Marked() const { return S->Form().windowTitle().endsWith(u'*'); }
    // A text typed into the card designer's text tool and placed at the point (in mm).
    static void PlaceText(TPlannerSession& s, TFormCardDesigner* designer, const QString& text, double x, double y) {
        QWidget* textTool = test::ToolbarButton(designer, designer->FindAction(QStringLiteral("TOOL_TEXTOBJECT")));
        ASSERT_NE(textTool, nullptr);
        QTest::mouseClick(textTool, Qt::LeftButton);
        s.OnDialog(QStringLiteral("qv::TFormCardTextInput"), [text](QWidget* d) {
            auto* input = static_cast<TFormCardTextInput*>(d);
            input->RichEdit1->setFocus();
            QTest::keyClicks(input->RichEdit1, text);
            QTest::mouseClick(input->OKButton, Qt::LeftButton);
        });
        TQV_CardViewControl* view = designer->View();
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(int(view->MMToPixelsX(x)), int(view->MMToPixelsY(y))));
        ASSERT_TRUE(s.AllDialogsAnswered());
    }
    static void ClickSave(TFormCardDesigner* designer) {
        QWidget* save = test::ToolbarButton(designer, designer->FindAction(QStringLiteral("CARDLAYOUT_SAVE")));
        ASSERT_NE(save, nullptr);
        QTest::mouseClick(save, Qt::LeftButton);
    }
    // The layout data the server holds of the layout named so.
    QString ServerLayout(const QString& name) const {
        const QJsonObject stored = FServer.Dump(QStringLiteral("Cardlayouts"));
        for (const QJsonValue& layout : stored)
            if (layout[QStringLiteral("Layout_name")].toString() == name) return layout[QStringLiteral("Layout_data")].toString();
        return {};
    }
    // Window > Card Designer opened and the layout of that name chosen in its list; null when it
    // is not listed.
    TFormCardDesigner* ChooseLayout(const QString& name) {
        if (!S->Menu({"Window", "Card Designer"})) {
            ADD_FAILURE() << "Window > Card Designer";
            return nullptr;
        }
        TFormCardDesigner* designer = CardDesignerWindow(false);
        if (!designer || !QTest::qWaitForWindowExposed(designer)) {
            ADD_FAILURE() << "the card designer is not shown";
            return nullptr;
        }
        designer->View()->grab();
        QComboBox* layouts = designer->LayoutCombo();
        layouts->setFocus();
        QTest::keyClick(layouts, Qt::Key_Home);
        while (layouts->currentText() != name && layouts->currentIndex() < layouts->count() - 1) QTest::keyClick(layouts, Qt::Key_Down);
        if (designer->SelCardLayout() && designer->SelCardLayout()->Name() == name) return designer;
        QStringList listed;
        for (int i = 0; i < layouts->count(); ++i) listed << layouts->itemText(i);
        ADD_FAILURE() << name.toStdString() << " is not listed: " << listed.join(u',').toStdString();
        return nullptr;
    }
    // The texts of the design the designer shows.
    static QStringList DesignTexts(const TFormCardDesigner* designer) {
        QStringList texts;
        const std::function<void(const TQV_CardObject*)> collect = [&](const TQV_CardObject* obj) {
            if (const auto* text = dynamic_cast<const TQV_CardTextObject*>(obj)) texts << text->EText();
            for (const TQV_CardObject* child : obj->Children()) collect(child);
        };
        collect(designer->EditCardLayout()->CardCanvas());
        return texts;
    }
    // File > Load from Server signs in again and loads the gala: the change of "Welcome cards"
    // ("Farewell") reaches the server, no "*" stays and nothing was asked.
    void SignInAndSeeTheLayoutGo() {
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    ASSERT_EQ(Event()->EEventID(), FEvent);
    EXPECT_TRUE(QTest::qWaitFor([this] { return ServerLayout(QStringLiteral("Welcome cards")).contains(QStringLiteral("Farewell")); }, 20000))
        << "the layout's change never reached the server";
    ASSERT_NO_FATAL_FAILURE(WaitUntilConfirmed());
    EXPECT_FALSE(Marked()) << S->Form().windowTitle().toStdString();
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
    }
    // Another user makes a card layout on the server; whether the server took it.
    bool ColleagueMakesLayout(const QUuid& id, const QString& name, const QString& data) const {
        return FServer.OtherUserWrites("POST", QStringLiteral("Cardlayouts"),
                                       {{QStringLiteral("Cardlayout_ID"), GUIDToText36(id)},
                                        {QStringLiteral("Layout_name"), name},
                                        {QStringLiteral("Layout_data"), data}}) /
                   100 ==
               2;
    }
    // The program ended and started again as a new program (whose card store starts empty).
    void NextRun() {
        FreeCardDesigner();
        if (S->Form().isVisible()) S->Form().close();
        ProgramCards().Layouts().TakeAll();
        ProgramCards().Formats().TakeAll();
        S->Restart();
    }
    // Window > Card Designer opened, "Welcome" placed on the card and the layout saved as
    // "Welcome cards", which the server then holds; the designer in *designer.
    void DesignWelcomeCards(TFormCardDesigner*& designer) {
        ASSERT_TRUE(S->Menu({"Window", "Card Designer"}));
        designer = CardDesignerWindow(false);
        ASSERT_TRUE(designer && QTest::qWaitForWindowExposed(designer));
        designer->View()->grab();
        ASSERT_NO_FATAL_FAILURE(PlaceText(*S, designer, QStringLiteral("Welcome"), 5, 5));
        S->OnNamePrompt(QStringLiteral("Welcome cards"));
        ASSERT_NO_FATAL_FAILURE(ClickSave(designer));
        ASSERT_TRUE(S->AllDialogsAnswered());
        ASSERT_TRUE(QTest::qWaitFor([this] { return !ServerLayout(QStringLiteral("Welcome cards")).isEmpty(); }, 20000))
            << "the server did not get the layout";
    }
};

// Offline, Anna deleted; then the event is left, each way as a row of the table: New and Open
// answered No, Save As a local copy, and Load from Server whose sending the server refuses,
// answered No. With the server answering again, File > Load from Server loads the gala afresh:
// Anna is listed, the title has no "*" (in one row the copy of Save As stays open instead, and
// nothing of it goes to the server but by its upload). The program then ends (File > Exit, the termination
// signal) or goes offline and synchronises again: nothing is asked, and Anna and her seat stay
// on the server. The local copy of Save As, opened in the next run, uploads the deletion.
TEST_P(ServerKeptLeaving, WhatWasKeptOfflineGoesWithTheEventLeft) {
    enum TWay { NewNo, SaveAs, OpenNo, LoadRefusedNo };
    enum TEnd { Exit, Terminated, LaterSynchronize };
    struct TCase {
        const char* name;
        TWay way;
        TEnd end;
        bool reload = true;
    };
    QTemporaryDir copies;
    for (const TCase c : {TCase{"New > No, then Exit", NewNo, Exit}, TCase{"Save As, then Exit", SaveAs, Exit},
                          TCase{"Save As, then Exit from the copy", SaveAs, Exit, false},
                          TCase{"Open > No, then a later Synchronize", OpenNo, LaterSynchronize},
                          TCase{"Load from Server refused > No, then the termination signal", LoadRefusedNo, Terminated}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(LoadThenGoOffline());
        const QMap<QString, QString> seated = SeatingsOnServer();
        ASSERT_NO_FATAL_FAILURE(DeleteAnnaOffline());
        const QString copy = copies.filePath(QStringLiteral("gala-copy-%1-%2.qve").arg(QLatin1String(GetParam())).arg(c.reload));

        FAsked.clear();
        switch (c.way) {
        case NewNo:
            OnMessages({W->No});
            ASSERT_TRUE(S->Menu(L->New));
            break;
        case OpenNo:
            S->OnFileDialog(FOther);
            OnMessages({W->No});
            ASSERT_TRUE(S->Menu(W->Open));
            ASSERT_EQ(S->Form().Hub()->ELoadedEventFileName(), FOther);
            break;
        case SaveAs:
            S->OnFileDialog(copy);
            ASSERT_TRUE(S->Menu(L->SaveAs));
            ASSERT_EQ(S->Form().Hub()->ELoadedEventFileName(), copy);
            break;
        case LoadRefusedNo:
            // The server answers again but refuses to read Anna: her deletion cannot go.
            RequireSignIn(false);
            FServer.SetFaults({{QStringLiteral("status"), QJsonArray{QStringLiteral("/Guests("), 500}}});
            OnMessages({W->No});
            ASSERT_TRUE(S->Menu(W->LoadFromServer));
            FServer.SetFaults({});
            break;
        }
        EXPECT_EQ(FAsked.size(), c.way == SaveAs ? 0 : 1) << FAsked.join(u'\n').toStdString();
        EXPECT_TRUE(AnnaOnServer());

        // The server answers again; the gala loaded afresh (or the copy stays open).
        RequireSignIn(false);
        if (c.reload) {
            if (c.way != LoadRefusedNo) {
                ASSERT_TRUE(S->Menu(W->LoadFromServer));
            }
            ASSERT_EQ(Event()->EEventID(), FEvent);
            EXPECT_NE(Guest(0), nullptr) << "Anna is not listed";
        }
        EXPECT_FALSE(Marked()) << S->Form().windowTitle().toStdString();
        EXPECT_EQ(S->Form().ServerHost()->RESTModule()->UnconfirmedCount(), 0);

        switch (c.end) {
        case Exit:
            EXPECT_TRUE(S->Menu(W->Exit));
            EXPECT_FALSE(S->Form().isVisible()) << "the program did not end";
            break;
        case Terminated:
            ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
            EXPECT_TRUE(QTest::qWaitFor([this] { return !S->Form().isVisible(); }, 20000)) << "the program did not end";
            break;
        case LaterSynchronize:
            RequireSignIn(true);
            CancelNextSignIn();
            ASSERT_TRUE(S->Menu(W->Synchronize));
            ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
            OnSignIn();
            ASSERT_TRUE(S->Menu(W->Synchronize));
            ASSERT_TRUE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
            EXPECT_FALSE(Marked()) << S->Form().windowTitle().toStdString();
            break;
        }
        EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
        EXPECT_TRUE(AnnaOnServer()) << "Anna was deleted on the server";
        EXPECT_EQ(SeatingsOnServer(), seated);

        if (c.way != SaveAs) continue;
        // The copy opened in the next run and uploaded: Anna's deletion goes, with her seat.
        S->Restart();
        S->OnFileDialog(copy);
        ASSERT_TRUE(S->Menu(W->Open));
        ASSERT_EQ(Guest(0), nullptr);
        ASSERT_TRUE(S->Menu(L->Upload));
        EXPECT_FALSE(AnnaOnServer()) << "the copy's upload left Anna on the server";
        EXPECT_FALSE(SeatingsOnServer().values().contains(GUIDToText36(FGuests[0]))) << "Anna's seat stayed on the server";
        EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
    }
}

// Offline, Anna deleted, then File > Save Event As a local copy, still open: with the server
// answering again, the copy's File > Upload to Server sends her deletion with her seat, and the
// other guests and their seats stay as the server has them.
TEST_P(ServerKeptLeaving, TheCopySavedOfflineUploadsTheDeletionInTheSameRun) {
    ASSERT_NO_FATAL_FAILURE(LoadThenGoOffline());
    QMap<QString, QString> seated = SeatingsOnServer();
    ASSERT_TRUE(seated.values().contains(GUIDToText36(FGuests[0])));
    ASSERT_NO_FATAL_FAILURE(DeleteAnnaOffline());
    QTemporaryDir copies;
    const QString copy = copies.filePath(QStringLiteral("gala-copy.qve"));
    S->OnFileDialog(copy);
    ASSERT_TRUE(S->Menu(L->SaveAs));
    ASSERT_EQ(S->Form().Hub()->ELoadedEventFileName(), copy);
    EXPECT_TRUE(AnnaOnServer());

    RequireSignIn(false);
    ASSERT_TRUE(S->Menu(L->Upload));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_FALSE(AnnaOnServer()) << "the copy's upload left Anna on the server";
    seated.removeIf([this](const auto& it) { return it.value() == GUIDToText36(FGuests[0]); });
    EXPECT_EQ(SeatingsOnServer(), seated);
    EXPECT_TRUE(NamesOnServer().contains(QStringLiteral("Bert Meier")));
    EXPECT_EQ(Guest(0), nullptr);
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
}

// The sign-in refused with nothing kept yet: the message says that the program works without the
// server, and counts and lists nothing. Then Anna deleted offline and a colleague's change of her
// refuses the deletion at Synchronize, which says so in the status bar. The next refused sign-in
// at Synchronize lists nothing kept again, and the status bar no longer shows the line of the
// Synchronize before.
TEST_P(ServerKeptLeaving, TheOfflineMessageListsWhatIsKeptAndNoEarlierLineStays) {
    QString said;
    ASSERT_NO_FATAL_FAILURE(LoadThenGoOffline(&said));
    EXPECT_FALSE(said.contains(L->KeptSoFar)) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("(0)"))) << said.toStdString();

    ASSERT_NO_FATAL_FAILURE(DeleteAnnaOffline());
    RequireSignIn(false);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FGuests[0]), {{QStringLiteral("CITY"), QStringLiteral("Lindau")}}), 204);
    OnSignIn();
    RequireSignIn(true);
    ASSERT_TRUE(S->Menu(W->Synchronize));
    ASSERT_TRUE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    ASSERT_NE(Guest(0), nullptr) << "the refused deletion did not bring Anna back";
    const QString earlier = StatusText();
    ASSERT_TRUE(earlier.contains(QStringLiteral("Anna"))) << earlier.toStdString();

    said.clear();
    S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
    S->OnDialog(QStringLiteral("MessageForm"), [&said](QWidget* d) {
        if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) said = label->text();
        TPlannerSession::Picture(d, QStringLiteral("server_signin_cancelled_none_%1.png").arg(QLatin1String(GetParam())));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    // The planner's password changed on the server meanwhile.
    FServer.Control(QStringLiteral("__control"), {{QStringLiteral("auth"), QJsonObject{{QStringLiteral("user"), QStringLiteral("planner")},
                                                                                     {QStringLiteral("password"), QStringLiteral("newer")}}}});
    ASSERT_TRUE(S->Menu(W->Synchronize));
    ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    EXPECT_FALSE(said.isEmpty());
    EXPECT_FALSE(said.contains(L->KeptSoFar)) << said.toStdString();
    EXPECT_FALSE(StatusText().contains(earlier)) << StatusText().toStdString();
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
}

// What the program keeps on the server of its own (a card layout) is no change of the open
// event: after File > New Event (the program still signed in), a venue applied, then a card
// layout made in the card designer and saved, which the server takes: the title keeps its "*",
// and File > Exit asks about the venue.
TEST_F(ServerOwnWrites, ACardLayoutTheServerTakesMarksNoOtherEventSaved) {
    ASSERT_NO_FATAL_FAILURE(Start("EN"));
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_TRUE(S->Menu({"File", "New Event"}));
    ASSERT_TRUE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    ASSERT_NO_FATAL_FAILURE(TypeVenue(QStringLiteral("Gut Steinhof"), true));

    TFormCardDesigner* designer = nullptr;
    ASSERT_NO_FATAL_FAILURE(DesignWelcomeCards(designer));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    TPlannerSession::Settle();
    EXPECT_TRUE(Marked()) << S->Form().windowTitle().toStdString();

    designer->close();
    OnMessages({W->Cancel});
    EXPECT_TRUE(S->Menu(W->Exit));
    EXPECT_EQ(FAsked, QStringList{W->SaveQuestion});
    EXPECT_TRUE(S->Form().isVisible());
    EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_PLACE")), QStringLiteral("Gut Steinhof"));
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
}

// A card layout is the program's, not the open event's: its change that the server refused (and
// said to be sent again shortly) is not dropped when the planner opens a local event file, which
// leaves the server. It goes once the program is signed in again (File > Load from Server).
TEST_F(ServerOwnWrites, ACardLayoutChangeTheServerRefusedGoesAfterALocalFileWasOpened) {
    ASSERT_NO_FATAL_FAILURE(Start("EN"));
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_TRUE(S->Menu({"File", "New Event"}));
    TQVRESTModule* module = S->Form().ServerHost()->RESTModule();
    ASSERT_TRUE(module->ERESTOnline());

    TFormCardDesigner* designer = nullptr;
    ASSERT_NO_FATAL_FAILURE(DesignWelcomeCards(designer));
    ASSERT_NO_FATAL_FAILURE(WaitUntilConfirmed());

    // The layout changed; the server refuses the batch that carries it.
    FServer.SetFaults({{QStringLiteral("status"), QJsonArray{QStringLiteral("/$batch"), 500}}});
    QSignalSpy batches(module, &TQVRESTModule::PersistRunFinished);
    ASSERT_NO_FATAL_FAILURE(PlaceText(*S, designer, QStringLiteral("Farewell"), 5, 30));
    ASSERT_NO_FATAL_FAILURE(ClickSave(designer));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !batches.isEmpty(); }, 20000)) << "nothing was sent";
    EXPECT_FALSE(batches.takeFirst().value(0).toBool());
    ASSERT_FALSE(ServerLayout(QStringLiteral("Welcome cards")).contains(QStringLiteral("Farewell")));
    designer->close();

    // A local event file opened: the program leaves the server.
    ASSERT_NO_FATAL_FAILURE(OpenLocal());
    ASSERT_FALSE(module->ERESTOnline());
    FServer.SetFaults({});

    // Signed in again, the layout's change goes.
    ASSERT_NO_FATAL_FAILURE(SignInAndSeeTheLayoutGo());
}

// A card layout change that waits for the server (the server refused it, then a local event file
// was opened, which leaves the server; or it was saved while a local event file was open) is not
// lost when the program ends there, by File > Exit or the termination signal: the next start, signed in, sends it, and its designer shows it. A
// colleague's change of another layout made meanwhile, which this program held unchanged, comes
// from the server; and once the server has taken the change, a colleague's later change of the
// same layout comes at the start after.
TEST_F(ServerOwnWrites, ACardLayoutChangeWaitingForTheServerGoesAtTheNextStartAfterAnOfflineEnd) {
    enum TEnd { Exit, Terminated };
    struct TCase {
        const char* name;
        TEnd end;
        bool savedOffline; // saved while the local event file was open, not refused
    };
    for (const TCase c : {TCase{"refused, then File > Exit", Exit, false}, TCase{"refused, then the termination signal", Terminated, false},
                          TCase{"saved offline, then File > Exit", Exit, true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Start("EN"));
        ASSERT_TRUE(S->Menu(W->LoadFromServer));
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        TFormCardDesigner* designer = nullptr;
        ASSERT_NO_FATAL_FAILURE(DesignWelcomeCards(designer));
        ASSERT_NO_FATAL_FAILURE(WaitUntilConfirmed());

        // A colleague's layout "Menu cards", which the next start reads with the others.
        const QString welcome = ServerLayout(QStringLiteral("Welcome cards"));
        const QString welcomeID = FServer.Dump(QStringLiteral("Cardlayouts")).begin()->toObject().value(QStringLiteral("Cardlayout_ID")).toString();
        ASSERT_FALSE(TextToGUID(welcomeID).isNull()) << welcomeID.toStdString();
        const QUuid menuID = QUuid::createUuid();
        QString menu = welcome;
        menu.replace(QStringLiteral("Welcome cards"), QStringLiteral("@@")).replace(QStringLiteral("Welcome"), QStringLiteral("Starter"));
        menu.replace(QStringLiteral("@@"), QStringLiteral("Menu cards")).replace(welcomeID, GUIDToText36(menuID), Qt::CaseInsensitive);
        const QString menuResource = QStringLiteral("Cardlayouts(%1)").arg(GUIDToODataLiteral(menuID));
        ASSERT_TRUE(ColleagueMakesLayout(menuID, QStringLiteral("Menu cards"), menu));
        // The server took the layout in that run: her change of it after the end comes.
        QString hello = welcome;
        hello.replace(QStringLiteral(">Welcome<"), QStringLiteral(">Hello<"));
        ASSERT_EQ(FServer.OtherUserWrites("PUT", QStringLiteral("Cardlayouts(%1)").arg(GUIDToODataLiteral(TextToGUID(welcomeID))),
                                          {{QStringLiteral("Layout_data"), hello}}),
                  204);
        ASSERT_NO_FATAL_FAILURE(NextRun());
        TQVRESTModule* module = S->Form().ServerHost()->RESTModule();
        ASSERT_TRUE(module->ERESTOnline());

        // "Welcome cards" changed; the server refuses the batch that carries it (or a local event
        // file was opened first, which leaves the server). A local event file opened: the program
        // leaves the server, and ends there. Meanwhile the colleague changes her layout.
        if (c.savedOffline) {
            ASSERT_NO_FATAL_FAILURE(OpenLocal());
            ASSERT_FALSE(module->ERESTOnline());
        }
        designer = ChooseLayout(QStringLiteral("Welcome cards"));
        ASSERT_NE(designer, nullptr) << "the layout is not listed";
        EXPECT_TRUE(DesignTexts(designer).contains(QStringLiteral("Hello"))) << DesignTexts(designer).join(u',').toStdString();
        if (!c.savedOffline) FServer.SetFaults({{QStringLiteral("status"), QJsonArray{QStringLiteral("/$batch"), 500}}});
        QSignalSpy batches(module, &TQVRESTModule::PersistRunFinished);
        ASSERT_NO_FATAL_FAILURE(PlaceText(*S, designer, QStringLiteral("Farewell"), 5, 30));
        ASSERT_NO_FATAL_FAILURE(ClickSave(designer));
        if (!c.savedOffline) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !batches.isEmpty(); }, 20000)) << "nothing was sent";
        }
        designer->close();
        if (!c.savedOffline) {
            ASSERT_NO_FATAL_FAILURE(OpenLocal());
            ASSERT_FALSE(module->ERESTOnline());
            FServer.SetFaults({});
        }
        menu.replace(QStringLiteral("Starter"), QStringLiteral("Dessert"));
        ASSERT_EQ(FServer.OtherUserWrites("PUT", menuResource, {{QStringLiteral("Layout_data"), menu}}), 204);
        if (c.end == Exit) {
            EXPECT_TRUE(S->Menu(W->Exit));
        } else {
            ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        }
        EXPECT_TRUE(QTest::qWaitFor([this] { return !S->Form().isVisible(); }, 20000)) << "the program did not end";
        EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
        ASSERT_FALSE(ServerLayout(QStringLiteral("Welcome cards")).contains(QStringLiteral("Farewell")));

        // The next start, signed in: the change goes, the colleague's change comes.
        ASSERT_NO_FATAL_FAILURE(NextRun());
        EXPECT_TRUE(QTest::qWaitFor([this] { return ServerLayout(QStringLiteral("Welcome cards")).contains(QStringLiteral("Farewell")); }, 20000))
            << "the layout's change never reached the server";
        ASSERT_NO_FATAL_FAILURE(WaitUntilConfirmed());
        designer = ChooseLayout(QStringLiteral("Welcome cards"));
        ASSERT_NE(designer, nullptr) << "the layout is not listed";
        EXPECT_TRUE(DesignTexts(designer).contains(QStringLiteral("Farewell"))) << DesignTexts(designer).join(u',').toStdString();
        designer->close();
        designer = ChooseLayout(QStringLiteral("Menu cards"));
        ASSERT_NE(designer, nullptr) << "the colleague's layout is not listed";
        EXPECT_TRUE(DesignTexts(designer).contains(QStringLiteral("Dessert"))) << DesignTexts(designer).join(u',').toStdString();
        EXPECT_TRUE(ServerLayout(QStringLiteral("Menu cards")).contains(QStringLiteral("Dessert")));
        designer->close();

        // Taken by the server, the layout is the server's again: a colleague's later change of it
        // comes at the next start.
        QString welcomeNow = ServerLayout(QStringLiteral("Welcome cards"));
        welcomeNow.replace(QStringLiteral("Farewell"), QStringLiteral("Goodbye"));
        ASSERT_EQ(FServer.OtherUserWrites("PUT", QStringLiteral("Cardlayouts(%1)").arg(GUIDToODataLiteral(TextToGUID(welcomeID))),
                                          {{QStringLiteral("Layout_data"), welcomeNow}}),
                  204);
        ASSERT_NO_FATAL_FAILURE(NextRun());
        designer = ChooseLayout(QStringLiteral("Welcome cards"));
        ASSERT_NE(designer, nullptr) << "the layout is not listed";
        EXPECT_TRUE(DesignTexts(designer).contains(QStringLiteral("Goodbye"))) << DesignTexts(designer).join(u',').toStdString();
        EXPECT_FALSE(DesignTexts(designer).contains(QStringLiteral("Farewell"))) << DesignTexts(designer).join(u',').toStdString();
        EXPECT_TRUE(ServerLayout(QStringLiteral("Welcome cards")).contains(QStringLiteral("Goodbye")));
        designer->close();
        EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
        // The next row is a program of its own, its server without these layouts.
        FreeCardDesigner();
        S.reset();
        ProgramCards().Layouts().TakeAll();
        ProgramCards().Formats().TakeAll();
        for (const QJsonValue& layout : FServer.Dump(QStringLiteral("Cardlayouts"))) {
            const QUuid id = TextToGUID(layout[QStringLiteral("Cardlayout_ID")].toString());
            ASSERT_EQ(FServer.OtherUserWrites("DELETE", QStringLiteral("Cardlayouts(%1)").arg(GUIDToODataLiteral(id)), {}) / 100, 2);
        }
    }
}

// A card layout made while a local event file is open, under the name a colleague gave a layout
// of her own meanwhile: the next start keeps both, hers under that name and mine under a free
// name of its own, and the server holds both.
TEST_F(ServerOwnWrites, ALayoutMadeOfflineUnderAColleaguesNameIsKeptUnderANameOfItsOwn) {
    ASSERT_NO_FATAL_FAILURE(Start("EN"));
    ASSERT_NO_FATAL_FAILURE(OpenLocal());
    ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    ASSERT_TRUE(S->Menu({"Window", "Card Designer"}));
    TFormCardDesigner* designer = CardDesignerWindow(false);
    ASSERT_TRUE(designer && QTest::qWaitForWindowExposed(designer));
    designer->View()->grab();
    ASSERT_NO_FATAL_FAILURE(PlaceText(*S, designer, QStringLiteral("Farewell"), 5, 5));
    S->OnNamePrompt(QStringLiteral("Welcome cards"));
    ASSERT_NO_FATAL_FAILURE(ClickSave(designer));
    ASSERT_TRUE(S->AllDialogsAnswered());
    designer->close();

    // The colleague's "Welcome cards": a design of the same shape with her text and her key.
    const TQV_CardLayout* mine = ProgramCards().Layouts().FindItemByName(QStringLiteral("Welcome cards"));
    ASSERT_NE(mine, nullptr);
    std::unique_ptr<TGenericDataSet> row;
    mine->GetDBData(row);
    const QUuid theirs = QUuid::createUuid();
    QString data = row->GetField(QStringLiteral("Layout_data"));
    data.replace(QStringLiteral(">Farewell<"), QStringLiteral(">Hello<")).replace(GUIDToText36(mine->EGUID()), GUIDToText36(theirs), Qt::CaseInsensitive);
    ASSERT_TRUE(data.contains(QStringLiteral(">Hello<")));
    ASSERT_TRUE(ColleagueMakesLayout(theirs, QStringLiteral("Welcome cards"), data));
    EXPECT_TRUE(S->Menu(W->Exit));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !S->Form().isVisible(); }, 20000)) << "the program did not end";

    ASSERT_NO_FATAL_FAILURE(NextRun());
    EXPECT_TRUE(QTest::qWaitFor([this] { return ServerLayout(QStringLiteral("Welcome cards (2)")).contains(QStringLiteral("Farewell")); }, 20000))
        << "my layout never reached the server";
    EXPECT_TRUE(ServerLayout(QStringLiteral("Welcome cards")).contains(QStringLiteral("Hello")));
    designer = ChooseLayout(QStringLiteral("Welcome cards"));
    ASSERT_NE(designer, nullptr);
    EXPECT_TRUE(DesignTexts(designer).contains(QStringLiteral("Hello"))) << DesignTexts(designer).join(u',').toStdString();
    designer->close();
    designer = ChooseLayout(QStringLiteral("Welcome cards (2)"));
    ASSERT_NE(designer, nullptr) << "my layout is gone";
    EXPECT_TRUE(DesignTexts(designer).contains(QStringLiteral("Farewell"))) << DesignTexts(designer).join(u',').toStdString();
    designer->close();
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
}

// A card layout changed while a local event file is open (the program is not signed in) goes
// with the next sign-in of the same run (File > Load from Server).
TEST_F(ServerOwnWrites, ACardLayoutSavedWhileALocalFileIsOpenGoesAtTheNextSignIn) {
    ASSERT_NO_FATAL_FAILURE(Start("EN"));
    TFormCardDesigner* designer = nullptr;
    ASSERT_NO_FATAL_FAILURE(DesignWelcomeCards(designer));
    ASSERT_NO_FATAL_FAILURE(WaitUntilConfirmed());
    designer->close();
    ASSERT_NO_FATAL_FAILURE(OpenLocal());
    ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());

    designer = ChooseLayout(QStringLiteral("Welcome cards"));
    ASSERT_NE(designer, nullptr);
    ASSERT_NO_FATAL_FAILURE(PlaceText(*S, designer, QStringLiteral("Farewell"), 5, 30));
    ASSERT_NO_FATAL_FAILURE(ClickSave(designer));
    designer->close();

    ASSERT_NO_FATAL_FAILURE(SignInAndSeeTheLayoutGo());
}

// A card layout begun from one of the program's layouts, saved under a name of its own and then
// changed and saved again: the change reaches the server's row of that layout, which keeps its
// key (the layout it was begun from lends it none).
TEST_F(ServerOwnWrites, ACardLayoutSavedAgainReachesItsRowOnTheServer) {
    ASSERT_NO_FATAL_FAILURE(Start("EN"));
    TQVRESTModule* module = S->Form().ServerHost()->RESTModule();
    ASSERT_TRUE(module->ERESTOnline());
    TFormCardDesigner* designer = nullptr;
    ASSERT_NO_FATAL_FAILURE(DesignWelcomeCards(designer));
    ASSERT_NO_FATAL_FAILURE(WaitUntilConfirmed());
    const QStringList keys = FServer.Dump(QStringLiteral("Cardlayouts")).keys();

    ASSERT_NO_FATAL_FAILURE(PlaceText(*S, designer, QStringLiteral("Farewell"), 5, 30));
    ASSERT_NO_FATAL_FAILURE(ClickSave(designer));
    EXPECT_TRUE(QTest::qWaitFor([this] { return ServerLayout(QStringLiteral("Welcome cards")).contains(QStringLiteral("Farewell")); }, 20000))
        << "the layout's change never reached the server";
    EXPECT_EQ(FServer.Dump(QStringLiteral("Cardlayouts")).keys(), keys);
    ASSERT_NO_FATAL_FAILURE(WaitUntilConfirmed());
    designer->close();
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
}

// A poll of the gala whose answer comes only once the gala was loaded afresh (File > Load from
// Server) belongs to the gala left: what it read is older than the load and is not taken. The
// other planner's change that the load brought stays, and so does the next poll.
TEST_F(ServerPollOfEventLeft, ItsLateAnswerIsNotTakenIntoTheEventLoadedAfresh) {
    ASSERT_NO_FATAL_FAILURE(Start("EN"));
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_NO_FATAL_FAILURE(Polls(1));
    TQVRESTModule* module = S->Form().ServerHost()->RESTModule();
    const auto city = [this] { return Guest(0)->FGuestData->GetStoredField(QStringLiteral("CITY")); };
    const auto answerHeld = [this] {
        const QJsonArray log = FServer.RequestLog();
        return std::any_of(log.begin(), log.end(), [](const QJsonValue& r) { return r[QStringLiteral("answer_held")].toBool(); });
    };

    // The other planner moves Anna to Ulm; the poll that follows reads the guests, and that
    // answer is slow to come.
    ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FGuests[0]), {{QStringLiteral("CITY"), QStringLiteral("Ulm")}}), 204);
    FServer.SetFaults({{QStringLiteral("hold_answer"), QStringLiteral("GET /Guests")}});
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (answerHeld()) return true;
        if (!module->FetchBusy()) S->Form().ServerHost()->PollTick();
        return false;
    }, 20000)) << "the poll did not read the guests";

    // Meanwhile she moves Anna on to Kiel, and the planner loads the gala afresh.
    ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FGuests[0]), {{QStringLiteral("CITY"), QStringLiteral("Kiel")}}), 204);
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    ASSERT_EQ(Event()->EEventID(), FEvent);
    ASSERT_EQ(city(), QStringLiteral("Kiel"));

    // The poll's answer comes late.
    FServer.SetFaults({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !module->FetchBusy(); }, 20000));
    TPlannerSession::Settle();
    EXPECT_EQ(city(), QStringLiteral("Kiel"));
    ASSERT_NO_FATAL_FAILURE(Polls(2));
    EXPECT_EQ(city(), QStringLiteral("Kiel"));
    EXPECT_FALSE(Marked()) << S->Form().windowTitle().toStdString();
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, ServerKeptLeaving, ::testing::Values("EN", "DE"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace qv
