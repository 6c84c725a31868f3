/*
 * Runs the list sections of a report (guests, seats, seating history, grouped guests) and streams
 * each as a table. A section object is opened in a slot of the document, and its child elements
 * find it there and add columns, selections and conditions. Once the children are done the slot is
 * closed, and the rows are collected, filtered, sorted and written out. Nothing is streamed by the
 * section itself before its children have run, because the columns and the filter are known only
 * then. Sorting works on raw field values, while the cells show formatted ones.
 */
#include "reports/report_sections.h"

#include "eventdata/data_services.h"
#include "eventdata/data_types.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "eventdata/seating_history.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "plan/guest.h"
#include "plan/qv_object.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "reports/report_document.h"
#include "reports/report_sources.h"
#include "reports/report_values.h"

#include <QCollator>

#include <algorithm>
#include <variant>

namespace qv::report {

namespace {

const QString SectionDataText = QStringLiteral("DATA_TEXT");
const QString GuestKind = QStringLiteral("GUESTDATA");
const QString HistoryKind = QStringLiteral("SEATHISTORY");

struct TSortKey {
    QString Field;
    TQVDatatype Type = qvUndefined;
    int Direction = 1;
};

// "A B#D" gives A ascending and B descending; the suffix is cut before the type is looked up, as
// the type belongs to the bare field name. With directions off a "#D" stays part of the name and
// each key sorts ascending.
QList<TSortKey> ParseSortKeys(const QString& sortedby, const QString& kind,
                              bool directions = true) {
    QList<TSortKey> keys;
    for (QString key : SplitSortKeys(sortedby)) {
        TSortKey k;
        if (directions && key.endsWith(QLatin1String("#D"))) {
            key.chop(2);
            k.Direction = -1;
        }
        k.Field = key;
        k.Type = GetFieldDatatype(kind, key);
        keys.append(k);
    }
    return keys;
}

// Sorts rows by the keys, the first key the primary one, rows equal in every key in their
// collection order. Each row's keys are computed once: integers, or collation keys of the
// (translated) text compared without regard to letter case.
template <class Row, class Fetch>
void SortRows(QList<Row>& rows, const QList<TSortKey>& keys, Fetch fetch) {
    // Without keys, or with fewer than two rows, the order stands and no field is fetched.
    if (keys.isEmpty() || rows.size() < 2) return;
    // Texts are case-folded before collation: without regard to letter case also where the
    // collation itself knows no case (the C locale).
    const QCollator collator = NameCollator();
    using TValue = std::variant<qint32, QCollatorSortKey>;
    struct TEntry {
        Row row;
        std::vector<TValue> values;
    };
    std::vector<TEntry> entries;
    entries.reserve(size_t(rows.size()));
    for (const Row& row : rows) {
        TEntry e{row, {}};
        e.values.reserve(size_t(keys.size()));
        for (const TSortKey& k : keys) {
            QString v = fetch(row, k.Field);
            // The key's type alone decides which alternative is stored, so position i holds the
            // same alternative in every entry. The comparison below relies on this when it reads
            // the second value by the type of the first.
            if (k.Type == qvInteger) {
                e.values.emplace_back(StrToIntZero(v));
                continue;
            }
            // Translated values sort by the text of the current language rather than by their
            // stored code.
            if (k.Type == qvStringTranslate) v = LocalizeText(SectionDataText, v, v);
            e.values.emplace_back(collator.sortKey(v.toCaseFolded()));
        }
        entries.push_back(std::move(e));
    }
    std::stable_sort(entries.begin(), entries.end(), [&keys](const TEntry& a, const TEntry& b) {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            int cmp;
            const TValue& x = a.values[size_t(i)];
            const TValue& y = b.values[size_t(i)];
            if (const auto* xi = std::get_if<qint32>(&x)) {
                const qint32 yi = std::get<qint32>(y);
                cmp = *xi < yi ? -1 : (*xi > yi ? 1 : 0);
            } else {
                cmp = std::get<QCollatorSortKey>(x).compare(std::get<QCollatorSortKey>(y));
            }
            // The sign turns the order for a descending key and leaves 0 as 0, so a tie still
            // passes to the next key. Rows equal in all keys end at false, as a strict ordering
            // requires, and the stable sort keeps their order.
            cmp *= keys[i].Direction;
            if (cmp != 0) return cmp < 0;
        }
        return false;
    });
    for (qsizetype i = 0; i < rows.size(); ++i) rows[i] = entries[size_t(i)].row;
}

} // namespace

