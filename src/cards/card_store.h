#pragma once

// The program's card configuration: the card formats and card layouts collected at start-up
// from the program's card files (predefined), the user's card files or the server, and the
// open event database's card data; written back to "usercards.qvc" and the event database.
// Reports read place-card templates and page sizes from it.

#include "cards/card_config.h"
#include "reports/report_sources.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace qv {

class IQVRESTClient;
class TGenericDataSet;

// A user's card format ("Cardformat") or layout ("Cardlayout") saved here whose change the
// server has not taken yet.
struct TCardForServer {
    QString Kind;
    QUuid GUID;
    QString Name;
    bool operator==(const TCardForServer&) const = default;
};

class TQVCardStore : public IQVCardFormats {
public:
    TQVCardStore();
    ~TQVCardStore() override;

    TQV_CardFormats& Formats() { return *FCardFormats; }
    TQV_CardLayouts& Layouts() { return *FCardLayouts; }
    // The default format; nullptr when there is none.
    TQV_CardFormat* GetDefaultCardFormat() const { return FCardFormats->GetDefault(); }

    // Collects the formats and layouts: every "*.qvc" of programfolder (predefined); then with
    // an online server client the server's (synchronised two-way), otherwise every "*.qvc" of
    // userfolder (user-defined); then the card data of the event database eventdatabase (when
    // not empty). A file that cannot be read or parsed is logged and skipped. The names are
    // published in localdata when given.
    void ScanForCards(const QString& programfolder, const QString& userfolder, IQVRESTClient* client,
                      const QString& eventdatabase, TGenericDataSet* localdata);
    // Reads one card file; false (logged) when it cannot be read or parsed.
    bool ReadCardFile(const QString& filename, bool userdef);
    // Reads the "carddata" row of an event database as user-defined entries. False when it
    // was skipped (logged, the reason in skipped): larger than a card file may be (not read
    // then), unreadable or broken; the cards are then as they were. Never throws.
    bool ReadCardDatabase(const QString& eventdatabase, QString* skipped = nullptr);
    // The server's formats and layouts, two-way with the user-defined local ones. Each list is
    // read once. The changes waiting for the server (their entries as saved in `saved`) win over
    // its rows; one that meets another card of its name on the server is renamed in `saved`
    // ("<name> (2)" …) and joins so. The entries of them it did not take are given back.
    QList<TCardForServer> SyncWithServer(IQVRESTClient& client, TQVCardStore* saved = nullptr,
                                         const QList<TCardForServer>& waiting = {});
    // The server's lists that SyncWithServer reads.
    QStringList ServerResources() const { return {FCardFormats->GetRESTURI(), FCardLayouts->GetRESTURI()}; }

    // "SYS_AVAILABLE_CARDFORMATS" and "SYS_AVAILABLE_CARDLAYOUTS": sorted comma text.
    void UpdateAvailableCardFormats(TGenericDataSet& localdata) const;
    void UpdateAvailableCardLayouts(TGenericDataSet& localdata) const;
    // Every layout's field placeholders show the field names of the current language (after
    // the field choices were loaded anew).
    void UpdatePlaceholderNames();

    // Writes the document (entries whose user-defined flag equals userdef) as UTF-8; an
    // existing file becomes the ".qvc.bak" backup first. The reason of a failure, empty on
    // success; the backup stays then.
    QString SaveCardConfig(const QString& filename, bool userdef) const;
    // The same document as UTF-16 text.
    QString SaveCardConfigStream(bool userdef) const;
    // Stores the user-defined entries as the event database's card data; raises EInOutError.
    void SaveCardConfigDatabase(const QString& eventdatabase) const;

    // Report sources.
    bool FindLayoutFormat(const QString& layoutname, double& width, double& height) override;
    bool FindFormat(const QString& formatname, double& width, double& height) override;
    QString PlaceCardTemplate(const QString& layoutname, bool drawframe) override;

private:
    std::unique_ptr<TQV_CardFormats> FCardFormats;
    std::unique_ptr<TQV_CardLayouts> FCardLayouts;
};

// The program's card store, created on first use.
TQVCardStore& ProgramCards();

// At start-up and after an event database was opened: the program's card store collects the
// card files of the program's and the user's card folders (or the server's cards when client
// is online) and the card data of eventdatabase (when not empty), publishes the names in
// localdata and serves the reports' place cards.
void ScanForCards(TGenericDataSet& localdata, IQVRESTClient* client, const QString& eventdatabase);
// The name a card format or layout is shown by: the program's own (not user-defined) ones in
// the program's language (section "CARD_NAMES" of the language files, keyed by the name they
// are stored and chosen by), the user's own as they are named.
QString ShownCardName(const QString& name, bool userdef);
// The card data of an event database being opened joins the program's cards. Why it was
// skipped (ReadCardDatabase), empty when it was read or there is none. Never throws.
QString ScanEventDatabaseCards(TGenericDataSet& localdata, const QString& eventdatabase);
// The user-defined cards written to the user's card file; the reason of a failure, empty on
// success.
QString SaveCardConfig();

// The user's card data file name in the user data folder: the folder of the system field
// "SYS_FILEPATH_USER" when "SYS_APPDATALOCATION" is "1" and that field is set, otherwise the
// user's card folder. An empty name gives the folder.
QString GetUserDataPath(const QString& name);

// The name of the user's card file in the user's card folder.
inline const char* const UserCardFileName = "usercards.qvc";

// The record of the user's cards whose change waits for the server, beside the user's card file
// in the folder given: kept across program runs, so that a change the server has not taken when
// the program ends goes at the next sign-in, the user's saved version winning over the server's
// row for exactly those entries. An unreadable record is logged and counts as empty.
inline const char* const CardsForServerFileName = "usercards_unsent.json";
QList<TCardForServer> ReadCardsForServer(const QString& userfolder);
// Writes the record (removes it when nothing waits); the reason of a failure, empty on success.
QString WriteCardsForServer(const QString& userfolder, const QList<TCardForServer>& cards);

} // namespace qv
