/*
 * Loads the defaulting rules from XML into up to three trees, for guests, groups and the event,
 * and runs the matching tree on a record. Load drives the parser, which builds the trees straight
 * into the defaulter and keeps a cursor on the command whose element is open. A run sets the
 * record on the rule set for as long as it lasts, and expressions are evaluated against it; the
 * names of defaulted fields come back to the caller. Guest and group runs also keep their trigger
 * in "LOCAL.DEFAULT_REASON" meanwhile.
 */
#include "eventdata/defaulter.h"

#include "eventdata/data_services.h"
#include "eventdata/def_opcodes.h"
#include "eventdata/generic_data_set.h"
#include "foundation/checked_file.h"
#include "foundation/errors.h"
#include "foundation/logger.h"
#include "foundation/paths.h"

#include <QXmlStreamReader>

namespace qv {

namespace {

const QLatin1StringView kRootElement("QV_DEFAULTS");
const QString kDefaultReason = QStringLiteral("LOCAL.DEFAULT_REASON");

bool SameName(const QString& a, QLatin1StringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void SetDefaultReason(TGenericDataSet* dataset, const QString& reason) {
    // Without services there is no settings record to hold the reason, and the rules run without
    // it.
    if (IQVDataServices* services = GetDataServices())
        services->SetFieldValue(kDefaultReason, dataset, reason);
}

} // namespace

// Expressions nest ("$@A[@B[1]]"): the text is walked once from both ends, without recursion,
// so that hostile nesting costs time in proportion to its length only.
QString StripPathPrefix(const QString& value, QLatin1StringView prefix) {
    // With the prefix "EXPORTDATA.", "@EXPORTDATA.A[@EXPORTDATA.B[1]]" becomes "@A[@B[1]]": two
    // rounds each write a path and "[" and set a "]" aside, the third copies "1", and the closing
    // characters follow at the end.
    QString out;
    out.reserve(value.size());
    QString closing; // the last character of each index expression entered, innermost last
    qsizetype s = 0;
    qsizetype e = value.size();
    while (s < e) {
        if (value[s] == u'$') {
            out += u'$';
            ++s;
            continue;
        }
        if (value[s] != u'@') {
            out += QStringView(value).sliced(s, e - s);
            break;
        }
        // The path runs to the first "["; an index expression needs at least one character
        // after the "[" (its last character closes it).
        const qsizetype pathStart = s + 1;
        qsizetype bracket = value.indexOf(u'[', pathStart);
        // The search covers the whole text, but what lies at or after `e` has already been set
        // aside as a closing character. In "@A[@B[" the second round has `e` at 5 and finds the
        // last "[" at 5, which must not open another index.
        if (bracket >= e) bracket = -1;
        const bool indexed = bracket > pathStart && e > bracket + 1;
        QStringView path = QStringView(value).sliced(pathStart, (indexed ? bracket : e) - pathStart);
        if (path.startsWith(prefix, Qt::CaseInsensitive)) path = path.sliced(prefix.size());
        out += u'@';
        out += path;
        if (!indexed) break;
        out += u'[';
        // The last character is kept as it is, without a check that it is "]", so malformed text
        // comes out with its own ending.
        closing += value[e - 1];
        s = bracket + 1;
        e = e - 1;
    }
    // Backwards, because the innermost closing character was added last and has to be written
    // first.
    for (qsizetype i = closing.size() - 1; i >= 0; --i)
        out += closing[i];
    return out;
}

// ---- TQV_Defaults --------------------------------------------------------------------------

TQV_Defaults::TQV_Defaults() = default;
TQV_Defaults::~TQV_Defaults() = default;

// The nodes hold a plain pointer to their context, so a tree belongs under the rule set it was
// built for and must not outlive it.
void TQV_Defaults::SetDefRoot(std::unique_ptr<TQV_DefCommand> root) {
    FDefRoot = std::move(root);
}

QStringList TQV_Defaults::ExecuteDefaulting(TGenericDataSet* dataset) {
    FDefaultedFields = QStringList();
    if (!FDefRoot || !dataset) return FDefaultedFields;
    // The record is borrowed for this run only. The guard below empties the pointer even when a
    // rule throws; otherwise a later Evaluate could reach a record that is gone. Record and result
    // list are members, so one rule set serves one run at a time.
    FDataSet = dataset;
    struct TRelease {
        TGenericDataSet*& Target;
        ~TRelease() { Target = nullptr; }
    } release{FDataSet};
    FDefRoot->Execute();
    return FDefaultedFields;
}

QString TQV_Defaults::Evaluate(const QString& value) const {
    if (!FDataSet) return QString();
    // The prefix is dropped at each nesting level, so "@EXPORTDATA.NAME" reads the field "NAME" of
    // the record being defaulted rather than a data set of that name.
    return FDataSet->Evaluate(StripPathPrefix(value, QLatin1StringView("EXPORTDATA.")));
}

// ---- TQV_DefaultsParser --------------------------------------------------------------------

bool TQV_DefaultsParser::Parse(const QByteArray& xml, QString& error) {
    // The reader may deliver character data in several pieces. They are gathered until the next
    // tag, and comments do not split them: "AB<!-- x -->CD" becomes one text node "ABCD".
    QXmlStreamReader reader(xml);
    QString text;        // character data since the last tag, in one piece
    bool inText = false; // whether any character data was seen since the last tag
    auto flushText = [&] {
        if (inText) Characters(text);
        text.clear();
        inText = false;
    };
    bool sawRoot = false;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // The text goes out before the cursor moves, so it lands in the element that encloses
            // it and not in the one just opening.
            flushText();
            // The document element counts as level 1. Execute calls itself once or more per level,
            // so this limit also bounds the call depth of a run.
            if (++depth > MaxDefaultingDepth) {
                error = QStringLiteral("line %1: the rules nest deeper than %2 levels")
                            .arg(reader.lineNumber())
                            .arg(MaxDefaultingDepth);
                return false;
            }
            const QString name = reader.name().toString();
            if (!sawRoot) {
                sawRoot = true;
                if (!SameName(name, kRootElement)) {
                    error = QStringLiteral("the root element is \"%1\", not \"%2\"")
                                .arg(name, kRootElement);
                    return false;
                }
            }
            FTempAttributes.clear();
            for (const QXmlStreamAttribute& a : reader.attributes())
                FTempAttributes.append(a.qualifiedName().toString() + u'=' + a.value().toString());
            // Sorting puts capitals before small letters, so of "Value" and "value" on one element
            // GetAttribute, which ignores case, finds "Value".
            FTempAttributes.sort();
            StartTag(name);
            break;
        }
        case QXmlStreamReader::EndElement:
            flushText();
            --depth;
            EndTag(reader.name().toString());
            break;
        case QXmlStreamReader::Characters:
            text += reader.text();
            inText = true;
            break;
        default:
            break;
        }
    }
    // The loop also ends on malformed or cut-off XML. Sections built up to then are already in the
    // defaulter, and Load discards them.
    if (reader.hasError()) {
        error = QStringLiteral("line %1, column %2: %3")
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber())
                    .arg(reader.errorString());
        return false;
    }
    return true;
}

