#pragma once

// Data services of an open event, installed for as long as the object lives. Shared by the
// tests and the benchmarks, so it needs no test framework.

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "plan/guest.h"

#include <memory>

namespace qv::test {

// Data services of an open event with its room seating, so that seats can take guests.
class FakeEventServices : public IQVDataServices {
public:
    explicit FakeEventServices(TQV_Event* event) : Event(event) { SetDataServices(this); }
    ~FakeEventServices() override { SetDataServices(nullptr); }
    TGenericDataSet* GetDataSetByName(const QString&) override { return nullptr; }
    QString ReadConfigString(const QString&, const QString&, const QString& def) override {
        return def;
    }
    QStringList ReadDefaultsSectionValues(const QString&) override { return {}; }
    TRoleConfig* RoleConfig() override { return &Roles; }
    TQV_Event* CurrentEvent() override { return Event; }
    TQV_Event* Event;
    TRoleConfig Roles;
};

// Adds a guest with first name, surname and, when given, an e-mail address to the event.
inline TQV_Guest* AddNamedGuest(TQV_Event& event, const QString& first, const QString& last,
                                const QString& email = {}) {
    auto guest = std::make_unique<TQV_Guest>(&event, nullptr);
    guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), first);
    guest->FGuestData->SetField(QStringLiteral("SURNAME"), last);
    if (!email.isNull()) guest->FGuestData->SetField(QStringLiteral("EMAIL"), email);
    TQV_Guest* g = guest.get();
    event.GuestList()->AddGuest(std::move(guest));
    return g;
}

} // namespace qv::test
