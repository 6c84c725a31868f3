#pragma once

#include "eventdata/data_types.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace qv {

class IQVRESTClient;
class IQV_RESTObject;
struct TAppliedField;
class TGenericDataSet;
class TQV_User;
class TQV_Event;
class TRoleConfig;
class TQV_Defaulter;

// The listener lists of the main window. Each hands its messages to the registered objects
// in the order of registration.
enum class TQVListenerList {
    GuestList,
    GroupList,
    TicketChange,
    RoleList,
    RoleImageList,
    UserList,
    SeatList
};

// Numbers of the listener messages.
inline constexpr quint32 WM_GUESTLISTCHANGE = 1044;
inline constexpr quint32 WM_GROUPLISTCHANGE = 1046;
inline constexpr quint32 WM_GUESTLISTCLEAR = 1047;
inline constexpr quint32 WM_GROUPLISTCLEAR = 1048;
inline constexpr quint32 WM_TICKETCHANGE = 1049;
inline constexpr quint32 WM_ROLELISTCHANGE = 1050;
// Sent to the role-image listeners and, for a change of the user list, to the user-list
// listeners.
inline constexpr quint32 WM_ROLEIMAGELISTCHANGE = 1054;
inline constexpr quint32 WM_SEATLISTCHANGE = 1055;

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

    // Writes a field by path (SetFieldValueByPath); false when nothing was written.
    virtual bool SetFieldValue(const QString& path, TGenericDataSet* defaultdataset,
                               const QString& value);

    // Whether the main window is loading an event (listeners are then not told).
    virtual bool IsLoading();

    // The logged-in server user; nullptr without a server connection. Every right check
    // passes when there is none.
    virtual TQV_User* CurrentUser();

    // Hands the message to every object of the listener list, in the order of registration.
    virtual void NotifyListeners(TQVListenerList list, quint32 message);

    // The server client; nullptr when no server address is configured.
    virtual IQVRESTClient* RESTClient();
    // Whether the open event is kept on the server rather than in a local file: only then are
    // its objects server objects whose changes go there. Services that know no event files
    // take every event as kept on the server while there is a server client.
    virtual bool ServerEventOpen();

    // Whether the main window is synchronising with the server, importing, or inside a list
    // update (listeners of the guest list are then not told).
    virtual bool IsSyncing();
    virtual bool IsImporting();
    virtual bool InListUpdate();
    // A bulk import of guests begins (true) or ends: the main window holds the list
    // notifications back, sets its importing flag and shows the wait cursor until it ends.
    virtual void SetImporting(bool importing);
    // The import progress window (watching ProgramImportProgress) opens or closes.
    virtual void ShowImportProgress(bool show);

    // The open event; nullptr when there is none.
    virtual TQV_Event* CurrentEvent();
    // The event's modified flag changed (TQV_Event keeps it; the main window shows it in its
    // caption and in the Save command).
    virtual void EventModifiedChanged(TQV_Event* event);
    // The role configuration of the program; nullptr before it is created.
    virtual TRoleConfig* RoleConfig();
    // The defaulting rules of the program; nullptr when none are loaded.
    virtual TQV_Defaulter* Defaulter();
};

// The process-wide services; nullptr until the application (or a test) sets them. The caller
// keeps ownership and resets the pointer before the object dies.
void SetDataServices(IQVDataServices* services);
IQVDataServices* GetDataServices();

// The server client for changes of the open event's objects: nullptr unless the open event is
// kept on the server (an event of a local file sends nothing, even while the client is online).
IQVRESTClient* ServerEventClient();
// A changed object of the open server event goes to the server's batch (MarkModified); nothing
// for an event of a local file. Every change of a server-backed object of the event that is not
// sent on its own comes through here.
void MarkServerObjectModified(IQV_RESTObject* obj);
// The same for a change this program makes of its own accord while it takes another user's
// changes: the object goes once the synchronisation is over (MarkModifiedAfterSync).
void MarkServerObjectModifiedAfterSync(IQV_RESTObject* obj);
// A planner applied fields of a record in a form or a grid: on a server event, those the server
// does not keep are said at once, each as the form labels it (IQVRESTClient::FieldsApplied; the
// server client holds such fields whichever way they come in, as the object's change reaches it).
void RecordFieldsApplied(const TGenericDataSet& record, const QList<TAppliedField>& fields);

// The currency the planner chose in the settings (the system field "SYS_CURRENCY"): every
// amount shows and prints with it, whatever the language. Euros when the system data has no
// such field, as the shipped defaults have it; empty when the planner cleared it.
QString ProgramCurrency();

// Reads a field by path: a path without "." at its second position or later is a field of
// `defaultdataset`; "VALUESET." and a key reads the key from the section "Value Sets" of the
// program configuration; any other name before the first dot names a data set whose field
// after the dot is read. A name that names no data set (or no services) gives empty text and
// bfound false.
QString GetFieldValueByPath(IQVDataServices* services, const QString& path,
                            const TGenericDataSet* defaultdataset, bool& bfound);

// Writes a field by path through SetField, by the path rules of GetFieldValueByPath: a name
// without a dot is a field of `defaultdataset`, a data set name and a dot a field of that data
// set. "VALUESET." paths are read-only (the program configuration is not written from here).
// False, and nothing written, when the path names no data set (or there is no record).
bool SetFieldValueByPath(IQVDataServices* services, const QString& path,
                         TGenericDataSet* defaultdataset, const QString& value);

} // namespace qv