// Stores a row count in the document's report data, through the data services when there are any
// and directly by path otherwise. The list sections call it after their children have run, so
// during those children the path still holds what was there before.
void WriteCount(TQV_Document* doc, const char* path, qsizetype count) {
    const QString p = QLatin1String(path);
    const QString v = QString::number(count);
    if (IQVDataServices* services = GetDataServices())
        services->SetFieldValue(p, doc->ReportData(), v);
    else
        SetFieldValueByPath(nullptr, p, doc->ReportData(), v);
}

namespace {

// Leaves TABLE and ROWFORMAT open on purpose: the caller streams its columns next and then ends
// ROWFORMAT. A section without a font size gets 9pt, while a missing font name is left out
// altogether.
void StreamRowFormat(TQV_Document* doc, ILayoutSink* sink, const TReportSection& s) {
    doc->StartElement(sink, QStringLiteral("TABLE"));
    doc->StartElement(sink, QStringLiteral("ROWFORMAT"));
    if (!s.FFontName.isEmpty()) doc->SetAttribute(sink, QStringLiteral("font"), s.FFontName);
    doc->SetAttribute(sink, QStringLiteral("font_size"),
                      s.FFontSize.isEmpty() ? QStringLiteral("9pt") : s.FFontSize);
}

void StreamColumn(TQV_Document* doc, ILayoutSink* sink, const QList<TQVAttribute>& attribs,
                  bool alignLeft) {
    doc->StartElement(sink, QStringLiteral("COLUMN"));
    // AddColumn keeps the attributes as they stand in the template; their values are evaluated
    // here, when the column is streamed.
    for (const TQVAttribute& a : attribs)
        doc->SetAttribute(sink, a.first, EvaluateValue(doc, a.second));
    if (alignLeft) doc->SetAttribute(sink, QStringLiteral("align"), QStringLiteral("left"));
    doc->EndElement(sink, QStringLiteral("COLUMN"));
}

void StreamCell(TQV_Document* doc, ILayoutSink* sink, const QString& text) {
    doc->StartElement(sink, QStringLiteral("CELL"));
    doc->PrintText(sink, text);
    doc->EndElement(sink, QStringLiteral("CELL"));
}

void StreamHeader(TQV_Document* doc, ILayoutSink* sink, const QStringList& headers) {
    doc->StartElement(sink, QStringLiteral("TABLE_HEADER"));
    doc->SetAttribute(sink, QStringLiteral("BACKGROUND_FILL"), QStringLiteral("GRAY020"));
    for (const QString& h : headers) StreamCell(doc, sink, h);
}

// The table of a guest list, seat list or history; cell(row, field) gives a cell's text.
template <class Row, class Cell>
void StreamTable(TQV_Document* doc, ILayoutSink* sink, const TReportSection& s,
                 const QList<Row>& rows, Cell cell, bool history) {
    StreamRowFormat(doc, sink, s);
    // Only history tables force integer columns to the left; in guest and seat lists the alignment
    // is left to the column's own attributes.
    for (qsizetype c = 0; c < s.ColumnCount(); ++c)
        StreamColumn(doc, sink, s.FColumnAttribs[c],
                     history && GetFieldDatatype(HistoryKind, s.FColumnFields[c]) == qvInteger);
    doc->EndElement(sink, QStringLiteral("ROWFORMAT"));
    StreamHeader(doc, sink, s.FColumnHeaders);
    for (const Row& row : rows) {
        // A refused step ends the rows only: the end of the table is still streamed.
        if (!doc->CountStep()) break;
        doc->NoteRecord();
        doc->StartElement(sink, QStringLiteral("TABLE_ROW"));
        for (const QString& field : s.FColumnFields) StreamCell(doc, sink, cell(row, field));
    }
    doc->EndElement(sink, QStringLiteral("TABLE_ROW"));
    doc->EndElement(sink, QStringLiteral("TABLE"));
}

// The guests of the event in list order that the selection passes and the filter keeps.
} // namespace

