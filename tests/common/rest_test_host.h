/*
 * Stands in for the application around the server module: the host answers queries from public
 * fields and a fixed login name, and turns notifications into counters, a list or a stored pointer
 * that a test can check afterwards.
 */
#pragma once

// What the server-module tests put around the module: a host with its own settings file,
// secret file and busy flags, and a log sink that keeps the lines.

#include "foundation/ini_file.h"
#include "foundation/shell_services.h"
#include "server/rest_module.h"
#include "server/secret_store.h"

#include <QStringList>

namespace qv::test {

// Nothing locks the list, so no thread may add a line while another adds or searches.
class TLogCollector : public IQVLogSink {
public:
    QStringList lines;
    void AddLine(const QString& line) override { lines << line; }
    bool Contains(const QString& part) const {
        for (const QString& l : lines)
            if (l.contains(part)) return true;
        return false;
    }
    // Counts lines, not hits: a line that holds the part twice adds 1.
    qsizetype CountOf(const QString& part) const {
        qsizetype n = 0;
        for (const QString& l : lines)
            if (l.contains(part)) ++n;
        return n;
    }
};

class TTestHost : public IQVRESTHost {
public:
    // Both stores get paths inside the given folder, so hosts need a folder each to keep their
    // settings and secrets apart.
    explicit TTestHost(const QString& folder)
        : ini(folder + QStringLiteral("/qvuser.ini")), secrets(folder + QStringLiteral("/qvsecrets.json")) {}
    TUTF8IniFile ini;
    TQVFileSecretStore secrets;
    bool loading = false;
    bool syncing = false;
    bool importing = false;
    bool exiting = false;
    int saved = 0;
    int logshown = 0;
    int unsaved = 0;
    QStringList statusmessages;
    TQV_User* user = nullptr;

    TCustomIniFile* UserSettings() override { return &ini; }
    IQVSecretStore* SecretStore() override { return &secrets; }
    QString LoginName() override { return QStringLiteral("planner"); }
    bool IsLoading() override { return loading; }
    bool IsSyncing() override { return syncing; }
    bool IsImporting() override { return importing; }
    bool IsExiting() override { return exiting; }
    // Writes the fields that IsLoading and IsSyncing report, so the caller sees its own flags
    // again; no host method changes importing or exiting, a test sets those directly.
    void SetBusyFlags(bool l, bool s) override {
        loading = l;
        syncing = s;
    }
    void MarkEventSaved() override { ++saved; }
    void ShowLogConsole() override { ++logshown; }
    void ShowStatusMessage(const QString& text) override { statusmessages << text; }
    void MarkEventUnsaved() override { ++unsaved; }
    void SetCurrentUser(TQV_User* u) override { user = u; }
};

} // namespace qv::test
