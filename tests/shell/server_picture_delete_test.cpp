// Seating > Role Pictures > Delete picture on a server event two planners share: the picture,
// the role Sommeliers, Anna and the group Family that wear it go as one command. When the other
// planner changed the picture or one who wears it meanwhile, nothing of it is written: the
// picture and all who wear it stay, here and on the server, said once. Unchanged, the picture
// goes from the server and those who wore it are written there without it.

#include "server_event_fixture.h"
#include "dialogs/log_console.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "guestviews/image_selection.h"
#include "plan/guest_group.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Kept;
using test::TPlannerSession;

class ServerPictureDelete : public test::TServerEventFixture {
protected:
    ServerPictureDelete()
        : TServerEventFixture({QStringLiteral("--declare"), QStringLiteral("Guest:FK_image_ID;Guestgroup:FK_image_ID")}) {}

    QString ImageResource() const {
        return QStringLiteral("Images(FK_event_ID=guid'%1',Image_ID=guid'%2')").arg(GUIDToText36(FEvent), FFace);
    }
    TQV_RoleImage* Picture() const { return S->Form().Hub()->RoleConfig()->RoleImageList()->GetImageByGUID(QUuid(FFace)); }
    TQV_Role* Sommeliers() const { return S->Form().Hub()->RoleConfig()->RoleList()->FindRoleByID(300); }
    // Who wears the picture here: the role, Anna, the group.
    QStringList WearersHere() const {
        QStringList wearers;
        if (Sommeliers() && QUuid(Sommeliers()->RoleData()->GetField(QStringLiteral("IMAGE"))) == QUuid(FFace))
            wearers << QStringLiteral("Sommeliers");
        if (Guest(0) && QUuid(Guest(0)->FGuestData->GetStoredField(QStringLiteral("IMAGE"))) == QUuid(FFace))
            wearers << QStringLiteral("Anna");
        if (const TQV_GuestGroup* family = Event()->GroupList()->GetGroupByGuid(FFamily); family && family->ImageId() == QUuid(FFace))
            wearers << QStringLiteral("Family");
        return wearers;
    }
    // Who wears it on the server, and whether the server has it.
    QStringList WearersOnServer() const {
        QStringList wearers;
        const auto wears = [this](const QJsonValue& row) { return QUuid(row[QStringLiteral("FK_image_ID")].toString()) == QUuid(FFace); };
        for (const QJsonValue& r : FServer.Dump(QStringLiteral("Roles")))
            if (wears(r)) wearers << r[QStringLiteral("Rolename")].toString();
        for (const QJsonValue& g : FServer.Dump(QStringLiteral("Guests")))
            if (wears(g)) wearers << g[QStringLiteral("FIRSTNAME")].toString();
        for (const QJsonValue& g : FServer.Dump(QStringLiteral("Guestgroups")))
            if (wears(g)) wearers << g[QStringLiteral("GROUPNAME")].toString();
        wearers.sort();
        return wearers;
    }
    bool PictureOnServer() const {
        for (const QJsonValue& i : FServer.Dump(QStringLiteral("Images")))
            if (QUuid(i[QStringLiteral("Image_ID")].toString()) == QUuid(FFace)) return true;
        return false;
    }
    // The picture Sommelier on the server, worn by the role Sommeliers, Anna and the Family.
    void SeedPictureAndWearers() const {
        SeedSommelierPicture(FFace);
        SeedSommeliers(FFace);
        ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FGuests[0]), {{QStringLiteral("FK_image_ID"), FFace}}), 204);
        ASSERT_EQ(FServer.OtherUserWrites("PUT", GroupResource(FFamily), {{QStringLiteral("FK_image_ID"), FFace}}), 204);
    }
    // Seating > Role Pictures..., the picture clicked, and Delete picture of its context menu,
    // agreed to; `asked` runs once the question is answered and before the picture goes.
    void DeleteThePicture(const QString& shown, const std::function<void()>& asked = {}) const {
        TRolePicture clicked;
        ASSERT_NO_FATAL_FAILURE(ClickRolePicture(shown, clicked));
        const auto [form, list, at] = clicked;
        ASSERT_EQ(form->Frame()->SelectedImage(), Picture());
        S->OnMessage(QStringLiteral("Yes"));
        if (asked) asked();
        ASSERT_TRUE(S->ContextMenu(list->viewport(), at, {QStringLiteral("Delete picture")}));
        TPlannerSession::Picture(form, QStringLiteral("server_picture_delete_%1.png").arg(Picture() ? QStringLiteral("kept") : QStringLiteral("gone")));
        form->hide();
    }

    QString FFace = GUIDToText36(QUuid::createUuid());
};

