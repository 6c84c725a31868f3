// Guests and groups imported from delimited text: insert and update mode, the result lists and
// what the user is told, generated escorts, escort links by name, Abort, and the placeholders of
// the escort name mask.

#include "eventdata/guest_dataset.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_import.h"
#include "eventdata/guest_relation.h"
#include "eventdata/import_progress.h"
#include "eventdata/import_result.h"
#include "plan/guest_group.h"
#include "plan_fakes.h"
#include "common/recording_log_sink.h"
#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "foundation/localization.h"

#include <limits>

using namespace qv;
using namespace qv::test;

namespace {

// Stands in for the event services during an import and works in two directions. Tests write
// options into Import before they call ImportData, and the overrides record what the import
// reports back, so order and number of calls can be compared as whole lists.
class ImportServices : public FakeEventServices {
public:
    using FakeEventServices::FakeEventServices;
    // The dataset name is matched without regard to case, and the returned pointer refers to a
    // member of this object, so it must not be deleted and is valid only as long as the fixture.
    // Names other than these two give null.
    TGenericDataSet* GetDataSetByName(const QString& name) override {
        if (name.compare(QLatin1String("IMPORTDATA"), Qt::CaseInsensitive) == 0) return &Import;
        if (name.compare(QLatin1String("SYSTEM"), Qt::CaseInsensitive) == 0) return &System;
        return nullptr;
    }
    // Only the list of fields copied to generated escorts is overridden; other settings fall
    // through to the caller's default. The value CITY is what lets a generated escort show its
    // guest's city, as the check for Bonn further down expects.
    QString ReadConfigString(const QString& section, const QString& key,
                             const QString& def) override {
        if (section == QLatin1String("Value Sets") &&
            key == QLatin1String("IMPORTAUTOESCORT_COPYFIELDS"))
            return QStringLiteral("CITY");
        return def;
    }
    // Messages for other listener lists are dropped, so a test that compares GuestMessages counts
    // guest list notifications alone.
    void NotifyListeners(TQVListenerList list, quint32 message) override {
        if (list == TQVListenerList::GuestList) GuestMessages.append(message);
    }
    bool IsImporting() override { return Importing; }
    // Keeps both the current state and its history: Importing answers IsImporting while rows are
    // read, and ImportingChanges shows afterwards that the state was switched on once and off
    // once.
    void SetImporting(bool importing) override {
        Importing = importing;
        ImportingChanges.append(importing);
    }
    void ShowImportProgress(bool show) override { ProgressShown.append(show); }
    IQVRESTClient* RESTClient() override { return Server; }
    bool ServerEventOpen() override { return ServerEvent; }

    // Not owned. It stays null unless a test sets it, and ServerEvent is a separate switch, so a
    // test can offer a server while the event still counts as a local one.
    IQVRESTClient* Server = nullptr;
    bool ServerEvent = false;
    TGenericDataSet Import;
    TGenericDataSet System;
    QList<quint32> GuestMessages;
    QList<bool> ImportingChanges;
    QList<bool> ProgressShown;
    bool Importing = false;
};

// Event is declared before Services because Services is constructed with its address, and members
// are built in declaration order and destroyed in reverse. The constructor and destructor bodies
// handle the state that outlives a single test: the environment variable, the log sink and the row
// hook.
class GuestImport : public ::testing::Test {
protected:
    GuestImport() {
        qputenv("QUORVEL_PROGRAM_DIR", SourceDir().toUtf8());
        SetLanguage(QStringLiteral("EN"));
        TQVLogger::SetLogSink(&Log);
    }
    ~GuestImport() override {
        qunsetenv("QUORVEL_PROGRAM_DIR");
        // Log is a member, so the logger has to let go of it here, before the members are
        // destroyed; otherwise it would keep a pointer to a dead sink.
        TQVLogger::SetLogSink(nullptr);
        // A hook set by a test may capture the fixture's this pointer. Without this reset, an
        // import in a later test could call into a destroyed fixture.
        ProgramImportProgress().SetRowHook({});
    }
    TGuestList& Guests() { return *Event.GuestList(); }
    // Both name fields are set before UpdateGuestName, which needs them to build the display name.
    // The raw pointer is taken before the move because the unique_ptr is empty afterwards; the
    // list owns the guest, and the caller must not delete the returned pointer.
    TQV_Guest* AddGuest(const QString& first, const QString& last) {
        auto guest = std::make_unique<TQV_Guest>(&Event, nullptr);
        guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), first);
        guest->FGuestData->SetField(QStringLiteral("SURNAME"), last);
        guest->UpdateGuestName();
        TQV_Guest* g = guest.get();
        Guests().AddGuest(std::move(guest));
        return g;
    }
    QStringList Names() const {
        QStringList names;
        for (qint32 i = 0; i < Event.GuestList()->Count(); ++i)
            names.append(Event.GuestList()->GetGuest(i)->GuestName());
        return names;
    }
    // There is no range check here, so i must be below Count(). Tests assert the count or the list
    // of names first.
    QString Field(qint32 i, const char* field) const {
        return Event.GuestList()->GetGuest(i)->FGuestData->GetField(QLatin1String(field));
    }

    TQV_Event Event;
    ImportServices Services{&Event};
    FakeShell Shell;
    TRecordingSink Log;
};

