// Settings shared by a user group on the server, with the local settings file as fallback and
// the secret store for passwords.

#include "common/rest_module_fixture.h"
#include "server/rest_ini_file.h"
#include "server/rest_module.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qv {
namespace {

class RESTIniFile : public test::TRESTModuleTest {
protected:
    // The settings of a group as one user's program sees them at start.
    std::unique_ptr<TRESTIniFile> Open(const QString& group, const QString& file = QStringLiteral("qvuser.ini")) {
        return std::make_unique<TRESTIniFile>(QStringLiteral("Config"), group,
                                              std::make_unique<TUTF8IniFile>(dir.filePath(file)), &module,
                                              &host.secrets);
    }
    // Every stored setting as "CONTEXT|SECTION|ENTRY=value".
    QStringList Stored() const {
        QStringList rows;
        for (const QJsonValue& v : server.Dump(QStringLiteral("Configs")))
            rows << QStringLiteral("%1|%2|%3=%4")
                        .arg(v[QStringLiteral("Context")].toString(), v[QStringLiteral("Section")].toString(),
                             v[QStringLiteral("Entry")].toString(), v[QStringLiteral("Value")].toString());
        rows.sort();
        return rows;
    }
};

TEST_F(RESTIniFile, ValuesComeFromMemoryThenTheFileAndReachTheServer) {
    {
        TUTF8IniFile local(dir.filePath(QStringLiteral("qvuser.ini")));
        local.WriteString(QStringLiteral("Window"), QStringLiteral("Left"), QStringLiteral("10"));
        local.WriteString(QStringLiteral("Window"), QStringLiteral("Top"), QStringLiteral("5"));
        local.UpdateFile();
    }
    std::unique_ptr<TRESTIniFile> ini = Open(QStringLiteral("Planners"));
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("WINDOW"), QStringLiteral("left"), 0), 10);
    ini->WriteString(QStringLiteral("Window"), QStringLiteral("Left"), QStringLiteral("20"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("WINDOW"), QStringLiteral("LEFT"), QString()), QStringLiteral("20"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("window"), QStringLiteral("Top"), QString()), QStringLiteral("5"));
    EXPECT_EQ(ini->ReadSections(), QStringList{QStringLiteral("WINDOW")});
    EXPECT_EQ(ini->ReadSection(QStringLiteral("window")), QStringList{QStringLiteral("Left")});
    EXPECT_EQ(ini->ReadSectionValues(QStringLiteral("Window")), QStringList{QStringLiteral("Left=20")});
    EXPECT_TRUE(ini->GetModified());
    ini->UpdateFile();
    EXPECT_FALSE(ini->GetModified());
    EXPECT_EQ(Stored(), QStringList{QStringLiteral("PLANNERS|WINDOW|LEFT=20")});
    EXPECT_TRUE(test::ReadAll(dir.filePath(QStringLiteral("qvuser.ini"))).contains("Left=20"));

    // The same value again marks no entry; the save that follows has nothing to send.
    ini->WriteString(QStringLiteral("Window"), QStringLiteral("Left"), QStringLiteral("20"));
    EXPECT_TRUE(ini->GetModified());
    EXPECT_FALSE(ini->Entries().Find(QStringLiteral("Window"), QStringLiteral("Left"))->IsModified());
    const int batches = Requests(QStringLiteral("POST"), QStringLiteral("$batch"));
    ini->UpdateFile();
    EXPECT_EQ(Requests(QStringLiteral("POST"), QStringLiteral("$batch")), batches);

    // A key deleted here is gone for this run only.
    ini->DeleteKey(QStringLiteral("Window"), QStringLiteral("Left"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("Window"), QStringLiteral("Left"), QStringLiteral("gone")), QStringLiteral("20"))
        << "the local file still answers";
    ini->UpdateFile();
    ini.reset();

    // Another member of the group, with a file of its own, starts with the server's values; a
    // change there reaches the first user at the next start.
    std::unique_ptr<TRESTIniFile> other = Open(QStringLiteral("planners"), QStringLiteral("other.ini"));
    EXPECT_EQ(other->ReadString(QStringLiteral("Window"), QStringLiteral("Left"), QString()), QStringLiteral("20"));
    EXPECT_TRUE(test::ReadAll(dir.filePath(QStringLiteral("other.ini"))).isEmpty() ||
                other->Fallback()->ReadString(QStringLiteral("WINDOW"), QStringLiteral("LEFT"), QString()) == QStringLiteral("20"));
    other->WriteString(QStringLiteral("Colors"), QStringLiteral("Seat"), QStringLiteral("red"));
    other.reset(); // saves
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("PLANNERS|COLORS|SEAT=red"), QStringLiteral("PLANNERS|WINDOW|LEFT=20")}));
    ini = Open(QStringLiteral("Planners"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("Colors"), QStringLiteral("Seat"), QString()), QStringLiteral("red"));
}