// Gathers the guests in list order, so this is also the order in which rows with equal sort keys
// appear. Without an event or a guest list the result is empty. A section without selections keeps
// each guest that passes the table filter.
QList<TQV_Guest*> CollectGuests(TQV_Document* doc, const TGuestReport& s, bool bySeatParent) {
    QList<TQV_Guest*> rows;
    const TQV_Event* event = doc->Event();
    if (event == nullptr || event->GuestList() == nullptr) return rows;
    const TGuestList& list = *event->GuestList();
    const bool byTable = s.FFilterBy == u"@TABLE_ID";
    TQV_Object* context = doc->FCurrentContextObject;
    for (qint32 i = 0; i < list.Count(); ++i) {
        TQV_Guest* guest = list.GetGuest(i);
        if (guest == nullptr) continue;
        if (s.FSelections && !s.FSelections->IsSelected(*guest)) continue;
        if (byTable) {
            TQV_Object* seat = guest->GetSeat();
            // The table filter knows two owners: the seat's direct parent, which place cards ask
            // for, or the table GetOwningTable finds, which the lists use. The two can differ when
            // a seat sits deeper in the plan.
            TQV_Object* owner = bySeatParent ? (seat != nullptr ? seat->EParent() : nullptr) : GetOwningTable(seat);
            // Without a context object the table filter keeps nobody, rather than everybody.
            if (context == nullptr || owner != context) continue;
        }
        rows.append(guest);
    }
    return rows;
}

namespace {

// Runs the section's children with the section open in its slot, then closes the slot.
template <class Section>
void RunChildren(TQV_DocCommand& element, ILayoutSink* sink, Section*& slot, Section* section) {
    // The former section is put back, not null, so a section nested in another of its kind hands
    // the slot back to the outer one. This also happens when a child throws, since the section is
    // a local of the caller and the slot must not outlive it.
    Section* const before = slot;
    slot = section;
    try {
        element.ExecuteAll(sink);
    } catch (...) {
        slot = before;
        throw;
    }
    slot = before;
}

} // namespace

// Both "|" and spaces separate keys, and empty parts are dropped: "A|B  C" gives A, B, C. Order
// and position matter to callers, as ExecuteAggregate pairs two such lists item by item.
QStringList SplitSortKeys(const QString& text) {
    QStringList keys;
    for (const QString& part : text.split(u'|'))
        for (const QString& key : part.split(u' ', Qt::SkipEmptyParts)) {
            const QString k = key.trimmed();
            if (!k.isEmpty()) keys.append(k);
        }
    return keys;
}

TReportSection::TReportSection(TQV_Document* owner, const TQV_DocCommand& element)
    : FSortedBy(element.EvalAttr(QStringLiteral("sorted-by"))),
      FFilterBy(element.RawAttr(QStringLiteral("filter-by"))),
      FFontName(element.EvalAttr(QStringLiteral("font"))),
      FFontSize(element.EvalAttr(QStringLiteral("font-size"))), FOwner(owner) {}

THistoryReport::THistoryReport(TQV_Document* owner, const TQV_DocCommand& element)
    : TReportSection(owner, element) {
    // Date and time come as two attributes and are added into one moment, which ExecuteSeatHistory
    // passes to the history as the start of the entries it wants.
    FFromDate = TDateTime(ISOToDate(element.EvalAttr(QStringLiteral("from-date"))).Value +
                          ISOToTime(element.EvalAttr(QStringLiteral("from-time"))));
}

TGuestAggregate::TGuestAggregate(TQV_Document* owner, const TQV_DocCommand& element)
    : TGuestReport(owner, element),
      FAggregateFuncs(element.EvalAttr(QStringLiteral("aggregate-by"))) {}

