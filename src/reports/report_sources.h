#pragma once

// What reports read from other parts of the program through small interfaces: the seating
// history (its rows for "SEATHISTORY"), the card formats (page sizes for "PAGEFORMAT", place-card
// templates for "PLACECARDS") and the
// plan report generator (template markup of a plan file for "include plan=…"). The program
// hands its implementations to each document; without one the element produces nothing.

#include "eventdata/data_types.h"
#include "foundation/date_time.h"

#include <QList>
#include <QString>

namespace qv {

class TQV_Object;

// One entry of the seating history: a guest whose seat changed.
class ISeatingHistoryEntry {
public:
    virtual ~ISeatingHistoryEntry() = default;
    // "GUEST." and a guest field, "OLDSEAT." and "NEWSEAT." and a seat field, "TIMESTAMP",
    // "modified_by"; empty for fields the entry does not know.
    virtual QString GetFieldValue(const QString& fieldname) const = 0;
    // The plan object of the new seat (nullptr when the guest has none now).
    virtual TQV_Object* NewSeat() const = 0;
};

class ISeatingHistory {
public:
    virtual ~ISeatingHistory() = default;
    // One entry per guest whose seat changed since `from`, in the history's order; the
    // entries live as long as the history.
    virtual QList<const ISeatingHistoryEntry*> GetEntries(TDateTime from) = 0;
    // The history's own order of two entries by a field: negative, 0 or positive.
    virtual int CompareEntries(const ISeatingHistoryEntry* a, const ISeatingHistoryEntry* b,
                               const QString& fieldname, TQVDatatype datatype,
                               bool descending) = 0;
};

// Page sizes of card formats, in millimetres.
class IQVCardFormats {
public:
    virtual ~IQVCardFormats() = default;
    // The card format of the card layout of that name; false when there is none.
    virtual bool FindLayoutFormat(const QString& layoutname, double& width, double& height) = 0;
    // The card format of that name; false when there is none.
    virtual bool FindFormat(const QString& formatname, double& width, double& height) = 0;
    // The place-card template of the card layout of that name, cells framed with drawframe;
    // empty when there is no such layout or it has no card format.
    virtual QString PlaceCardTemplate(const QString& layoutname, bool drawframe) {
        Q_UNUSED(layoutname);
        Q_UNUSED(drawframe);
        return {};
    }
};

// The program's card formats and layouts, which every new document reads from until told
// otherwise; nullptr (the default) gives documents none.
void SetProgramCardFormats(IQVCardFormats* formats);
IQVCardFormats* ProgramCardFormats();

// Turns a plan file into template markup.
class IQVPlanReportGenerator {
public:
    virtual ~IQVPlanReportGenerator() = default;
    // The markup of the plan of that name; raises on failure (the include then stays empty).
    virtual QString GenerateReport(const QString& planname) = 0;
};

} // namespace qv
