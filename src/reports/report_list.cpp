#include "reports/report_list.h"

#include "eventdata/guid_field_text.h"
#include "foundation/errors.h"
#include "foundation/text_helpers.h"

#include <QIODevice>

namespace qv {

namespace {

void WriteReportBytes(QIODevice& file, const QByteArray& bytes) {
    if (file.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Cannot write the reports: %1").arg(file.errorString()));
}

} // namespace

TQV_Report::TQV_Report(const QUuid& guid, const QString& templatename, const QString& description)
    : FReportData(std::make_unique<TGenericDataSet>()), FGUID(guid), FTemplate(templatename),
      FDescription(description) {
    // The settings a new report starts with; a stored report's own values replace them.
    FReportData->LoadDefaults(QStringLiteral("REPORTDATA"));
    FReportData->SetEGUID(guid);
}

void TQV_Report::WriteXML(QIODevice& file) const {
    QByteArray head;
    head.reserve(128 + FTemplate.size() + FDescription.size());
    head += "<report guid=\"";
    head += GUIDToFieldText(FGUID).toLatin1();
    head += "\" template=\"";
    head += XMLEscapeUTF8(FTemplate);
    head += "\" description=\"";
    head += XMLEscapeUTF8(FDescription);
    head += "\">\n<report-data>\n";
    WriteReportBytes(file, head);
    FReportData->writexml(file);
    WriteReportBytes(file, "</report-data>\n</report>\n");
}

TQV_Report* TReportList::GetReport(qint32 index) const {
    return index >= 0 && index < Count() ? FReports[size_t(index)].get() : nullptr;
}

TQV_Report* TReportList::FindReport(const QUuid& guid) const {
    for (const auto& report : FReports)
        if (report->EGUID() == guid) return report.get();
    return nullptr;
}

TQV_Report* TReportList::AddReportInternal(const QUuid& guid, const QString& templatename,
                                           const QString& description) {
    auto report = std::make_unique<TQV_Report>(guid, templatename, description);
    TQV_Report* result = report.get();
    for (auto& existing : FReports)
        if (existing->EGUID() == guid) {
            existing = std::move(report);
            return result;
        }
    FReports.push_back(std::move(report));
    return result;
}

void TReportList::writexml(QIODevice& file) const {
    WriteReportBytes(file, "<reports>\n");
    for (const auto& report : FReports)
        report->WriteXML(file);
    WriteReportBytes(file, "</reports>\n");
}

} // namespace qv
