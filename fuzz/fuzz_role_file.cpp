// Role files ("roles.xml"): loaded into a role configuration as the role manager does,
// resolved, and written again.

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/role.h"
#include "foundation/graphics_resources.h"
#include "fuzz_support.h"

using namespace qv;

namespace {

// Answers the readers' service calls with fixed values: no data set, the caller's default for
// settings, no section lines. Only Roles is set anew for each run.
class TFuzzServices : public IQVDataServices {
public:
    TGenericDataSet* GetDataSetByName(const QString&) override { return nullptr; }
    QString ReadConfigString(const QString&, const QString&, const QString& def) override { return def; }
    QStringList ReadDefaultsSectionValues(const QString&) override { return {}; }
    TRoleConfig* RoleConfig() override { return Roles; }
    TQV_Event* CurrentEvent() override { return &Event; }
    TQV_Event Event;
    // Not owned; points to the local config of the running input and is null between runs.
    TRoleConfig* Roles = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFuzzServices services;
    static const bool resources = (InitGraphicsResources(), true);
    Q_UNUSED(resources);
    SetDataServices(&services);
    const QString path = fuzz::ScratchFile(fuzz::Bytes(data, size), QStringLiteral(".roles.xml"));
    TRoleConfig config;
    // Set before loading, so that code which asks the services for the role configuration during
    // loading or resolving gets this one.
    services.Roles = &config;
    QString error;
    if (config.LoadRoleConfig(path, &error)) {
        config.ResolveRoleConfig();
        try {
            config.SaveRoleConfig(path + QStringLiteral(".out"));
        } catch (...) {
        }
    }
    // config dies on return while services is static, so the pointer must not be left behind.
    services.Roles = nullptr;
    return 0;
}
