/*
 * Turns a place-card template into a list of card positions and prints cards onto them, guest by
 * guest. The Create functions narrow down to CreateFromText, which parses the template and
 * collects its cards; ExecuteNextCard then walks those positions and breaks the page when they run
 * out. ExecutePlaceCards first runs its child elements to learn the selection, then collects,
 * counts and sorts the guests, and finally prints them, changing layouts between guests when the
 * seats or tables name their own. The document's current guest and context object tell the card
 * elements whom they print.
 */
#include "reports/report_placecards.h"

#include "foundation/checked_file.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "plan/guest.h"
#include "plan/qv_object.h"
#include "plan/seat.h"
#include "reports/report_document.h"
#include "reports/report_sections.h"
#include "reports/report_sources.h"


namespace qv {

namespace {
// A plain pointer that is neither created nor deleted here: whoever sets it keeps the object alive
// until another pointer or null is set.
IQVCardFormats* GProgramCardFormats = nullptr;
} // namespace

void SetProgramCardFormats(IQVCardFormats* formats) {
    GProgramCardFormats = formats;
}

IQVCardFormats* ProgramCardFormats() {
    return GProgramCardFormats;
}

} // namespace qv

namespace qv::report {

std::unique_ptr<TPlaceCardLayout> TPlaceCardLayout::CreateFromText(TQV_Document* owner, const QString& text,
                                                                   const QString& filename) {
    std::unique_ptr<TPlaceCardLayout> layout(new TPlaceCardLayout(owner));
    // An empty text is a valid layout without cards, on which ExecuteNextCard prints nothing.
    if (text.isEmpty()) return layout;
    TQV_DocumentParser parser(owner);
    layout->FRoot = parser.ParsePlaceCards(text, filename);
    // Only direct children of the root count as positions, in template order. FCards points into
    // the tree that FRoot owns, so the root must stay unchanged as long as the layout lives.
    if (layout->FRoot)
        for (const auto& child : layout->FRoot->FCommandList)
            if (auto* cmd = dynamic_cast<TQV_DocCommand*>(child.get());
                cmd != nullptr && cmd->FCommand.compare(u"QV_PLACECARD", Qt::CaseInsensitive) == 0)
                layout->FCards.push_back(cmd);
    return layout;
}

std::unique_ptr<TPlaceCardLayout> TPlaceCardLayout::CreateFromCardLayout(TQV_Document* owner, bool drawframe,
                                                                         const QString& layoutname, bool refuseUnknown) {
    QString text;
    // Without card formats the text stays empty and even refuseUnknown does not throw: the result
    // is a layout without cards.
    IQVCardFormats* formats = owner->CardFormats();
    if (formats) text = formats->PlaceCardTemplate(layoutname, drawframe);
    // A name no card layout answers (a report of another installation, a layout deleted or
    // renamed since) would print blank sheets: the run is refused instead, naming the layout.
    if (refuseUnknown && formats && text.isEmpty())
        throw EQVError(PromptText(QStringLiteral("RPT_CARDLAYOUT_UNKNOWN"), {layoutname}));
    return CreateFromText(owner, text, layoutname);
}

std::unique_ptr<TPlaceCardLayout> TPlaceCardLayout::CreateFromXml(TQV_Document* owner, const QString& filename) {
    QByteArray bytes;
    QString error;
    if (!ReadExistingRegularFile(filename, MaxTemplateFileSize, bytes, error)) throw EInOutError(error);
    return CreateFromText(owner, DecodeTemplateText(bytes), filename);
}

std::unique_ptr<TPlaceCardLayout> TPlaceCardLayout::CreateDefault(TQV_Document* owner) {
    return CreateFromXml(owner, GetReportTemplatePath(QStringLiteral("default_cards.xml")));
}

void TPlaceCardLayout::ExecuteNextCard(ILayoutSink* sink) {
    if (FCards.empty()) return;
    // The index starts at -1 and names the card printed last. With 8 positions the first call
    // prints position 0, and the ninth reaches 8, streams a page break and starts again at 0. The
    // break comes before a card, not after the last one, so a sheet that is exactly full leaves no
    // blank page behind it.
    if (++FCardIndex >= qint32(FCards.size())) {
        FOwner->StartElement(sink, QStringLiteral("PAGEBREAK"));
        FOwner->EndElement(sink, QStringLiteral("PAGEBREAK"));
        FCardIndex = 0;
    }
    FCards[size_t(FCardIndex)]->Execute(sink);
}

void TPlaceCardLayout::NewPage(ILayoutSink* sink) {
    if (FCardIndex <= 0) return;
    FOwner->StartElement(sink, QStringLiteral("PAGEBREAK"));
    FOwner->EndElement(sink, QStringLiteral("PAGEBREAK"));
    TQVLogger::Log(QStringLiteral("PAGEBREAK printed"));
    FCardIndex = 0;
}

namespace {

// The card-layout name of a guest's seat: the seat's meta-data field, else its table's.
QString SeatCardLayout(TQV_Guest* guest, const QString& field) {
    TQV_Object* seat = guest->GetSeat();
    if (seat == nullptr) return {};
    QString name = GetObjectMetaData(seat, field);
    if (name.isEmpty())
        if (TQV_Object* table = GetOwningTable(seat)) name = GetObjectMetaData(table, field);
    return name;
}

} // namespace

void ExecutePlaceCards(TQV_DocCommand& element, ILayoutSink* sink) {
    TQV_Document* doc = element.FDocument;
    // The section lives on the stack while the children reach it through the document's slot. The
    // slot is therefore put back on both the normal and the throwing way out, or it would point at
    // a dead object.
    TGuestReport section(doc, element);
    TGuestReport* const before = doc->FCurrentGuestReport;
    doc->FCurrentGuestReport = &section;
    try {
        element.ExecuteAll(sink);
    } catch (...) {
        doc->FCurrentGuestReport = before;
        throw;
    }
    doc->FCurrentGuestReport = before;

    // Collected while the context object is still set, since a "@TABLE_ID" filter compares against
    // it; the loop below clears it. Passing true matches the direct parent of the seat instead of
    // its owning table.
    QList<TQV_Guest*> rows = CollectGuests(doc, section, true);
    WriteCount(doc, "LOCAL.SELCOUNT", rows.size());
    // Missing or unreadable text gives one card; zero or a negative number prints no card for any
    // guest.
    const qint32 perGuest = StrToIntDefault(element.EvalAttr(QStringLiteral("cards-per-guest")).trimmed(), 1);
    const bool drawframe = StrToBoolDefault(element.EvalAttr(QStringLiteral("drawframe")), false);
    SortGuestRows(rows, section.FSortedBy);
    const QString layoutname = element.EvalAttr(QStringLiteral("layout"));
    const QString tablefield = element.EvalAttr(QStringLiteral("table-cardlayout"));

    // An empty name means the default template, any other name must be known to the card formats
    // or the run is refused.
    const auto make = [&](const QString& name) {
        return name.isEmpty() ? TPlaceCardLayout::CreateDefault(doc)
                              : TPlaceCardLayout::CreateFromCardLayout(doc, drawframe, name, true);
    };
    std::unique_ptr<TPlaceCardLayout> layout;
    QString current;
    TQV_Object* const context = doc->FCurrentContextObject;
    if (!layoutname.isEmpty()) {
        // The report's own layout, checked even when no guest gets a card.
        layout = make(layoutname);
        current = layoutname;
    } else if (tablefield.isEmpty() && !rows.isEmpty()) {
        // Without a table field one layout serves all guests, so it is made once here; with no
        // guests the default template is not even read.
        layout = make(layoutname);
    }
    for (TQV_Guest* guest : std::as_const(rows)) {
        if (doc->Aborted()) break;
        doc->NoteRecord();
        // The seat's or table's layout wins over the report's own. Rows are not regrouped by
        // layout, so guests that alternate between two layouts start a new sheet at each change.
        if (!tablefield.isEmpty()) {
            QString name = SeatCardLayout(guest, tablefield);
            if (name.isEmpty()) name = layoutname;
            // The null test matters for the first guest: with no name anywhere, name and current
            // are both empty and the comparison alone would leave no layout to print with.
            if (!layout || name != current) {
                if (layout && layout->CardIndex() >= 0) {
                    // The old layout's sheet ends; the new one starts on a sheet of its own.
                    layout->SetCardIndex(qint32(layout->CardCount()));
                    layout->NewPage(sink);
                }
                layout = make(name);
                current = name;
            }
        }
        doc->FCurrentContextGuest = guest;
        // Cards run with a guest but no context object; the former object returns after the loop.
        doc->FCurrentContextObject = nullptr;
        for (qint32 k = 0; k < perGuest && !doc->Aborted(); ++k) {
            if (!doc->CountStep()) break;
            layout->ExecuteNextCard(sink);
        }
        doc->FCurrentContextGuest = nullptr;
    }
    doc->FCurrentContextObject = context;
}

} // namespace qv::report