TEST_F(GuestImport, InsertModeAddsEveryRowNotifiesOnceAndMarksTheEventModified) {
    // The modified flag and the recorded messages are reset so that the later checks measure the
    // import alone and not the setup of the event.
    Event.SetModified(false);
    Services.GuestMessages.clear();
    TImportResultData result;
    // The arguments are the rows, the key fields (empty when inserting), the field for each
    // column, the separator, whether to skip the first row, whether to update, and the result.
    // Here the header is skipped, the row of bare separators makes no guest, and the quotes keep
    // the semicolon inside "Bonn; Rhein", so four lines give two guests.
    Guests().ImportData({QStringLiteral("first;last;city"),
                         QStringLiteral("Anna;Berg;\"Bonn; Rhein\""),
                         QStringLiteral(";;"),
                         QStringLiteral("Jan;Weiß;Köln")},
                        QString(), QStringLiteral("FIRSTNAME,SURNAME,CITY"), QStringLiteral(";"),
                        true, false, &result);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Anna Berg"), QStringLiteral("Jan Weiß")}));
    EXPECT_EQ(Field(0, "CITY"), QStringLiteral("Bonn; Rhein"));
    EXPECT_EQ(result.EInsertCount(), 2);
    // The empty row between the two guests takes no place in the result list, so index 1 is the
    // same guest in both lists.
    EXPECT_EQ(result.AddedKeyList().at(1).Guest, Guests().GetGuest(1));
    // Two inserted guests give one message: listeners are told once for the import, not once per
    // row.
    EXPECT_EQ(Services.GuestMessages, QList<quint32>{WM_GUESTLISTCHANGE});
    EXPECT_TRUE(Event.IsModified());
    // The main window was in its importing state exactly while the rows went in, and the
    // event was busy only then.
    EXPECT_EQ(Services.ImportingChanges, (QList<bool>{true, false}));
    EXPECT_EQ(Services.ProgressShown, (QList<bool>{true, false}));
    EXPECT_FALSE(Event.IsBusy());
    EXPECT_FALSE(ProgramImportProgress().IsRunning());
}

TEST_F(GuestImport, AFullNameColumnFillsFirstAndLastNameAndAGroupIdJoinsTheGroup) {
    TImportResultData result;
    // One NAME column is split into first name and surname, and the separator is a tab. The test
    // sets up no group beforehand, so the group with the ID G1 has to come from the import itself.
    Guests().ImportData({QStringLiteral("Anna Berg\tG1")}, QString(),
                        QStringLiteral("NAME,GROUPID"), QStringLiteral("\t"), false, false,
                        &result);
    ASSERT_EQ(Guests().Count(), 1);
    EXPECT_EQ(Field(0, "FIRSTNAME"), QStringLiteral("Anna"));
    EXPECT_EQ(Field(0, "SURNAME"), QStringLiteral("Berg"));
    TQV_GuestGroup* group = Guests().GetGuest(0)->Group();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->EGroupID(), QStringLiteral("G1"));
}