TEST_F(RESTIniFile, GroupsNeverSeeEachOthersSettings) {
    const QString obrien = QStringLiteral("O'Brien & Co");
    {
        std::unique_ptr<TRESTIniFile> a = Open(obrien, QStringLiteral("a.ini"));
        std::unique_ptr<TRESTIniFile> b = Open(QStringLiteral("Planners"), QStringLiteral("b.ini"));
        a->WriteString(QStringLiteral("Skin"), QStringLiteral("Color"), QStringLiteral("green"));
        b->WriteString(QStringLiteral("Skin"), QStringLiteral("Color"), QStringLiteral("blue"));
    }
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("O'BRIEN & CO|SKIN|COLOR=green"), QStringLiteral("PLANNERS|SKIN|COLOR=blue")}));
    // Fresh files: only the server answers.
    std::unique_ptr<TRESTIniFile> a = Open(obrien, QStringLiteral("a2.ini"));
    std::unique_ptr<TRESTIniFile> b = Open(QStringLiteral("PLANNERS"), QStringLiteral("b2.ini"));
    EXPECT_EQ(a->ReadString(QStringLiteral("Skin"), QStringLiteral("Color"), QString()), QStringLiteral("green"));
    EXPECT_EQ(b->ReadString(QStringLiteral("Skin"), QStringLiteral("Color"), QString()), QStringLiteral("blue"));
    // The group's quote is doubled and the text percent-encoded in the query.
    EXPECT_GT(Requests(QStringLiteral("GET"), QStringLiteral("Context%20eq%20'O%27%27BRIEN%20%26%20CO'")), 0);

    // A change by one group leaves the other's untouched.
    a->WriteString(QStringLiteral("Skin"), QStringLiteral("Color"), QStringLiteral("yellow"));
    a->UpdateFile();
    b->UpdateFile();
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("O'BRIEN & CO|SKIN|COLOR=yellow"), QStringLiteral("PLANNERS|SKIN|COLOR=blue")}));
}

