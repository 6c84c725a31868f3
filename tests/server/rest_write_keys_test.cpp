// No write sends a key the program did not read: an object whose own record holds no key where
// the server's copy it read has one (a row read before the object its key names, a member the
// program never keeps) leaves the server's key as it is, and a key member of its address goes as
// the address names it. Each way a write goes: alone, in the batch of changes, and in a
// synchronisation of its list.

#include "common/rest_module_fixture.h"
#include "eventdata/generic_data_set.h"
#include "server/guid_text.h"
#include "server/rest_module.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using test::TTestGuest;

// A guest whose record holds no group and, where asked, not its own key either.
class TKeyLosingGuest : public TTestGuest {
public:
    using TTestGuest::TTestGuest;
    bool FLosesOwnKey = false;
    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override {
        TTestGuest::GetDBData(dbdata);
        dbdata->RemoveField(QStringLiteral("FK_guestgroup_ID"));
        if (FLosesOwnKey) dbdata->SetField(QStringLiteral("Person_ID"), QStringLiteral("00000000-0000-0000-0000-000000000000"));
    }
};

// The list of that one guest.
class TOneGuestList : public IQV_RESTObjectList {
public:
    TOneGuestList(IQV_RESTObject* guest, const QUuid& event) : FGuest(guest), FEvent(event) {}
    QList<IQV_RESTObject*> GetEntryList() const override { return {FGuest}; }
    QString GetObjectClassName() const override { return QStringLiteral("TOneGuestList"); }
    void CreateObjectFromJSON(const QJsonValue&, IQV_RESTObject*&) override {}
    QString GetRESTEntity() const override { return QStringLiteral("Guest"); }
    QString GetRESTURI() const override { return QStringLiteral("Guests?$filter=FK_event_ID eq ") + GUIDToODataLiteral(FEvent); }
    void Delete(IQV_RESTObject*) override {}
    void SetModified(bool) override {}
    bool IsModified() const override { return false; }
    void NotifyUpdate() override {}

private:
    IQV_RESTObject* FGuest;
    QUuid FEvent;
};

class RESTWriteKeys : public test::TRESTModuleTest {
protected:
    QJsonObject Stored() const {
        for (const QJsonValue& v : server.Dump(QStringLiteral("Guests")))
            if (GetJSONGUID(v.toObject(), QStringLiteral("Person_ID")) == person) return v.toObject();
        return {};
    }

    QUuid event = QUuid::createUuid();
    QUuid person = QUuid::createUuid();
    QUuid family = QUuid::createUuid();
};

TEST_F(RESTWriteKeys, AWriteLeavesTheKeysItReadWhereTheRecordHoldsNone) {
    const struct {
        const char* name;
        std::function<void(TKeyLosingGuest&)> write;
    } ways[] = {
        {"alone", [this](TKeyLosingGuest& g) { EXPECT_EQ(module.UpdateRESTObjectStatus(&g) / 100, 2); }},
        {"in the batch of changes",
         [this](TKeyLosingGuest& g) {
             QSignalSpy run(&module, &TQVRESTModule::PersistRunFinished);
             module.MarkModified(&g);
             ASSERT_TRUE(run.wait(20000));
             EXPECT_TRUE(run.at(0).at(0).toBool()) << "the batch was refused";
         }},
        {"in a synchronisation",
         [this](TKeyLosingGuest& g) {
             TOneGuestList list(&g, event);
             EXPECT_TRUE(module.SyncList(&list, IQVRESTClient::smTwoWay));
         }},
    };
    server.Seed(QStringLiteral("Guestgroups"), {test::StoredLongAgo({{QStringLiteral("FK_event_ID"), GUIDToText36(event)},
                                                                   {QStringLiteral("Guestgroup_ID"), GUIDToText36(family)}})});
    for (const auto& way : ways)
        for (const bool ownkey : {false, true}) {
            SCOPED_TRACE(testing::Message() << way.name << (ownkey ? ", its own key lost too" : ""));
            server.Seed(QStringLiteral("Guests"), {test::StoredLongAgo({{QStringLiteral("FK_event_ID"), GUIDToText36(event)},
                                                              {QStringLiteral("Person_ID"), GUIDToText36(person)},
                                                              {QStringLiteral("FIRSTNAME"), QStringLiteral("Dora")},
                                                              {QStringLiteral("FK_guestgroup_ID"), GUIDToText36(family)}})});
            TKeyLosingGuest dora(&module, event, person);
            dora.FLosesOwnKey = ownkey;
            ASSERT_EQ(module.ReadRESTObjectAnswered(&dora), 200);
            dora.Data().SetField(QStringLiteral("CITY"), QStringLiteral("Bonn"));
            dora.SetModified(true);
            way.write(dora);
            const QJsonObject stored = Stored();
            EXPECT_EQ(stored.value(QStringLiteral("CITY")).toString(), QStringLiteral("Bonn")) << "the change did not go";
            EXPECT_EQ(GetJSONGUID(stored, QStringLiteral("FK_guestgroup_ID")), family) << "the group's key went";
            module.WaitForPersistRun();
        }
}

} // namespace
} // namespace qv
