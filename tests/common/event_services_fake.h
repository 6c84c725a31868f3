#pragma once

// Data services of an open event, installed for as long as the object lives. Shared by the
// tests and the benchmarks, so it needs no test framework.

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/role.h"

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

} // namespace qv::test
