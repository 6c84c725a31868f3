#pragma once

// Row selections of report sections: conditions on guests, seating-history entries and seats,
// combined with "and", "or" and one level of parentheses.

#include <QList>
#include <QString>

#include <memory>

namespace qv {

class ISeatingHistoryEntry;
class TQV_Guest;
class TQV_Object;

} // namespace qv

namespace qv::report {

class TQV_Document;

enum TBoolOp { boAND, boOR, boAND_Open, boOR_Close };
enum TConditionOp {
    coAny, coEqual, coNotEqual, coNot, coIn, coNotIn, coSeated, coNotSeated, coMatch,
    coMatchStart, coNotMatch, coGt, coGeq, coLt, coLeq
};

// One condition.
struct TRowCondition {
    TBoolOp FBoolOp = boAND;
    QString FFieldName;
    TConditionOp FOperator = coAny;
    QString FFieldValue;
};

// Parses a guest or history condition ("&&(CITY==Bonn", "||NAME=%Sm)", "SEATED" …);
// without comparisons "<", "<=", ">" and ">=" are no operators.
TRowCondition ParseGuestCondition(const QString& text, bool comparisons = true);
// Parses a seat condition (fewer prefixes and operators, no "%" field names).
TRowCondition ParseSeatCondition(const QString& text);
// The conditions of a "sel-conditions" text: split at U+2502 when the text holds one, else
// at ":"; seat lists also split at blanks outside double quotes.
QStringList SplitConditions(const QString& text, bool seats);

// Whether a field value passes one condition (coSeated and coNotSeated fail here).
bool TestCondition(TQV_Document* document, const TRowCondition& c, const QString& fieldvalue);

// A condition list of guest or history conditions.
class TGuestSelections {
public:
    // comparisons: whether "<", "<=", ">" and ">=" are operators (the text export knows them
    // for history entries only).
    explicit TGuestSelections(TQV_Document* owner, bool comparisons = true)
        : FOwner(owner), FComparisons(comparisons) {}
    void AddCondition(const QString& text);
    void AddConditions(const QString& text);
    bool IsSelected(const TQV_Guest& guest) const;
    bool IsSelected(const ISeatingHistoryEntry& entry) const;
    const QList<TRowCondition>& Conditions() const { return FSelectionList; }

protected:
    template <class Row> bool Select(const Row& row) const;
    TQV_Document* FOwner;
    bool FComparisons;
    QList<TRowCondition> FSelectionList;
};

// History conditions: the syntax and combination of guest conditions over history entries.
class THistorySelections : public TGuestSelections {
public:
    using TGuestSelections::TGuestSelections;
};

// A condition list of seat conditions.
class TSeatSelections {
public:
    explicit TSeatSelections(TQV_Document* owner) : FOwner(owner) {}
    void AddCondition(const QString& text);
    void AddConditions(const QString& text);
    bool IsSelected(const TQV_Object& seat) const;

private:
    TQV_Document* FOwner;
    QList<TRowCondition> FSelectionList;
};

} // namespace qv::report
