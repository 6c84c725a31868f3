#pragma once

// Storing the user's card formats and layouts wherever they live: every create, change and
// removal writes the user's card file "usercards.qvc", the card data of the open event
// database (when the event is one) and tells the multi-user server when it is online (POST
// for a new entry, PUT for a changed one, DELETE for a removed one). The entries are those of
// the program's card store (ProgramCards()); the server client is the data services' one.

#include <QString>

#include <memory>

namespace qv {

class IQVRESTClient;
class TQV_CardFormat;
class TQV_CardLayout;

// The event database whose card data follows the user's cards; empty while the open event is
// no database (or none is open).
void SetCardEventDatabase(const QString& filename);
QString CardEventDatabase();

// The layout (already in the program's layouts) was created (isNew) or changed. False with
// the reasons in error (when given) when the file or the database could not be written; the
// server is told in any case.
bool StoreCardLayout(TQV_CardLayout* layout, bool isNew, QString* error);
// Takes the layout of that name out of the program's layouts and frees it, then writes as
// above. False when there is no such layout or writing failed.
bool RemoveCardLayout(const QString& name, QString* error);
// The same for formats. Layouts that used a removed format take the default format.
bool StoreCardFormat(TQV_CardFormat* format, bool isNew, QString* error);
bool RemoveCardFormat(const QString& name, QString* error);

// When the program ends: the cards saved in this run that the server (client, null when there
// is none) has taken wait for it no longer; the rest stay recorded for the next sign-in
// (ReadCardsForServer).
void KeepCardsWaitingForServer(IQVRESTClient* client);
// At a sign-in within a run: the cards saved in this run while the program was not signed in go
// to the signed-in server (client) as any change does. Those the program never had from the
// server (it started without it) wait for the next start, which sends them with the server's
// lists in view.
void SendCardsWaitingForServer(IQVRESTClient* client);

// The copy in which an end without a question keeps the card designer's changes to the layout
// of that name, never written over the layout itself: the layout's design as a "card-layout"
// document "<name>.qvl" in the folder "kept" beside the user's card file, where the scan for
// card files does not look.
QString KeptCardLayoutFileName(const QString& layoutname);
// Writes the design as the layout of that name into its kept copy; the copy's name, or empty
// with the reason in error.
QString KeepCardLayoutCopy(const TQV_CardLayout& design, const QString& layoutname, QString* error);
// The design a kept copy holds, its format looked up among the program's formats; null with the
// reason in error when it cannot be read.
std::unique_ptr<TQV_CardLayout> ReadKeptCardLayout(const QString& copy, QString* error);

} // namespace qv
