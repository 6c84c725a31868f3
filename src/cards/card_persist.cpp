/*
 * Stores and removes the user's card layouts and formats, and keeps the user's card file, the
 * event database and the server in step. A save first tells the server client when it is online,
 * then writes the local stores, then records the card in a waiting list on disk. That list and the
 * in-memory gToldServer work as a pair: the first survives the program's end, the second says
 * which entries the client was already given. SendCardsWaitingForServer hands over the rest after
 * sign-in, and KeepCardsWaitingForServer strikes off what the server has taken. The last functions
 * write single layouts to files of their own and read them back.
 */
#include "cards/card_persist.h"

#include "cards/card_config.h"
#include "cards/card_store.h"
#include "cards/card_xml.h"
#include "eventdata/data_services.h"
#include "foundation/checked_file.h"
#include "foundation/errors.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "reports/report_output.h"
#include "server/rest_object.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace qv {

namespace {

// While this is empty, saving writes the user's card file only.
QString gCardEventDatabase;

// Null covers three cases alike: no data services, no client, or a client that is not online.
// Callers need just one test.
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
    // The two stores are written independently: a failure of the card file is noted here and the
    // event database is still tried.
    QStringList reasons;
    TQVCardStore& store = ProgramCards();
    const QString file = GetUserDataPath(QLatin1String(UserCardFileName));
    // This save reports failure as a returned text, empty on success, whereas the database save
    // below throws EQVError.
    if (const QString reason = store.SaveCardConfig(file, true); !reason.isEmpty()) reasons << reason;
    if (!gCardEventDatabase.isEmpty()) {
        try {
            store.SaveCardConfigDatabase(gCardEventDatabase);
        } catch (const EQVError& e) {
            reasons << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(gCardEventDatabase), e.Message());
        }
    }
    for (const QString& r : std::as_const(reasons)) TQVLogger::Log(QStringLiteral("Cards not stored: ") + r);
    // Set on success too, to an empty text, so an older message in the caller's string does not
    // survive.
    if (error != nullptr) *error = reasons.join(u'\n');
    return reasons.isEmpty();
}

// The user's cards given to the signed-in server in this run since they were last saved: the
// server has taken them once its client holds no unsent change of them.
QList<TCardForServer> gToldServer;

// Takes the result of WriteCardsForServer directly; an empty reason means success and logs
// nothing.
void LogRecordFailure(const QString& reason) {
    if (!reason.isEmpty()) TQVLogger::Log(QStringLiteral("Cards not stored: ") + reason);
}

// Every save of a user's card is recorded as waiting for the server (before anything is sent):
// a change it has not taken when the program ends (offline, refused, or the end came first) goes
// at the next sign-in. told: the signed-in server was given the change.
void NoteWaitingForServer(const TCardForServer& card, bool told) {
    // An entry is identified by kind and GUID, so saving a card again replaces its entry, with the
    // current name, instead of adding a second one.
    const QString folder = GetUserDataPath(QString());
    QList<TCardForServer> waiting = ReadCardsForServer(folder);
    const auto same = [&card](const TCardForServer& c) { return c.Kind == card.Kind && c.GUID == card.GUID; };
    waiting.removeIf(same);
    waiting.append(card);
    LogRecordFailure(WriteCardsForServer(folder, waiting));
    // The old told entry goes even when told is false. Otherwise a card given to the server, then
    // changed offline, would still count as told, and SendCardsWaitingForServer would skip the
    // newer change.
    gToldServer.removeIf(same);
    if (told) gToldServer.append(card);
}

// A removed card waits for nothing.
void ForgetWaitingForServer(const QString& kind, const QUuid& guid) {
    const auto same = [&](const TCardForServer& c) { return c.Kind == kind && c.GUID == guid; };
    gToldServer.removeIf(same);
    const QString folder = GetUserDataPath(QString());
    QList<TCardForServer> waiting = ReadCardsForServer(folder);
    // The file is rewritten only when an entry was really removed.
    if (waiting.removeIf(same) > 0) LogRecordFailure(WriteCardsForServer(folder, waiting));
}

// Whether the server was told; false while it is not signed in.
bool TellServer(IQV_RESTObject* obj, bool isNew) {
    IQVRESTClient* client = OnlineClient();
    if (client == nullptr) return false;
    if (isNew)
        client->CreateRESTObject(obj);
    else
        client->MarkModified(obj);
    return true;
}

} // namespace

