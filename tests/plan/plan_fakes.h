#pragma once

// Fakes shared by the plan-object tests: a room root that counts renumbering and view
// notifications, an info label, a seat with a role, a shell that records its calls and an open
// event whose seats can take guests.

#include "common/event_services_fake.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "eventdata/room_seating.h"
#include "plan/guest.h"
#include "plan/plan_services.h"
#include "plan/plan_xml.h"
#include "plan/qv_object.h"
#include "plan/seat.h"

#include <QBuffer>
#include <QRectF>

#include <gtest/gtest.h>

#include <memory>

namespace qv::test {

class FakeRoot : public TQV_Object, public IQVTreeRoot {
public:
    explicit FakeRoot(const TGPRect& r = {0, 0, 600, 600}) : TQV_Object(qvGroup, nullptr, r) {}
    IQVTreeRoot* AsTreeRoot() override { return this; }
    void RenumberTree() override {
        ++Renumbered;
        TQV_OBjectList tables;
        GetTables(tables);
        for (qsizetype i = 0; i < tables.size(); ++i)
            tables[i]->SetTableIdx(qint32(i));
    }
    void NotifyViewsTreeChanged() override { ++ViewNotifications; }
    int Renumbered = 0;
    int ViewNotifications = 0;
};

// A plain object that counts as a table.
class FakeTable : public TQV_Object {
public:
    FakeTable(TQV_Object* parent, const TGPRect& r) : TQV_Object(qvTable, parent, r) {}
    bool IsTable() const override { return true; }
};

class FakeLabel : public TQV_Object, public IQVInfoLabel {
public:
    explicit FakeLabel(const QRectF& drawrect = {})
        : TQV_Object(qvLabel, nullptr, {0, 0, 10, 10}), DrawRect(drawrect) {}
    void SetLinkedObject(TQV_Object* obj) override { Linked = obj; }
    QRectF GetLabelDrawRect() const override { return DrawRect; }
    void ResetEvaluation() override { ++Resets; }
    TQV_Object* CreateCopy(TQV_Object* aParent, bool, bool) override {
        auto* copy = new FakeLabel(DrawRect);
        if (aParent) aParent->AddLabel(copy);
        return copy;
    }
    QRectF DrawRect;
    TQV_Object* Linked = nullptr;
    int Resets = 0;
};

class FakeSeat : public TQV_Object, public IQVSeatRole {
public:
    FakeSeat(TQV_Object* parent, const TGPRect& r, TSeatRole role)
        : TQV_Object(qvChair, parent, r), Role(role) {}
    TSeatRole GetSeatRole() const override { return Role; }
    void SetSeatRole(TSeatRole role) override { Role = role; }
    TSeatRole Role;
};

class FakeShell : public IQVPlanShell {
public:
    FakeShell() { SetPlanShell(this); }
    ~FakeShell() override { SetPlanShell(nullptr); }
    void SetEModified(bool) override {}
    void NotifySeatListChange(qint32) override { ++SeatListChanges; }
    float GetSeatDistance() override { return 150; }
    bool PromptValue(const QString&, QString&) override { return false; }
    bool PromptValues3(const QString&, QString&, QString&, QString&) override { return false; }
    void ShowInformationFmt(const QString&, const QStringList&, qint32) override {}
    const void* GuestListTree(int index) override { return Trees[index]; }
    void UpdateGuestTree() override {}
    void UpdateSeatTree() override {}
    int SeatListChanges = 0;
    const void* Trees[2] = {nullptr, nullptr};
};

// An open event with its services and a shell, for tests that seat guests.
// A new guest of the event with the first name.
inline TQV_Guest* AddNamedGuest(TQV_Event& event, const QString& name) {
    auto guest = std::make_unique<TQV_Guest>(&event, nullptr);
    guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), name);
    TQV_Guest* g = guest.get();
    event.GuestList()->AddGuest(std::move(guest));
    return g;
}

// A 60 by 60 square seat at (x, 0) of the parent, filed in the event's seat index.
inline TQV_Seat* AddIndexedSeat(TQV_Event& event, TQV_Object* parent, int x) {
    TQV_Seat* seat = TQV_Seat::CreateSeat(parent, {x, 0, 60, 60}, soTopOfTable, slpTop, false);
    event.RoomSeating()->AddSeatList({seat});
    return seat;
}

struct EventScope {
    TQV_Guest* AddGuest(const QString& name, TRoleID role = 0) {
        TQV_Guest* g = AddNamedGuest(Event, name);
        g->FRoleID = role;
        return g;
    }
    TQV_Event Event;
    FakeEventServices Services{&Event};
    FakeShell Shell;
};

// The plan XML an object writes.
inline QByteArray WrittenXML(const TQV_Object& obj) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    obj.WriteXML(buf);
    return buf.data();
}

// The first object of the XML text as class T; a test failure and nullptr when the text is
// refused or holds an object of another class.
template <typename T> std::unique_ptr<T> ParseAs(const QByteArray& xml) {
    QString err;
    std::unique_ptr<TQV_Object> obj = ParsePlanObjectXML(xml, err);
    EXPECT_TRUE(obj) << err.toStdString();
    auto* typed = dynamic_cast<T*>(obj.get());
    EXPECT_TRUE(typed) << xml.toStdString();
    if (typed) (void)obj.release();
    return std::unique_ptr<T>(typed);
}

} // namespace qv::test
