/*
 * Turns rule text into checks that let a form follow its own data. A condition splits into field
 * name, operator and value and is tested against the frame's working copy; a list holds only when
 * each of its conditions holds. For the reverse path, conditions enter their dependants in maps
 * keyed by field name, and a changed field uses those maps to find what to re-evaluate. A SUM
 * formula must go through ResolveOperands before RegisterUpdate and Evaluate, because both work on
 * the operands found there.
 */
#include "dynforms/form_conditions.h"

#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "eventdata/generic_data_set.h"
#include "foundation/comma_text.h"
#include "foundation/localization.h"

#include <cmath>

namespace qv {

namespace {

QString TrimRight(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace()) --n;
    return text.left(n);
}

// Adding and looking up must both use this key, otherwise "Total" and "TOTAL" would become
// separate entries.
QString MapKey(const QString& fid) {
    return fid.toUpper();
}

} // namespace

TFieldCondition::TFieldCondition(const QString& condition) {
    SetCondition(condition);
}

void TFieldCondition::SetCondition(const QString& condition) {
    FFieldName.clear();
    FFieldValue.clear();
    FOperator = fcoAny;
    if (condition == QLatin1String("ANY")) return;
    struct TOp {
        const char* text;
        TFormConditionOp op;
    };
    static const TOp kOps[] = {
        {"!=", fcoNotEqual}, {"*=", fcoIn}, {"<>", fcoNotEqual}, {"==", fcoEqual}};
    // Operators are tried in table order, not by their place in the text: "a==b!=c" splits at "!="
    // into "a==b" and "c". One at position 0 has no field name before it and is passed over. Text
    // without a usable operator keeps fcoAny and therefore holds.
    for (const TOp& op : kOps) {
        const qsizetype at = condition.indexOf(QLatin1String(op.text));
        if (at >= 1) {
            FOperator = op.op;
            FFieldName = condition.left(at);
            FFieldValue = condition.mid(at + 2);
            return;
        }
    }
}

bool TFieldCondition::Evaluate(const TdynamicFrame* frame) const {
    switch (FOperator) {
    case fcoAny:
    case fcoConstTrue:
        return true;
    case fcoNot:
    case fcoConstFalse:
        return false;
    default:
        break;
    }
    const QString value = FormFieldValue(FFieldName, frame ? frame->LocalFormData() : nullptr);
    if (FOperator == fcoIn) {
        for (const QString& item : DelimitedTextToList(FFieldValue, u'|'))
            if (value.compare(item, Qt::CaseInsensitive) == 0) return true;
        return false;
    }
    // Case and trailing blanks do not count on either side, leading blanks do: "Paid " equals
    // "paid", " paid" does not.
    const bool equal = TrimRight(value).compare(TrimRight(FFieldValue), Qt::CaseInsensitive) == 0;
    return FOperator == fcoEqual ? equal : !equal;
}

TFieldConditions::TFieldConditions(const QString& conditions) {
    for (const QString& item : CommaTextToList(conditions)) {
        // Trimming keeps the blank after a comma out of the field name, so "a==1, b==2" watches
        // "b" and not " b".
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty()) FConditions.push_back(std::make_unique<TFieldCondition>(trimmed));
    }
}

bool TFieldConditions::Evaluate(const TdynamicFrame* frame) const {
    for (const auto& condition : FConditions)
        if (!condition->Evaluate(frame)) return false;
    return true;
}

void TFieldConditions::RegisterUpdate(TdynamicFrame* frame, TFormField* field) const {
    for (const auto& condition : FConditions)
        if (!condition->FieldName().isEmpty())
            frame->UpdateMap().AddField(condition->FieldName(), field);
}

void TFieldConditions::RegisterPageUpdate(TdynamicFrame* frame, TFormPage* page) const {
    for (const auto& condition : FConditions)
        if (!condition->FieldName().isEmpty())
            frame->PageUpdateMap().AddPage(condition->FieldName(), page);
}

void TFieldUpdateMap::AddField(const QString& fid, TFormField* depfield) {
    QList<TFormField*>& list = FUpdateFields[MapKey(fid)];
    // A rule such as "a!=1,a!=2" registers the same field twice under "A"; it must still be
    // updated once per change.
    if (!list.contains(depfield)) list.append(depfield);
}

