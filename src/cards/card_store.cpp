#include "cards/card_store.h"

#include "cards/card_objects.h"
#include "cards/card_xml.h"
#include "eventdata/data_services.h"
#include "eventdata/event_database_file.h"
#include "eventdata/generic_data_set.h"
#include "foundation/checked_file.h"
#include "foundation/comma_text.h"
#include "foundation/errors.h"
#include "foundation/lang_ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "reports/report_output.h"
#include "server/guid_text.h"
#include "server/rest_object.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>
#include <type_traits>
#include <new>
#include <QFile>
#include <QFileInfo>

namespace qv {

TQVCardStore::TQVCardStore()
    : FCardFormats(std::make_unique<TQV_CardFormats>()), FCardLayouts(std::make_unique<TQV_CardLayouts>()) {}

TQVCardStore::~TQVCardStore() {
    // Layouts refer to formats: they go first.
    FCardLayouts.reset();
    FCardFormats.reset();
}

TQVCardStore& ProgramCards() {
    // Lives until the process ends: its texts hold fonts, which must not be freed after the
    // application object.
    static TQVCardStore* const store = new TQVCardStore;
    return *store;
}

bool TQVCardStore::ReadCardFile(const QString& filename, bool userdef) {
    // Read within the bound of a card document: a file beyond it could not be parsed anyway.
    QByteArray bytes;
    QString error;
    if (!ReadExistingRegularFile(filename, MaxCardDocumentSize, bytes, error)) {
        TQVLogger::Log(QStringLiteral("Card file skipped: %1").arg(error));
        return false;
    }
    try {
        ParseCardConfig(bytes, *FCardFormats, *FCardLayouts, userdef, QDir::toNativeSeparators(filename));
    } catch (const ECardConfigError& e) {
        TQVLogger::Log(QStringLiteral("Card file skipped: %1").arg(e.Message()));
        return false;
    }
    return true;
}

bool TQVCardStore::ReadCardDatabase(const QString& eventdatabase, QString* skipped) {
    // Whatever the row holds, the program goes on without it: the reason is logged and given.
    const auto skip = [&](const QString& reason) {
        TQVLogger::Log(QStringLiteral("Card data skipped: %1").arg(reason));
        if (skipped) *skipped = reason;
        return false;
    };
    if (skipped) skipped->clear();
    try {
        QByteArray data;
        {
            TDBEventFile db;
            db.SetQVEventFileName(eventdatabase);
            // Bounded as a card file is; a larger row is not read at all.
            if (db.ReadCardData(data, MaxCardDocumentSize) == TDBRead::TooLarge)
                return skip(db.TooLargeMessage(QStringLiteral("carddata"), MaxCardDocumentSize));
        }
        if (data.isEmpty()) return true;
        ParseCardConfig(data, *FCardFormats, *FCardLayouts, true, eventdatabase + QStringLiteral(" (carddata)"));
    } catch (const EQVError& e) {
        return skip(e.Message());
    } catch (const std::bad_alloc&) {
        return skip(QStringLiteral("%1 (carddata): there is not enough memory to read it").arg(eventdatabase));
    }
    return true;
}

namespace {

// The ".qvc" files of a folder (extension compared without regard to case), sorted by name.
QStringList CardFiles(const QString& folder) {
    QStringList files;
    if (folder.isEmpty()) return files;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name))
        if (info.suffix().compare(u"qvc", Qt::CaseInsensitive) == 0 &&
            info.completeSuffix().compare(u"qvc", Qt::CaseInsensitive) == 0)
            files.append(info.absoluteFilePath());
    return files;
}

} // namespace

void TQVCardStore::ScanForCards(const QString& programfolder, const QString& userfolder, IQVRESTClient* client,
                                const QString& eventdatabase, TGenericDataSet* localdata) {
    NoteReportSourcesChanged();
    for (const QString& f : CardFiles(programfolder)) ReadCardFile(f, false);
    if (client != nullptr && client->IsOnline()) {
        const QList<TCardForServer> waiting = ReadCardsForServer(userfolder);
        if (waiting.isEmpty()) {
            SyncWithServer(*client);
        } else {
            // The user's cards as saved here, for the changes the server has not taken yet.
            TQVCardStore saved;
            for (const QString& f : CardFiles(programfolder)) saved.ReadCardFile(f, false);
            for (const QString& f : CardFiles(userfolder)) saved.ReadCardFile(f, true);
            const QList<TCardForServer> left = SyncWithServer(*client, &saved, waiting);
            if (left != waiting) {
                if (const QString reason = WriteCardsForServer(userfolder, left); !reason.isEmpty())
                    TQVLogger::Log(QStringLiteral("Cards not stored: ") + reason);
            }
        }
    } else
        for (const QString& f : CardFiles(userfolder)) ReadCardFile(f, true);
    if (!eventdatabase.isEmpty()) ReadCardDatabase(eventdatabase);
    if (localdata != nullptr) {
        UpdateAvailableCardFormats(*localdata);
        UpdateAvailableCardLayouts(*localdata);
    }
}