// Appends one column to three parallel lists: attributes, field and header. They must stay equally
// long and in the same order, since the streaming code reads them by a common index. A given
// header wins even when it is empty; otherwise the localized field name serves.
void TReportSection::AddColumn(TQV_DocCommand& columnfield) {
    const QString field = columnfield.EvalAttr(QStringLiteral("field-name"));
    QString header;
    if (columnfield.HasAttr(QStringLiteral("column-header")))
        header = columnfield.EvalAttr(QStringLiteral("column-header"));
    else if (!field.isEmpty())
        header = LocalizeText(SectionDataText, field, field);
    const QString width = columnfield.HasAttr(QStringLiteral("column-width"))
                              ? columnfield.EvalAttr(QStringLiteral("column-width"))
                              : QStringLiteral("20mm");
    // Written into the element before its attributes are copied below, so that the copy carries
    // the width; a column that names none gets 20mm.
    columnfield.SetAttr(QStringLiteral("width"), width);
    QList<TQVAttribute> attribs;
    for (const TQVAttribute& a : columnfield.FAttribs)
        if (a.first.compare(u"field-name", Qt::CaseInsensitive) != 0 &&
            a.first.compare(u"field-header", Qt::CaseInsensitive) != 0)
            attribs.append(a);
    FColumnAttribs.append(attribs);
    FColumnFields.append(field);
    FColumnHeaders.append(header);
}

// Gives the column to the first open section in the order guest list, seat list, history,
// aggregate. Slots of different kinds can be open together, so with nested sections this order
// decides, not the nesting. Outside a section the element has no effect.
void ExecuteColumnField(TQV_DocCommand& element) {
    TQV_Document* doc = element.FDocument;
    TReportSection* section = doc->FCurrentGuestReport;
    if (section == nullptr) section = doc->FCurrentSeatReport;
    if (section == nullptr) section = doc->FCurrentHistoryReport;
    if (section == nullptr) section = doc->FCurrentGuestAggregate;
    if (section != nullptr) section->AddColumn(element);
}

// Creates the empty selection before running the children, because the conditions among them need
// an object to add to. A second selection in the same section replaces the first with all its
// conditions. The children run even if no fitting section is open.
void ExecuteSelection(TQV_DocCommand& element, ILayoutSink* sink) {
    TQV_Document* doc = element.FDocument;
    switch (element.FKind) {
    case TQVCommandKind::GuestSelection:
        if (doc->FCurrentGuestReport != nullptr)
            doc->FCurrentGuestReport->FSelections = std::make_unique<TGuestSelections>(doc);
        else if (doc->FCurrentGuestAggregate != nullptr)
            doc->FCurrentGuestAggregate->FSelections = std::make_unique<TGuestSelections>(doc);
        break;
    case TQVCommandKind::HistorySelection:
        if (doc->FCurrentHistoryReport != nullptr)
            doc->FCurrentHistoryReport->FSelections = std::make_unique<THistorySelections>(doc);
        break;
    case TQVCommandKind::SeatSelection:
        if (doc->FCurrentSeatReport != nullptr)
            doc->FCurrentSeatReport->FSelections = std::make_unique<TSeatSelections>(doc);
        break;
    default:
        break;
    }
    element.ExecuteAll(sink);
}

// Adds the value to the selection of the open section: as a single condition, or as several in one
// text. The order of the slots differs from ExecuteColumnField, with the seat list asked last.
// Seat selections are a type of their own, hence the separate branch. A condition outside a
// selection is dropped.
void ExecuteSelCondition(TQV_DocCommand& element, bool several) {
    TQV_Document* doc = element.FDocument;
    const QString value = element.EvalAttr(QStringLiteral("value"));
    TGuestSelections* guests = nullptr;
    if (doc->FCurrentGuestReport != nullptr)
        guests = doc->FCurrentGuestReport->FSelections.get();
    else if (doc->FCurrentGuestAggregate != nullptr)
        guests = doc->FCurrentGuestAggregate->FSelections.get();
    else if (doc->FCurrentHistoryReport != nullptr)
        guests = doc->FCurrentHistoryReport->FSelections.get();
    else if (doc->FCurrentSeatReport != nullptr) {
        if (TSeatSelections* seats = doc->FCurrentSeatReport->FSelections.get()) {
            if (several)
                seats->AddConditions(value);
            else
                seats->AddCondition(value);
        }
        return;
    }
    if (guests == nullptr) return;
    if (several)
        guests->AddConditions(value);
    else
        guests->AddCondition(value);
}

