#include "foundation/shell_services.h"

#include "foundation/localization.h"

namespace qv {

namespace {

// Answers for the foundation when no shell is installed.
class TStandaloneServices : public IQVShellServices {
public:
    TCustomIniFile* ProgramConfig() override { return nullptr; }
    QString StoredLanguage() override { return FLanguage; }
    void StoreLanguage(const QString& code) override { FLanguage = code; }
    QString GetEventFileName() override {
        return LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("NEW_EVENT_FILENAME"),
                              QStringLiteral("NewEvent.qve"));
    }

private:
    QString FLanguage;
};

// Built on first use and kept until the program ends, so a language stored here survives a shell
// being installed and removed.
TStandaloneServices& Standalone() {
    static TStandaloneServices services;
    return services;
}

IQVShellServices* gServices = nullptr;

} // namespace

void SetShellServices(IQVShellServices* services) {
    gServices = services;
}

IQVShellServices& ShellServices() {
    return gServices ? *gServices : Standalone();
}

} // namespace qv
