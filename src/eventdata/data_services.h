#pragma once

#include "eventdata/data_types.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace qv {

class TGenericDataSet;

// What the server's entity metadata answers about record fields. The server client's
// metadata implements it; records use it to build the JSON of an entity.
class IQVEntityMetadata {
public:
    virtual ~IQVEntityMetadata() = default;
    // Whether `fieldname` is a property of `entity` (names compared without case); gives the
    // property's name as the metadata writes it.
    virtual bool IsMapped(const QString& entity, const QString& fieldname,
                          QString& propertyname) const = 0;
    // The JSON value of a property built from text by the property's type.
    virtual QJsonValue GetMappedJsonValue(const QString& entity, const QString& propertyname,
                                          const QString& value) const = 0;
};

// Services of the application that records call: the data sets by name, the program
// configuration, the defaults ini file, the guest field catalogue and the server metadata.
// The main window implements it and registers itself with SetDataServices; tests register
// fakes. Without registered services records still work on their own fields.
class IQVDataServices {
public:
    virtual ~IQVDataServices() = default;

    // The data set of a name ("SYSTEM", "SYSTEMDATA", "EVENTDATA", "EVENTPLAN", "EVENTBUDGET",
    // "LOCAL", "IMPORTDATA", "EXPORTDATA"; compared without case); nullptr for other names.
    virtual TGenericDataSet* GetDataSetByName(const QString& name) = 0;

    // A key of the program configuration ini ("qvconfig.ini" with its partner overlay).
    virtual QString ReadConfigString(const QString& section, const QString& key,
                                     const QString& def) = 0;

    // The lines (key, "=", value) of a section of the defaults ini "qvdefaults.ini".
    virtual QStringList ReadDefaultsSectionValues(const QString& section) = 0;

    // The type of a field in the guest field catalogue; qvUndefined without catalogue or field.
    virtual TQVDatatype GetGuestFieldDatatype(const QString& fieldname);

    // The server's entity metadata; nullptr when there is no server client or no metadata.
    virtual const IQVEntityMetadata* GetEntityMetadata();

    // A field value by path (GetFieldValueByPath); an override may add paths of its own.
    virtual QString GetFieldValue(const QString& path, const TGenericDataSet* defaultdataset,
                                  bool& bfound);
};

// The process-wide services; nullptr until the application (or a test) sets them. The caller
// keeps ownership and resets the pointer before the object dies.
void SetDataServices(IQVDataServices* services);
IQVDataServices* GetDataServices();

// Reads a field by path: a path without "." at its second position or later is a field of
// `defaultdataset`; "VALUESET." and a key reads the key from the section "Value Sets" of the
// program configuration; any other name before the first dot names a data set whose field
// after the dot is read. A name that names no data set (or no services) gives empty text and
// bfound false.
QString GetFieldValueByPath(IQVDataServices* services, const QString& path,
                            const TGenericDataSet* defaultdataset, bool& bfound);

} // namespace qv
