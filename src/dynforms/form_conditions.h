#pragma once

// The rules that make a form react to its own data: conditions that enable or show fields
// and page tabs, the maps from a field to what depends on it, and SUM formulas.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qv {

class TdynamicFrame;
class TFormField;
class TFormPage;

enum TFormConditionOp { fcoAny, fcoEqual, fcoNotEqual, fcoNot, fcoIn, fcoConstFalse, fcoConstTrue };

// One condition: "ANY", field "==" value, field "!=" or "<>" value, field "*=" a|b|...
class TFieldCondition {
public:
    explicit TFieldCondition(const QString& condition);
    void SetCondition(const QString& condition);
    // Reads the field with the frame's working copy as default data set.
    bool Evaluate(const TdynamicFrame* frame) const;

    const QString& FieldName() const { return FFieldName; }
    TFormConditionOp Operator() const { return FOperator; }
    const QString& FieldValue() const { return FFieldValue; }

private:
    QString FFieldName;
    TFormConditionOp FOperator = fcoAny;
    QString FFieldValue;
};

// A comma list of conditions that must all hold (an empty list holds).
class TFieldConditions {
public:
    explicit TFieldConditions(const QString& conditions);
    bool Evaluate(const TdynamicFrame* frame) const;
    // Registers field (or page) under every condition's field name in the frame's maps.
    void RegisterUpdate(TdynamicFrame* frame, TFormField* field) const;
    void RegisterPageUpdate(TdynamicFrame* frame, TFormPage* page) const;
    qsizetype Count() const { return qsizetype(FConditions.size()); }

private:
    std::vector<std::unique_ptr<TFieldCondition>> FConditions;
};

// Field name (case ignored) to the fields whose conditions name it.
class TFieldUpdateMap {
public:
    void AddField(const QString& fid, TFormField* depfield);
    // Re-evaluates the enable and visibility conditions of the fields registered under fid.
    void DoUpdate(const QString& fid);
    void ClearMap() { FUpdateFields.clear(); }

private:
    QHash<QString, QList<TFormField*>> FUpdateFields;
};

// Field name (case ignored) to the pages whose tab conditions name it.
class TPageUpdateMap {
public:
    void AddPage(const QString& fid, TFormPage* depfield);
    // Re-evaluates the tab conditions of the pages registered under fid.
    void DoUpdate(const QString& fid);
    void ClearMap() { FUpdatePages.clear(); }

private:
    QHash<QString, QList<TFormPage*>> FUpdatePages;
};

enum TFormulaType { ftNone, ftSum };

// A formula of an amount field. Only "SUM(prefix)" and "SUM(prefix, postfix)" compute: the
// total of every other field whose id starts with prefix and ends with postfix.
class TFieldFormula {
public:
    TFieldFormula(TFormField* field, const QString& formula);
    bool IsSyntaxOK() const { return true; }
    void ResolveOperands();
    void RegisterUpdate(TdynamicFrame* frame, TFormField* field);
    // Stores the sum under the owner's id in the working copy and shows it.
    void Evaluate(TdynamicFrame* frame);
    const QStringList& OperandIds() const { return FOperandIds; }

private:
    TFormField* FOwnerField;
    TFormulaType FType = ftNone;
    QString FFormula;
    QString FFieldPrefix;
    QString FFieldPostfix;
    QStringList FOperandIds;
    QList<TFormField*> FOperandFields;
};

// Amounts in the working copy: written with "." as decimal separator and two decimals, whatever
// the user's number format; read in that format and in the user's (a price typed elsewhere as
// "1.200,00"); text that is no number reads as 0.
double ReadStoredAmount(const QString& text);
QString WriteStoredAmount(double amount);

} // namespace qv
