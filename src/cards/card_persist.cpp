#include "cards/card_persist.h"

#include "cards/card_config.h"
#include "cards/card_store.h"
#include "eventdata/data_services.h"
#include "foundation/errors.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "reports/report_output.h"
#include "server/rest_object.h"

#include <QDir>

namespace qv {

namespace {

QString gCardEventDatabase;

IQVRESTClient* OnlineClient() {
    IQVDataServices* services = GetDataServices();
    IQVRESTClient* client = services != nullptr ? services->RESTClient() : nullptr;
    return client != nullptr && client->IsOnline() ? client : nullptr;
}

// Writes the user's card file and the event database's card data; the reasons of failures
// joined by line breaks.
bool WriteUserCards(QString* error) {
    // Place cards and tickets print the layouts as they are now.
    NoteReportSourcesChanged();
    QStringList reasons;
    TQVCardStore& store = ProgramCards();
    const QString file = GetUserDataPath(QLatin1String(UserCardFileName));
    if (const QString reason = store.SaveCardConfig(file, true); !reason.isEmpty()) reasons << reason;
    if (!gCardEventDatabase.isEmpty()) {
        try {
            store.SaveCardConfigDatabase(gCardEventDatabase);
        } catch (const EQVError& e) {
            reasons << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(gCardEventDatabase), e.Message());
        }
    }
    for (const QString& r : std::as_const(reasons)) TQVLogger::Log(QStringLiteral("Cards not stored: ") + r);
    if (error != nullptr) *error = reasons.join(u'\n');
    return reasons.isEmpty();
}

void TellServer(IQV_RESTObject* obj, bool isNew) {
    IQVRESTClient* client = OnlineClient();
    if (client == nullptr) return;
    if (isNew)
        client->CreateRESTObject(obj);
    else
        client->MarkModified(obj);
}

} // namespace

void SetCardEventDatabase(const QString& filename) {
    gCardEventDatabase = filename;
}

QString CardEventDatabase() {
    return gCardEventDatabase;
}

bool StoreCardLayout(TQV_CardLayout* layout, bool isNew, QString* error) {
    if (layout != nullptr) TellServer(layout, isNew);
    return WriteUserCards(error);
}

bool RemoveCardLayout(const QString& name, QString* error) {
    TQV_CardLayout* layout = ProgramCards().Layouts().FindItemByName(name);
    if (layout == nullptr) {
        if (error != nullptr) *error = QStringLiteral("There is no card layout \"%1\"").arg(name);
        return false;
    }
    if (IQVRESTClient* client = OnlineClient()) client->DeleteRESTObject(layout);
    delete layout; // leaves its collection
    return WriteUserCards(error);
}

bool StoreCardFormat(TQV_CardFormat* format, bool isNew, QString* error) {
    if (format != nullptr) TellServer(format, isNew);
    return WriteUserCards(error);
}

bool RemoveCardFormat(const QString& name, QString* error) {
    TQVCardStore& store = ProgramCards();
    TQV_CardFormat* format = store.Formats().FindItemByName(name);
    if (format == nullptr) {
        if (error != nullptr) *error = QStringLiteral("There is no card format \"%1\"").arg(name);
        return false;
    }
    if (IQVRESTClient* client = OnlineClient()) client->DeleteRESTObject(format);
    // Layouts must not keep the freed format.
    QList<TQV_CardLayout*> users;
    for (TQV_CardLayout* l : store.Layouts().LayoutList())
        if (l->CardFormat() == format) users << l;
    store.Formats().Free(format);
    for (TQV_CardLayout* l : std::as_const(users)) l->ResolveCardFormat(&store.Formats());
    return WriteUserCards(error);
}

} // namespace qv
