/*
 * Holds the one process-wide pointer through which records reach the application, and resolves
 * field paths against the data sets that application offers. The base class answers for a host
 * without a user, an event, a server client or listeners, so an implementer must supply just the
 * pure virtual lookups. GetFieldValue and SetFieldValue hand this object to the free path
 * functions, which call back its GetDataSetByName or ReadConfigString. The two MarkServerObject
 * functions go through ServerEventClient and do nothing while it gives nullptr.
 */
#include "eventdata/data_services.h"

#include "eventdata/generic_data_set.h"
#include "server/rest_object.h"

#include <atomic>

namespace qv {

namespace {

// The atomic protects the pointer itself, not the object: a caller that has already loaded it is
// not kept from using an object that has since been unregistered.
std::atomic<IQVDataServices*> gDataServices{nullptr};

} // namespace

TQVDatatype IQVDataServices::GetGuestFieldDatatype(const QString& fieldname) {
    Q_UNUSED(fieldname);
    return qvUndefined;
}

const IQVEntityMetadata* IQVDataServices::GetEntityMetadata() {
    return nullptr;
}

QString IQVDataServices::GetFieldValue(const QString& path, const TGenericDataSet* defaultdataset,
                                       bool& bfound) {
    return GetFieldValueByPath(this, path, defaultdataset, bfound);
}

bool IQVDataServices::SetFieldValue(const QString& path, TGenericDataSet* defaultdataset,
                                    const QString& value) {
    return SetFieldValueByPath(this, path, defaultdataset, value);
}

bool IQVDataServices::IsLoading() {
    return false;
}

TQV_User* IQVDataServices::CurrentUser() {
    return nullptr;
}

void IQVDataServices::NotifyListeners(TQVListenerList list, quint32 message) {
    Q_UNUSED(list);
    Q_UNUSED(message);
}

IQVRESTClient* IQVDataServices::RESTClient() {
    return nullptr;
}

// Asks the virtual RESTClient, so overriding that alone also changes this answer.
bool IQVDataServices::ServerEventOpen() {
    return RESTClient() != nullptr;
}

bool IQVDataServices::IsSyncing() {
    return false;
}

bool IQVDataServices::IsImporting() {
    return false;
}

void IQVDataServices::SetImporting(bool importing) {
    Q_UNUSED(importing);
}

void IQVDataServices::ShowImportProgress(bool show) {
    Q_UNUSED(show);
}

bool IQVDataServices::InListUpdate() {
    return false;
}

void IQVDataServices::EventModifiedChanged(TQV_Event*) {}

TQV_Event* IQVDataServices::CurrentEvent() {
    return nullptr;
}

TRoleConfig* IQVDataServices::RoleConfig() {
    return nullptr;
}

TQV_Defaulter* IQVDataServices::Defaulter() {
    return nullptr;
}

void SetDataServices(IQVDataServices* services) {
    gDataServices.store(services);
}

IQVDataServices* GetDataServices() {
    return gDataServices.load();
}

IQVRESTClient* ServerEventClient() {
    IQVDataServices* services = GetDataServices();
    if (services == nullptr || !services->ServerEventOpen()) return nullptr;
    return services->RESTClient();
}

void MarkServerObjectModified(IQV_RESTObject* obj) {
    if (obj == nullptr) return;
    if (IQVRESTClient* client = ServerEventClient()) client->MarkModified(obj);
}

void MarkServerObjectModifiedAfterSync(IQV_RESTObject* obj) {
    if (obj == nullptr) return;
    if (IQVRESTClient* client = ServerEventClient()) client->MarkModifiedAfterSync(obj);
}

QString ProgramCurrency() {
    bool found = false;
    IQVDataServices* services = GetDataServices();
    const QString currency =
        services ? services->GetFieldValue(QStringLiteral("SYSTEMDATA.SYS_CURRENCY"), nullptr, found) : QString();
    // `found` decides, not the text: a field reported as found but holding only blanks gives an
    // empty currency, while no services or no such field gives the euro sign.
    return found ? currency.trimmed() : QStringLiteral("€");
}

QString GetFieldValueByPath(IQVDataServices* services, const QString& path,
                            const TGenericDataSet* defaultdataset, bool& bfound) {
    bfound = false;
    const qsizetype dot = path.indexOf(u'.');
    // In "SYSTEMDATA.SYS_CURRENCY" the dot is at 10, giving the set "SYSTEMDATA" and the field
    // "SYS_CURRENCY"; "NAME" (-1) and ".NAME" (0) go whole to the default record. Only the first
    // dot splits, so later ones stay in the field name.
    if (dot < 1) {
        if (!defaultdataset) return QString();
        return defaultdataset->GetField(path, bfound);
    }
    if (!services) return QString();
    const QString setname = path.left(dot);
    const QString fieldname = path.mid(dot + 1);
    if (setname.compare(QLatin1String("VALUESET"), Qt::CaseInsensitive) == 0) {
        const QString value =
            services->ReadConfigString(QStringLiteral("Value Sets"), fieldname, QString());
        // The read falls back to empty text for a missing key, so a key that is present but empty
        // is reported as not found too.
        bfound = !value.isEmpty();
        return value;
    }
    const TGenericDataSet* dataset = services->GetDataSetByName(setname);
    if (!dataset) return QString();
    return dataset->GetField(fieldname, bfound);
}

bool SetFieldValueByPath(IQVDataServices* services, const QString& path,
                         TGenericDataSet* defaultdataset, const QString& value) {
    const qsizetype dot = path.indexOf(u'.');
    if (dot < 1) {
        if (!defaultdataset) return false;
        defaultdataset->SetField(path, value);
        // True says that SetField was called, not that the value differs from the old one.
        return true;
    }
    if (!services) return false;
    const QString setname = path.left(dot);
    if (setname.compare(QLatin1String("VALUESET"), Qt::CaseInsensitive) == 0) return false;
    TGenericDataSet* dataset = services->GetDataSetByName(setname);
    if (!dataset) return false;
    dataset->SetField(path.mid(dot + 1), value);
    return true;
}

} // namespace qv
