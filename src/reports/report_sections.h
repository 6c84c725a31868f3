#pragma once

// The table sections of report templates: guest lists, seat lists, the seating history and
// grouped guest counts. A section element's children declare its columns and its row
// selection; then the section collects, filters and sorts its rows and streams one table.

#include "foundation/date_time.h"
#include "reports/report_selections.h"
#include "reports/report_template.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace qv {

class ILayoutSink;
class ISeatingHistory;
class ISeatingHistoryEntry;
class TQV_Guest;

} // namespace qv

namespace qv::report {

class TQV_Document;

// At most this many fields can be grouped by an aggregate.
inline constexpr int MaxAggregateFields = 4;

// What every section holds: its settings and its columns.
class TReportSection {
public:
    TReportSection(TQV_Document* owner, const TQV_DocCommand& element);
    virtual ~TReportSection() = default;

    // Adds a column as a "COLUMNFIELD" element declares it.
    void AddColumn(TQV_DocCommand& columnfield);
    qsizetype ColumnCount() const { return FColumnFields.size(); }

    QString FSortedBy;
    QString FFilterBy;
    // Per column: the attributes passed to its "COLUMN" element, its field, its header.
    QList<QList<TQVAttribute>> FColumnAttribs;
    QStringList FColumnFields;
    QStringList FColumnHeaders;
    QString FFontName;
    QString FFontSize;
    TQV_Document* FOwner;
};

class TGuestReport : public TReportSection {
public:
    using TReportSection::TReportSection;
    std::unique_ptr<TGuestSelections> FSelections;
};

class TSeatReport : public TReportSection {
public:
    using TReportSection::TReportSection;
    std::unique_ptr<TSeatSelections> FSelections;
};

class THistoryReport : public TReportSection {
public:
    THistoryReport(TQV_Document* owner, const TQV_DocCommand& element);
    std::unique_ptr<THistorySelections> FSelections;
    TDateTime FFromDate;
};

class TGuestAggregate : public TGuestReport {
public:
    TGuestAggregate(TQV_Document* owner, const TQV_DocCommand& element);
    QString FAggregateFuncs;
    QStringList FAggregateFields;
};

// The keys of a "sorted-by" (or "aggregate-by") text: split at "|" and blanks, empty keys
// skipped.
QStringList SplitSortKeys(const QString& text);


// Sorts guests by the keys of a "sorted-by" text (stable, the first key primary, integer
// fields as numbers, other texts without regard to letter case); directions: whether a key
// ending in "#D" sorts descending (otherwise "#D" is part of the field name).
void SortGuestRows(QList<TQV_Guest*>& rows, const QString& sortedby, bool directions = true);
// Sorts history entries by the keys of a "sorted-by" text with the history's own comparer;
// a key ending in "#D" sorts descending.
// The text of a history entry's field in a report's table or an export: its display value by
// the field's type, the time of the change as the history gives it (display text already).
QString HistoryFieldText(const ISeatingHistoryEntry& entry, const QString& field);

void SortHistoryRows(QList<const ISeatingHistoryEntry*>& rows, ISeatingHistory& history,
                     const QString& sortedby);

// The event's guests in guest-list order that the section's selection accepts; with "filter-by"
// "@TABLE_ID" only those at the context object: the owning table of their seat, or with
// bySeatParent the seat's direct parent.
QList<TQV_Guest*> CollectGuests(TQV_Document* doc, const TGuestReport& s, bool bySeatParent = false);

// Stores a row count in a field ("LOCAL.SELCOUNT").
void WriteCount(TQV_Document* doc, const char* path, qsizetype count);

// Running the section elements and their parts (called by the element's Execute).
void ExecuteGuestList(TQV_DocCommand& element, ILayoutSink* sink);
void ExecuteSeatList(TQV_DocCommand& element, ILayoutSink* sink);
void ExecuteSeatHistory(TQV_DocCommand& element, ILayoutSink* sink);
void ExecuteAggregate(TQV_DocCommand& element, ILayoutSink* sink);
void ExecuteColumnField(TQV_DocCommand& element);
void ExecuteSelection(TQV_DocCommand& element, ILayoutSink* sink);
void ExecuteSelCondition(TQV_DocCommand& element, bool several);

} // namespace qv::report