namespace {

// The program's card of the entry; null when it holds none.
IQV_RESTObject* ProgramCardOf(const TCardForServer& card) {
    // Any kind other than "Cardformat" is looked up among the layouts.
    TQVCardStore& store = ProgramCards();
    if (card.Kind == QLatin1String("Cardformat")) return store.Formats().FindItemByGUID(card.GUID);
    for (TQV_CardLayout* l : store.Layouts().LayoutList())
        if (l->EGUID() == card.GUID) return l;
    return nullptr;
}

} // namespace

// Does nothing without an online client. Entries stay in the waiting file here; being handed to
// the client does not yet mean the server has taken them.
void SendCardsWaitingForServer(IQVRESTClient* client) {
    if (client == nullptr || !client->IsOnline()) return;
    for (const TCardForServer& card : ReadCardsForServer(GetUserDataPath(QString()))) {
        const auto same = [&card](const TCardForServer& c) { return c.Kind == card.Kind && c.GUID == card.GUID; };
        // The client already has this card's latest saved change, so it is not marked a second
        // time.
        if (std::any_of(gToldServer.cbegin(), gToldServer.cend(), same)) continue;
        IQV_RESTObject* obj = ProgramCardOf(card);
        // A card the program no longer holds, or one with a creation stamp of 0, is passed over
        // and its entry stays in the file.
        if (obj == nullptr || obj->GetAuditData().Ts_create == 0) continue;
        client->MarkModified(obj);
        gToldServer.append(card);
    }
}

// Must run while the client and the program's cards still exist, because both are asked about each
// told card.
void KeepCardsWaitingForServer(IQVRESTClient* client) {
    if (gToldServer.isEmpty()) return;
    // All conditions must hold: a client, a card still in the program, no modified flag on it and
    // no unsaved change in the client. In any other case the entry keeps waiting.
    const auto taken = [client](const TCardForServer& card) {
        if (client == nullptr) return false;
        IQV_RESTObject* obj = ProgramCardOf(card);
        return obj != nullptr && !obj->IsModified() && !client->HoldsUnsavedChanges(obj);
    };
    const QString folder = GetUserDataPath(QString());
    QList<TCardForServer> waiting = ReadCardsForServer(folder);
    qsizetype dropped = 0;
    for (const TCardForServer& card : std::as_const(gToldServer))
        if (taken(card))
            dropped += waiting.removeIf([&card](const TCardForServer& c) { return c.Kind == card.Kind && c.GUID == card.GUID; });
    // Cleared whatever the outcome. If three cards were told and two were taken, the third stays
    // in the file and is no longer skipped by the next SendCardsWaitingForServer.
    gToldServer.clear();
    if (dropped > 0) LogRecordFailure(WriteCardsForServer(folder, waiting));
}

void SetCardEventDatabase(const QString& filename) {
    gCardEventDatabase = filename;
}

QString CardEventDatabase() {
    return gCardEventDatabase;
}

// A null layout just writes the local stores. The result speaks for those stores alone; whether
// the server was told affects only the waiting list.
bool StoreCardLayout(TQV_CardLayout* layout, bool isNew, QString* error) {
    if (layout == nullptr) return WriteUserCards(error);
    const bool told = TellServer(layout, isNew);
    const bool written = WriteUserCards(error);
    // Recorded even when the local write failed, so the change can still reach the server.
    NoteWaitingForServer({QStringLiteral("Cardlayout"), layout->EGUID(), layout->Name()}, told);
    return written;
}

bool RemoveCardLayout(const QString& name, QString* error) {
    TQV_CardLayout* layout = ProgramCards().Layouts().FindItemByName(name);
    if (layout == nullptr) {
        if (error != nullptr) *error = QStringLiteral("There is no card layout \"%1\"").arg(name);
        return false;
    }
    // The client and the waiting list both need the layout's identity, so they come before the
    // delete.
    if (IQVRESTClient* client = OnlineClient()) client->DeleteRESTObject(layout);
    ForgetWaitingForServer(QStringLiteral("Cardlayout"), layout->EGUID());
    delete layout; // leaves its collection
    return WriteUserCards(error);
}