// The only line counts as the header and is skipped. ShowWarnings then returns true and uses the
// plain result text, whose two arguments are both 0; compare the update test, where conflicts and
// unmatched rows make it return false.
TEST_F(GuestImport, SkippingTheOnlyRowImportsNothingAndReportsTwoZeros) {
    TScriptedPrompts prompts;
    TImportResultData result;
    Guests().ImportData({QStringLiteral("Anna,Berg")}, QString(),
                        QStringLiteral("FIRSTNAME,SURNAME"), QStringLiteral(","), true, false,
                        &result);
    EXPECT_EQ(Guests().Count(), 0);
    EXPECT_TRUE(result.ShowWarnings());
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("IMPORT_INSUPD_RESULT_OK"));
    EXPECT_EQ(prompts.Asked.at(0).args, (QVariantList{0, 0}));
}

TEST_F(GuestImport, UpdateModeUpdatesByKeyListsConflictsAndUnmatchedAndCreatesNoGuest) {
    TQV_Guest* anna = AddGuest(QStringLiteral("Anna"), QStringLiteral("Berg"));
    anna->FGuestData->SetField(QStringLiteral("PHONE"), QStringLiteral("123"));
    anna->FGuestData->SetField(QStringLiteral("EMAIL"), QStringLiteral("old@example.org"));
    TQV_Guest* jan1 = AddGuest(QStringLiteral("Jan"), QStringLiteral("Weiß"));
    TQV_Guest* jan2 = AddGuest(QStringLiteral("jan"), QStringLiteral("WEISS"));
    // Changes the surname from WEISS to weiß, which differs from the first Jan's Weiß only in
    // case. Both guests therefore have the same key once case is ignored, which is what creates
    // the conflict.
    jan2->FGuestData->SetField(QStringLiteral("SURNAME"), QStringLiteral("weiß"));
    TImportResultData result;
    // The key fields come as surname, then first name, and match regardless of case, so
    // "berg,anna" finds Anna Berg. The trailing comma in each row is an empty EMAIL value. The row
    // of blanks is ignored: it shows up neither as an update nor as unmatched.
    Guests().ImportData({QStringLiteral("berg,anna,Bonn,"), QStringLiteral("Weiß,Jan,Ulm,"),
                         QStringLiteral("Nobody,Here,Rom,"), QStringLiteral("   ")},
                        QStringLiteral("SURNAME,FIRSTNAME"),
                        QStringLiteral("SURNAME,FIRSTNAME,CITY,EMAIL"), QStringLiteral(","),
                        false, true, &result);
    EXPECT_EQ(Guests().Count(), 3);
    // Mapped values overwrite, an empty mapped value removes its field, others stay.
    EXPECT_EQ(anna->FGuestData->GetField(QStringLiteral("CITY")), QStringLiteral("Bonn"));
    EXPECT_EQ(anna->FGuestData->GetField(QStringLiteral("PHONE")), QStringLiteral("123"));
    EXPECT_TRUE(anna->FGuestData->GetField(QStringLiteral("EMAIL")).isEmpty());
    // The second guest with a key is a conflict; the first keeps the key and is updated.
    ASSERT_EQ(result.EConflictCount(), 1);
    EXPECT_EQ(result.COnflictKeyList().at(0).Guest, jan2);
    EXPECT_EQ(jan1->FGuestData->GetField(QStringLiteral("CITY")), QStringLiteral("Ulm"));
    EXPECT_TRUE(jan2->FGuestData->GetField(QStringLiteral("CITY")).isEmpty());
    EXPECT_EQ(result.EUpdateCount(), 2);
    // The reported key joins the values in the order of the key fields, surname first, and leaves
    // out the other columns such as Rom.
    EXPECT_EQ(result.UnmatchedKeyList(), QStringList{QStringLiteral("Nobody,Here")});

    TScriptedPrompts prompts;
    EXPECT_FALSE(result.ShowWarnings());
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("IMPORT_RESULT_WARNINGS"));
    // The arguments are 0 inserted and 2 updated guests, then one conflict and one unmatched row.
    // The prompt carries only these counts; the unmatched key itself is looked for in the log.
    EXPECT_EQ(prompts.Asked.at(0).args, (QVariantList{0, 2, 1, 1}));
    EXPECT_TRUE(Log.Lines.join(u'\n').contains(QStringLiteral("Nobody,Here")));
}

