/*
 * Turns an XML template into lines of delimited text, such as a guest list or seating history for
 * a spreadsheet. Parse builds a tree of command and text nodes, and Run executes it from its root;
 * the nodes call back into the exporter to evaluate attributes, set variables and append text. A
 * list element publishes a section object through FCurrentGuestExport or FCurrentHistoryExport,
 * its children fill in columns and conditions, and only then are the header and rows written.
 * Break and continue travel up the owner chain as control flags, which the enclosing blocks check
 * after each child. CountStep limits the work done between two rows, and RunTextExport returns no
 * text for a run that was cut.
 */
#include "exchange/text_export.h"

#include "exchange/export_run.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "foundation/conversions.h"
#include "eventdata/generic_data_set.h"
#include "foundation/checked_file.h"
#include "foundation/comma_text.h"
#include "foundation/date_time.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "plan/guest.h"
#include "reports/report_document.h"
#include "reports/report_sections.h"
#include "reports/report_sources.h"
#include "reports/report_values.h"

#include <QTime>
#include <QXmlStreamReader>

#include <algorithm>

namespace qv {

namespace {

const QString ExportDataText = QStringLiteral("DATA_TEXT");
const QString GuestKind = QStringLiteral("GUESTDATA");
// The prefix under which templates name the export's own data. It is registered with the value
// context for reading and stripped from names before writing, so both sides must use the same
// text.
const QString ExportPrefix = QStringLiteral("EXPORTDATA.");

bool Same(QStringView a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// ASCII letters without case, other characters by code.
bool SameAscii(const QString& a, const QString& b) {
    return report::CompareAsciiText(a, b) == 0;
}

// Removes one leading prefix in any case: "exportdata.Total" and "Total" both give "Total" and so
// name the same variable.
QString StripExportPrefix(const QString& name) {
    return name.startsWith(ExportPrefix, Qt::CaseInsensitive) ? name.mid(ExportPrefix.size()) : name;
}

// A time of day: an ISO date and time (its time counts) or a bare ISO time "hh:mm[:ss]";
// 0 when the text reads as neither.
double ReadTimeOfDay(const QString& text) {
    // A zero counts as not read, so midnight also goes on to the second attempt; it ends as 0
    // either way.
    const double t = ISOToTime(text);
    if (t != 0) return t;
    QTime time = QTime::fromString(text.trimmed(), Qt::ISODate);
    if (!time.isValid()) return 0;
    // The result is a fraction of a day, ready to be added to a day number: "06:00" is 21600000 ms
    // and gives 0.25.
    return time.msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

// Finds the kind of an element by its name, ignoring case. Unknown names are no error: they become
// Block, which just runs its children. QV_EXPORT is not in the table either, so the export root is
// itself a Block and has to be recognized by its command name.
TQVExpKind ExpKindOf(const QString& name) {
    static const std::pair<const char*, TQVExpKind> kinds[] = {
        {"root", TQVExpKind::Root},
        {"GUESTLIST", TQVExpKind::GuestList},
        {"SEATHISTORY", TQVExpKind::SeatHistory},
        {"COLUMNFIELD", TQVExpKind::ColumnField},
        {"GUESTSELECTION", TQVExpKind::GuestSelection},
        {"HISTORYSELECTION", TQVExpKind::HistorySelection},
        {"sel-condition", TQVExpKind::SelCondition},
        {"sel-conditions", TQVExpKind::SelConditions},
        {"if", TQVExpKind::If},
        {"select", TQVExpKind::Select},
        {"case", TQVExpKind::Case},
        {"for", TQVExpKind::For},
        {"break", TQVExpKind::Break},
        {"continue", TQVExpKind::Continue},
        {"set", TQVExpKind::Set},
        {"br", TQVExpKind::Br}};
    for (const auto& [text, kind] : kinds)
        if (Same(name, text)) return kind;
    return TQVExpKind::Block;
}

// ---- Nodes ---------------------------------------------------------------------------------

void TQV_ExpText::Execute(quint32 handle) {
    FDocHandle = handle;
    // Text nodes count as steps too, and add nothing once the run has been stopped.
    if (!FDocument->CountStep()) return;
    FDocument->AppendText(FText);
}

TQV_ExpCommand::TQV_ExpCommand(TQV_Export* document, TQV_ExpCommand* owner,
                               const QString& command, QList<report::TQVAttribute> attribs)
    : TQV_ExpOpcode(document, owner), FCommand(command), FKind(ExpKindOf(command)),
      FAttribs(std::move(attribs)) {}

// Tells a missing attribute from an empty one, which RawAttr cannot do. ColumnField relies on this
// to allow a deliberately empty header.
bool TQV_ExpCommand::HasAttr(const QString& name) const {
    return std::any_of(FAttribs.begin(), FAttribs.end(), [&](const report::TQVAttribute& a) {
        return a.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// The first match wins. Parse sorts attributes stably without case, so of "Var" and "var" on one
// element the one written first is used.
QString TQV_ExpCommand::RawAttr(const QString& name) const {
    for (const report::TQVAttribute& a : FAttribs)
        if (a.first.compare(name, Qt::CaseInsensitive) == 0) return a.second;
    return QString();
}

QString TQV_ExpCommand::EvalAttr(const QString& name) const {
    return FDocument->EvaluateValue(RawAttr(name));
}

// Runs the children until one raises break or continue. The flags are cleared on entry, so a
// continue from the previous pass of a loop does not stop the next one, but they are left set on
// return because ExecuteFor still has to see a break.
void TQV_ExpCommand::ExecuteBlock(quint32 handle) {
    FControlFlags = report::cfNone;
    for (const auto& child : FCommandList) {
        child->Execute(handle);
        if ((FControlFlags & (report::cfBreak | report::cfContinue)) != 0) break;
    }
}

// Unlike ExecuteBlock, this ignores the flags and runs all children, so a break among them does
// not leave a section with only part of its columns or conditions.
void TQV_ExpCommand::ExecuteAll(quint32 handle) {
    FControlFlags = report::cfNone;
    for (const auto& child : FCommandList) child->Execute(handle);
}

// Flags every command on the way up, because each enclosing block checks only its own flags. For a
// break inside an "if" inside a "for", the "if" and the "for" are both flagged: the block of the
// "if" ends, then that of the "for", and ExecuteFor leaves the loop.
void TQV_ExpCommand::RaiseBreak() {
    // Up to and including the nearest "select", "for" or export root.
    for (TQV_ExpCommand* c = this; c != nullptr; c = c->FOwner) {
        c->FControlFlags |= report::cfBreak;
        if (c->FKind == TQVExpKind::Select || c->FKind == TQVExpKind::For ||
            Same(c->FCommand, "QV_EXPORT"))
            break;
    }
}

// When the walk ends at a "for", the flag ends the current pass only: ExecuteFor tests for cfBreak
// alone and goes on with the next value.
void TQV_ExpCommand::RaiseContinue() {
    // Up to and including the nearest "case" or "for"; without one, up to the root.
    for (TQV_ExpCommand* c = this; c != nullptr; c = c->FOwner) {
        c->FControlFlags |= report::cfContinue;
        if (c != this && (c->FKind == TQVExpKind::Case || c->FKind == TQVExpKind::For)) break;
    }
}

// Counts from start to end, both included, with bounds and step evaluated once before the first
// pass. With start 5, end 1 and increment -2 the body sees 5, 3 and 1.
void TQV_ExpCommand::ExecuteFor(quint32 handle) {
    const QString var = RawAttr(QStringLiteral("var"));
    const qint32 start = StrToIntZero(EvalAttr(QStringLiteral("start")));
    const qint32 end = StrToIntZero(EvalAttr(QStringLiteral("end")));
    bool ok = false;
    const qint32 increment = EvalAttr(QStringLiteral("increment")).trimmed().toInt(&ok);
    // A missing or unreadable increment means 1. A readable 0 runs nothing, since the counter
    // would never reach its end.
    const qint64 step = ok ? increment : 1;
    if (step == 0) return;
    // The counter is 64 bits wide so that stepping past an end of 2147483647 does not overflow. It
    // is separate from the template variable, so a body that sets the variable does not change the
    // number of passes.
    for (qint64 i = start; step > 0 ? i <= end : i >= end; i += step) {
        // Passes are counted here because a loop with an empty body would otherwise use no steps
        // at all.
        if (!FDocument->CountStep()) return;
        FDocument->SetVariable(var, QString::number(i));
        ExecuteBlock(handle);
        if ((FControlFlags & report::cfBreak) != 0) {
            FControlFlags = report::cfNone;
            return;
        }
    }
}

// Runs the children in order, and each "case" decides for itself whether it matches. Without a
// break, several cases with the same value all run. An element of unknown name is a plain block
// here, so placed last it acts as a default, reached when no earlier case has raised a break.
void TQV_ExpCommand::ExecuteSelect(quint32 handle) {
    FControlFlags = report::cfNone;
    for (const auto& child : FCommandList) {
        child->Execute(handle);
        if ((FControlFlags & report::cfBreak) != 0) break;
    }
    FControlFlags &= report::TControlFlags(~report::cfBreak);
}

namespace {

// The field separator and quote of the export settings; a blank setting means "," and '"'.
struct TExportDelimiters {
    QString separator;
    QChar quote;
};

// The separator may be several characters long, but only the first character of the quote setting
// is used.
TExportDelimiters ExportDelimiters(TQV_Export* doc) {
    const QString sep = doc->EvaluateValue(QStringLiteral("@EXP_FIELDSEP"));
    const QString quote = doc->EvaluateValue(QStringLiteral("@EXP_FIELDQUOTE"));
    return {sep.isEmpty() ? QStringLiteral(",") : sep, quote.isEmpty() ? QChar(u'"') : quote.front()};
}

} // namespace

// Runs one command according to its kind. The step is counted before anything else, so after a
// stop the remaining commands return at once and the recursion unwinds.
void TQV_ExpCommand::Execute(quint32 handle) {
    FDocHandle = handle;
    if (!FDocument->CountStep()) return;
    TQV_Export* doc = FDocument;
    switch (FKind) {
    case TQVExpKind::Root:
        ExecuteAll(handle);
        break;
    case TQVExpKind::GuestList: {
        TGuestExport section(doc);
        section.FSortedBy = EvalAttr(QStringLiteral("sorted-by"));
        // The section lives on the stack of this case, so the pointer to it must be put back
        // before the section goes out of scope. Restoring the earlier value rather than null keeps
        // an enclosing guest list current.
        TGuestExport* const before = doc->FCurrentGuestExport;
        doc->FCurrentGuestExport = &section;
        ExecuteAll(handle);
        doc->FCurrentGuestExport = before;
        const TExportDelimiters delim = ExportDelimiters(doc);
        const QString& separator = delim.separator;
        const QChar q = delim.quote;
        // Without columns there is neither a header nor rows; text written by the children stays
        // in the output.
        if (section.FColumnFields.isEmpty()) break;
        // The header is written before the guests are looked up, so it appears even when there is
        // no event or no guest is selected.
        doc->AppendText(DelimitedLine(section.FColumnHeaders, separator, q));
        doc->NewLine();
        QList<TQV_Guest*> rows;
        IQVDataServices* services = GetDataServices();
        const TQV_Event* event = services != nullptr ? services->CurrentEvent() : nullptr;
        if (event != nullptr && event->GuestList() != nullptr) {
            const TGuestList& list = *event->GuestList();
            for (qint32 i = 0; i < list.Count(); ++i) {
                TQV_Guest* guest = list.GetGuest(i);
                if (guest == nullptr) continue;
                // Without a selection element FSelections is null and every guest is taken.
                if (section.FSelections && !section.FSelections->IsSelected(*guest)) continue;
                rows.append(guest);
            }
        }
        report::SortGuestRows(rows, section.FSortedBy, false);
        QStringList items;
        for (TQV_Guest* guest : rows) {
            if (!doc->CountStep()) break;
            doc->NoteRowReached();
            items.clear();
            for (const QString& field : section.FColumnFields)
                items.append(report::FormatFieldValue(GuestKind, field, guest->GetFieldValue(field)));
            doc->AppendText(DelimitedLine(items, separator, q));
            doc->NewLine();
        }
        break;
    }
    case TQVExpKind::SeatHistory: {
        THistoryExport section(doc);
        section.FSortedBy = EvalAttr(QStringLiteral("sorted-by"));
        const TDateTime date = ISOToDate(EvalAttr(QStringLiteral("from-date")));
        const double time = ReadTimeOfDay(EvalAttr(QStringLiteral("from-time")));
        // Dates are day numbers with the time as fraction, so a from-time of "18:00" adds 0.75 to
        // the day.
        section.FFromDate = TDateTime(date.Value + time);
        THistoryExport* const before = doc->FCurrentHistoryExport;
        doc->FCurrentHistoryExport = &section;
        ExecuteAll(handle);
        doc->FCurrentHistoryExport = before;
        const TExportDelimiters delim = ExportDelimiters(doc);
        const QString& separator = delim.separator;
        const QChar q = delim.quote;
        if (section.FColumnFields.isEmpty()) break;
        doc->AppendText(DelimitedLine(section.FColumnHeaders, separator, q));
        doc->NewLine();
        ISeatingHistory* history = doc->ValueContext()->SeatingHistory();
        // Without a history the section ends after its header line.
        if (history == nullptr) break;
        QList<const ISeatingHistoryEntry*> rows;
        for (const ISeatingHistoryEntry* entry : history->GetEntries(section.FFromDate)) {
            if (entry == nullptr) continue;
            if (section.FSelections && !section.FSelections->IsSelected(*entry)) continue;
            rows.append(entry);
        }
        report::SortHistoryRows(rows, *history, section.FSortedBy);
        QStringList items;
        for (const ISeatingHistoryEntry* entry : rows) {
            if (!doc->CountStep()) break;
            doc->NoteRowReached();
            items.clear();
            for (const QString& field : section.FColumnFields)
                items.append(report::HistoryFieldText(*entry, field));
            doc->AppendText(DelimitedLine(items, separator, q));
            doc->NewLine();
        }
        break;
    }
    case TQVExpKind::ColumnField: {
        // Adds one column to the section being built. The field and its header are appended
        // together, so both lists keep the same length and order and the header line matches the
        // rows. A header given in the template wins, even an empty one; otherwise the localized
        // name of the field is used. Outside a section the column is dropped.
        const QString field = EvalAttr(QStringLiteral("field-name"));
        QString header;
        if (HasAttr(QStringLiteral("column-header")))
            header = EvalAttr(QStringLiteral("column-header"));
        else if (!field.isEmpty())
            header = LocalizeString(ExportDataText, field, field);
        if (TGuestExport* g = doc->FCurrentGuestExport) {
            g->FColumnFields.append(field);
            g->FColumnHeaders.append(header);
        } else if (THistoryExport* h = doc->FCurrentHistoryExport) {
            h->FColumnFields.append(field);
            h->FColumnHeaders.append(header);
        }
        break;
    }
    case TQVExpKind::GuestSelection:
        // The selection has to exist before the children run, because the conditions among them
        // are added to it. A second selection element in the same list starts afresh and drops the
        // conditions of the first.
        if (doc->FCurrentGuestExport != nullptr)
            doc->FCurrentGuestExport->FSelections =
                std::make_unique<report::TGuestSelections>(doc->ValueContext(), false);
        ExecuteAll(handle);
        break;
    case TQVExpKind::HistorySelection:
        if (doc->FCurrentHistoryExport != nullptr)
            doc->FCurrentHistoryExport->FSelections =
                std::make_unique<report::THistorySelections>(doc->ValueContext());
        ExecuteAll(handle);
        break;
    case TQVExpKind::SelCondition:
    case TQVExpKind::SelConditions: {
        report::TGuestSelections* list = nullptr;
        if (doc->FCurrentGuestExport != nullptr)
            list = doc->FCurrentGuestExport->FSelections.get();
        else if (doc->FCurrentHistoryExport != nullptr)
            list = doc->FCurrentHistoryExport->FSelections.get();
        // Conditions outside a selection element have nowhere to go and are ignored.
        if (list == nullptr) break;
        const QString value = EvalAttr(QStringLiteral("value"));
        if (FKind == TQVExpKind::SelConditions)
            list->AddConditions(value);
        else
            list->AddCondition(value);
        break;
    }
    case TQVExpKind::If: {
        // The comparison ignores ASCII case, so "yes" equals "YES"; "case" below compares exactly.
        const bool equal = SameAscii(EvalAttr(QStringLiteral("select")), EvalAttr(QStringLiteral("value")));
        // The operator is taken literally: only lower-case "not" reverses the test, and any other
        // text leaves it a test for equality.
        const bool negate = RawAttr(QStringLiteral("operator")) == u"not";
        if (equal != negate) ExecuteBlock(handle);
        break;
    }
    case TQVExpKind::Select:
        ExecuteSelect(handle);
        break;
    case TQVExpKind::Case:
        // The value of the owner is evaluated anew for every case, so a "set" in an earlier case
        // can change which later ones match.
        if (FOwner != nullptr && EvalAttr(QStringLiteral("value")) == FOwner->EvalAttr(QStringLiteral("value")))
            ExecuteBlock(handle);
        break;
    case TQVExpKind::For:
        ExecuteFor(handle);
        break;
    case TQVExpKind::Break:
        RaiseBreak();
        break;
    case TQVExpKind::Continue:
        RaiseContinue();
        break;
    case TQVExpKind::Set:
        // The variable name is taken as written; only the value is evaluated.
        doc->SetVariable(RawAttr(QStringLiteral("var")), EvalAttr(QStringLiteral("value")));
        break;
    case TQVExpKind::Br:
        doc->NewLine();
        break;
    case TQVExpKind::Block:
        ExecuteBlock(handle);
        break;
    }
}

// ---- The exporter --------------------------------------------------------------------------

TQV_Export::TQV_Export(const QString& filename, int)
    : FFileName(filename), FExportData(std::make_unique<TGenericDataSet>()),
      FValues(report::TQV_Document::FromText(nullptr, QStringLiteral("<QV_VALUES/>"), filename)) {
    // FValues is given a plain pointer to the data set, so FExportData has to remain the same
    // object for as long as the values are used.
    FValues->SetDefaultData(FExportData.get(), ExportPrefix);
}

// Loads and parses the template at once. A file that cannot be read throws EInOutError, and
// malformed or oversized content throws EReportTemplateError from Parse.
TQV_Export::TQV_Export(const QString& filename) : TQV_Export(filename, 0) {
    QByteArray bytes;
    QString error;
    if (!ReadExistingRegularFile(filename, report::MaxTemplateFileSize, bytes, error))
        throw EInOutError(error.isEmpty()
                              ? QStringLiteral("The export template %1 cannot be read").arg(filename)
                              : error);
    Parse(report::DecodeTemplateText(bytes));
}

std::unique_ptr<TQV_Export> TQV_Export::FromText(const QString& text, const QString& filename) {
    std::unique_ptr<TQV_Export> e(new TQV_Export(filename, 0));
    e->Parse(text);
    return e;
}

TQV_Export::~TQV_Export() = default;

void TQV_Export::SetSeatingHistory(ISeatingHistory* history) {
    FValues->SetSeatingHistory(history);
}

// Builds the command tree with a stack instead of recursion. FDocRoot is assigned only after the
// whole text has been read without error, so a failure leaves no partial tree behind. A template
// without a QV_EXPORT element is accepted and exports nothing.
void TQV_Export::Parse(const QString& text) {
    if (text.size() > report::MaxTemplateFileSize)
        throw report::EReportTemplateError(FFileName, 1, 1, QStringLiteral("the template is too large"));
    QXmlStreamReader reader(text);
    std::unique_ptr<TQV_ExpCommand> root;
    TQV_ExpCommand* current = nullptr;
    // Per open element: the element that was current before it (to return to at its end).
    std::vector<TQV_ExpCommand*> previous;
    const auto fail = [&](const QString& what) {
        throw report::EReportTemplateError(FFileName, reader.lineNumber(), reader.columnNumber(), what);
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // Running the tree recurses once per level, so the limit on nesting also bounds the
            // call depth.
            if (previous.size() >= size_t(report::MaxTemplateDepth))
                fail(QStringLiteral("elements nested deeper than %1").arg(report::MaxTemplateDepth));
            // Pushed for dropped elements as well, so that every end tag finds its entry to pop.
            previous.push_back(current);
            const QString name = reader.name().toString();
            QList<report::TQVAttribute> attribs;
            for (const QXmlStreamAttribute& a : reader.attributes()) {
                if (a.value().size() > report::MaxTemplateTextLength)
                    fail(QStringLiteral("attribute value longer than %1 characters").arg(report::MaxTemplateTextLength));
                attribs.append({a.qualifiedName().toString(), a.value().toString()});
            }
            std::stable_sort(attribs.begin(), attribs.end(), [](const report::TQVAttribute& a, const report::TQVAttribute& b) {
                return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
            });
            // The export may sit inside other elements, which are passed over. A further QV_EXPORT
            // after the first has closed replaces it; one nested inside it becomes an ordinary
            // command.
            if (current == nullptr && Same(name, "QV_EXPORT")) {
                root = std::make_unique<TQV_ExpCommand>(this, nullptr, name, std::move(attribs));
                current = root.get();
            } else if (current != nullptr) {
                auto cmd = std::make_unique<TQV_ExpCommand>(this, current, name, std::move(attribs));
                TQV_ExpCommand* raw = cmd.get();
                current->FCommandList.push_back(std::move(cmd));
                current = raw;
            }
            // Elements outside the export are dropped with their content.
            break;
        }
        case QXmlStreamReader::EndElement:
            current = previous.back();
            previous.pop_back();
            break;
        case QXmlStreamReader::Characters: {
            const QStringView chars = reader.text();
            if (chars.size() > report::MaxTemplateTextLength)
                fail(QStringLiteral("text longer than %1 characters").arg(report::MaxTemplateTextLength));
            // Text of white space only is dropped, so indenting a template adds nothing to the
            // output. Other text is kept whole, including the spaces and line breaks around it.
            if (current != nullptr && !chars.trimmed().isEmpty())
                current->FCommandList.push_back(
                    std::make_unique<TQV_ExpText>(this, current, chars.toString()));
            break;
        }
        default:
            break;
        }
    }
    // The reader also counts as at its end after an error, so the loop finishes normally and the
    // error has to be asked for here.
    if (reader.hasError()) fail(reader.errorString());
    FDocRoot = std::move(root);
}

QStringList TQV_Export::ExecuteExport(const TGenericDataSet& settings) {
    // The data set is refilled in place rather than replaced, because FValues points to it.
    // Clearing it first removes variables set by an earlier run.
    FExportData->Clear();
    FExportData->Assign(&settings);
    return Run();
}

// Resets the counters and the text, so one exporter can run several times, and hands the finished
// lines over, leaving its own list empty.
QStringList TQV_Export::Run() {
    FExportText.clear();
    FSteps = 0;
    FStepsAtRow = 0;
    FAborted = false;
    if (FDocRoot) FDocRoot->Execute(0);
    FCurrentGuestExport = nullptr;
    FCurrentHistoryExport = nullptr;
    return std::exchange(FExportText, QStringList());
}

// Text continues the last line; only NewLine starts another. The first text of a run creates the
// first line.
void TQV_Export::AppendText(const QString& text) {
    if (FExportText.isEmpty())
        FExportText.append(text);
    else
        FExportText.last() += text;
}

// Opens an empty line for what follows. A header "A,B" and one row "1,2" give the lines "A,B",
// "1,2" and "", as every row is followed by a new line.
void TQV_Export::NewLine() {
    FExportText.append(QString());
}

QString TQV_Export::EvaluateValue(const QString& text) {
    return report::EvaluateValue(FValues.get(), text);
}

// Writes a variable into the export's data set, through the data services when there are any, else
// directly. An empty name is ignored, so a "for" without a "var" attribute still repeats its body.
void TQV_Export::SetVariable(const QString& name, const QString& value) {
    const QString path = StripExportPrefix(name);
    if (path.isEmpty()) return;
    if (IQVDataServices* services = GetDataServices())
        services->SetFieldValue(path, FExportData.get(), value);
    else
        SetFieldValueByPath(nullptr, path, FExportData.get(), value);
}

bool TQV_Export::CountStep() {
    if (FAborted) return false;
    // Steps are measured from FStepsAtRow rather than from the start of the run, so the limit
    // concerns work between rows and not the length of the list.
    if (++FSteps - FStepsAtRow <= report::MaxStepsWithoutProgress) return true;
    // Once set, this makes all further calls in the run fail, and the message is logged only once.
    FAborted = true;
    TQVLogger::Log(QStringLiteral("The export %1 stopped after %2 steps without reaching a further row")
                       .arg(FFileName)
                       .arg(report::MaxStepsWithoutProgress));
    return false;
}

// Puts an apostrophe before text that a spreadsheet could take for a formula, so that it is shown
// as text. A leading plus or minus is common in phone numbers and amounts, so it is allowed as
// long as only digits and the listed signs follow: "+49 (0)30/123-4" and "-12.5" stay as they are,
// while "-2+3" becomes "'-2+3".
QString SpreadsheetSafeText(const QString& text) {
    if (text.isEmpty()) return text;
    const QChar first = text.front();
    bool formula = first == u'=' || first == u'@' || first == u'\t' || first == u'\r';
    if (first == u'+' || first == u'-') {
        for (qsizetype i = 1; i < text.size() && !formula; ++i) {
            const QChar c = text[i];
            formula = !(c.isDigit() || c == u' ' || c == u'(' || c == u')' || c == u'/' || c == u'.' ||
                        c == u',' || c == u'-');
        }
    }
    return formula ? u'\'' + text : text;
}

// Joins the items into one record, quoting only where needed. With a comma and double quotes, the
// items x and a"b,c give x,"a""b,c".
QString DelimitedLine(const QStringList& items, const QString& separator, QChar quote) {
    QString line;
    const QString quoteText(quote);
    const QString doubled = quoteText + quoteText;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) line += separator;
        // The apostrophe is added before quoting, so it ends up inside the quotes as part of the
        // item.
        const QString item = SpreadsheetSafeText(items[i]);
        // Line breaks are quoted too: a reader would otherwise end the record inside the item.
        if ((!separator.isEmpty() && item.contains(separator)) || item.contains(quote) ||
            item.contains(u'\r') || item.contains(u'\n')) {
            QString quoted = item;
            // Quotes within the item are doubled before the outer ones are added; the other way
            // round the outer pair would be doubled too.
            quoted.replace(quoteText, doubled);
            line += quote + quoted + quote;
        } else {
            line += item;
        }
    }
    return line;
}

// Every line gets its line end, the last one included; no lines give an empty text.
QString ExportLinesToText(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

} // namespace qv

namespace qv {

// Throws as the constructor does when the template cannot be read or parsed, so the result is not
// null.
std::shared_ptr<TQV_Export> CreateTextExporter(const QString& filename) {
    return std::make_shared<TQV_Export>(filename);
}

// Sets the history before the run, because SEATHISTORY sections ask the value context for it. A
// cut export returns no text instead of a partial list; since a template that writes nothing also
// gives an empty text, callers need `cut` to tell the two apart. It may be null.
QString RunTextExport(TQV_Export& exporter, const TGenericDataSet& settings,
                      ISeatingHistory* history, bool* cut) {
    exporter.SetSeatingHistory(history);
    const QStringList lines = exporter.ExecuteExport(settings);
    if (cut) *cut = exporter.Cut();
    return exporter.Cut() ? QString() : ExportLinesToText(lines);
}

} // namespace qv
