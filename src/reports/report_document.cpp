/*
 * Turns a template file or text into a tree of commands and runs that tree into a layout sink. A
 * document is parsed once and can be executed many times; each run resets its counters, saves the
 * report's settings, runs the root element and restores the settings at the end. While the tree
 * runs, its elements call back into the document to write to the sink, count steps and load
 * includes. A run that exceeds its step allowance first unwinds quietly and is then turned into an
 * exception in Execute.
 */
#include "reports/report_document.h"
#include "reports/report_progress.h"
#include "reports/report_sources.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_plan.h"
#include "foundation/checked_file.h"
#include "foundation/comma_text.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"
#include "reports/layout_sink.h"
#include "reports/report_barcode.h"
#include "reports/report_list.h"
#include "reports/report_sources.h"
#include "reports/report_values.h"

#include <QFileInfo>
#include <QList>
#include <QStringDecoder>

#include <algorithm>
#include <utility>

namespace qv::report {

QString DecodeTemplateText(const QByteArray& bytes) {
    // Four bytes are enough for the longest mark, and fewer are passed when the file is shorter.
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(
        QByteArrayView(bytes.constData(), std::min<qsizetype>(bytes.size(), 4)));
    QString text;
    if (bom && (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
                bytes.startsWith("\xFE\xFF"))) {
        // The decoder is told to keep the mark as a character, which is then removed by hand; left
        // in place, it would stand before the first element. The bytes FF FE 3C 00 decode to the
        // mark and "<", and "<" remains.
        QStringDecoder decoder(*bom, QStringConverter::Flag::ConvertInitialBom);
        text = decoder.decode(bytes);
        if (!text.isEmpty() && text.front() == QChar(0xFEFF)) text.remove(0, 1);
    } else {
        text = QString::fromUtf8(bytes);
    }
    // Applies after decoding, so the zero bytes inside UTF-16 characters do not cut the text.
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0) text.truncate(zero);
    return text;
}

namespace {

// The file must be a regular one within the size limit. When the reader gives no reason of its
// own, a general message names the file.
QString ReadTemplateFile(const QString& filename) {
    QByteArray bytes;
    QString error;
    if (!ReadExistingRegularFile(filename, MaxTemplateFileSize, bytes, error))
        throw EInOutError(error.isEmpty()
                              ? QStringLiteral("The template %1 cannot be read").arg(filename)
                              : error);
    return DecodeTemplateText(bytes);
}

// The plans of the program's plans folder, each through a generator of its own with the tag
// maps of "qvplan.ini".
class TShippedPlanReports : public IQVPlanReportGenerator {
public:
    QString GenerateReport(const QString& planname) override {
        return TPlanReportGenerator().GenerateReport(planname);
    }
};

// One generator serves all documents and lives until the program ends, so a document keeps a plain
// pointer and never deletes it.
IQVPlanReportGenerator* ShippedPlanReports() {
    static TShippedPlanReports generator;
    return &generator;
}

} // namespace

// The unused int only sets this constructor apart from the public one. It prepares a document
// without reading or parsing anything, which FromText needs.
TQV_Document::TQV_Document(TQV_Report* owner, const QString& filename, int)
    : FOwnerReport(owner), FFileName(filename), FCardFormats(ProgramCardFormats()),
      FPlanGenerator(ShippedPlanReports()) {}

TQV_Document::TQV_Document(TQV_Report* owner, const QString& filename)
    : TQV_Document(owner, filename, 0) {
    Parse(ReadTemplateFile(filename));
}

std::unique_ptr<TQV_Document> TQV_Document::FromText(TQV_Report* owner, const QString& text,
                                                     const QString& filename) {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<TQV_Document> doc(new TQV_Document(owner, filename, 0));
    doc->Parse(text);
    return doc;
}

// Defined here and not in the header, where TBarcodeTemplate is only declared and its unique_ptr
// could not be destroyed.
TQV_Document::~TQV_Document() = default;

