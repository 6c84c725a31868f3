#pragma once

// The event's reports: each a report definition (its GUID, its template file and its name) with
// a record of its settings ("report-data"). The report windows and the template language build
// on these; here they are kept, written to and read from the event file.

#include "eventdata/generic_data_set.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <vector>

class QIODevice;

namespace qv {

class TQV_Event;

class TQV_Report {
public:
    // The settings start from the defaults section "REPORTDATA".
    TQV_Report(const QUuid& guid, const QString& templatename, const QString& description);

    QUuid EGUID() const { return FGUID; }
    QString TemplateName() const { return FTemplate; }
    QString Description() const { return FDescription; }

    // The "report" element with its "report-data" record.
    void WriteXML(QIODevice& file) const;

    // The report's settings.
    std::unique_ptr<TGenericDataSet> FReportData;

private:
    QUuid FGUID;
    QString FTemplate;
    QString FDescription;
};

class TReportList {
public:
    explicit TReportList(TQV_Event* event) : FEvent(event) {}
    TReportList(const TReportList&) = delete;
    TReportList& operator=(const TReportList&) = delete;

    qint32 Count() const { return qint32(FReports.size()); }
    // nullptr outside the list.
    TQV_Report* GetReport(qint32 index) const;
    TQV_Report* FindReport(const QUuid& guid) const;
    // A new report appended to the list (a report of the same GUID is replaced).
    TQV_Report* AddReportInternal(const QUuid& guid, const QString& templatename,
                                  const QString& description);
    void Clear() { FReports.clear(); }
    // The "reports" section; EInOutError when the device does not take it.
    void writexml(QIODevice& file) const;

    TQV_Event* Event() const { return FEvent; }

private:
    TQV_Event* FEvent;
    std::vector<std::unique_ptr<TQV_Report>> FReports;
};

} // namespace qv