// Shared with the place cards, so that they follow the same "sorted-by" rules as the guest list;
// the keys compare the guests' raw values.
void SortGuestRows(QList<TQV_Guest*>& rows, const QString& sortedby, bool directions) {
    SortRows(rows, ParseSortKeys(sortedby, GuestKind, directions),
             [](TQV_Guest* g, const QString& f) { return g->GetFieldValue(f); });
}

QString HistoryFieldText(const ISeatingHistoryEntry& entry, const QString& field) {
    const QString value = entry.GetFieldValue(field);
    // The time of a change comes as display text already (the user's date and time format), not
    // as ISO text: shown as it is rather than dropped as unreadable.
    if (GetFieldDatatype(HistoryKind, field) == qvDateTime && ISOToDateTime(value).Value == 0) return value;
    return FormatFieldValue(HistoryKind, field, value);
}

void SortHistoryRows(QList<const ISeatingHistoryEntry*>& rows, ISeatingHistory& history,
                     const QString& sortedby) {
    const QList<TSortKey> keys = ParseSortKeys(sortedby, HistoryKind);
    // Sorts once per key, from the last to the first. As each pass is stable, the order of earlier
    // passes survives among ties, and the first key ends up the primary one. With keys A and B the
    // rows are put in order of B, then of A, which leaves B to decide within equal A. The history
    // compares its entries itself, so the precomputed keys of SortRows are not used here.
    for (qsizetype k = keys.size() - 1; k >= 0; --k) {
        const TSortKey& key = keys[k];
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const ISeatingHistoryEntry* a, const ISeatingHistoryEntry* b) {
                             return history.CompareEntries(a, b, key.Field, key.Type,
                                                           key.Direction < 0) < 0;
                         });
    }
}

void ExecuteGuestList(TQV_DocCommand& element, ILayoutSink* sink) {
    TQV_Document* doc = element.FDocument;
    TGuestReport section(doc, element);
    RunChildren(element, sink, doc->FCurrentGuestReport, &section);
    // A section without columns streams nothing and also leaves the count as it was.
    if (section.ColumnCount() == 0) return;
    QList<TQV_Guest*> rows = CollectGuests(doc, section);
    WriteCount(doc, "LOCAL.SELCOUNT", rows.size());
    SortRows(rows, ParseSortKeys(section.FSortedBy, GuestKind),
             [](TQV_Guest* g, const QString& f) { return g->GetFieldValue(f); });
    StreamTable(
        doc, sink, section, rows,
        [](TQV_Guest* g, const QString& f) {
            return FormatFieldValue(GuestKind, f, g->GetFieldValue(f));
        },
        false);
}