TEST_F(RESTIniFile, SecretsStayInTheSecretStore) {
    // An older version left a password on the server; rows without section or key are ignored.
    const auto row = [](const QString& section, const QString& entry, const QString& value) {
        return QJsonObject{{QStringLiteral("Context"), QStringLiteral("PLANNERS")}, {QStringLiteral("Section"), section},
                           {QStringLiteral("Entry"), entry}, {QStringLiteral("Value"), value},
                           {QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/")},
                           {QStringLiteral("Ts_modif"), QStringLiteral("/Date(1000)/")}};
    };
    server.Seed(QStringLiteral("Configs"), {row(QStringLiteral("MailConfig"), QStringLiteral("SYS_SMTP_PASSWORD"), QStringLiteral("leaked")),
                                            row(QString(), QStringLiteral("Orphan"), QStringLiteral("x")),
                                            row(QStringLiteral("Lonely"), QString(), QStringLiteral("y")),
                                            row(QStringLiteral("MailConfig"), QStringLiteral("SYS_SMTP_SERVER"), QStringLiteral("mail.test"))});
    std::unique_ptr<TRESTIniFile> ini = Open(QStringLiteral("Planners"));
    EXPECT_EQ(ini->ReadSections(), QStringList{QStringLiteral("MAILCONFIG")});
    EXPECT_EQ(ini->ReadSection(QStringLiteral("MailConfig")), QStringList{QStringLiteral("SYS_SMTP_SERVER")});
    EXPECT_EQ(ini->ReadString(QStringLiteral("MailConfig"), QStringLiteral("SYS_SMTP_PASSWORD"), QStringLiteral("none")),
              QStringLiteral("none"));

    const struct {
        const char* section;
        const char* key;
    } secrets[] = {{"Authentication", "Password"}, {"MailConfig", "SYS_SMTP_PASSWORD"}, {"Proxy", "ProxyPassword"}};
    for (const auto& s : secrets)
        ini->WriteString(QLatin1String(s.section), QLatin1String(s.key), QStringLiteral("s3cret-") + QLatin1String(s.key));
    ini->WriteString(QStringLiteral("Authentication"), QStringLiteral("User"), QStringLiteral("ANNA"));
    ini->UpdateFile();
    for (const auto& s : secrets)
        EXPECT_EQ(ini->ReadString(QLatin1String(s.section), QLatin1String(s.key), QString()),
                  QStringLiteral("s3cret-") + QLatin1String(s.key))
            << s.key;
    EXPECT_FALSE(QJsonDocument(server.Control(QStringLiteral("__dump"), {}, false).toObject()).toJson().contains("s3cret"));
    EXPECT_FALSE(test::ReadAll(dir.filePath(QStringLiteral("qvuser.ini"))).contains("s3cret"));
    EXPECT_TRUE(test::ReadAll(host.secrets.FileName()).contains(QByteArray("s3cret-SYS_SMTP_PASSWORD").toBase64()));
    EXPECT_TRUE(Stored().contains(QStringLiteral("PLANNERS|AUTHENTICATION|USER=ANNA")));
    for (const QString& stored : Stored())
        EXPECT_FALSE(stored.contains(QStringLiteral("s3cret"))) << stored.toStdString();
}

TEST_F(RESTIniFile, WithoutAnAnswerAtStartTheFileAnswersAndTheNextSaveSends) {
    {
        TUTF8IniFile local(dir.filePath(QStringLiteral("qvuser.ini")));
        local.WriteString(QStringLiteral("Recent"), QStringLiteral("File1"), QStringLiteral("gala.qvex"));
        local.UpdateFile();
    }
    server.SetFaults({{QStringLiteral("status"), QJsonArray{QStringLiteral("/Configs"), 500}}});
    std::unique_ptr<TRESTIniFile> ini = Open(QStringLiteral("Planners"));
    EXPECT_EQ(ini->Entries().Count(), 0);
    EXPECT_EQ(ini->ReadString(QStringLiteral("Recent"), QStringLiteral("File1"), QString()), QStringLiteral("gala.qvex"));
    ini->WriteString(QStringLiteral("Recent"), QStringLiteral("File1"), QStringLiteral("wedding.qvex"));
    ini->UpdateFile();
    EXPECT_TRUE(Stored().isEmpty());
    // The failed save cleared the modified state; the next write brings the entry along again.
    EXPECT_FALSE(ini->GetModified());
    server.SetFaults({});
    ini->WriteString(QStringLiteral("Recent"), QStringLiteral("File2"), QStringLiteral("ball.qvex"));
    ini->UpdateFile();
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("PLANNERS|RECENT|FILE1=wedding.qvex"),
                                     QStringLiteral("PLANNERS|RECENT|FILE2=ball.qvex")}));
}

