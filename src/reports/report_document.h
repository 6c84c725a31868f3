#pragma once

// A report template bound to its report record: parsed once, run into a layout sink as often
// as the report is produced. The document holds what running the template changes besides the
// data sets: the context the loops position it on, the page geometry, the parsed barcode
// template and the data section being filled.

#include "foundation/errors.h"
#include "reports/report_template.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace qv {

class IQVCardFormats;
class IQVPlanReportGenerator;
class ISeatingHistory;
class TBarcodeTemplate;
class TGenericDataSet;
class TQV_Event;
class TQV_Group;
class TQV_Guest;
class TQV_Object;
class TQV_Report;

} // namespace qv

namespace qv::report {

class TGuestReport;
class TGuestAggregate;
class THistoryReport;
class TSeatReport;

// A report run (and a text export) is cut when it takes this many executed nodes and loop iterations without
// reaching a further record of the event (a room, table, seat, guest or history entry of a loop
// over them): only a template that does not end gets there (a loop of numbers without bound,
// cards without number for one guest). A run that goes on over the event's records finishes,
// however large the event: its allowance grows with every record it reaches.
inline constexpr qint64 MaxStepsWithoutProgress = 1'000'000;

// A run that a limit stopped: what was made so far is not the report, and is not shown or put
// out as if it were.
class EReportCut : public EQVError {
public:
    using EQVError::EQVError;
};

class TQV_Document {
public:
    // Reads the template file (a byte-order mark selects the encoding, else UTF-8) and parses
    // it. Raises EInOutError when the file cannot be read and EReportTemplateError when it is
    // not a usable template.
    TQV_Document(TQV_Report* owner, const QString& filename);
    // A document of a template text in memory; filename is for messages.
    static std::unique_ptr<TQV_Document> FromText(TQV_Report* owner, const QString& text,
                                                  const QString& filename);
    ~TQV_Document();
    TQV_Document(const TQV_Document&) = delete;
    TQV_Document& operator=(const TQV_Document&) = delete;

    // Runs the template into sink. A template without "QV_REPORT" produces nothing. Errors of
    // includes (a file that cannot be read, a ring of includes) pass to the caller; a run that
    // a limit stopped raises EReportCut, saying which.
    void Execute(ILayoutSink& sink);

    // Where the document reads from; none of them is owned.
    void SetSeatingHistory(ISeatingHistory* history) { FSeatingHistory = history; }
    void SetCardFormats(IQVCardFormats* formats) { FCardFormats = formats; }
    void SetPlanReportGenerator(IQVPlanReportGenerator* generator) { FPlanGenerator = generator; }
    ISeatingHistory* SeatingHistory() const { return FSeatingHistory; }
    IQVCardFormats* CardFormats() const { return FCardFormats; }
    IQVPlanReportGenerator* PlanReportGenerator() const { return FPlanGenerator; }

    TQV_DocCommand* DocRoot() const { return FDocRoot.get(); }
    const QString& FileName() const { return FFileName; }
    // The report's settings, the default data set of every value; nullptr without a report.
    // Another record can take its place (the text export evaluates its values on its own
    // settings copy), named in values by its own prefix instead of "REPORTDATA.".
    TGenericDataSet* ReportData() const;
    void SetDefaultData(TGenericDataSet* data, const QString& prefix) {
        FDefaultData = data;
        FDataPrefix = prefix;
    }
    const QString& DataPrefix() const { return FDataPrefix; }
    // The items of a comma list value, parsed once for as long as the same value comes back
    // (an indexed reference inside a loop reads the same long list at every step).
    const QStringList& CommaItems(const QString& value);
    // The open event (through the data services); nullptr when there is none.
    TQV_Event* Event() const;

    // The stream, as every node sends it: empty texts and markup are not passed on.
    void StartElement(ILayoutSink* sink, const QString& name);
    void SetAttribute(ILayoutSink* sink, const QString& name, const QString& value);
    void PrintText(ILayoutSink* sink, const QString& text);
    void PrintXml(ILayoutSink* sink, const QString& text);
    void EndElement(ILayoutSink* sink, const QString& name);

    // Counts one step of the run; false once the run took MaxStepsWithoutProgress steps since
    // it last reached a record (the run is then cut).
    bool CountStep();
    // A loop over the event's records reached its next record: the run makes progress.
    void NoteRecord() { FStepsAtRecord = FSteps; }
    bool Aborted() const { return FAborted; }
    // Logs that a limit was reached, once per run and limit text.
    void LogLimit(const QString& what);
    // The names of the guests whose ticket code could not be drawn in the last run (too long
    // for a QR symbol); the run goes on without their code.
    void AddCodeNotDrawn(const QString& guestname) { FCodesNotDrawn.append(guestname); }
    const QStringList& CodesNotDrawn() const { return FCodesNotDrawn; }

    // Loads the content of an include when its name changed, then runs it (report_commands).
    void ExecuteInclude(TQV_IncludeCommand* include, ILayoutSink* sink);

    // The context object as a guest or as a plan object (nullptr when it is not one).
    TQV_Guest* ContextGuest() const { return FCurrentContextGuest; }
    TQV_Object* ContextPlanObject() const { return FCurrentContextObject; }

    // The evaluation context (see the template language).
    TQV_Object* FCurrentContextObject = nullptr;
    TQV_Guest* FCurrentContextGuest = nullptr;
    TQV_Group* FcurrentRoomContext = nullptr;
    TQV_Object* FCurrentTableContext = nullptr;
    QString FCurrentRoomContextId;
    QString FCurrentTableContextId;
    QString FCurrentContextObjectId;
    TQV_Report* FOwnerReport;
    float FPageWidth = 0;
    float FPageHeight = 0;
    float FBodyMarginLeft = 0;
    float FBodyMarginTop = 0;
    float FBodyMarginRight = 0;
    float FBodyMarginBottom = 0;
    std::unique_ptr<TBarcodeTemplate> FBarcodeDataTemplate;
    // The open data section; set by the section while its element runs.
    TGuestReport* FCurrentGuestReport = nullptr;
    TGuestAggregate* FCurrentGuestAggregate = nullptr;
    TSeatReport* FCurrentSeatReport = nullptr;
    THistoryReport* FCurrentHistoryReport = nullptr;

private:
    TQV_Document(TQV_Report* owner, const QString& filename, int);
    void Parse(const QString& text);

    std::unique_ptr<TQV_DocCommand> FDocRoot;
    QString FFileName;
    ISeatingHistory* FSeatingHistory = nullptr;
    TGenericDataSet* FDefaultData = nullptr;
    QString FDataPrefix = QStringLiteral("REPORTDATA.");
    QString FCommaText;
    QStringList FCommaItems;
    IQVCardFormats* FCardFormats = nullptr;
    IQVPlanReportGenerator* FPlanGenerator = nullptr;
    qint64 FSteps = 0;
    qint64 FStepsAtRecord = 0;
    bool FAborted = false;
    QStringList FLimitsLogged;
    QStringList FCodesNotDrawn;
    // The include files whose content is running, innermost last.
    QStringList FIncludeStack;
};

// A template file's text: a byte-order mark selects the encoding, else UTF-8; a zero
// character ends the text.
QString DecodeTemplateText(const QByteArray& bytes);

} // namespace qv::report