void ExecuteSeatList(TQV_DocCommand& element, ILayoutSink* sink) {
    TQV_Document* doc = element.FDocument;
    TSeatReport section(doc, element);
    RunChildren(element, sink, doc->FCurrentSeatReport, &section);
    if (section.ColumnCount() == 0) return;
    TQV_SeatList seats;
    // Inside a room only its seats are listed; otherwise those of all the event's rooms, in room
    // order.
    if (doc->FcurrentRoomContext != nullptr) {
        doc->FcurrentRoomContext->GetSeats(seats);
    } else if (const TQV_Event* event = doc->Event(); event != nullptr && event->RoomList()) {
        const TRoomList& rooms = *event->RoomList();
        for (qint32 i = 0; i < rooms.Count(); ++i)
            if (TQV_Group* group = rooms.GetRoomGroup(i)) {
                // Each room fills a list of its own that is then appended, so the result does not
                // depend on whether GetSeats clears the list it is given.
                TQV_SeatList some;
                group->GetSeats(some);
                seats.append(some);
            }
    }
    const bool byTable = section.FFilterBy == u"@TABLE_ID";
    QList<TQV_Seat*> rows;
    for (TQV_Seat* seat : seats) {
        if (section.FSelections && !section.FSelections->IsSelected(*seat)) continue;
        // Seats are matched by their direct parent, and without a context object none passes.
        if (byTable && (doc->FCurrentContextObject == nullptr ||
                        seat->EParent() != doc->FCurrentContextObject))
            continue;
        rows.append(seat);
    }
    // Seat lists count under a path of their own, so they do not overwrite the number of selected
    // guests.
    WriteCount(doc, "LOCAL.SEATCOUNT", rows.size());
    SortRows(rows, ParseSortKeys(section.FSortedBy, GuestKind),
             [](TQV_Seat* s, const QString& f) { return s->GetFieldValue(f); });
    StreamTable(
        doc, sink, section, rows,
        [](TQV_Seat* s, const QString& f) {
            const QString text = FormatSeatFieldValue(f, s->GetFieldValue(f));
            return text.isEmpty() ? QStringLiteral(" ") : text;
        },
        false);
}

void ExecuteSeatHistory(TQV_DocCommand& element, ILayoutSink* sink) {
    TQV_Document* doc = element.FDocument;
    THistoryReport section(doc, element);
    RunChildren(element, sink, doc->FCurrentHistoryReport, &section);
    if (section.ColumnCount() == 0) return;
    QList<const ISeatingHistoryEntry*> rows;
    ISeatingHistory* history = doc->SeatingHistory();
    // Without a history given to the document, the current event's history is read from the
    // server's seating log for this section; a file event has no log and lists no rows.
    std::unique_ptr<TSeatingHistory> serverHistory;
    if (history == nullptr)
        if (IQVDataServices* services = GetDataServices())
            if (IQVRESTClient* client = services->RESTClient();
                client != nullptr && client->IsOnline() && services->CurrentEvent() != nullptr) {
                serverHistory = std::make_unique<TSeatingHistory>(services->CurrentEvent(), client);
                history = serverHistory.get();
            }
    if (history != nullptr) {
        const bool byTable = section.FFilterBy == u"@TABLE_ID";
        for (const ISeatingHistoryEntry* entry : history->GetEntries(section.FFromDate)) {
            if (entry == nullptr) continue;
            if (section.FSelections && !section.FSelections->IsSelected(*entry)) continue;
            if (byTable && (doc->FCurrentContextObject == nullptr ||
                            GetOwningTable(entry->NewSeat()) != doc->FCurrentContextObject))
                continue;
            rows.append(entry);
        }
    }
    // Written even when there is no history, so that the count then reads 0 and a table with
    // headers but no rows follows.
    WriteCount(doc, "LOCAL.SELCOUNT", rows.size());
    if (history != nullptr) SortHistoryRows(rows, *history, section.FSortedBy);
    StreamTable(
        doc, sink, section, rows,
        [](const ISeatingHistoryEntry* e, const QString& f) { return HistoryFieldText(*e, f); },
        true);
}