void TQV_Document::Parse(const QString& text) {
    TQV_DocumentParser parser(this);
    FDocRoot = parser.ParseTemplate(text, FFileName);
}

// A data set given by SetDefaultData goes before the report's own settings.
TGenericDataSet* TQV_Document::ReportData() const {
    if (FDefaultData != nullptr) return FDefaultData;
    return FOwnerReport != nullptr ? FOwnerReport->FReportData.get() : nullptr;
}

// Asked for anew at each call and not stored, so the document follows a change of the current
// event.
TQV_Event* TQV_Document::Event() const {
    IQVDataServices* services = GetDataServices();
    return services != nullptr ? services->CurrentEvent() : nullptr;
}

namespace {

// The report's settings as they were before a run, put back when the run ends however it ends:
// the variables a template writes there ("set", "add", loop counters) belong to that run and
// must not reach the event file unnoticed.
class TReportDataRestorer {
public:
    explicit TReportDataRestorer(TGenericDataSet* data) : FData(data) {
        if (!FData) return;
        for (const QString& name : FData->GetFieldList())
            FBefore.append({name, FData->GetField(name)});
    }
    ~TReportDataRestorer() {
        if (!FData) return;
        for (const QString& name : FData->GetFieldList()) {
            const bool kept = std::any_of(FBefore.cbegin(), FBefore.cend(),
                                          [&name](const auto& f) { return f.first == name; });
            if (!kept) FData->RemoveField(name);
        }
        for (const auto& [name, value] : FBefore)
            FData->SetFieldInternal(name, value);
    }
    // A copy would put the settings back a second time when it is destroyed.
    TReportDataRestorer(const TReportDataRestorer&) = delete;
    TReportDataRestorer& operator=(const TReportDataRestorer&) = delete;

private:
    TGenericDataSet* FData;
    QList<std::pair<QString, QString>> FBefore;
};

} // namespace

// Everything counted or collected per run is reset first, so a document can run again after a cut.
// What reached the sink before a cut stays there; the exception tells the caller not to use it.
void TQV_Document::Execute(ILayoutSink& sink) {
    FSteps = 0;
    FStepsAtRecord = 0;
    FAborted = false;
    FLimitsLogged.clear();
    FCodesNotDrawn.clear();
    FIncludeStack.clear();
    // Must exist before the root runs. Its destructor also works when an include or the cut below
    // throws.
    const TReportDataRestorer restorer(ReportData());
    if (FDocRoot) FDocRoot->Execute(&sink);
    if (FAborted)
        throw EReportCut(PromptText(QStringLiteral("REPORT_CUT")));
}

void TQV_Document::StartElement(ILayoutSink* sink, const QString& name) {
    sink->StartElement(name);
}

void TQV_Document::SetAttribute(ILayoutSink* sink, const QString& name, const QString& value) {
    sink->SetAttribute(name, value);
}

void TQV_Document::PrintText(ILayoutSink* sink, const QString& text) {
    if (!text.isEmpty()) sink->PrintText(text);
}

void TQV_Document::PrintXml(ILayoutSink* sink, const QString& text) {
    if (!text.isEmpty()) sink->PrintXml(text);
}

void TQV_Document::EndElement(ILayoutSink* sink, const QString& name) {
    sink->EndElement(name);
}

// After the first refusal each further call fails too, until the next Execute.
bool TQV_Document::CountStep() {
    if (FAborted) return false;
    ReportRunTick();
    // Measured from the last record, not from the start: if that was reached at step 500, step
    // 1,000,500 still passes and the next one cuts the run.
    if (++FSteps - FStepsAtRecord <= MaxStepsWithoutProgress) return true;
    FAborted = true;
    LogLimit(QStringLiteral("more than %1 steps without reaching a further record; the run is cut")
                 .arg(MaxStepsWithoutProgress));
    return false;
}