TEST_F(GuestImport, GeneratedEscortsTakeNamesOrTheMaskAndCountsAreBounded) {
    Services.Import.SetField(QStringLiteral("IMP_GENERATEESCORTS"), QStringLiteral("1"));
    TImportResultData result;
    // Each row tries another way to ask for escorts. Anna's count of 2 without names uses the
    // mask. Jan's quoted list wins over his count of 1: its blank entry is dropped and two names
    // remain. Ole's count is not a number, and Max's is far above the limit.
    Guests().ImportData({QStringLiteral("Anna,Berg,Bonn,2,"),
                         QStringLiteral("Jan,Weiß,Ulm,1,\"Tom Kahn, ,Eva Ott\""),
                         QStringLiteral("Ole,Lund,Oslo,abc,"),
                         QStringLiteral("Max,Mohr,Rom,100000,")},
                        QString(),
                        QStringLiteral("FIRSTNAME,SURNAME,CITY,NUM_OF_AUTOESCORTS,NAMES_OF_AUTOESCORTS"),
                        QStringLiteral(","), false, false, &result);
    const QStringList names = Names();
    // Anna: two escorts from the mask, numbered 1 and 2, with the copied city.
    ASSERT_GE(names.size(), 8);
    // Escorts are appended after all imported guests, in the order of those guests. The four rows
    // take indexes 0 to 3, so Anna's escorts are at 4 and 5 and Jan's at 6 and 7.
    EXPECT_EQ(names.mid(4, 4),
              (QStringList{QStringLiteral("Escort 1"), QStringLiteral("Escort 2"),
                           QStringLiteral("Tom Kahn"), QStringLiteral("Eva Ott")}));
    EXPECT_EQ(Field(4, "CITY"), QStringLiteral("Bonn"));
    // Each is the guest's escort: the first both ways, the second among her further escorts.
    const TGuestRelationList* relations = Event.GuestRelationList();
    const QUuid anna = Guests().GetGuest(0)->EGUID();
    const QUuid first = Guests().GetGuest(4)->EGUID();
    const QUuid second = Guests().GetGuest(5)->EGUID();
    // These three relations are dereferenced below, so a missing one has to end the test here
    // instead of crashing it.
    ASSERT_TRUE(relations->GetRelation(anna, first) && relations->GetRelation(first, anna) &&
                relations->GetRelation(anna, second));
    EXPECT_EQ(relations->GetRelation(anna, first)->reltype, QStringLiteral("ESCORT0"));
    EXPECT_EQ(relations->GetRelation(first, anna)->reltype, QStringLiteral("ESCORT0"));
    EXPECT_EQ(relations->GetRelation(anna, second)->reltype, QStringLiteral("ESCORTS1"));
    // Only the first escort is linked back to the guest. A further escort such as this one has the
    // relation from the guest to the escort and none in the other direction.
    EXPECT_EQ(relations->GetRelation(second, anna), nullptr);
    EXPECT_EQ(Guests().GetGuest(0)->Escort(), Guests().GetGuest(4));
    // "abc" makes none; 100000 is capped.
    EXPECT_EQ(Guests().Count(), 4 + 4 + kMaxAutoEscorts);
    // The escort count steers the import and is not kept as a field of the guest.
    EXPECT_TRUE(Field(0, "NUM_OF_AUTOESCORTS").isEmpty());
    EXPECT_EQ(result.EInsertCount(), 4 + 4 + kMaxAutoEscorts);
    const QString log = Log.Lines.join(u'\n');
    EXPECT_TRUE(log.contains(QStringLiteral("abc")));
    EXPECT_TRUE(log.contains(QStringLiteral("100000")));
}

TEST_F(GuestImport, EscortsAddedToGroupsWhenAsked) {
    Services.Import.SetField(QStringLiteral("IMP_GENERATEESCORTS"), QStringLiteral("1"));
    Services.Import.SetField(QStringLiteral("IMP_ADDESCORTTOGROUP"), QStringLiteral("1"));
    // Anna has no group column, yet she ends up in a group named after her, with her escort in the
    // same one. The null result shows that a caller who does not need the lists may leave them
    // out.
    Guests().ImportData({QStringLiteral("Anna,Berg,1")}, QString(),
                        QStringLiteral("FIRSTNAME,SURNAME,NUM_OF_AUTOESCORTS"),
                        QStringLiteral(","), false, false, nullptr);
    ASSERT_EQ(Guests().Count(), 2);
    TQV_GuestGroup* group = Guests().GetGuest(0)->Group();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GroupName(), QStringLiteral("Anna Berg"));
    EXPECT_EQ(Guests().GetGuest(1)->Group(), group);
}

