#pragma once

// A stand-in for the application shell: a program configuration the test sets, and the
// language kept in memory. Only for tests that link the foundation.

#include "foundation/ini_file.h"
#include "foundation/shell_services.h"

#include <QString>

#include <memory>

namespace qv::test {

class TFakeShell : public IQVShellServices {
public:
    TCustomIniFile* ProgramConfig() override { return Config.get(); }
    QString StoredLanguage() override { return Language; }
    void StoreLanguage(const QString& code) override { Language = code; }
    QString GetEventFileName() override { return QStringLiteral("NewEvent.qve"); }

    std::unique_ptr<TCustomIniFile> Config;
    QString Language;
};

} // namespace qv::test
