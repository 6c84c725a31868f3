#pragma once

// The text export: the guest list or the seating history as delimited lines, under the
// control of an export template ("process_export.xml"). The template names the section, its
// columns, rows (conditions) and order (sort keys), and any literal text and line breaks
// around them; the run's settings record gives the field separator and the quote character.
// Values (fields, translations, functions) are evaluated as in report templates.

#include "reports/report_selections.h"
#include "reports/report_template.h"

#include "foundation/date_time.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qv {

class ISeatingHistory;
class TGenericDataSet;
class TQV_Export;
class TQV_ExpCommand;

// What an export element is to the exporter, found once from its name (compared without
// regard to the case of ASCII letters).
enum class TQVExpKind {
    Block, Root, GuestList, SeatHistory, ColumnField, GuestSelection, HistorySelection,
    SelCondition, SelConditions, If, Select, Case, For, Break, Continue, Set, Br
};
TQVExpKind ExpKindOf(const QString& name);

// The base of all template nodes.
class TQV_ExpOpcode {
public:
    TQV_ExpOpcode(TQV_Export* document, TQV_ExpCommand* owner)
        : FDocument(document), FOwner(owner) {}
    virtual ~TQV_ExpOpcode() = default;
    TQV_ExpOpcode(const TQV_ExpOpcode&) = delete;
    TQV_ExpOpcode& operator=(const TQV_ExpOpcode&) = delete;
    virtual void Execute(quint32 handle) = 0;

    TQV_Export* FDocument;
    quint32 FDocHandle = 0;
    TQV_ExpCommand* FOwner;
};

// Text between tags, appended unchanged (never evaluated).
class TQV_ExpText : public TQV_ExpOpcode {
public:
    TQV_ExpText(TQV_Export* document, TQV_ExpCommand* owner, const QString& text)
        : TQV_ExpOpcode(document, owner), FText(text) {}
    void Execute(quint32 handle) override;
    QString FText;
};

// One element of the template.
class TQV_ExpCommand : public TQV_ExpOpcode {
public:
    TQV_ExpCommand(TQV_Export* document, TQV_ExpCommand* owner, const QString& command,
                   QList<report::TQVAttribute> attribs);
    void Execute(quint32 handle) override;

    bool HasAttr(const QString& name) const;
    QString RawAttr(const QString& name) const;
    // The attribute evaluated as a value; empty when absent.
    QString EvalAttr(const QString& name) const;
    // Runs the children, stopping after one that left break or continue here.
    void ExecuteBlock(quint32 handle);
    // Runs every child, whatever flags they leave.
    void ExecuteAll(quint32 handle);

    QString FCommand;
    TQVExpKind FKind;
    QList<report::TQVAttribute> FAttribs;
    std::vector<std::unique_ptr<TQV_ExpOpcode>> FCommandList;
    report::TControlFlags FControlFlags = report::cfNone;

private:
    void ExecuteFor(quint32 handle);
    void ExecuteSelect(quint32 handle);
    void RaiseBreak();
    void RaiseContinue();
};

// The columns, sort keys and conditions of a section while its element runs.
class TGuestExport {
public:
    explicit TGuestExport(TQV_Export* owner) : FOwner(owner) {}
    QString FSortedBy;
    QStringList FColumnFields;
    QStringList FColumnHeaders;
    std::unique_ptr<report::TGuestSelections> FSelections;
    TQV_Export* FOwner;
};

class THistoryExport {
public:
    explicit THistoryExport(TQV_Export* owner) : FOwner(owner) {}
    QString FSortedBy;
    QStringList FColumnFields;
    QStringList FColumnHeaders;
    std::unique_ptr<report::THistorySelections> FSelections;
    TDateTime FFromDate;
    TQV_Export* FOwner;
};

class TQV_Export {
public:
    // Reads the template (a byte-order mark selects the encoding, else UTF-8) and parses it.
    // Raises EInOutError when the file cannot be read and report::EReportTemplateError (file, line,
    // column) when it is not well-formed or nested deeper than report::MaxTemplateDepth.
    explicit TQV_Export(const QString& filename);
    static std::unique_ptr<TQV_Export> FromText(const QString& text, const QString& filename);
    ~TQV_Export();
    TQV_Export(const TQV_Export&) = delete;
    TQV_Export& operator=(const TQV_Export&) = delete;

    // Runs the template on a copy of settings and gives the produced lines.
    QStringList ExecuteExport(const TGenericDataSet& settings);

    // The seating history the "SEATHISTORY" section reads (not owned); none: no rows.
    void SetSeatingHistory(ISeatingHistory* history);

    // Used by the nodes.
    void AppendText(const QString& text);
    void NewLine();
    QString EvaluateValue(const QString& text);
    void SetVariable(const QString& name, const QString& value);
    TGenericDataSet* ExportData() const { return FExportData.get(); }
    report::TQV_Document* ValueContext() const { return FValues.get(); }
    // Counts one step; false once the run has taken report::MaxStepsWithoutProgress steps since
    // it reached its last row (one log line then).
    bool CountStep();
    // A guest or history row reached: the run goes on over the event, however large.
    void NoteRowReached() { FStepsAtRow = FSteps; }
    // The last run was stopped by its step limit: its text is not the export.
    bool Cut() const { return FAborted; }
    TQV_ExpCommand* DocRoot() const { return FDocRoot.get(); }

    TGuestExport* FCurrentGuestExport = nullptr;
    THistoryExport* FCurrentHistoryExport = nullptr;

private:
    TQV_Export(const QString& filename, int);
    void Parse(const QString& text);
    QStringList Run();

    QString FFileName;
    std::unique_ptr<TGenericDataSet> FExportData;
    std::unique_ptr<report::TQV_Document> FValues;
    std::unique_ptr<TQV_ExpCommand> FDocRoot;
    QStringList FExportText;
    qint64 FSteps = 0;
    qint64 FStepsAtRow = 0;
    bool FAborted = false;
};

// The items as one delimited line: an item holding the separator, the quote character, a
// carriage return or a line feed is enclosed in quote characters, each quote inside doubled.
// An item that a spreadsheet would run as a formula first gets a leading apostrophe
// (SpreadsheetSafeText).
QString DelimitedLine(const QStringList& items, const QString& separator, QChar quote);

// The text unchanged, unless a spreadsheet would take it for a formula: text starting with "=",
// "@", a tab or a carriage return, or with "+" or "-" followed by anything but digits, blanks and
// the characters ( ) / . , - (so phone numbers such as "+49 30 999" and negative numbers stay),
// gets a leading apostrophe, which spreadsheets read as "this is text".
QString SpreadsheetSafeText(const QString& text);

// The lines as clipboard or file text: every line followed by CR LF.
QString ExportLinesToText(const QStringList& lines);

} // namespace qv