TEST_F(GuestImport, AbortAfterTheFirstRowKeepsItMakesNoEscortsAndEndsTheImport) {
    Services.Import.SetField(QStringLiteral("IMP_GENERATEESCORTS"), QStringLiteral("1"));
    // The hook runs during the import, which makes it the place to see the busy and importing
    // states while they are on. Its abort request still lets the first row stand, but Jan's row is
    // not imported and Anna's two requested escorts are not made.
    ProgramImportProgress().SetRowHook([this](int) {
        EXPECT_TRUE(Event.IsBusy());
        EXPECT_TRUE(Services.Importing);
        ProgramImportProgress().RequestAbort();
    });
    Guests().ImportData({QStringLiteral("Anna,Berg,2"), QStringLiteral("Jan,Weiß,0")}, QString(),
                        QStringLiteral("FIRSTNAME,SURNAME,NUM_OF_AUTOESCORTS"),
                        QStringLiteral(","), false, false, nullptr);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Anna Berg")});
    EXPECT_FALSE(Services.Importing);
    EXPECT_FALSE(Event.IsBusy());

    // Stop ends the rows but still makes the escorts of the guests imported so far.
    ProgramImportProgress().SetRowHook([](int) { ProgramImportProgress().RequestStop(); });
    // The earlier abort does not carry over into this import. Ole is imported before the stop
    // takes effect and gets his one escort, while Max's row is left out. Anna gets no late
    // escorts, and the mask numbering starts at 1.
    Guests().ImportData({QStringLiteral("Ole,Lund,1"), QStringLiteral("Max,Mohr,0")}, QString(),
                        QStringLiteral("FIRSTNAME,SURNAME,NUM_OF_AUTOESCORTS"),
                        QStringLiteral(","), false, false, nullptr);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Anna Berg"), QStringLiteral("Ole Lund"),
                                    QStringLiteral("Escort 1")}));
}

TEST_F(GuestImport, GuestsNamingTheSameMissingEscortShareOneNewEscort) {
    // Three rows give four guests: Tom Kahn is missing and is created once, after the imported
    // rows, at index 3, although two rows name him. Jan names Anna Berg, who comes from the same
    // import, so that link needs no new guest.
    Guests().ImportData({QStringLiteral("Anna,Berg,Tom Kahn"), QStringLiteral("Eva,Ott,Tom Kahn"),
                         QStringLiteral("Jan,Weiß,Anna Berg")},
                        QString(), QStringLiteral("FIRSTNAME,SURNAME,ESCORT_NAME"),
                        QStringLiteral(","), false, false, nullptr);
    ASSERT_EQ(Guests().Count(), 4);
    TQV_Guest* tom = Guests().GetGuest(3);
    EXPECT_EQ(tom->GuestName(), QStringLiteral("Tom Kahn"));
    TGuestRelationList* relations = Event.GuestRelationList();
    for (qint32 i : {0, 1}) {
        const TQV_Guest* g = Guests().GetGuest(i);
        ASSERT_NE(relations->GetRelation(g->EGUID(), tom->EGUID()), nullptr) << i;
        EXPECT_NE(relations->GetRelation(tom->EGUID(), g->EGUID()), nullptr) << i;
    }
    // An existing guest of that name is linked, not created again.
    EXPECT_NE(relations->GetRelation(Guests().GetGuest(2)->EGUID(), Guests().GetGuest(0)->EGUID()),
              nullptr);
}

TEST_F(GuestImport, GroupRowsMakeGroupsWithPlaceholderMembers) {
    TImportResultData result;
    // Group rows take no key fields. "Chor;2;1;" makes one group with 2 + 1 placeholder guests,
    // the empty last count adding none, and the row of bare separators makes no group. The insert
    // count of 3 is therefore the number of guests, not of groups.
    Guests().ImportDataGroup({QStringLiteral("name;m;f;x"), QStringLiteral("Chor;2;1;"),
                              QStringLiteral(";;;")},
                             QStringLiteral("GROUPNAME,NUM_OF_GROUPMALES,NUM_OF_GROUPFEMALES,"
                                            "NUM_OF_GROUPMIXED"),
                             QStringLiteral(";"), true, &result);
    ASSERT_EQ(Event.GroupList()->Count(), 1);
    TQV_GuestGroup* choir = Event.GroupList()->GetGroup(0);
    EXPECT_EQ(choir->GroupName(), QStringLiteral("Chor"));
    EXPECT_EQ(choir->GuestCount(), 3);
    EXPECT_EQ(result.EInsertCount(), 3);
    // A row naming the group by GUID fills it up instead of making another.
    Guests().ImportDataGroup({choir->EGUID().toString() + QStringLiteral(";0;0;1")},
                             QStringLiteral("guestgroup_ID,NUM_OF_GROUPMALES,NUM_OF_GROUPFEMALES,"
                                            "NUM_OF_GROUPMIXED"),
                             QStringLiteral(";"), false, nullptr);
    EXPECT_EQ(Event.GroupList()->Count(), 1);
    EXPECT_EQ(choir->GuestCount(), 4);
}