bool StoreCardFormat(TQV_CardFormat* format, bool isNew, QString* error) {
    if (format == nullptr) return WriteUserCards(error);
    const bool told = TellServer(format, isNew);
    const bool written = WriteUserCards(error);
    NoteWaitingForServer({QStringLiteral("Cardformat"), format->EGUID(), format->Name()}, told);
    return written;
}

bool RemoveCardFormat(const QString& name, QString* error) {
    TQVCardStore& store = ProgramCards();
    TQV_CardFormat* format = store.Formats().FindItemByName(name);
    if (format == nullptr) {
        if (error != nullptr) *error = QStringLiteral("There is no card format \"%1\"").arg(name);
        return false;
    }
    if (IQVRESTClient* client = OnlineClient()) client->DeleteRESTObject(format);
    ForgetWaitingForServer(QStringLiteral("Cardformat"), format->EGUID());
    // Layouts must not keep the freed format.
    QList<TQV_CardLayout*> users;
    // Users are gathered before the format is freed, since they are found by comparing pointers.
    // They resolve again only after Free, when the collection no longer offers the removed format.
    for (TQV_CardLayout* l : store.Layouts().LayoutList())
        if (l->CardFormat() == format) users << l;
    store.Formats().Free(format);
    for (TQV_CardLayout* l : std::as_const(users)) l->ResolveCardFormat(&store.Formats());
    return WriteUserCards(error);
}

} // namespace qv

namespace qv {

QString KeptCardLayoutFileName(const QString& layoutname) {
    QString name;
    for (const QChar c : layoutname.simplified())
        name += (c.unicode() < 32 || QStringView(u"/\\:*?\"<>|").contains(c)) ? QChar(u'_') : c;
    while (name.startsWith(u'.')) name.remove(0, 1);
    while (name.endsWith(u'.') || name.endsWith(u' ')) name.chop(1);
    // Reached by an empty name or one of dots and blanks only, such as "...".
    if (name.isEmpty()) name = QStringLiteral("layout");
    return GetUserDataPath(QStringLiteral("kept/") + name + QStringLiteral(".qvl"));
}

// Returns the path written, or an empty string with the reason in error. On success error is left
// untouched.
QString KeepCardLayoutCopy(const TQV_CardLayout& design, const QString& layoutname, QString* error) {
    const auto fail = [error](const QString& reason) {
        if (error != nullptr) *error = reason;
        return QString();
    };
    // The copy carries the layout's name; the design itself may have none.
    TQV_CardLayout layout(nullptr);
    layout.SetCardLayout(&design);
    layout.SetName(layoutname);
    layout.SetEUserDef(true);
    QString xml;
    layout.WriteXML(xml);
    // Checked before the folder or file is touched, so a design that gives no XML leaves an
    // earlier copy as it was.
    if (xml.isEmpty()) return fail(QStringLiteral("the design has no card format"));
    const QString file = KeptCardLayoutFileName(layoutname);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return fail(QDir::toNativeSeparators(QFileInfo(file).absolutePath()));
    QString reason;
    // The declaration names UTF-8, which must match the toUtf8 conversion of the text.
    if (!SaveFileChecked(file, (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + xml).toUtf8(), reason))
        return fail(reason);
    return file;
}

// The caller owns the result, which is created without a collection. Null means the file could not
// be read, its content was refused or it yielded no card format.
std::unique_ptr<TQV_CardLayout> ReadKeptCardLayout(const QString& copy, QString* error) {
    QByteArray bytes;
    QString reason;
    if (!ReadExistingRegularFile(copy, MaxCardDocumentSize, bytes, reason)) {
        if (error != nullptr) *error = reason;
        return nullptr;
    }
    auto layout = std::make_unique<TQV_CardLayout>(nullptr);
    layout->SetEUserDef(true);
    try {
        layout->LoadCardLayoutData(QString::fromUtf8(bytes), &ProgramCards().Formats());
    } catch (const EQVError& e) {
        if (error != nullptr) *error = e.Message();
        return nullptr;
    }
    // Loading can succeed and still leave the layout without a format; such a layout is refused,
    // with the file's path as the message.
    if (layout->CardFormat() == nullptr) {
        if (error != nullptr) *error = QDir::toNativeSeparators(copy);
        return nullptr;
    }
    return layout;
}

} // namespace qv