// A change of a group value the server did not take (the program offline, or the server
// refusing) is not given back by the server's older value at the next start: the local file
// records it, the next start sends it, and the record goes once the server holds it. What a
// colleague changed meanwhile of another setting still comes from the server.
TEST_F(RESTIniFile, AChangeTheServerDidNotTakeWinsAtTheNextStartAndGoes) {
    const QString file = dir.filePath(QStringLiteral("qvuser.ini"));
    const struct {
        const char* name;
        bool offline;
        bool signedInAgain; // the program signs in again before it ends
    } cases[] = {{"offline", true, false}, {"offline, then signed in again", true, true}, {"refused", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetFaults({});
        module.SetERESTOnline(true);
        {
            std::unique_ptr<TRESTIniFile> ini = Open(QStringLiteral("Planners"));
            ini->WriteString(QStringLiteral("Window"), QStringLiteral("Left"), QStringLiteral("10"));
            ini->WriteString(QStringLiteral("Window"), QStringLiteral("Top"), QStringLiteral("5"));
        }
        ASSERT_TRUE(Stored().contains(QStringLiteral("PLANNERS|WINDOW|LEFT=10")));

        std::unique_ptr<TRESTIniFile> ini = Open(QStringLiteral("Planners"));
        if (c.offline)
            module.SetERESTOnline(false);
        else
            server.SetFaults({{QStringLiteral("status"), QJsonArray{QStringLiteral("/$batch"), 500}}});
        ini->WriteString(QStringLiteral("Window"), QStringLiteral("Left"), QStringLiteral("30"));
        ini->UpdateFile();
        EXPECT_TRUE(Stored().contains(QStringLiteral("PLANNERS|WINDOW|LEFT=10")));
        // Offline nothing was tried: the change goes with the next save once signed in.
        EXPECT_EQ(ini->GetModified(), c.offline);
        if (c.signedInAgain) {
            module.SetERESTOnline(true);
            ini->UpdateFile();
            EXPECT_TRUE(Stored().contains(QStringLiteral("PLANNERS|WINDOW|LEFT=30")));
        }
        ini.reset();
        EXPECT_EQ(test::ReadAll(file).contains("WINDOW|LEFT"), !c.signedInAgain);

        // Meanwhile a colleague of the group changes another setting.
        server.SetFaults({});
        module.SetERESTOnline(true);
        {
            std::unique_ptr<TRESTIniFile> other = Open(QStringLiteral("Planners"), QStringLiteral("other.ini"));
            other->WriteString(QStringLiteral("Window"), QStringLiteral("Top"), QStringLiteral("7"));
        }

        ini = Open(QStringLiteral("Planners"));
        EXPECT_EQ(ini->ReadString(QStringLiteral("Window"), QStringLiteral("Left"), QString()), QStringLiteral("30"));
        EXPECT_EQ(ini->ReadString(QStringLiteral("Window"), QStringLiteral("Top"), QString()), QStringLiteral("7"));
        EXPECT_TRUE(Stored().contains(QStringLiteral("PLANNERS|WINDOW|LEFT=30"))) << Stored().join(u' ').toStdString();
        ini.reset();
        EXPECT_FALSE(test::ReadAll(file).contains("WINDOW|LEFT")) << "the record stays after the server took the value";
        // The next case begins with the server's value of Left.
        {
            std::unique_ptr<TRESTIniFile> reset = Open(QStringLiteral("Planners"));
            reset->WriteString(QStringLiteral("Window"), QStringLiteral("Left"), QStringLiteral("10"));
        }
    }
}

// A run that could not sign in at start keeps its settings in the local file; a value changed
// there over one the file held (the group's, as the last signed-in start left it) goes at the
// next signed-in start, and the server's value does not come back over it. A key the file did
// not hold and a value written unchanged are not the planner's changes of the group's values.
TEST_F(RESTIniFile, AChangeMadeInARunThatCouldNotSignInGoesAtTheNextStart) {
    const QString file = dir.filePath(QStringLiteral("qvuser.ini"));
    {
        std::unique_ptr<TRESTIniFile> ini = Open(QStringLiteral("Planners"));
        ini->WriteString(QStringLiteral("Window"), QStringLiteral("Left"), QStringLiteral("10"));
        ini->WriteString(QStringLiteral("Window"), QStringLiteral("Top"), QStringLiteral("5"));
    }
    {
        TSettingsKeptForServer offline(std::make_unique<TUTF8IniFile>(file));
        EXPECT_EQ(offline.ReadString(QStringLiteral("WINDOW"), QStringLiteral("LEFT"), QString()), QStringLiteral("10"));
        offline.WriteString(QStringLiteral("Window"), QStringLiteral("Left"), QStringLiteral("30"));
        offline.WriteString(QStringLiteral("Window"), QStringLiteral("Top"), QStringLiteral("5"));
        offline.WriteString(QStringLiteral("Window"), QStringLiteral("Width"), QStringLiteral("800"));
        offline.UpdateFile();
    }
    TUTF8IniFile written(file);
    EXPECT_EQ(written.ReadSection(QStringLiteral("Settings Not Yet On The Server")),
              QStringList{QStringLiteral("WINDOW|LEFT")});
    // Meanwhile a colleague of the group sets a width of his own.
    {
        std::unique_ptr<TRESTIniFile> other = Open(QStringLiteral("Planners"), QStringLiteral("other.ini"));
        other->WriteString(QStringLiteral("Window"), QStringLiteral("Width"), QStringLiteral("640"));
    }
    std::unique_ptr<TRESTIniFile> ini = Open(QStringLiteral("Planners"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("Window"), QStringLiteral("Left"), QString()), QStringLiteral("30"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("Window"), QStringLiteral("Width"), QString()), QStringLiteral("640"));
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("PLANNERS|WINDOW|LEFT=30"), QStringLiteral("PLANNERS|WINDOW|TOP=5"),
                                     QStringLiteral("PLANNERS|WINDOW|WIDTH=640")}));
    ini.reset();
    EXPECT_FALSE(test::ReadAll(file).contains("Settings Not Yet On The Server"));
}

} // namespace
} // namespace qv