// What reaches the server, by guest name: "+" created, "~" queued for the batch, "-" deleted;
// a relation by the names of its two guests ("+Anna Berg>Tom Kahn").
class RecordingServer : public IQVRESTClient {
public:
    // The event is borrowed, not owned, and is needed to turn the guest IDs of a relation into
    // names. It must outlive the server object.
    explicit RecordingServer(const TQV_Event* event) : FEvent(event) {}
    void UpdateDatasetFromJSON(IQV_RESTObject*, TGenericDataSet*, const QJsonObject&) override {}
    void CreateRESTObject(IQV_RESTObject* obj) override {
        Calls << u'+' + Name(obj);
        // The server now has it.
        obj->SetAuditDataJson({{"Ts_create", "/Date(5000)/"}, {"Ts_modif", "/Date(5000)/"}});
    }
    void MarkModified(IQV_RESTObject* obj) override { Calls << u'~' + Name(obj); }
    void DeleteRESTObject(IQV_RESTObject* obj) override { Calls << u'-' + Name(obj); }
    QStringList Calls;

private:
    // A relation is written as its two guests in their stored direction, so a link both ways gives
    // two different entries. A guest the event no longer finds appears as "?" instead of causing a
    // null access.
    QString Name(IQV_RESTObject* obj) const {
        const auto* relation = dynamic_cast<const TGuestRelation*>(obj);
        if (!relation) return obj->GetRESTDisplayName();
        const auto guest = [this](const QUuid& id) {
            const TQV_Guest* g = FEvent->GetGuest(id);
            return g ? g->GuestName() : QStringLiteral("?");
        };
        return guest(relation->guestID1) + u'>' + guest(relation->guestID2);
    }
    const TQV_Event* FEvent;
};

// Into an event kept on the server, new guests and the escorts made for them are created there,
// then the relations the import made between them (never before their guests), and updated
// guests go to the batch; an event of a local file sends nothing.
TEST_F(GuestImport, AnImportIntoAServerEventReachesTheServer) {
    RecordingServer server(&Event);
    Services.Server = &server;
    TQV_Guest* anna = AddGuest(QStringLiteral("Anna"), QStringLiteral("Berg"));
    // Puts the first Anna on the server before the rounds start, so that a later change to her is
    // an update and not a creation. The entry this call records is cleared right after.
    server.CreateRESTObject(anna);
    server.Calls.clear();
    Services.Import.SetField(QStringLiteral("IMP_GENERATEESCORTS"), QStringLiteral("1"));
    // The server object is present in both rounds and only ServerEvent changes, so the silent
    // first round shows that an available client alone is not enough for the import to send
    // anything.
    for (const bool serverEvent : {false, true}) {
        SCOPED_TRACE(serverEvent);
        Services.ServerEvent = serverEvent;
        // Insert mode does not match existing guests, so this adds a second Anna Berg beside the
        // one already there. Jan gets a generated escort from his count, and the new Anna gets Tom
        // Kahn by name.
        Guests().ImportData({QStringLiteral("Jan;Weiß;1;"), QStringLiteral("Anna;Berg;;Tom Kahn")}, QString(),
                            QStringLiteral("FIRSTNAME,SURNAME,NUM_OF_AUTOESCORTS,ESCORT_NAME"), QStringLiteral(";"), false,
                            false, nullptr);
        // Two guests now share the key Anna Berg. The first in the list, already on the server, is
        // updated, and the second is a conflict, so a single entry is queued.
        Guests().ImportData({QStringLiteral("Anna;Berg;Bonn")}, QStringLiteral("FIRSTNAME,SURNAME"),
                            QStringLiteral("FIRSTNAME,SURNAME,CITY"), QStringLiteral(";"), false, true, nullptr);
        // Takes the calls of both imports together and leaves the record empty. In the server
        // round that is four guests, four relations and one update, hence the nine checked below.
        const QStringList calls = std::exchange(server.Calls, {});
        if (serverEvent) {
            // The guests in the order of the list, then the relations (in no order of theirs),
            // then the update.
            ASSERT_EQ(calls.size(), 9) << calls.join(u',').toStdString();
            EXPECT_EQ(calls.mid(0, 4), (QStringList{QStringLiteral("+Jan Weiß"), QStringLiteral("+Anna Berg"),
                                                    QStringLiteral("+Escort 1"), QStringLiteral("+Tom Kahn")}));
            QStringList relations = calls.mid(4, 4);
            relations.sort();
            // Each of the two pairs is linked in both directions, which makes four relations.
            // Sorting both sides the same way keeps the check independent of the order in which
            // relations are sent.
            EXPECT_EQ(relations, (QStringList{QStringLiteral("+Anna Berg>Tom Kahn"), QStringLiteral("+Escort 1>Jan Weiß"),
                                              QStringLiteral("+Jan Weiß>Escort 1"), QStringLiteral("+Tom Kahn>Anna Berg")}));
            EXPECT_EQ(calls.last(), QStringLiteral("~Anna Berg"));
        } else {
            EXPECT_TRUE(calls.isEmpty()) << calls.join(u',').toStdString();
        }
        // The next round starts with only Anna, whom the server has.
        while (Guests().Count() > 1) TQV_Guest::Delete(Guests().GetGuest(1));
        // Deleting the guests of this round may itself be recorded, so the list is cleared again
        // before the next round compares it.
        server.Calls.clear();
    }
}

