#pragma once

// Place-card pages: a "PLACECARDS" element prints one or more cards per guest onto sheets. A
// place-card layout holds the card positions of one sheet (the "QV_PLACECARD" elements of a
// place-card template, made by a card layout or read from "default_cards.xml") and hands them
// out in turn, streaming a page break whenever a sheet is full.

#include "reports/report_template.h"

#include <memory>
#include <vector>

namespace qv::report {

class TPlaceCardLayout {
public:
    // The template the card layout of that name writes (none for an unknown name or a layout
    // without a card format: a layout without cards). With refuseUnknown such a name raises
    // EQVError with a message for the planner instead, when the document has card formats.
    static std::unique_ptr<TPlaceCardLayout> CreateFromCardLayout(TQV_Document* owner, bool drawframe,
                                                                  const QString& layoutname, bool refuseUnknown = false);
    // "default_cards.xml" of the template folder; EInOutError when it cannot be read.
    static std::unique_ptr<TPlaceCardLayout> CreateDefault(TQV_Document* owner);
    // A template file (a byte-order mark selects the encoding, else UTF-8).
    static std::unique_ptr<TPlaceCardLayout> CreateFromXml(TQV_Document* owner, const QString& filename);
    // A template text; filename is for messages.
    static std::unique_ptr<TPlaceCardLayout> CreateFromText(TQV_Document* owner, const QString& text,
                                                            const QString& filename);

    // Prints the card at the next position, after a page break when the sheet is full.
    void ExecuteNextCard(ILayoutSink* sink);
    // Ends the sheet when it holds a card.
    void NewPage(ILayoutSink* sink);
    qsizetype CardCount() const { return FCards.size(); }
    qint32 CardIndex() const { return FCardIndex; }
    void SetCardIndex(qint32 i) { FCardIndex = i; }

private:
    explicit TPlaceCardLayout(TQV_Document* owner) : FOwner(owner) {}
    TQV_Document* FOwner;
    std::unique_ptr<TQV_DocCommand> FRoot;
    std::vector<TQV_DocCommand*> FCards;
    qint32 FCardIndex = -1;
};

// Runs a "PLACECARDS" element.
void ExecutePlaceCards(TQV_DocCommand& element, ILayoutSink* sink);

} // namespace qv::report
