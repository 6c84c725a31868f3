/*
 * Turns form definition XML into a tree of nodes and runs that tree against a handler that
 * receives start, end and character events. The parser hangs nodes on their parents through Adopt,
 * and TQV_Form owns the root together with the counters and include stack that the nodes share
 * during a run. TQV_Form::Execute resets this state and starts at the root; each command then
 * steers its children or reports itself to the frame. Field values are read while the run goes on,
 * so one tree can give different events for different data. Break and continue travel as flags set
 * on parent nodes.
 */
#include "eventdata/form_program.h"

#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/checked_file.h"
#include "foundation/comma_text.h"
#include "foundation/conversions.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"

#include <QXmlStreamReader>

#include <limits>

namespace qv {

namespace {

// The function-local static is built at its first use, so a source can be installed at any point
// of start-up, whatever the order of static objects in other files. It starts empty, and plan
// includes test for that before they call it.
TPlanFormSource& PlanFormSource() {
    static TPlanFormSource source;
    return source;
}

// The bytes of a definition file: Read, Missing (no file) or Failed (logged).
TFileReadResult ReadFormDefinitionFile(const QString& formid, QByteArray& bytes) {
    const QString path = GetInputFormXmlPath(formid);
    QString error;
    // A definition is held to the same size limit as an ini file. A missing file passes without a
    // log entry here and just leaves the form or the include without nodes.
    const TFileReadResult result = ReadRegularFile(path, MaxIniFileSize, bytes, error);
    if (result == TFileReadResult::Failed)
        TQVLogger::Log(QStringLiteral("FORM_UNREADABLE"), {path, error});
    return result;
}

bool FormSameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QString FormAttribute(const QStringList& attribs, const QString& name, bool* found) {
    for (const QString& line : attribs) {
        // The "=" must stand right behind the name, so "@value" does not match "@value2=x". Only
        // that "=" splits the line: "@value=a=b" gives "a=b". A line "@var=" counts as found with
        // an empty value, which the returned text alone cannot tell from a missing line.
        if (line.size() > name.size() && line.at(name.size()) == u'=' &&
            line.startsWith(name, Qt::CaseInsensitive)) {
            if (found) *found = true;
            return line.mid(name.size() + 1);
        }
    }
    if (found) *found = false;
    return QString();
}

bool HasFormAttribute(const QStringList& attribs, const QString& name) {
    bool found = false;
    FormAttribute(attribs, name, &found);
    return found;
}

// A local takes the answer of the lookup, so callers may pass a null found. Without services the
// path still goes through GetFieldValueByPath, with a null service pointer.
QString FormFieldValue(const QString& path, const TGenericDataSet* defaultdataset, bool* found) {
    bool bfound = false;
    IQVDataServices* services = GetDataServices();
    const QString value = services ? services->GetFieldValue(path, defaultdataset, bfound)
                                   : GetFieldValueByPath(nullptr, path, defaultdataset, bfound);
    if (found) *found = bfound;
    return value;
}

TGenericDataSet* FormLocalDataSet() {
    IQVDataServices* services = GetDataServices();
    return services ? services->GetDataSetByName(QStringLiteral("LOCAL")) : nullptr;
}

// The first character picks the kind of expression, and nested parts are evaluated by calling the
// function again: "$@LOCAL.TITLE" first reads the field and then translates the text it holds.
// Paths are resolved with the LOCAL data set as the default.
QString EvaluateFormValue(const QString& value) {
    if (value.isEmpty()) return QString();
    const QChar first = value.at(0);
    if (first == u'$') {
        const QString key = EvaluateFormValue(value.mid(1));
        return LocalizeString(QStringLiteral("DATA_TEXT"), key, key);
    }
    if (first == u'%') {
        QByteArray bytes;
        QString error;
        const QString path = GetConfigFilePath(QStringLiteral("values/") + value.mid(1));
        if (ReadRegularFile(path, MaxIniFileSize, bytes, error) != TFileReadResult::Read)
            return QString();
        // Line ends may be LF or CR LF, and the empty piece behind a final line break is no entry.
        // The lines are returned as comma text, the list form that fields also use.
        QStringList lines = QString::fromUtf8(bytes).split(u'\n');
        for (QString& line : lines)
            if (line.endsWith(u'\r')) line.chop(1);
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return ListToCommaText(lines);
    }
    if (first == u'=') {
        static const QString kCount = QStringLiteral("=count(");
        if (value.size() > kCount.size() && value.startsWith(kCount, Qt::CaseInsensitive)) {
            // The last character is dropped as the closing parenthesis without a check. In
            // "=count(LOCAL.A)", 15 characters long with a prefix of 7, the path is the 7
            // characters "LOCAL.A".
            const QString path = value.mid(kCount.size(), value.size() - kCount.size() - 1);
            return QString::number(
                CommaTextToList(FormFieldValue(path, FormLocalDataSet())).size());
        }
        return QString();
    }
    if (first == u'@') {
        // The search starts at index 2 so that at least one path character precedes the bracket.
        // "@LOCAL.LIST[2]" splits into "LOCAL.LIST" and "2"; the index is itself an expression, so
        // "@LOCAL.LIST[@LOCAL.N]" works too. Items count from 1, and an index outside the list
        // gives empty text.
        const qsizetype bracket = value.indexOf(u'[', 2);
        if (bracket < 0) return FormFieldValue(value.mid(1), FormLocalDataSet());
        const QString path = value.mid(1, bracket - 1);
        QString index = value.mid(bracket + 1);
        if (index.endsWith(u']')) index.chop(1);
        const qint32 n = StrToIntZero(EvaluateFormValue(index));
        const QStringList items = CommaTextToList(FormFieldValue(path, FormLocalDataSet()));
        if (n < 1 || n > items.size()) return QString();
        return items.at(n - 1);
    }
    return value;
}

// Replaces the source for includes that load later. An include that has already loaded its plan
// keeps those nodes for as long as its name stays the same.
void SetPlanFormSource(TPlanFormSource source) {
    PlanFormSource() = std::move(source);
}

// ---------------------------------------------------------------------------------------------

TQV_FormOpcode::TQV_FormOpcode(TQV_Form* form, TQV_FormCommand* owner)
    : FForm(form), FOwner(owner) {}

TQV_FormText::TQV_FormText(TQV_Form* form, TQV_FormCommand* owner, const QString& text)
    : TQV_FormOpcode(form, owner), FText(text) {}

void TQV_FormText::Execute() {
    if (IQVFormHandler* frame = FForm->DynamicFrame()) frame->QVFormsCharData(FText);
}

TQV_FormCommand::TQV_FormCommand(TQV_Form* form, TQV_FormCommand* owner, const QString& command,
                                 const QStringList& attribs)
    : TQV_FormOpcode(form, owner), FCommand(command), FAttribs(attribs) {}

// Takes ownership. The node's owner pointer was set by its constructor and is not changed here, so
// the caller must adopt a node into the same command it named as owner, or MarkUp would climb the
// wrong branch.
void TQV_FormCommand::Adopt(std::unique_ptr<TQV_FormOpcode> child) {
    FCommandList.push_back(std::move(child));
}

// Does not look at the control flags, so the children behind a break inside an if or a layout
// element still run. The flag takes effect in the enclosing select, case or for, which test their
// own flags after each child.
void TQV_FormCommand::ExecuteChildren() {
    // Index-based: an include may replace its own children, never an ancestor's.
    for (size_t i = 0; i < FCommandList.size(); ++i) FCommandList[i]->Execute();
}

// Flags this node and its owners up to and including the first one named in stops. For a break in
// a case of a select, the break, the case and the select are marked; a loop around the select is
// not, so it goes on.
void TQV_FormCommand::MarkUp(TControlFlag flag, const QStringList& stops) {
    for (TQV_FormCommand* node = this; node; node = node->FOwner) {
        node->FControlFlags.Include(flag);
        if (node != this && stops.contains(node->FCommand, Qt::CaseInsensitive)) return;
    }
}

void TQV_FormCommand::ExecuteIf() {
    bool found = false;
    const QString path = Attrib(QStringLiteral("@select"));
    // Only a path with a data set name can be true.
    if (path.indexOf(u'.') < 1) return;
    const QString value = FormFieldValue(path, nullptr, &found);
    // The field's value is compared without regard to case, and "@value" is taken as written, not
    // evaluated as an expression. A field that is not found fails even when "@value" is empty.
    if (found && FormSameName(value, Attrib(QStringLiteral("@value")))) ExecuteChildren();
}

// Each case decides for itself whether it matches, so without a break several cases with the same
// value all run. The flag is cleared at the start because one left from an earlier run would end
// the select after its first child.
void TQV_FormCommand::ExecuteSelect() {
    FControlFlags = {};
    for (size_t i = 0; i < FCommandList.size(); ++i) {
        FCommandList[i]->Execute();
        if (FControlFlags.Contains(cfBreak)) {
            FControlFlags.Exclude(cfBreak);
            return;
        }
    }
}

void TQV_FormCommand::ExecuteCase() {
    // The select's value is evaluated again for each case, so a set in one case can change which
    // later case matches. The select must be the direct owner. Unlike in an if, both sides are
    // expressions and the comparison respects case.
    const QString selected =
        FOwner ? EvaluateFormValue(FOwner->Attrib(QStringLiteral("@value"))) : QString();
    if (selected != EvaluateFormValue(Attrib(QStringLiteral("@value")))) return;
    FControlFlags = {};
    for (size_t i = 0; i < FCommandList.size(); ++i) {
        FCommandList[i]->Execute();
        if (FControlFlags.Contains(cfBreak) || FControlFlags.Contains(cfContinue)) return;
    }
}

// Both bounds are included: start 1 and end 3 give passes with 1, 2 and 3. A negative increment
// counts down to end, and an increment of 0 makes no pass at all. The bounds are evaluated once,
// before the first pass.
void TQV_FormCommand::ExecuteFor() {
    const qint32 start = StrToIntZero(EvaluateFormValue(Attrib(QStringLiteral("@start"))));
    const qint32 end = StrToIntZero(EvaluateFormValue(Attrib(QStringLiteral("@end"))));
    const qint32 increment =
        StrToIntDefault(EvaluateFormValue(Attrib(QStringLiteral("@increment"))), 1);
    if (increment == 0) return;
    const QString var = Attrib(QStringLiteral("@var"));
    IQVDataServices* services = GetDataServices();
    qint32 counter = start;
    // The pass counter belongs to the form and is shared by nested loops. Two nested loops of 100
    // passes use 101 per outer pass, so the limit of 10000 is reached as the hundredth outer pass
    // begins, and its inner loop makes none.
    while (increment > 0 ? counter <= end : counter >= end) {
        // A huge range would build fields without end: one run makes a bounded number of passes.
        if (FForm->FLoopPasses >= TQV_Form::kMaxLoopPasses) {
            if (!FForm->FLoopLimitLogged)
                TQVLogger::Log(QStringLiteral("FORM_LOOP_LIMIT"),
                               {var, TQV_Form::kMaxLoopPasses});
            FForm->FLoopLimitLogged = true;
            break;
        }
        ++FForm->FLoopPasses;
        if (services) services->SetFieldValue(var, FormLocalDataSet(), QString::number(counter));
        // Cleared on each pass; otherwise a continue from the previous pass would stop this one
        // after its first child.
        FControlFlags = {};
        for (size_t i = 0; i < FCommandList.size(); ++i) {
            FCommandList[i]->Execute();
            if (FControlFlags.Contains(cfBreak) || FControlFlags.Contains(cfContinue)) break;
        }
        if (FControlFlags.Contains(cfBreak)) {
            FControlFlags = {};
            break;
        }
        qint32 next = 0;
        // With end 2147483647 and increment 1, the pass for 2147483647 has already run when the
        // addition overflows, so no value is lost.
        if (__builtin_add_overflow(counter, increment, &next)) {
            // The counter cannot pass the bound: the loop ends here instead of wrapping round.
            TQVLogger::Log(QStringLiteral("FORM_LOOP_OVERFLOW"), {var, counter});
            break;
        }
        counter = next;
    }
}

// Only text that is a direct child goes into the title; other child elements are neither run nor
// reported. The frame gets one start and one end event, and the element does not count towards the
// element limit.
void TQV_FormCommand::ExecuteFormTitle() {
    QString title;
    for (const auto& child : FCommandList)
        if (auto* text = dynamic_cast<TQV_FormText*>(child.get())) title += text->Text();
    IQVFormHandler* frame = FForm->DynamicFrame();
    if (!frame) return;
    QStringList attribs = FAttribs;
    // This line has no "@" before the name, unlike those the parser makes, so it is found with
    // "title" and not with "@title".
    attribs.append(QStringLiteral("title=") + title);
    frame->QVFormsStartElement(FCommand, attribs);
    frame->QVFormsEndElement(FCommand);
}

void TQV_FormCommand::Execute() {
    const QString& c = FCommand;
    if (FormSameName(c, QStringLiteral("STATIC"))) {
        const QString value = EvaluateFormValue(Attrib(QStringLiteral("@value")));
        if (!value.isEmpty())
            if (IQVFormHandler* frame = FForm->DynamicFrame()) frame->QVFormsCharData(value);
    } else if (FormSameName(c, QStringLiteral("if"))) {
        ExecuteIf();
    } else if (FormSameName(c, QStringLiteral("select"))) {
        ExecuteSelect();
    } else if (FormSameName(c, QStringLiteral("case"))) {
        ExecuteCase();
    } else if (FormSameName(c, QStringLiteral("set"))) {
        if (IQVDataServices* services = GetDataServices())
            services->SetFieldValue(Attrib(QStringLiteral("@var")), FormLocalDataSet(),
                                    EvaluateFormValue(Attrib(QStringLiteral("@value"))));
    } else if (FormSameName(c, QStringLiteral("for"))) {
        ExecuteFor();
    } else if (FormSameName(c, QStringLiteral("break"))) {
        MarkUp(cfBreak, {QStringLiteral("select"), QStringLiteral("for")});
    } else if (FormSameName(c, QStringLiteral("continue"))) {
        MarkUp(cfContinue, {QStringLiteral("for"), QStringLiteral("case")});
    } else if (FormSameName(c, QStringLiteral("form-title"))) {
        ExecuteFormTitle();
    } else {
        // Everything that is no control element ends up here, the root "form" included. At the
        // limit the element is dropped together with its children, so the frame never sees a start
        // without its end.
        if (FForm->FElements >= TQV_Form::kMaxFormElements) {
            if (!FForm->FElementLimitLogged)
                TQVLogger::Log(QStringLiteral("FORM_ELEMENT_LIMIT"), {TQV_Form::kMaxFormElements});
            FForm->FElementLimitLogged = true;
            return;
        }
        ++FForm->FElements;
        IQVFormHandler* frame = FForm->DynamicFrame();
        if (frame) frame->QVFormsStartElement(c, FAttribs);
        ExecuteChildren();
        if (frame) frame->QVFormsEndElement(c);
    }
}

void TQV_IncludeCommand::Execute() {
    bool hasTemplate = false;
    const QString templ = FormAttribute(Attribs(), QStringLiteral("@template"), &hasTemplate);
    bool hasPlan = false;
    const QString plan = FormAttribute(Attribs(), QStringLiteral("@plan"), &hasPlan);
    if (!hasTemplate && !hasPlan) return;
    // The name is evaluated on each run, so an include inside a loop can bring in a different
    // definition on each pass. When both attributes are present, the template wins.
    const QString name = EvaluateFormValue(hasTemplate ? templ : plan);
    // The key of the include chain: a template and a plan of the same name are different.
    const QString key = (hasTemplate ? QStringLiteral("T:") : QStringLiteral("P:")) + name;
    if (FForm->FIncludeStack.contains(key, Qt::CaseInsensitive) ||
        FForm->FIncludeStack.size() >= TQV_Form::kMaxIncludeDepth) {
        // A definition that includes itself, directly or through others, would never end.
        TQVLogger::Log(QStringLiteral("FORM_INCLUDE_RECURSIVE"), {name});
        return;
    }
    // The name alone is enough as the cache key because the choice of template or plan is fixed by
    // the node's attributes. The name is remembered even when nothing could be read, so a missing
    // definition is not tried again until the name changes.
    if (name != FCachedFormName) {
        // Also removes child nodes written inside the include element itself.
        ClearChildren();
        if (hasTemplate) {
            QByteArray bytes;
            if (ReadFormDefinitionFile(name, bytes) == TFileReadResult::Read)
                TQV_FormParser(FForm, this).Parse(bytes);
        } else if (!name.isEmpty() && !FormSameName(name, QStringLiteral("none")) &&
                   PlanFormSource()) {
            TQV_FormParser(FForm, this).Parse(PlanFormSource()(name));
        }
        FCachedFormName = name;
    }
    // Pushed only for the time its children run, so the same definition may appear twice side by
    // side but not inside itself.
    FForm->FIncludeStack.append(key);
    ExecuteChildren();
    FForm->FIncludeStack.removeLast();
}

// ---------------------------------------------------------------------------------------------

TQV_Form::TQV_Form(const QString& templatename) {
    QByteArray bytes;
    if (ReadFormDefinitionFile(templatename, bytes) == TFileReadResult::Read)
        TQV_FormParser(this).Parse(bytes);
}

std::unique_ptr<TQV_Form> TQV_Form::FromText(const QString& text) {
    // The default constructor is private, so std::make_unique cannot call it.
    std::unique_ptr<TQV_Form> form(new TQV_Form());
    TQV_FormParser(form.get()).Parse(text);
    return form;
}

TQV_Form::~TQV_Form() {
    // Node by node from a list, not by the nodes' own destructors: nesting stays off the stack.
    std::vector<std::unique_ptr<TQV_FormOpcode>> pending;
    if (FFormRoot) pending = FFormRoot->TakeChildren();
    while (!pending.empty()) {
        // The node's children are moved to the list before it is destroyed at the end of the pass,
        // so each destructor finds an empty child list.
        std::unique_ptr<TQV_FormOpcode> node = std::move(pending.back());
        pending.pop_back();
        if (auto* command = dynamic_cast<TQV_FormCommand*>(node.get()))
            for (std::unique_ptr<TQV_FormOpcode>& child : command->TakeChildren())
                pending.push_back(std::move(child));
    }
}

// Each run starts with fresh limits, while the nodes loaded by includes stay for the next run. A
// null frame is allowed: control elements still run and set fields, but no events are sent.
void TQV_Form::Execute(IQVFormHandler* frame) {
    FDynamicFrame = frame;
    if (!FFormRoot) return;
    FIncludeStack.clear();
    FLoopPasses = 0;
    FLoopLimitLogged = false;
    FElements = 0;
    FElementLimitLogged = false;
    FFormRoot->Execute();
}

// ---------------------------------------------------------------------------------------------

TQV_FormParser::TQV_FormParser(TQV_Form* form, TQV_FormCommand* target)
    : FCurrentForm(form), FCurrentCommand(target), FTarget(target) {}

bool TQV_FormParser::Parse(const QByteArray& bytes) {
    QXmlStreamReader reader(bytes);
    return Run(reader);
}

bool TQV_FormParser::Parse(const QString& text) {
    QXmlStreamReader reader(text);
    return Run(reader);
}

bool TQV_FormParser::Run(QXmlStreamReader& reader) {
    // Depth inside the root element "form"; everything outside it is ignored. An include's
    // nodes start at the depth of the include.
    int depth = 0;
    int base = 0;
    // Counts the target and all its owners, so that nesting is limited across includes and not for
    // each definition alone.
    for (const TQV_FormCommand* node = FTarget; node; node = node->Owner()) ++base;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QString name = reader.name().toString();
            FTempAttributes.clear();
            // The "@" is part of the stored name, so later lookups must ask for "@value" and not
            // "value".
            for (const QXmlStreamAttribute& a : reader.attributes())
                FTempAttributes.append(u'@' + a.name().toString() + u'=' + a.value().toString());
            FTempAttributes.sort(Qt::CaseInsensitive);
            if (depth == 0) {
                // Any other outermost element is skipped whole. Without a target, a program that
                // already has a root keeps it.
                if (!FormSameName(name, QStringLiteral("form")) ||
                    (!FTarget && FCurrentForm->FFormRoot)) {
                    reader.skipCurrentElement();
                    break;
                }
                depth = 1;
                // An included definition's own root only groups its nodes.
                if (!FTarget) {
                    FCurrentForm->FFormRoot = std::make_unique<TQV_FormCommand>(
                        FCurrentForm, nullptr, name, FTempAttributes);
                    FCurrentCommand = FCurrentForm->FFormRoot.get();
                }
                break;
            }
            // In a definition read on its own, "form" is depth 1, so 256 levels including it are
            // kept and the next one is left out.
            if (base + depth >= TQV_Form::kMaxNesting) {
                if (!FNestingLogged)
                    TQVLogger::Log(QStringLiteral("FORM_NESTING_LIMIT"), {TQV_Form::kMaxNesting});
                FNestingLogged = true;
                // Reads past the matching end tag, so no EndElement follows for this element and
                // depth must stay as it is.
                reader.skipCurrentElement();
                break;
            }
            ++depth;
            std::unique_ptr<TQV_FormCommand> node;
            if (FormSameName(name, QStringLiteral("include")))
                node = std::make_unique<TQV_IncludeCommand>(FCurrentForm, FCurrentCommand, name,
                                                            FTempAttributes);
            else
                node = std::make_unique<TQV_FormCommand>(FCurrentForm, FCurrentCommand, name,
                                                         FTempAttributes);
            TQV_FormCommand* raw = node.get();
            FCurrentCommand->Adopt(std::move(node));
            FCurrentCommand = raw;
            break;
        }
        case QXmlStreamReader::EndElement:
            if (depth == 0) break;
            --depth;
            // The end of the outermost "form" must not move the position: with a target, that
            // would step from the include to its owner.
            if (depth > 0 && FCurrentCommand->Owner()) FCurrentCommand = FCurrentCommand->Owner();
            break;
        case QXmlStreamReader::Characters: {
            if (depth == 0) break;
            const QString text = reader.text().toString().trimmed();
            if (!text.isEmpty())
                FCurrentCommand->Adopt(
                    std::make_unique<TQV_FormText>(FCurrentForm, FCurrentCommand, text));
            break;
        }
        default:
            break;
        }
    }
    // After an error the nodes read so far stay in the tree and can be run.
    return !reader.hasError();
}

} // namespace qv