namespace {

template <class Item>
Item* ItemWithGUID(const QList<Item*>& items, const QUuid& guid) {
    for (Item* item : items)
        if (item->EGUID() == guid) return item;
    return nullptr;
}

// The row of the item as the server stores it, under the GUID given.
template <class Item>
QJsonObject ServerRowOf(const Item& item, const QUuid& guid) {
    std::unique_ptr<TGenericDataSet> data;
    item.GetDBData(data);
    QJsonObject row;
    for (const auto& [name, value] : data->StoredFields())
        row.insert(name, name.endsWith(QLatin1String("_ID"), Qt::CaseInsensitive) ? GUIDToText36(guid) : value);
    return row;
}

// Loads the server's items into temp, then brings the user's own: the changes the server has not
// taken yet (mine, as saved here) win over its rows of the same GUID or join it when it has none
// of their name; the local user-defined items the server lacks by name join it too (with a new
// GUID when they have none). temp is then synchronised two-way. Without such items temp is the
// server's list as just read: nothing is left to exchange. For everything else the server is
// the authority. settle readies each of mine once it holds the saved version. Whether the
// exchange went through (or had nothing to do).
template <class List, class Item>
bool MeetServer(IQVRESTClient& client, List& temp, const QList<Item*>& local, const QList<Item*>& mine,
                const std::function<void(Item*)>& settle = {}) {
    if (!client.SyncList(&temp, IQVRESTClient::smServerWins)) return mine.isEmpty();
    bool added = false;
    QList<Item*> rows;
    for (IQV_RESTObject* obj : temp.GetEntryList()) rows.append(static_cast<Item*>(obj));
    for (Item* saved : mine) {
        Item* row = ItemWithGUID(rows, saved->EGUID());
        // The server has another card of that name (a colleague's, made meanwhile): mine joins
        // under a free name of its own, said in the log. A format is renamed where it was saved
        // here, so that the layouts of mine that use it name it so when they go.
        if (row == nullptr && temp.FindItemByName(saved->Name()) != nullptr) {
            const QString was = saved->Name();
            QString name = was;
            for (int n = 2; temp.FindItemByName(name) != nullptr; ++n) name = QStringLiteral("%1 (%2)").arg(was).arg(n);
            saved->SetName(name);
            TQVLogger::Log(QStringLiteral("The card %1 \"%2\" saved here is kept as \"%3\": the server has another of that name")
                               .arg(std::is_same_v<Item, TQV_CardLayout> ? QStringLiteral("layout") : QStringLiteral("format"), was, name));
        }
        try {
            if (row != nullptr) {
                const QUuid guid = row->EGUID();
                row->SetDBDataJson(ServerRowOf(*saved, guid));
                row->SetEGUID(guid);
            } else {
                IQV_RESTObject* created = nullptr;
                temp.CreateObjectFromJSON(ServerRowOf(*saved, saved->EGUID()), created);
                row = static_cast<Item*>(created);
            }
        } catch (const EQVError& e) {
            TQVLogger::Log(QStringLiteral("Card data skipped: %1").arg(e.Message()));
            continue;
        }
        if (settle) settle(row);
        row->SetModified(true);
        added = true;
    }
    for (Item* item : local) {
        if (!item->EUserDef() || temp.FindItemByName(item->Name()) != nullptr) continue;
        if (item->EGUID().isNull()) item->SetEGUID(QUuid::createUuid());
        item->SetModified(true);
        temp.Add(item);
        added = true;
    }
    return !added || client.SyncList(&temp, IQVRESTClient::smTwoWay);
}

// The entries of the kind waiting for the server, as saved here.
template <class Item>
QList<Item*> SavedForServer(const QList<TCardForServer>& waiting, const QString& kind, const QList<Item*>& saved) {
    QList<Item*> mine;
    for (const TCardForServer& card : waiting)
        if (card.Kind == kind)
            if (Item* item = ItemWithGUID(saved, card.GUID); item != nullptr && item->EUserDef()) mine.append(item);
    return mine;
}

} // namespace