// The cheap test for shared text comes first, the full comparison only when it fails. The returned
// list is a member, so a call with another value replaces what an earlier reference shows.
const QStringList& TQV_Document::CommaItems(const QString& value) {
    // A value read from the same field shares its text with the one parsed last.
    if (!value.isSharedWith(FCommaText) && value != FCommaText) {
        FCommaText = value;
        FCommaItems = CommaTextToList(value);
    }
    return FCommaItems;
}

void TQV_Document::LogLimit(const QString& what) {
    // Without this check, a limit hit inside a loop would fill the log with the same line.
    if (FLimitsLogged.contains(what)) return;
    FLimitsLogged.append(what);
    TQVLogger::Log(QStringLiteral("Report %1: %2").arg(FFileName, what));
}

// The name is evaluated at each run of the element, so an include inside a loop can change its
// content from pass to pass. Content is loaded again only when the name differs from the cached
// one. With no template name, the "plan" attribute supplies generated markup instead.
void TQV_Document::ExecuteInclude(TQV_IncludeCommand* include, ILayoutSink* sink) {
    const QString templatename = include->EvalAttr(QStringLiteral("template"));
    QString loadedFile;
    if (!templatename.isEmpty() && templatename != include->FCachedReportName) {
        const QString path = QFileInfo(GetInputFormXmlPath(templatename)).absoluteFilePath();
        // Paths are made absolute so that different spellings of one file compare equal. The
        // document's own file is never on the stack and needs its own test: if A includes B and B
        // includes A, the stack holds just B when the ring closes.
        if (FIncludeStack.contains(path) ||
            path == QFileInfo(FFileName).absoluteFilePath() ||
            path == QFileInfo(include->FFileName).absoluteFilePath())
            throw EReportTemplateError(include->FFileName, include->FLine, include->FColumn,
                                       FormatText(LocalizeString(QStringLiteral("PROMPT_TEXTS"),
                                                                 QStringLiteral("REPORT_TEMPLATE_INCLUDES_ITSELF"),
                                                                 QStringLiteral("the template \"%s\" includes itself")),
                                                  {templatename}));
        // Content and name are cleared before loading. If reading or parsing throws, the empty
        // name makes the next run try again.
        include->FCommandList.clear();
        include->FCachedReportName.clear();
        const QString text = ReadTemplateFile(path);
        TQV_DocumentParser parser(this);
        include->FCommandList = parser.ParseInclude(text, path, include);
        include->FCachedReportName = templatename;
    } else if (templatename.isEmpty()) {
        const QString plan = include->EvalAttr(QStringLiteral("plan"));
        if (plan != include->FCachedReportName) {
            include->FCommandList.clear();
            if (!plan.isEmpty() && plan.compare(u"none", Qt::CaseInsensitive) != 0 &&
                FPlanGenerator != nullptr) {
                try {
                    const QString markup = FPlanGenerator->GenerateReport(plan);
                    TQV_DocumentParser parser(this);
                    include->FCommandList = parser.ParseInclude(markup, plan, include);
                } catch (const std::exception& e) {
                    // A plan that fails costs only its own content, while a template that fails
                    // ends the run. The name is stored below all the same, so the plan is not
                    // generated again until it changes.
                    TQVLogger::Log(QStringLiteral("Report %1: the plan \"%2\" gives no content: %3")
                                       .arg(FFileName, plan, QString::fromUtf8(e.what())));
                }
            }
            include->FCachedReportName = plan;
        }
    }
    // The include's own file stays on the stack while its content runs, so that a ring of
    // includes is found at the include that closes it.
    if (!templatename.isEmpty())
        loadedFile = QFileInfo(GetInputFormXmlPath(templatename)).absoluteFilePath();
    if (!loadedFile.isEmpty()) FIncludeStack.append(loadedFile);
    // The entry must go on both ways out, or a later include of the same file would be taken for a
    // ring.
    try {
        include->ExecuteLayout(sink);
    } catch (...) {
        if (!loadedFile.isEmpty()) FIncludeStack.removeLast();
        throw;
    }
    if (!loadedFile.isEmpty()) FIncludeStack.removeLast();
}

} // namespace qv::report