// Takes the attributes that Parse left in FTempAttributes and empties them for the next tag.
// Elements outside the three sections build nothing. FCurrentDefaulting and FCurrentCommand are
// set and cleared together, so testing the first is enough.
void TQV_DefaultsParser::StartTag(const QString& name) {
    std::unique_ptr<TQV_Defaults>* section = nullptr;
    if (SameName(name, kRootElement)) {
        // the document element: nothing to build
    } else if (SameName(name, QLatin1StringView("GUESTDATA"))) {
        section = &FDefaulter->FGuestDataDefaults;
    } else if (SameName(name, QLatin1StringView("GROUPDATA"))) {
        section = &FDefaulter->FGroupDataDefaults;
    } else if (SameName(name, QLatin1StringView("EVENTDATA"))) {
        section = &FDefaulter->FEventDataDefaults;
    } else if (FCurrentDefaulting) {
        // The cursor moves down to the new child, which its parent owns; EndTag moves it back up
        // through Owner.
        FCurrentCommand = FCurrentCommand->AddChild(std::make_unique<TQV_DefCommand>(
            FCurrentDefaulting, FCurrentCommand, name, FTempAttributes));
    }
    if (section) {
        // A later section of the same name replaces an earlier one.
        *section = std::make_unique<TQV_Defaults>();
        FCurrentDefaulting = section->get();
        FCurrentDefaulting->SetDefRoot(
            std::make_unique<TQV_DefCommand>(FCurrentDefaulting, nullptr, name, FTempAttributes));
        FCurrentCommand = FCurrentDefaulting->DefRoot();
    }
    FTempAttributes.clear();
}