QList<TCardForServer> TQVCardStore::SyncWithServer(IQVRESTClient& client, TQVCardStore* saved,
                                                   const QList<TCardForServer>& waiting) {
    const QList<TQV_CardFormat*> myFormats =
        saved != nullptr ? SavedForServer(waiting, QStringLiteral("Cardformat"), saved->FCardFormats->FormatList()) : QList<TQV_CardFormat*>();
    const QList<TQV_CardLayout*> myLayouts =
        saved != nullptr ? SavedForServer(waiting, QStringLiteral("Cardlayout"), saved->FCardLayouts->LayoutList()) : QList<TQV_CardLayout*>();
    TQV_CardFormats formats;
    const bool formatsTaken = MeetServer(client, formats, FCardFormats->FormatList(), myFormats);
    TQV_CardLayouts layouts;
    layouts.SetFormatsForServer(&formats);
    // A layout of the user's takes its format among the server's, else among the program's own.
    const std::function<void(TQV_CardLayout*)> settle = [this, &formats](TQV_CardLayout* l) {
        l->ResolveCardFormat(formats.FindItemByName(l->CardFormatName()) != nullptr ? &formats : FCardFormats.get());
    };
    const bool layoutsTaken = MeetServer(client, layouts, FCardLayouts->LayoutList(), myLayouts, settle);

    for (auto& f : formats.TakeAll()) FCardFormats->Add(f.release());
    QList<TQV_CardLayout*> added;
    for (auto& l : layouts.TakeAll()) {
        added.append(l.get());
        FCardLayouts->Add(l.release());
    }
    for (TQV_CardLayout* l : std::as_const(added)) l->ResolveCardFormat(FCardFormats.get());

    // What the server took waits no longer; a refused change waits for the next sign-in.
    QList<TCardForServer> left;
    for (const TCardForServer& card : waiting)
        if (!(card.Kind == QLatin1String("Cardformat") ? formatsTaken : layoutsTaken)) left.append(card);
    return left;
}

