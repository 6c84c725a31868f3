// Storing the user's card layouts and formats: after a restart a created layout is there and a
// deleted one is not, read from the user's card file, from the event database and from the
// server alike; a changed layout reaches the server; a removed format leaves no layout behind
// with a freed format.

#include "cards/card_config.h"
#include "cards/card_persist.h"
#include "cards/card_store.h"
#include "common/event_services_fake.h"
#include "common/rest_module_fixture.h"
#include "eventdata/event_database_file.h"
#include "foundation/paths.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

class TOnlineServices : public test::FakeEventServices {
public:
    explicit TOnlineServices(IQVRESTClient* client) : FakeEventServices(nullptr), Client(client) {}
    IQVRESTClient* RESTClient() override { return Client; }
    IQVRESTClient* Client;
};

// The system settings of a user who keeps his data in a folder of his own.
class TSystemServices : public test::FakeEventServices {
public:
    TSystemServices() : FakeEventServices(nullptr) {}
    TGenericDataSet* GetDataSetByName(const QString& name) override {
        return name == QLatin1String("SYSTEMDATA") ? &System : nullptr;
    }
    TGenericDataSet System;
};

class CardPersist : public test::TRESTModuleTest {
protected:
    void SetUp() override {
        TRESTModuleTest::SetUp();
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(dir.path()));
        Database = QDir(dir.path()).filePath(QStringLiteral("gala.qvex"));
        TDBEventFile create;
        create.SetQVEventFileName(Database);
        create.UpdateEventData("<event/>");
        SetCardEventDatabase(Database);
        ProgramCards().ScanForCards(GetCardTemplatePath(QString()), QString(), nullptr, QString(), nullptr);
    }
    void TearDown() override {
        SetCardEventDatabase(QString());
        ProgramCards().Layouts().TakeAll();
        ProgramCards().Formats().TakeAll();
        qunsetenv("QUORVEL_PROGRAM_DIR");
        qunsetenv("QUORVEL_USER_DIR");
        TRESTModuleTest::TearDown();
    }

    // A user layout copied from the predefined place card.
    TQV_CardLayout* NewLayout(const QString& name) {
        TQV_CardLayouts& layouts = ProgramCards().Layouts();
        TQV_CardLayout* layout = layouts.Add();
        layout->SetName(name);
        layout->SetCardLayout(layouts.FindItemByName(QStringLiteral("Place card")));
        layout->SetEGUID(QUuid::createUuid());
        layout->SetEUserDef(true);
        layouts.Add(layout);
        return layout;
    }

    // Where a restarted program finds the layout: the file, the event database, the server.
    struct TFound {
        bool file, database, server;
    };
    TFound FindAfterRestart(const QString& name) {
        TQVCardStore fromFile, fromDatabase, fromServer;
        fromFile.ScanForCards(QString(), GetUserCardPath(QString()), nullptr, QString(), nullptr);
        fromDatabase.ScanForCards(QString(), QString(), nullptr, Database, nullptr);
        fromServer.ScanForCards(GetCardTemplatePath(QString()), QString(), &module, QString(), nullptr);
        return {fromFile.Layouts().FindItemByName(name) != nullptr, fromDatabase.Layouts().FindItemByName(name) != nullptr,
                fromServer.Layouts().FindItemByName(name) != nullptr};
    }

    QString Database;
    TOnlineServices services{&module};
};