void TQV_DefaultsParser::Characters(const QString& text) {
    // Blank text is dropped, since the indentation between tags would otherwise become text nodes
    // and an element with "erase" or "clear" would no longer count as childless. Other text keeps
    // its surrounding blanks.
    if (!FCurrentDefaulting || text.trimmed().isEmpty()) return;
    FCurrentCommand->AddChild(
        std::make_unique<TQV_DefText>(FCurrentDefaulting, FCurrentCommand, text));
}

// Mirrors StartTag: a name that built no node there must not move the cursor here, or later
// elements would land under the wrong parent.
void TQV_DefaultsParser::EndTag(const QString& name) {
    if (SameName(name, QLatin1StringView("GUESTDATA")) ||
        SameName(name, QLatin1StringView("GROUPDATA")) ||
        SameName(name, QLatin1StringView("EVENTDATA"))) {
        FCurrentDefaulting = nullptr;
        FCurrentCommand = nullptr;
    } else if (SameName(name, kRootElement)) {
        // nothing changes
    } else if (FCurrentDefaulting && FCurrentCommand->Owner()) {
        FCurrentCommand = FCurrentCommand->Owner();
    }
}

// ---- TQV_Defaulter -------------------------------------------------------------------------

TQV_Defaulter::TQV_Defaulter(const QString& templatename) {
    // A file that cannot be read throws EInOutError, while one that is read but does not parse
    // gives a defaulter without rules and a log entry.
    QByteArray xml;
    QString error;
    switch (ReadRegularFile(templatename, MaxDefaultingFileSize, xml, error)) {
    case TFileReadResult::Read:
        break;
    case TFileReadResult::Missing:
        throw EInOutError(
            QStringLiteral("Cannot read the rule file \"%1\": it does not exist").arg(templatename));
    case TFileReadResult::Failed:
        throw EInOutError(error);
    }
    Load(xml, templatename);
}

// `sourcename` only names the rules in the log.
TQV_Defaulter::TQV_Defaulter(const QByteArray& xml, const QString& sourcename) {
    Load(xml, sourcename);
}

TQV_Defaulter::~TQV_Defaulter() = default;

QString TQV_Defaulter::DefaultingFilePath(const QString& partnerid) {
    return GetConfigFilePath(QStringLiteral("defaulting.xml"), partnerid);
}

// After a failure the object stays usable: its Default methods find no rule set and leave the
// record alone.
void TQV_Defaulter::Load(const QByteArray& xml, const QString& sourcename) {
    TQV_DefaultsParser parser(this);
    QString error;
    if (parser.Parse(xml, error)) return;
    // Half a rule set could default records wrongly: keep none.
    FGuestDataDefaults.reset();
    FGroupDataDefaults.reset();
    FEventDataDefaults.reset();
    TQVLogger::Log(QStringLiteral("DEFAULTING_FILE_ERROR"), {sourcename, error});
}

QStringList TQV_Defaulter::RunWithReason(TQV_Defaults* defaults, TGenericDataSet* dataset,
                                         const QString& trigger_id) {
    // Without rules the reason is not touched either.
    if (!defaults) return QStringList();
    SetDefaultReason(dataset, trigger_id);
    struct TReset {
        TGenericDataSet* Dataset;
        // Runs on a normal return and when a rule throws. An exception leaving a destructor would
        // end the program, hence the catch.
        ~TReset() {
            try {
                SetDefaultReason(Dataset, QString());
            } catch (...) {
                // the settings record refused the write; the run's own error goes on
            }
        }
    } reset{dataset};
    return defaults->ExecuteDefaulting(dataset);
}

// The result names the fields changed by text, "erase" or "clear"; what a "set" command wrote is
// not reported by it.
QStringList TQV_Defaulter::DefaultGuestData(TGenericDataSet* dataset, const QString& trigger_id) {
    return RunWithReason(FGuestDataDefaults.get(), dataset, trigger_id);
}

QStringList TQV_Defaulter::DefaultGroupData(TGenericDataSet* dataset, const QString& trigger_id) {
    return RunWithReason(FGroupDataDefaults.get(), dataset, trigger_id);
}

// Sets no reason and drops the list of changed fields.
void TQV_Defaulter::DefaultEventData(TGenericDataSet* dataset) {
    if (FEventDataDefaults) FEventDataDefaults->ExecuteDefaulting(dataset);
}

} // namespace qv
