#pragma once

// Guest and seat filters and guest sorters, defined in "filters.xml" (root "QV_FILTERS"): a
// "FILTER" element (attributes "id" and "type") holds a program of the rule scripts' node
// design whose "sel-condition" nodes decide whether a guest or a seat is shown; a "SORTER"
// element (attributes "id", "type", "fieldname", "order") sorts the relation matrix. Each
// filter and sorter becomes a menu action whose object name is its id.

#include "eventdata/def_opcodes.h"

#include <QAction>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qv {

class TGenericDataSet;
class TQV_Filter;
class TQV_GuestBase;
class TQV_Guest;
class TQV_Seat;

// The largest filter file that is read (bytes) and its deepest nesting.
inline constexpr qint64 MaxFilterFileSize = 16ll * 1024 * 1024;
inline constexpr int MaxFilterDepth = 256;

enum TConditionOp : quint8 {
    coAny,
    coEqual,
    coNotEqual,
    coNot,
    coIn,
    coNotIn,
    coSeated,
    coNotSeated,
    coConfirmed,
    coNotConfirmed,
    coCancelled
};

// A "sel-condition": narrows the filter's result by a state or a field comparison.
class TQV_FilterCondition : public TQV_DefOpcode {
public:
    // The condition text: "ANY", "SEATED", "!SEATED", "CONFIRMED", "!CONFIRMED", "CANCELLED",
    // or field, operator ("!=", "!*=", "*=", "<>", "==") and value; anything else holds always.
    TQV_FilterCondition(TQV_Filter* filter, TQV_DefCommand* owner, const QString& condition);
    void Execute() override;

    const QString& FieldName() const { return FFieldName; }
    TConditionOp Operator() const { return FOperator; }
    const QString& FieldValue() const { return FFieldValue; }

private:
    bool Holds() const;

    TQV_Filter* FFilter;
    QString FFieldName;
    TConditionOp FOperator = coAny;
    QString FFieldValue;
};

// A filter program: the nodes of the rule scripts, where elements other than the keywords are
// plain blocks and "if" compares with "==", "!=", "<>", "*=" and "!*=".
class TQV_Filter : public IQVScriptContext {
public:
    TQV_Filter(const QString& filterid, const QString& filtertype);
    ~TQV_Filter() override;

    // Whether the guest (and its record) passes. guestobj may be a group or nullptr.
    bool EvaluateFilter(TGenericDataSet* dataset, TQV_GuestBase* guestobj);
    // Whether the seat passes: tested by its guest when it has one, else by its own fields.
    bool EvaluateSeatFilter(TQV_Seat* seatobj);

    const QString& filterid() const { return FFilterID; }
    const QString& FilterType() const { return FFilterType; }
    QAction* Action() const { return FAction; }

    // What the program's nodes read during an evaluation.
    TGenericDataSet* DataSet() const override { return FDataSet; }
    TQV_Guest* Guest() const { return FGuest; }
    TQV_Seat* Seat() const { return FSeat; }
    bool CurrentResult() const { return FCurrentResult; }
    void SetCurrentResult(bool value) { FCurrentResult = value; }
    // An attribute value of the program evaluated against the record under test ("GUESTDATA."
    // names that record).
    QString Evaluate(const QString& value) const override;
    bool HasFieldElements() const override { return false; }
    bool FilterOperators() const override { return true; }

private:
    friend class TQV_FilterParser;
    friend class TQV_FilterSet;
    bool Run();

    TGenericDataSet* FDataSet = nullptr;
    TQV_Guest* FGuest = nullptr;
    TQV_Seat* FSeat = nullptr;
    std::unique_ptr<TQV_DefCommand> FFilterRoot;
    QString FFilterID;
    QString FFilterType;
    bool FCurrentResult = true;
    QPointer<QAction> FAction; // the last action made for it; null once that is gone
};