TEST_F(CardPersist, CreatedLayoutsComeBackAndDeletedOnesDoNot) {
    TQV_CardLayout* layout = NewLayout(QStringLiteral("Gala card"));
    QString error;
    ASSERT_TRUE(StoreCardLayout(layout, true, &error)) << error.toStdString();
    EXPECT_EQ(Requests(QStringLiteral("POST"), QStringLiteral("Cardlayouts")), 1);
    TFound found = FindAfterRestart(QStringLiteral("Gala card"));
    EXPECT_TRUE(found.file);
    EXPECT_TRUE(found.database);
    EXPECT_TRUE(found.server);

    // A change goes to the server in the background.
    layout->HelpLines().AddHelpLine(hlVert, 12);
    ASSERT_TRUE(StoreCardLayout(layout, false, &error));
    const auto serverHasChange = [&] {
        for (const QJsonValue& v : server.Dump(QStringLiteral("Cardlayouts")))
            if (v[QStringLiteral("Layout_data")].toString().contains(QLatin1String("vertical"))) return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] {
        module.WaitForPersistRun();
        return serverHasChange();
    }));

    ASSERT_TRUE(RemoveCardLayout(QStringLiteral("Gala card"), &error)) << error.toStdString();
    EXPECT_EQ(ProgramCards().Layouts().FindItemByName(QStringLiteral("Gala card")), nullptr);
    EXPECT_EQ(Requests(QStringLiteral("DELETE"), QStringLiteral("Cardlayouts")), 1);
    found = FindAfterRestart(QStringLiteral("Gala card"));
    EXPECT_FALSE(found.file);
    EXPECT_FALSE(found.database);
    EXPECT_FALSE(found.server);

    EXPECT_FALSE(RemoveCardLayout(QStringLiteral("Gala card"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(CardPersist, ARemovedFormatLeavesItsLayoutsOnTheDefaultFormat) {
    TQV_CardFormats& formats = ProgramCards().Formats();
    TQV_CardFormat* own = formats.Add();
    own->SetName(QStringLiteral("My sheet"));
    own->SetEGUID(QUuid::createUuid());
    own->SetEUserDef(true);
    formats.Add(own);
    QString error;
    ASSERT_TRUE(StoreCardFormat(own, true, &error)) << error.toStdString();
    EXPECT_EQ(Requests(QStringLiteral("POST"), QStringLiteral("Cardformats")), 1);
    TQV_CardLayout* layout = NewLayout(QStringLiteral("On my sheet"));
    layout->SetCardFormat(own);
    ASSERT_TRUE(StoreCardLayout(layout, true, &error));

    ASSERT_TRUE(RemoveCardFormat(QStringLiteral("My sheet"), &error)) << error.toStdString();
    EXPECT_EQ(formats.FindItemByName(QStringLiteral("My sheet")), nullptr);
    EXPECT_EQ(layout->CardFormat(), formats.GetDefault());
    EXPECT_EQ(Requests(QStringLiteral("DELETE"), QStringLiteral("Cardformats")), 1);
    EXPECT_FALSE(test::ReadAll(GetUserCardPath(QLatin1String(UserCardFileName))).contains("My sheet"));
}

TEST_F(CardPersist, AFailedWriteIsReportedAndTheServerStillHears) {
    // The event database has gone with its folder.
    const QString gone = QDir(dir.path()).filePath(QStringLiteral("gone/gala.qvex"));
    SetCardEventDatabase(gone);
    TQV_CardLayout* layout = NewLayout(QStringLiteral("Unwritable"));
    QString error;
    EXPECT_FALSE(StoreCardLayout(layout, true, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("gala.qvex"))) << error.toStdString();
    // The user's file was written all the same.
    EXPECT_TRUE(test::ReadAll(GetUserCardPath(QLatin1String(UserCardFileName))).contains("Unwritable"));
    EXPECT_EQ(Requests(QStringLiteral("POST"), QStringLiteral("Cardlayouts")), 1);
}

// The user's cards live in the folder of "SYS_FILEPATH_USER" only while "SYS_APPDATALOCATION"
// is "1"; otherwise, and when the folder is not set, in the user's card folder.
TEST_F(CardPersist, TheUserDataFolderOfTheSettingsHoldsTheUserCards) {
    SetCardEventDatabase(QString());
    TSystemServices services;
    const QString own = QDir(dir.path()).filePath(QStringLiteral("shared cards"));
    QDir().mkpath(own);
    const QString ownFile = QDir(own).filePath(QLatin1String(UserCardFileName));
    const QString userFile = GetUserCardPath(QLatin1String(UserCardFileName));
    const struct {
        const char* location;
        QString folder;
        QString written;
    } cases[] = {{"1", own, ownFile}, {"0", own, userFile}, {"1", QString(), userFile}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        QFile::remove(ownFile);
        QFile::remove(userFile);
        services.System.SetField(QStringLiteral("SYS_APPDATALOCATION"), QString::fromLatin1(c.location));
        services.System.SetField(QStringLiteral("SYS_FILEPATH_USER"), c.folder);
        const QString name = QStringLiteral("Layout %1").arg(++n);
        QString error;
        ASSERT_TRUE(StoreCardLayout(NewLayout(name), true, &error)) << error.toStdString();
        EXPECT_TRUE(test::ReadAll(c.written).contains(name.toUtf8()));
        EXPECT_FALSE(QFile::exists(c.written == ownFile ? userFile : ownFile));

        // A restarted program reads them from there.
        ProgramCards().Layouts().TakeAll();
        ProgramCards().Formats().TakeAll();
        TGenericDataSet local;
        ScanForCards(local, nullptr, QString());
        EXPECT_NE(ProgramCards().Layouts().FindItemByName(name), nullptr);
    }
}

} // namespace
} // namespace qv