QList<TCardForServer> ReadCardsForServer(const QString& userfolder) {
    QList<TCardForServer> cards;
    if (userfolder.isEmpty()) return cards;
    const QString file = JoinPath(userfolder, QLatin1String(CardsForServerFileName));
    if (!QFileInfo::exists(file)) return cards;
    QByteArray bytes;
    QString error;
    if (!ReadExistingRegularFile(file, MaxCardDocumentSize, bytes, error)) {
        TQVLogger::Log(QStringLiteral("Card file skipped: %1").arg(error));
        return cards;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    for (const QJsonValue& v : doc.array()) {
        const TCardForServer card{v[QLatin1String("kind")].toString(), TextToGUID(v[QLatin1String("guid")].toString()),
                                  v[QLatin1String("name")].toString()};
        if ((card.Kind == QLatin1String("Cardformat") || card.Kind == QLatin1String("Cardlayout")) && !card.GUID.isNull())
            cards.append(card);
    }
    return cards;
}

QString WriteCardsForServer(const QString& userfolder, const QList<TCardForServer>& cards) {
    if (userfolder.isEmpty()) return {};
    const QString file = JoinPath(userfolder, QLatin1String(CardsForServerFileName));
    if (cards.isEmpty()) {
        if (QFileInfo::exists(file) && !QFile::remove(file)) return QDir::toNativeSeparators(file);
        return {};
    }
    QJsonArray list;
    for (const TCardForServer& card : cards)
        list.append(QJsonObject{{QStringLiteral("kind"), card.Kind},
                                {QStringLiteral("guid"), GUIDToText36(card.GUID)},
                                {QStringLiteral("name"), card.Name}});
    QDir().mkpath(userfolder);
    QString reason;
    if (!SaveFileChecked(file, QJsonDocument(list).toJson(), reason)) return reason;
    return {};
}

QString ShownCardName(const QString& name, bool userdef) {
    if (userdef) return name;
    const TQVLangInifile* texts = LanguageStore();
    if (texts == nullptr) return name;
    const QString none = QStringLiteral("\x01");
    const QString text = texts->GetString(QStringLiteral("CARD_NAMES"), name, none);
    return text == none || text.trimmed().isEmpty() ? name : text;
}

namespace {

// The entries of a list of formats or layouts for the settings dialogs: the name, or
// "name|shown name" where the program's language shows it otherwise, in the order of the
// shown names.
template <class T>
QString ChoiceList(const QList<T*>& items) {
    struct TEntry {
        QString Shown;
        QString Choice;
    };
    QList<TEntry> entries;
    for (const T* item : items) {
        const QString shown = ShownCardName(item->Name(), item->EUserDef());
        entries.append({shown, shown == item->Name() ? shown : item->Name() + u'|' + shown});
    }
    const QCollator collator = NameCollator();
    std::stable_sort(entries.begin(), entries.end(),
                     [&collator](const TEntry& a, const TEntry& b) { return collator.compare(a.Shown, b.Shown) < 0; });
    QStringList names;
    for (const TEntry& e : std::as_const(entries)) names.append(e.Choice);
    return ListToCommaText(names);
}

} // namespace

void TQVCardStore::UpdateAvailableCardFormats(TGenericDataSet& localdata) const {
    localdata.SetField(QStringLiteral("SYS_AVAILABLE_CARDFORMATS"), ChoiceList(FCardFormats->FormatList()));
}

void TQVCardStore::UpdateAvailableCardLayouts(TGenericDataSet& localdata) const {
    localdata.SetField(QStringLiteral("SYS_AVAILABLE_CARDLAYOUTS"), ChoiceList(FCardLayouts->LayoutList()));
}

void TQVCardStore::UpdatePlaceholderNames() {
    const std::function<void(TQV_CardObject*)> retranslate = [&retranslate](TQV_CardObject* obj) {
        if (obj->EType() == qvCardText || obj->EType() == qvCardTextField)
            static_cast<TQV_CardTextObject*>(obj)->UpdateDispText();
        for (TQV_CardObject* child : obj->Children()) retranslate(child);
    };
    for (TQV_CardLayout* layout : FCardLayouts->LayoutList())
        if (layout && layout->CardCanvas()) retranslate(layout->CardCanvas());
}

QString TQVCardStore::SaveCardConfigStream(bool userdef) const {
    return CardConfigText(*FCardFormats, *FCardLayouts, userdef);
}

QString TQVCardStore::SaveCardConfig(const QString& filename, bool userdef) const {
    QString backup = filename;
    if (backup.endsWith(QLatin1String(".qvc"), Qt::CaseInsensitive)) backup.chop(4);
    backup += QLatin1String(".qvc.bak");
    QDir().mkpath(QFileInfo(filename).absolutePath());
    // The previous file becomes the backup only once the new one is complete: a full disk
    // leaves the user's cards where they were.
    TCheckedSaveFile file(filename);
    if (!file.Open() || !file.Write(SaveCardConfigStream(userdef).toUtf8()) || !file.CommitKeepingBackup(backup))
        return file.ErrorString();
    return {};
}

void TQVCardStore::SaveCardConfigDatabase(const QString& eventdatabase) const {
    TDBEventFile db;
    db.SetQVEventFileName(eventdatabase);
    db.UpdateCardData(SaveCardConfigStream(true).toUtf8());
}

bool TQVCardStore::FindLayoutFormat(const QString& layoutname, double& width, double& height) {
    const TQV_CardLayout* layout = FCardLayouts->FindItemByName(layoutname);
    if (layout == nullptr || layout->CardFormat() == nullptr) return false;
    width = layout->CardFormat()->PageWidth();
    height = layout->CardFormat()->PageHeight();
    return true;
}

bool TQVCardStore::FindFormat(const QString& formatname, double& width, double& height) {
    const TQV_CardFormat* format = FCardFormats->FindItemByName(formatname);
    if (format == nullptr) return false;
    width = format->PageWidth();
    height = format->PageHeight();
    return true;
}

QString TQVCardStore::PlaceCardTemplate(const QString& layoutname, bool drawframe) {
    const TQV_CardLayout* layout = FCardLayouts->FindItemByName(layoutname);
    if (layout == nullptr) return {};
    // A private copy whose groups are dissolved, so that grouped objects print turned with
    // their group.
    TQV_CardLayout copy(nullptr);
    copy.SetCardLayout(layout);
    copy.CardCanvas()->Ungroup();
    return copy.GetCardTemplate(drawframe);
}

QString GetUserDataPath(const QString& name) {
    IQVDataServices* services = GetDataServices();
    const TGenericDataSet* system =
        services != nullptr ? services->GetDataSetByName(QStringLiteral("SYSTEMDATA")) : nullptr;
    if (system != nullptr && system->GetField(QStringLiteral("SYS_APPDATALOCATION")).trimmed() == u"1") {
        const QString folder = system->GetField(QStringLiteral("SYS_FILEPATH_USER")).trimmed();
        if (!folder.isEmpty()) return name.isEmpty() ? folder : JoinPath(folder, NormalizeSeparators(name));
    }
    return GetUserCardPath(name);
}

void ScanForCards(TGenericDataSet& localdata, IQVRESTClient* client, const QString& eventdatabase) {
    TQVCardStore& store = ProgramCards();
    store.ScanForCards(GetCardTemplatePath(QString()), GetUserDataPath(QString()), client, eventdatabase, &localdata);
    SetProgramCardFormats(&store);
}

QString ScanEventDatabaseCards(TGenericDataSet& localdata, const QString& eventdatabase) {
    TQVCardStore& store = ProgramCards();
    QString skipped;
    store.ReadCardDatabase(eventdatabase, &skipped);
    store.UpdateAvailableCardFormats(localdata);
    store.UpdateAvailableCardLayouts(localdata);
    return skipped;
}

QString SaveCardConfig() {
    return ProgramCards().SaveCardConfig(GetUserDataPath(QLatin1String(UserCardFileName)), true);
}

} // namespace qv
