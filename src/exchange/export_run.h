#pragma once

// The text exporter as windows use it: created from its template file, run on a settings
// record. Kept free of the template language's headers, whose names are the form program's
// too (control flags, includes), so that windows built with the dynamic forms can use it.

#include <QString>

#include <memory>

namespace qv {

class ISeatingHistory;
class TGenericDataSet;
class TQV_Export;

// The file name of the export template in the program's template folder.
inline constexpr const char* ExportTemplateName = "process_export.xml";

// The exporter of a template file; raises EInOutError when the file cannot be read and
// EReportTemplateError (both EQVError) when it is not a usable template.
std::shared_ptr<TQV_Export> CreateTextExporter(const QString& filename);
// One run on a copy of settings; the text with CR LF after every line. Nothing when the run
// was stopped by its step limit (a template that does not end): *cut tells.
QString RunTextExport(TQV_Export& exporter, const TGenericDataSet& settings,
                      ISeatingHistory* history, bool* cut = nullptr);

} // namespace qv