namespace qv {
namespace {

TEST(RequestURL, EncodesOnlyWhatCannotStandInAURL) {
    EXPECT_EQ(EncodeRequestURL(QStringLiteral("http://h:1/Users('a b')?$filter=X eq 'Müller'")),
              QByteArray("http://h:1/Users('a%20b')?$filter=X%20eq%20'M%C3%BCller'"));
    // Escapes made by the caller are not encoded twice.
    EXPECT_EQ(EncodeRequestURL(QStringLiteral("Configs?$filter=Context eq '") + ODataQuotedValue(QStringLiteral("O'Brien & Co")) + u'\''),
              QByteArray("Configs?$filter=Context%20eq%20'O%27%27Brien%20%26%20Co'"));
}

TEST_F(RESTIniFile, UsersWithoutAGroupKeepTheirSettingsApart) {
    EXPECT_EQ(SettingsGroupOf(QStringLiteral("Sales"), QStringLiteral("CARL")), QStringLiteral("Sales"));
    EXPECT_EQ(SettingsGroupOf(QStringLiteral("  "), QStringLiteral("ANNA")), QStringLiteral("USER:ANNA"));
    struct TUser {
        QString id;
        QString group;
        QString accent;
    };
    const TUser users[] = {{QStringLiteral("ANNA"), QString(), QStringLiteral("teal")},
                           {QStringLiteral("BEN"), QString(), QStringLiteral("red")},
                           {QStringLiteral("CARL"), QStringLiteral("Sales"), QStringLiteral("blue")},
                           {QStringLiteral("DORA"), QStringLiteral("Sales"), QStringLiteral("green")}};
    for (const TUser& u : users)
        Open(SettingsGroupOf(u.group, u.id), u.id + QStringLiteral(".ini"))
            ->WriteString(QStringLiteral("Skin Settings"), QStringLiteral("Accent"), u.accent);
    EXPECT_EQ(Stored(), (QStringList{QStringLiteral("SALES|SKIN SETTINGS|ACCENT=green"),
                                     QStringLiteral("USER:ANNA|SKIN SETTINGS|ACCENT=teal"),
                                     QStringLiteral("USER:BEN|SKIN SETTINGS|ACCENT=red")}));
    // On another computer (no local file) each user without a group finds their own value; the
    // group's members share the last one written.
    const QString expected[] = {QStringLiteral("teal"), QStringLiteral("red"), QStringLiteral("green"),
                                QStringLiteral("green")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Open(SettingsGroupOf(users[i].group, users[i].id), QStringLiteral("elsewhere.ini"))
                      ->ReadString(QStringLiteral("Skin Settings"), QStringLiteral("Accent"), QString()),
                  expected[i])
            << users[i].id.toStdString();
}

} // namespace
} // namespace qv
