#include "eventdata/data_services.h"

#include "eventdata/generic_data_set.h"

#include <atomic>

namespace qv {

namespace {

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

void SetDataServices(IQVDataServices* services) {
    gDataServices.store(services);
}

IQVDataServices* GetDataServices() {
    return gDataServices.load();
}

QString GetFieldValueByPath(IQVDataServices* services, const QString& path,
                            const TGenericDataSet* defaultdataset, bool& bfound) {
    bfound = false;
    const qsizetype dot = path.indexOf(u'.');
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
        bfound = !value.isEmpty();
        return value;
    }
    const TGenericDataSet* dataset = services->GetDataSetByName(setname);
    if (!dataset) return QString();
    return dataset->GetField(fieldname, bfound);
}

} // namespace qv