// The other planner renames the picture, then changes Anna's city; this planner, one poll
// behind each time, deletes the picture: refused each time, said once, nothing written; the
// polls bring the new name. Then, with nothing changed by the other planner, the delete goes.
TEST_F(ServerPictureDelete, APictureOrAWearerTheColleagueChangedStaysWithAllThatWearIt) {
    ASSERT_NO_FATAL_FAILURE(SeedPictureAndWearers());
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_NE(Picture(), nullptr);
    const QStringList all{QStringLiteral("Sommeliers"), QStringLiteral("Anna"), QStringLiteral("Family")};
    ASSERT_EQ(WearersHere(), all);
    const QStringList onServer{QStringLiteral("Anna"), QStringLiteral("Family"), QStringLiteral("Sommeliers")};
    ASSERT_EQ(WearersOnServer(), onServer);

    const struct {
        const char* name;
        QString resource;
        QJsonObject change;
        QString shown;
        QString said;
        std::function<bool()> polled;
    } cases[] = {
        {"the picture renamed", ImageResource(), {{QStringLiteral("Img_name"), QStringLiteral("Sommelière")}}, QStringLiteral("Sommelier"),
         QStringLiteral("Sommelier was changed by another user meanwhile; it stays on the server"),
         [this] { return Picture() && Picture()->ImageName() == QStringLiteral("Sommelière"); }},
        {"a guest who wears it changed", GuestResource(FGuests[0]), {{QStringLiteral("CITY"), QStringLiteral("Bonn")}}, QStringLiteral("Sommelière"),
         QStringLiteral("Anna Meier was changed by another user meanwhile; it stays on the server"),
         [this] { return Guest(0) && Guest(0)->GetFieldValue(QStringLiteral("CITY")) == QLatin1String("Bonn"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(FServer.OtherUserWrites("PUT", c.resource, c.change), 204);
        const qsizetype logged = S->Form().LogConsole()->Lines().size();
        ASSERT_NO_FATAL_FAILURE(DeleteThePicture(c.shown));
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        EXPECT_EQ(StatusText(), c.said);
        const QStringList said = S->Form().LogConsole()->Lines().mid(logged);
        EXPECT_EQ(said.filter(c.said).size(), 1) << said.join(u'\n').toStdString();
        EXPECT_NE(Picture(), nullptr) << "the picture went here";
        EXPECT_EQ(WearersHere(), all);
        EXPECT_TRUE(PictureOnServer());
        EXPECT_EQ(WearersOnServer(), onServer);
        ASSERT_NO_FATAL_FAILURE(PollUntil(c.polled, "the other planner's change does not come"));
        ASSERT_NO_FATAL_FAILURE(Polls(2));
        EXPECT_NE(Picture(), nullptr) << "the picture went here with the polls";
        EXPECT_EQ(WearersHere(), all);
        EXPECT_TRUE(PictureOnServer());
        EXPECT_EQ(WearersOnServer(), onServer);
    }

    // Nothing changed meanwhile: the picture goes, and those who wore it are written without it.
    ASSERT_NO_FATAL_FAILURE(DeleteThePicture(QStringLiteral("Sommelière")));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(StatusText(), QString()) << "the earlier refusal is still said";
    EXPECT_EQ(Picture(), nullptr);
    EXPECT_TRUE(WearersHere().isEmpty()) << WearersHere().join(u',').toStdString();
    EXPECT_FALSE(PictureOnServer());
    EXPECT_TRUE(WearersOnServer().isEmpty()) << WearersOnServer().join(u',').toStdString();
    ASSERT_NO_FATAL_FAILURE(Polls(2));
    EXPECT_EQ(Picture(), nullptr) << "the picture came back with the polls";
    EXPECT_TRUE(WearersOnServer().isEmpty()) << WearersOnServer().join(u',').toStdString();
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// The other planner gives the picture to Bert within one poll; this planner deletes it: refused
// and said once, since Bert would keep the key of a picture the server no longer has. Once the
// poll brought Bert's picture, the delete goes, and nobody on the server wears it any more.
TEST_F(ServerPictureDelete, APictureAColleagueGaveToAnotherGuestMeanwhileStays) {
    ASSERT_NO_FATAL_FAILURE(SeedPictureAndWearers());
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FGuests[1]), {{QStringLiteral("FK_image_ID"), FFace}}), 204);
    const QStringList theirs{QStringLiteral("Anna"), QStringLiteral("Bert"), QStringLiteral("Family"), QStringLiteral("Sommeliers")};
    ASSERT_EQ(WearersOnServer(), theirs);
    const qsizetype logged = S->Form().LogConsole()->Lines().size();
    ASSERT_NO_FATAL_FAILURE(DeleteThePicture(QStringLiteral("Sommelier")));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QString said = QStringLiteral("Sommelier stays: another user changed who wears it");
    EXPECT_EQ(StatusText(), said);
    EXPECT_EQ(S->Form().LogConsole()->Lines().mid(logged).filter(said).size(), 1);
    EXPECT_NE(Picture(), nullptr) << "the picture went here";
    EXPECT_TRUE(PictureOnServer());
    EXPECT_EQ(WearersOnServer(), theirs);
    ASSERT_NO_FATAL_FAILURE(PollUntil([this] { return Guest(1) && QUuid(Guest(1)->FGuestData->GetStoredField(QStringLiteral("IMAGE"))) == QUuid(FFace); },
                                      "Bert's picture does not come"));
    ASSERT_NO_FATAL_FAILURE(DeleteThePicture(QStringLiteral("Sommelier")));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(Picture(), nullptr);
    EXPECT_FALSE(PictureOnServer());
    EXPECT_TRUE(WearersOnServer().isEmpty()) << "the key of a deleted picture stays with " << WearersOnServer().join(u',').toStdString();
    EXPECT_EQ(StatusText(), QString());
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// The event saved as a local copy and the picture deleted in it; meanwhile the other planner
// gives the picture to Bert. File > Upload to Server leaves the picture on the server, said,
// so that Bert keeps a picture the server has.
TEST_F(ServerPictureDelete, AnUploadLeavesAPictureAColleagueGaveToAnotherGuest) {
    ASSERT_NO_FATAL_FAILURE(SeedPictureAndWearers());
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    QTemporaryDir dir;
    S->OnFileDialog(dir.filePath(QStringLiteral("gala copy.qve")));
    ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));
    ASSERT_NO_FATAL_FAILURE(DeleteThePicture(QStringLiteral("Sommelier")));
    ASSERT_EQ(Picture(), nullptr);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FGuests[1]), {{QStringLiteral("FK_image_ID"), FFace}}), 204);
    ASSERT_TRUE(S->Menu({"File", "Upload to Server"}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(StatusText(), QStringLiteral("Deleted here, kept on the server: another user changed it since: Sommelier"));
    EXPECT_TRUE(PictureOnServer()) << "the picture went from the server; Bert keeps its key";
    EXPECT_TRUE(WearersOnServer().contains(QStringLiteral("Bert")));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Offline after the sign-in was refused, this planner deletes the picture; the other planner
// renames it meanwhile. File > Synchronize signs in again: the deletion is refused, said, and
// the picture with all who wear it is back here and stayed on the server.
TEST_F(ServerPictureDelete, APictureDeletedOfflineThatTheColleagueRenamedComesBackWithItsWearersAtSynchronize) {
    ASSERT_NO_FATAL_FAILURE(SeedPictureAndWearers());
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QStringList all{QStringLiteral("Sommeliers"), QStringLiteral("Anna"), QStringLiteral("Family")};
    ASSERT_EQ(WearersHere(), all);
    RequireSignIn(true);
    ASSERT_NO_FATAL_FAILURE(DeleteThePicture(QStringLiteral("Sommelier"), [this] { CancelNextSignIn(); }));
    ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    ASSERT_EQ(Picture(), nullptr) << "offline the picture goes here and is kept for the sign-in";
    RequireSignIn(false);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", ImageResource(), {{QStringLiteral("Img_name"), QStringLiteral("Sommelière")}}), 204);
    ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(StatusText(), QStringLiteral("Sommelier was changed by another user meanwhile; it stays on the server"));
    EXPECT_TRUE(PictureOnServer());
    EXPECT_EQ(WearersOnServer(), (QStringList{QStringLiteral("Anna"), QStringLiteral("Family"), QStringLiteral("Sommeliers")}));
    ASSERT_NO_FATAL_FAILURE(PollUntil([this] { return Picture() && WearersHere() == QStringList{QStringLiteral("Sommeliers"), QStringLiteral("Anna"), QStringLiteral("Family")}; },
                                      "the picture and its wearers do not come back"));
    EXPECT_EQ(Picture()->ImageName(), QStringLiteral("Sommelière"));
    EXPECT_EQ(WearersOnServer(), (QStringList{QStringLiteral("Anna"), QStringLiteral("Family"), QStringLiteral("Sommeliers")}));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Offline, the picture renamed in place and then deleted; meanwhile the other planner changes
// Anna, who wears it. File > Synchronize refuses the deletion, said once: the picture comes back
// as this planner had it just before, renamed, with all who wear it, and the rename reaches the
// server.
TEST_F(ServerPictureDelete, APictureRenamedOfflineThenDeletedComesBackRenamedWhenTheColleagueChangedAWearer) {
    ASSERT_NO_FATAL_FAILURE(SeedPictureAndWearers());
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QStringList all{QStringLiteral("Sommeliers"), QStringLiteral("Anna"), QStringLiteral("Family")};
    const QStringList onServer{QStringLiteral("Anna"), QStringLiteral("Family"), QStringLiteral("Sommeliers")};
    RequireSignIn(true);
    CancelNextSignIn();
    ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
    ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    ASSERT_TRUE(S->Menu({"Seating", "Role Pictures..."}));
    TFormImageSelection* form = TFormImageSelection::Instance(false);
    ASSERT_TRUE(form && form->isVisible());
    QListWidget* list = form->Frame()->ImageSelListView();
    const QList<QListWidgetItem*> items = list->findItems(QStringLiteral("Sommelier"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    // A click on the picture shown selected would start the editor too, after a delay.
    if (!items.first()->isSelected()) QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F2);
    QLineEdit* editor = list->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("Wine Steward"));
    QTest::keyClick(editor, Qt::Key_Return);
    TPlannerSession::Settle();
    ASSERT_EQ(Picture()->ImageName(), QStringLiteral("Wine Steward"));
    form->hide();
    ASSERT_NO_FATAL_FAILURE(DeleteThePicture(QStringLiteral("Wine Steward")));
    ASSERT_EQ(Picture(), nullptr);
    RequireSignIn(false);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FGuests[0]), {{QStringLiteral("CITY"), QStringLiteral("Bonn")}}), 204);
    const qsizetype logged = S->Form().LogConsole()->Lines().size();
    ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QString said = QStringLiteral("Anna Meier was changed by another user meanwhile; it stays on the server");
    EXPECT_EQ(StatusText(), said);
    EXPECT_EQ(S->Form().LogConsole()->Lines().mid(logged).filter(said).size(), 1);
    const auto imageName = [this] {
        const QJsonObject images = FServer.Dump(QStringLiteral("Images"));
        return images.size() == 1 ? images.begin()->toObject().value(QStringLiteral("Img_name")).toString() : QString();
    };
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return Picture() && WearersHere() == all && imageName() == QStringLiteral("Wine Steward"); },
                                      "the picture does not come back renamed, here and on the server"));
    ASSERT_NO_FATAL_FAILURE(Polls(2));
    ASSERT_NE(Picture(), nullptr);
    EXPECT_EQ(Picture()->ImageName(), QStringLiteral("Wine Steward"));
    EXPECT_EQ(WearersHere(), all);
    EXPECT_EQ(imageName(), QStringLiteral("Wine Steward"));
    EXPECT_EQ(WearersOnServer(), onServer);
    EXPECT_EQ(Guest(0)->GetFieldValue(QStringLiteral("CITY")), QStringLiteral("Bonn"));
    EXPECT_FALSE(S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace
} // namespace qv