// A placeholder is replaced by the escort number for {#}, or by a field found through its label or
// its own name. An unknown or empty placeholder becomes nothing, and one without a closing brace
// stays as written. With number 3, "{}{#}{#}" gives "33".
TEST(GuestImportNames, PlaceholdersOfTheEscortNameMask) {
    TGuestDataset record;
    record.SetField(QStringLiteral("SURNAME"), QStringLiteral("Berg"));
    record.SetField(QStringLiteral("CITY"), QStringLiteral("Bonn"));
    TFieldLabelMap labels;
    // Maps the label a user sees to the field behind it, so {Nachname} reads SURNAME and gives
    // Berg. CITY has no label here and is reached by its field name.
    labels.Add(QStringLiteral("Nachname"), QStringLiteral("SURNAME"));
    const struct {
        const char* mask;
        const char* expected;
    } cases[] = {
        {"Escort {#}", "Escort 3"},
        {"Begleitung von {Nachname}", "Begleitung von Berg"},
        {"{CITY}-{#}", "Bonn-3"},
        {"{Unknown}x", "x"},
        {"Open {Nachname", "Open {Nachname"},
        {"{}{#}{#}", "33"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeEscortName(QString::fromUtf8(c.mask), 3, record, labels),
                  QString::fromUtf8(c.expected))
            << c.mask;
}

TEST(ImportProgress, RemainingTimeFromElapsedTimeAndPosition) {
    // The estimate is elapsed time times remaining rows divided by rows done: 5000 * 30 / 10 =
    // 15000.
    EXPECT_EQ(TImportProgress::RemainingMs(5000, 10, 40), 15000);
    // With no row done there is nothing to divide by, and -1 stands for no estimate.
    EXPECT_EQ(TImportProgress::RemainingMs(5000, 0, 40), -1);
    EXPECT_EQ(TImportProgress::RemainingMs(999, 3, 4), 333);
    // A fast import, faster than a millisecond per row, still estimates the rest.
    EXPECT_EQ(TImportProgress::RemainingMs(4350, 5000, 10000), 4350);
    // The product has to be formed before the division: 1 * 6 / 3 = 2, whereas 1 / 3 in whole
    // milliseconds would already be 0. Multiplying first is also what makes the next case exceed
    // 64 bits, since 2^40 times nearly 2^30 is about 2^70.
    EXPECT_EQ(TImportProgress::RemainingMs(1, 3, 9), 2);
    // An estimate past the range of the clock saturates instead of overflowing.
    EXPECT_EQ(TImportProgress::RemainingMs(qint64(1) << 40, 1, 1 << 30),
              std::numeric_limits<qint64>::max());
}

} // namespace
