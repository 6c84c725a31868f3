/*
 * Runs a rule script by walking its tree of nodes: a command looks at its own element name to
 * decide what to do and whether its children run, and text nodes write into the record. Attribute
 * values are evaluated through the shared context, which also supplies the record and is told
 * which fields text, "erase" and "clear" changed. "break" and "continue" work by flags set on the
 * enclosing commands, which RunChildren and ExecuteSelect test after each child. The tree can be
 * run again, so both empty the flags before they start.
 */
#include "eventdata/def_opcodes.h"

#include "foundation/comma_text.h"
#include "eventdata/data_services.h"
#include "eventdata/defaulter.h"
#include "eventdata/generic_data_set.h"
#include "foundation/conversions.h"
#include "foundation/localization.h"

namespace qv {

QString ScriptTrimRight(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text[n - 1].unicode() <= u' ')
        --n;
    return text.left(n);
}

int ScriptCompareText(const QString& a, const QString& b) {
    // Only a to z are folded, so "ä" and "Ä" stay different. Comparing "ab" with "ABC" finds two
    // equal characters and then gives -1, because 2 is less than 3.
    auto fold = [](char16_t c) -> char16_t { return (c >= u'a' && c <= u'z') ? c - 32 : c; };
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = fold(a[i].unicode());
        const char16_t cb = fold(b[i].unicode());
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Whole entries are compared: "VIP" is found in "Press,vip" but not in "VIPs". An empty list has
// no entries, so not even an empty item is found in it.
bool ScriptItemInList(const QString& list, const QString& item) {
    for (const QString& entry : CommaTextToList(list))
        if (entry.compare(item, Qt::CaseInsensitive) == 0) return true;
    return false;
}

TQV_DefCommand::TQV_DefCommand(IQVScriptContext* context, TQV_DefCommand* owner,
                               const QString& command, const QStringList& attribs)
    : TQV_DefOpcode(context, owner), FCommand(command), FAttribs(attribs) {}

TQV_DefCommand::~TQV_DefCommand() {
    // Every descendant is moved into one list and destroyed childless.
    std::vector<std::unique_ptr<TQV_DefOpcode>> pending = std::move(FCommandList);
    // The children are moved out before `node` dies at the end of the round, so its own destructor
    // finds an empty list and the call depth does not grow with the tree.
    while (!pending.empty()) {
        std::unique_ptr<TQV_DefOpcode> node = std::move(pending.back());
        pending.pop_back();
        if (auto* command = dynamic_cast<TQV_DefCommand*>(node.get())) {
            for (auto& child : command->FCommandList)
                pending.push_back(std::move(child));
            command->FCommandList.clear();
        }
    }
}

QString TQV_DefCommand::GetAttribute(const QString& name) const {
    for (const QString& line : FAttribs) {
        // The line is split at its first "=", so "value=a=b" gives "a=b". The first line whose
        // name matches wins.
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

bool TQV_DefCommand::GetAttributeBool(const QString& name) const {
    return StrToBoolDefault(GetAttribute(name), false);
}

bool TQV_DefCommand::IsCommand(QLatin1StringView name) const {
    return FCommand.compare(name, Qt::CaseInsensitive) == 0;
}

void TQV_DefCommand::Execute() {
    if (IsCommand(QLatin1StringView("root"))) {
        for (const auto& child : FCommandList)
            child->Execute();
    } else if (IsCommand(QLatin1StringView("select"))) {
        ExecuteSelect();
    } else if (IsCommand(QLatin1StringView("case"))) {
        ExecuteCase();
    } else if (IsCommand(QLatin1StringView("if"))) {
        if (EvaluateCondition()) RunChildren();
    } else if (IsCommand(QLatin1StringView("break"))) {
        Propagate(cfBreak, QLatin1StringView("select"));
    } else if (IsCommand(QLatin1StringView("continue"))) {
        // This flag ends at the case, so the select above is not marked and goes on to its next
        // child; a break reaches the select and ends it.
        Propagate(cfContinue, QLatin1StringView("case"));
    } else if (IsCommand(QLatin1StringView("set"))) {
        ExecuteSet();
    } else {
        ExecuteFieldElement();
    }
}

void TQV_DefCommand::RunChildren() {
    if (FCommandList.empty()) return;
    FControlFlags = {};
    for (const auto& child : FCommandList) {
        child->Execute();
        // A descendant may have set the flag here through Propagate. The same flag stands on the
        // commands in between, so each of them skips its remaining children as the calls return.
        if (FControlFlags.Contains(cfBreak) || FControlFlags.Contains(cfContinue)) break;
    }
}

void TQV_DefCommand::ExecuteSelect() {
    if (FCommandList.empty()) return;
    FControlFlags = {};
    for (const auto& child : FCommandList) {
        child->Execute();
        if (FControlFlags.Contains(cfBreak)) break;
    }
    FControlFlags.Exclude(cfBreak);
}

void TQV_DefCommand::ExecuteCase() {
    // The select's value is evaluated anew for each case, so a field changed by an earlier case
    // counts. The match is exact, with letter case and trailing blanks significant, and without a
    // "break" the later cases are still tried.
    const QString selected =
        FOwner ? FContext->Evaluate(FOwner->GetAttribute("value")) : QString();
    if (selected == FContext->Evaluate(GetAttribute("value"))) RunChildren();
}

bool TQV_DefCommand::EvaluateCondition() const {
    const QString lvalue = FContext->Evaluate(GetAttribute("lvalue"));
    const QString rvalue = FContext->Evaluate(GetAttribute("rvalue"));
    const QString op = GetAttribute("operator");
    // The list is the left side and the item the right; neither is trimmed first, unlike the
    // comparisons below.
    if (op == QLatin1String("*=")) return ScriptItemInList(lvalue, rvalue);
    const bool filter = FContext->FilterOperators();
    if (filter && op == QLatin1String("!*=")) return !ScriptItemInList(lvalue, rvalue);
    // Digits are compared as text too: "10" against "9" gives -1 because "1" sorts before "9", so
    // "gt" holds for the lvalue "10" and the rvalue "9".
    const int cmp = ScriptCompareText(ScriptTrimRight(lvalue), ScriptTrimRight(rvalue));
    if (op == QLatin1String("!=") || op == QLatin1String("<>")) return cmp != 0;
    // "lt": the rvalue sorts before the lvalue; "gt": after it.
    if (!filter && op.compare(QLatin1String("lt"), Qt::CaseInsensitive) == 0) return cmp > 0;
    if (!filter && op.compare(QLatin1String("gt"), Qt::CaseInsensitive) == 0) return cmp < 0;
    return cmp == 0; // "==", no operator, or one not known
}

void TQV_DefCommand::Propagate(TControlFlag flag, QLatin1StringView stopat) {
    FControlFlags.Include(flag);
    // A "break" in an "if" in a "case" marks the break itself, the if, the case and the select,
    // and stops there.
    for (TQV_DefCommand* c = FOwner; c; c = c->FOwner) {
        c->FControlFlags.Include(flag);
        if (c->IsCommand(stopat) || c->IsCommand(QLatin1StringView("for"))) break;
    }
}

void TQV_DefCommand::ExecuteSet() {
    TGenericDataSet* dataset = FContext->DataSet();
    const QString value = FContext->Evaluate(GetAttribute("value"));
    const QString path = GetAttribute("var");
    // The virtual member comes first so that paths added by an override work. Without services
    // only plain names can be written, into the record itself. The outcome is not looked at, and
    // the field is not reported as defaulted.
    if (IQVDataServices* services = GetDataServices())
        services->SetFieldValue(path, dataset, value);
    else
        SetFieldValueByPath(nullptr, path, dataset, value);
}

void TQV_DefCommand::ExecuteFieldElement() {
    // An element with children is a plain block, even when it carries "erase" or "clear"; those
    // attributes count only on a childless element.
    if (!FCommandList.empty() || !FContext->HasFieldElements()) {
        RunChildren();
        return;
    }
    TGenericDataSet* dataset = FContext->DataSet();
    // A field that is already empty is left alone and not reported. Below, "erase" is tested first
    // and so wins over "clear".
    if (!dataset || dataset->GetField(FCommand).isEmpty()) return;
    if (GetAttributeBool("erase")) {
        dataset->RemoveField(FCommand);
        FContext->AddDefaultedField(FCommand);
    } else if (GetAttributeBool("clear")) {
        dataset->SetField(FCommand, QString());
        FContext->AddDefaultedField(FCommand);
    }
}

void TQV_DefText::Execute() {
    TGenericDataSet* dataset = FContext->DataSet();
    if (!dataset || !FOwner) return;
    const QString& field = FOwner->Command();
    // Text fills only an empty field unless the element says "override". The text is not passed to
    // Evaluate, so "@NAME" written between tags is no field reference.
    if (!dataset->GetField(field).isEmpty() && !FOwner->GetAttributeBool("override")) return;
    QString value = FText;
    if (FOwner->GetAttributeBool("translate"))
        value = LocalizeString(QStringLiteral("DATA_TEXT"), value, value);
    dataset->SetField(field, value);
    FContext->AddDefaultedField(field);
}

} // namespace qv