// Streams guests grouped by up to MaxAggregateFields fields, with a subtotal row after each group.
// The fields are chosen from the sort keys and moved to the front of the columns; then one pass
// over the sorted rows writes detail rows and closes groups as their values change. Without
// grouped fields it is a plain list with neither subtotals nor a count column.
void ExecuteAggregate(TQV_DocCommand& element, ILayoutSink* sink) {
    TQV_Document* doc = element.FDocument;
    TGuestAggregate section(doc, element);
    RunChildren(element, sink, doc->FCurrentGuestAggregate, &section);
    QList<TQV_Guest*> rows = CollectGuests(doc, section);

    // Grouped fields: each "COUNT" of "aggregate-by" groups by the "sorted-by" key at its
    // place; at most MaxAggregateFields, and never more than there are keys.
    if (!section.FSortedBy.isEmpty()) {
        // Grouping only compares neighbouring rows, so equal values must be brought together
        // first. The grouped fields are themselves sort keys, which is why an empty "sorted-by"
        // leaves nothing to group by.
        SortRows(rows, ParseSortKeys(section.FSortedBy, GuestKind),
                 [](TQV_Guest* g, const QString& f) { return g->GetFieldValue(f); });
        const QStringList keys = SplitSortKeys(section.FSortedBy);
        const QStringList funcs = SplitSortKeys(section.FAggregateFuncs);
        for (qsizetype i = 0; i < funcs.size(); ++i) {
            // Other items are skipped but still take up a place: with "sorted-by" of "A B#D",
            // "COUNT COUNT" groups by A and B, and "X COUNT" by B alone.
            if (funcs[i] != u"COUNT") continue;
            if (i >= keys.size()) {
                TQVLogger::Log(QStringLiteral("Report %1: \"aggregate-by\" item %2 has no "
                                              "\"sorted-by\" key; ignored")
                                   .arg(doc->FileName())
                                   .arg(i + 1));
                continue;
            }
            if (section.FAggregateFields.size() >= MaxAggregateFields) {
                TQVLogger::Log(QStringLiteral("Report %1: more than %2 grouped fields; \"%3\" "
                                              "ignored")
                                   .arg(doc->FileName())
                                   .arg(MaxAggregateFields)
                                   .arg(keys[i]));
                continue;
            }
            QString field = keys[i];
            // The suffix only steers the sort; columns and guests know the field by its bare name.
            if (field.endsWith(QLatin1String("#D"))) field.chop(2);
            section.FAggregateFields.append(field);
        }
    }
    const QStringList& grouped = section.FAggregateFields;
    const int g = int(std::min<qsizetype>(grouped.size(), MaxAggregateFields));

    // The grouped fields become the leading columns, in grouping order.
    for (int k = g - 1; k >= 0; --k) {
        const qsizetype at = section.FColumnFields.indexOf(grouped[k]);
        QList<TQVAttribute> attribs;
        QString header;
        if (at >= 0) {
            attribs = section.FColumnAttribs.takeAt(at);
            header = section.FColumnHeaders.takeAt(at);
            section.FColumnFields.removeAt(at);
        } else {
            attribs = {{QStringLiteral("column-width"), QStringLiteral("20mm")}};
            header = LocalizeText(SectionDataText, grouped[k], grouped[k]);
        }
        section.FColumnAttribs.prepend(attribs);
        section.FColumnHeaders.prepend(header);
        section.FColumnFields.prepend(grouped[k]);
    }

    if (rows.isEmpty()) {
        doc->EndElement(sink, QStringLiteral("TABLE"));
        return;
    }
    StreamRowFormat(doc, sink, section);
    for (const auto& attribs : section.FColumnAttribs) StreamColumn(doc, sink, attribs, false);
    // The extra column at the right end takes the group counts and has no entry in the section's
    // column lists.
    if (g > 0) {
        doc->StartElement(sink, QStringLiteral("COLUMN"));
        doc->SetAttribute(sink, QStringLiteral("align"), QStringLiteral("right"));
        doc->SetAttribute(sink, QStringLiteral("width"), QStringLiteral("2cm"));
        doc->EndElement(sink, QStringLiteral("COLUMN"));
    }
    doc->EndElement(sink, QStringLiteral("ROWFORMAT"));
    QStringList headers = section.FColumnHeaders;
    if (g > 0) headers.append(LocalizeString(SectionDataText, QStringLiteral("COUNT"), QStringLiteral("COUNT")));
    StreamHeader(doc, sink, headers);
    doc->EndElement(sink, QStringLiteral("TABLE_HEADER"));

    const qsizetype n = rows.size();
    qsizetype index = -1;
    // next holds the grouped values of the row at index, keys those of the groups now open, and
    // counts the rows seen in each open group. All are indexed by level, 0 being the outermost.
    QString next[MaxAggregateFields];
    QString keys[MaxAggregateFields];
    qint64 counts[MaxAggregateFields] = {};
    const auto advance = [&] {
        ++index;
        doc->NoteRecord();
        // Past the last row next keeps its old values, so a loop must test index against n before
        // it compares them.
        if (index < n)
            for (int i = 0; i < g; ++i) next[i] = rows[index]->GetFieldValue(grouped[i]);
    };
    const auto detail = [&] {
        // When the grouped fields are the only columns, a detail row would merely repeat them, so
        // just the subtotals are printed.
        if (section.ColumnCount() <= g) return;
        doc->StartElement(sink, QStringLiteral("TABLE_ROW"));
        for (const QString& f : section.FColumnFields)
            StreamCell(doc, sink, FormatFieldValue(GuestKind, f, rows[index]->GetFieldValue(f)));
        doc->EndElement(sink, QStringLiteral("TABLE_ROW"));
    };
    const auto zero = QStringLiteral("0pt");
    // Writes the row that closes level k. Cells up to k show the group's values and the later ones
    // stay blank, with the borders between them removed: for k = 1 of three levels, cells 0 and 1
    // have text, and cell 2 is empty and joined to them. The text comes from keys, because next
    // already belongs to the following row.
    const auto subtotal = [&](int k) {
        doc->StartElement(sink, QStringLiteral("TABLE_ROW"));
        for (int i = 0; i < g; ++i) {
            doc->StartElement(sink, QStringLiteral("CELL"));
            if (i >= k) doc->SetAttribute(sink, QStringLiteral("border_width_right"), zero);
            if (i > k) doc->SetAttribute(sink, QStringLiteral("border_width_left"), zero);
            if (i <= k) doc->PrintText(sink, FormatFieldValue(GuestKind, grouped[i], keys[i]));
            doc->EndElement(sink, QStringLiteral("CELL"));
        }
        // Empty borderless cells stand in for the columns that are not grouped, so that the number
        // lands in the count column.
        for (qsizetype c = g; c < section.ColumnCount(); ++c) {
            doc->StartElement(sink, QStringLiteral("CELL"));
            doc->SetAttribute(sink, QStringLiteral("border_width_left"), zero);
            doc->SetAttribute(sink, QStringLiteral("border_width_right"), zero);
            doc->EndElement(sink, QStringLiteral("CELL"));
        }
        doc->StartElement(sink, QStringLiteral("CELL"));
        doc->SetAttribute(sink, QStringLiteral("border_width_left"), zero);
        doc->SetAttribute(sink, QStringLiteral("align"), QStringLiteral("right"));
        doc->PrintText(sink, QString::number(counts[k]));
        doc->EndElement(sink, QStringLiteral("CELL"));
    };
    const auto matches = [&](int k) {
        // The outer levels are compared as well: the same inner value under a new outer value is a
        // new group.
        for (int j = 0; j <= k; ++j)
            if (next[j] != keys[j]) return false;
        return true;
    };
    // Levels nest from 0 to g - 1; a level runs while the rows' values of its fields and the
    // outer ones stay its keys, and ends with its subtotal.
    const auto level = [&](auto&& self, int k) -> void {
        // The values must be fixed before the loop, which runs as long as the rows still match
        // them. Rows (1,x), (1,x), (1,y), (2,y) give the subtotals x 2, y 1, then 1 with 3, and
        // after that y 1 and 2 with 1.
        keys[k] = next[k];
        while (index < n && matches(k) && doc->CountStep()) {
            if (k == g - 1) {
                // Only the innermost level consumes rows, and it counts each of them for all
                // levels at once. An outer count thus keeps growing while the inner groups come
                // and go.
                for (int j = 0; j < g; ++j) ++counts[j];
                detail();
                advance();
            } else if (k + 1 < MaxAggregateFields) {
                self(self, k + 1);
            }
        }
        subtotal(k);
        // Only this level starts again at zero; the groups around it are still open.
        counts[k] = 0;
    };
    // Loads the first row, whose values the outermost level takes as its keys.
    advance();
    if (g == 0) {
        for (; index < n && doc->CountStep(); advance()) detail();
    } else {
        while (index < n && !doc->Aborted()) level(level, 0);
    }
    doc->EndElement(sink, QStringLiteral("TABLE"));
}

} // namespace qv::report