class TQV_Sorter {
public:
    TQV_Sorter(const QString& sorterid, const QString& sortertype, const QString& fieldname,
               int sortorder);
    // Sorts by the field's value (letter case ignored, in the program's language's order, numbers
    // inside the values as numbers), ascending
    // for order 1, descending for -1; equal values, and every value for order 0, by the
    // guests' keys ascending.
    void DoSort(QList<TQV_Guest*>& guestlist) const;

    const QString& SorterID() const { return FSorterID; }
    const QString& SorterType() const { return FSorterType; }
    const QString& SortByFieldName() const { return FSortByFieldName; }
    int SortOrder() const { return FSortOrder; }
    QAction* Action() const { return FAction; }

private:
    friend class TQV_FilterSet;
    QString FSorterID;
    QString FSortByFieldName;
    int FSortOrder;
    QString FSorterType;
    QPointer<QAction> FAction; // the last action made for it; null once that is gone
};

// The action of a filter (group index 85) or a sorter (86); its object name is the id. The
// view that owns the action list connects its handler by the filter's or sorter's type.
class TGuestFilterAction : public QAction {
public:
    TGuestFilterAction(const QString& filterid, QObject* parent);
    const QString FFilterID;
    static constexpr int GroupIndex = 85;
};

class TGuestSortAction : public QAction {
public:
    TGuestSortAction(const QString& sorterid, QObject* parent);
    const QString FSorterID;
    static constexpr int GroupIndex = 86;
};

class TQV_FilterSet {
public:
    // Reads and parses the file; a missing or unreadable file raises EInOutError, a malformed
    // one EConvertError with the parser's message.
    explicit TQV_FilterSet(const QString& templatename);
    // The same for XML text in memory.
    explicit TQV_FilterSet(const QByteArray& xml);
    ~TQV_FilterSet();
    TQV_FilterSet(const TQV_FilterSet&) = delete;
    TQV_FilterSet& operator=(const TQV_FilterSet&) = delete;

    // "filters.xml" in the configuration folder.
    static QString FilterFilePath();

    // The first filter or sorter of the id (letter case ignored); nullptr when none. The
    // matrix filters "MATCOLFILTER_ALL_PERSONS" and "MATROWFILTER_ALL_PERSONS" are also found
    // as "MATCOLFILTER_ALLPERSONS" and "MATROWFILTER_ALLPERSONS", and the other way round.
    TQV_Filter* GetFilter(const QString& filterid) const;
    TQV_Sorter* GetSorter(const QString& sorterid) const;
    // In file order.
    const std::vector<std::unique_ptr<TQV_Filter>>& Filters() const { return FFilters; }
    const std::vector<std::unique_ptr<TQV_Sorter>>& Sorters() const { return FSorters; }

    // One action per filter and per sorter, in file order, owned by parent; each filter's and
    // sorter's Action becomes its newest action. Returns the new actions in that order.
    QList<QAction*> CreateActions(QObject* parent) const;

private:
    friend class TQV_FilterParser;
    void Parse(const QByteArray& xml);

    std::vector<std::unique_ptr<TQV_Filter>> FFilters;
    QHash<QString, TQV_Filter*> FFilterIndex;
    std::vector<std::unique_ptr<TQV_Sorter>> FSorters;
    QHash<QString, TQV_Sorter*> FSorterIndex;
};

// Filter types; every unknown type counts as a guest-list filter.
inline constexpr QLatin1StringView PersonListFilter("PERSONLIST_FILTER");
inline constexpr QLatin1StringView SeatListFilter("SEATLIST_FILTER");
inline constexpr QLatin1StringView RoomViewFilter("ROOMVIEW_FILTER");
inline constexpr QLatin1StringView RelMatrixHFilter("RELMATRIX_H_FILTER");
inline constexpr QLatin1StringView RelMatrixVFilter("RELMATRIX_V_FILTER");
// The views that a filter of this type serves: one of the five types above.
QLatin1StringView FilterViewType(const QString& filtertype);

} // namespace qv