void TFieldUpdateMap::DoUpdate(const QString& fid) {
    const auto it = FUpdateFields.constFind(MapKey(fid));
    if (it == FUpdateFields.constEnd()) return;
    // The loop walks the list inside the map, so the updates it calls must not add to or clear
    // this map.
    for (TFormField* field : *it) {
        field->UpdateEnabled();
        field->UpdateVisibility();
    }
}

void TPageUpdateMap::AddPage(const QString& fid, TFormPage* depfield) {
    QList<TFormPage*>& list = FUpdatePages[MapKey(fid)];
    if (!list.contains(depfield)) list.append(depfield);
}

void TPageUpdateMap::DoUpdate(const QString& fid) {
    const auto it = FUpdatePages.constFind(MapKey(fid));
    if (it == FUpdatePages.constEnd()) return;
    for (TFormPage* page : *it) page->UpdateTabState();
}

TFieldFormula::TFieldFormula(TFormField* field, const QString& formula)
    : FOwnerField(field), FFormula(formula) {
    static const QString kSum = QStringLiteral("SUM(");
    if (!FFormula.startsWith(kSum) || FFormula.size() <= kSum.size()) return;
    FType = ftSum;
    // "SUM(net, _eur)" gives prefix "net" and postfix "_eur". Without a comma the postfix stays
    // empty, which each id satisfies.
    const QString inner = FFormula.mid(kSum.size(), FFormula.size() - kSum.size() - 1);
    const qsizetype comma = inner.indexOf(u',');
    if (comma < 0) {
        FFieldPrefix = inner.trimmed();
    } else {
        FFieldPrefix = inner.left(comma).trimmed();
        FFieldPostfix = inner.mid(comma + 1).trimmed();
    }
}

// Searches the frame's own fields and those of its pages, so these lists must be filled first.
// Clearing the old result allows a repeated call.
void TFieldFormula::ResolveOperands() {
    FOperandIds.clear();
    FOperandFields.clear();
    if (FType != ftSum) return;
    TdynamicFrame* frame = FOwnerField->GetParentForm();
    const auto consider = [this](TFormField* field) {
        // The owner's id may match its own prefix; counting it would add the previous total to
        // each new one.
        if (field == FOwnerField || field->Id().isEmpty()) return;
        if (field->Id().startsWith(FFieldPrefix, Qt::CaseInsensitive) &&
            field->Id().endsWith(FFieldPostfix, Qt::CaseInsensitive)) {
            FOperandIds.append(field->Id());
            FOperandFields.append(field);
        }
    };
    for (TFormField* field : frame->FrameFields()) consider(field);
    for (TFormPage* page : frame->Pages())
        for (TFormField* field : page->Fields()) consider(field);
}

void TFieldFormula::RegisterUpdate(TdynamicFrame* frame, TFormField* field) {
    Q_UNUSED(frame);
    // Makes each operand name the formula field as dependent, so that its UpdateDependencies
    // reaches UpdateFormula there.
    for (TFormField* operand : FOperandFields) operand->AddUpdateDep(field->Id());
}

void TFieldFormula::Evaluate(TdynamicFrame* frame) {
    if (FType != ftSum || !frame) return;
    double sum = 0;
    for (const QString& id : FOperandIds)
        sum += ReadStoredAmount(frame->LocalFormData()->GetField(id));
    frame->LocalFormData()->SetField(FOwnerField->Id(), WriteStoredAmount(sum));
    frame->updatefield(FOwnerField->Id(), false);
}

double ReadStoredAmount(const QString& text) {
    double value = 0.0;
    return ReadAmountText(text, value) ? value : 0.0;
}

QString WriteStoredAmount(double amount) {
    // Cents as integers first: sums of many amounts must not show binary fractions.
    const double cents = std::round(amount * 100.0);
    QString text = QString::number(cents / 100.0, 'f', 2);
    // A small negative such as -0.004 rounds to negative zero, whose text can carry a minus sign.
    if (text == QLatin1String("-0.00")) text = QStringLiteral("0.00");
    return text;
}

} // namespace qv
