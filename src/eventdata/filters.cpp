/*
 * Turns filter XML into filter programs and sorters, tests guests and seats against the programs,
 * and orders guest lists. While the XML is read, the parser hangs each element inside a filter
 * under the current command, so every filter ends up with a tree of nodes. An evaluation first
 * sets the guest, seat and record under test and a result of true, then executes the tree;
 * conditions read that shared state and can only turn the result to false. The filter set owns the
 * filters and sorters, and its id indexes merely point at them.
 */
#include "eventdata/filters.h"

#include "foundation/localization.h"
#include "eventdata/data_services.h"
#include "eventdata/defaulter.h"
#include "eventdata/generic_data_set.h"
#include "foundation/checked_file.h"
#include "foundation/errors.h"
#include "foundation/paths.h"
#include "plan/guest.h"
#include "plan/seat.h"

#include <QCollator>
#include <QXmlStreamReader>

#include <algorithm>

namespace qv {

namespace {

bool SameFilterName(const QString& a, QLatin1StringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// The comparison is exact, letter case included, so an empty or differently written type gives
// PersonListFilter.
QLatin1StringView FilterViewType(const QString& filtertype) {
    for (QLatin1StringView type : {SeatListFilter, RoomViewFilter, RelMatrixHFilter,
                                   RelMatrixVFilter})
        if (filtertype == type) return type;
    return PersonListFilter;
}

// ---- Conditions --------------------------------------------------------------------------------

TQV_FilterCondition::TQV_FilterCondition(TQV_Filter* filter, TQV_DefCommand* owner,
                                         const QString& condition)
    : TQV_DefOpcode(filter, owner), FFilter(filter) {
    // State words are matched whole and with their case before any operator is looked for. A
    // lower-case "seated" matches nothing here, has no operator either, and so keeps the default
    // coAny, which always holds.
    static const struct {
        const char* Text;
        TConditionOp Op;
    } states[] = {{"ANY", coAny},
                  {"SEATED", coSeated},
                  {"!SEATED", coNotSeated},
                  {"CONFIRMED", coConfirmed},
                  {"!CONFIRMED", coNotConfirmed},
                  {"CANCELLED", coCancelled}};
    for (const auto& state : states)
        if (condition == QLatin1String(state.Text)) {
            FOperator = state.Op;
            return;
        }
    // Table order decides, not the position in the text: the first operator found anywhere after
    // the first character is taken. "!*=" has to come before "*=", or GROUP!*=A would be split at
    // position 6 into the field "GROUP!" and the value A, instead of at position 5 into GROUP and
    // A.
    static const struct {
        const char* Text;
        TConditionOp Op;
    } operators[] = {
        {"!=", coNotEqual}, {"!*=", coNotIn}, {"*=", coIn}, {"<>", coNotEqual}, {"==", coEqual}};
    for (const auto& op : operators) {
        const QLatin1String text(op.Text);
        // The search starts at 1 so that the field name has at least one character; "==x"
        // therefore gives no comparison and holds always.
        const qsizetype at = condition.indexOf(text, 1);
        if (at > 0) {
            FFieldName = condition.left(at);
            FOperator = op.Op;
            FFieldValue = condition.mid(at + text.size());
            return;
        }
    }
}

void TQV_FilterCondition::Execute() {
    // Conditions that run one after another combine as "and": once one has failed, later ones are
    // skipped and cannot turn the result back to true.
    if (!FFilter->CurrentResult()) return;
    FFilter->SetCurrentResult(Holds());
}

// The field is read from one source only: the guest if there is one, else the seat, else the bare
// record. A group passed to EvaluateFilter is no TQV_Guest, so its fields come from the record.
bool TQV_FilterCondition::Holds() const {
    const TQV_Guest* guest = FFilter->Guest();
    const TQV_Seat* seat = FFilter->Seat();
    QString value;
    if (guest != nullptr)
        value = guest->GetFieldValue(FFieldName);
    else if (seat != nullptr)
        value = seat->GetFieldValue(FFieldName);
    else if (FFilter->DataSet() != nullptr)
        value = FFilter->DataSet()->GetField(FFieldName);
    switch (FOperator) {
    case coEqual:
        return ScriptCompareText(ScriptTrimRight(value), ScriptTrimRight(FFieldValue)) == 0;
    case coNotEqual:
        return ScriptCompareText(ScriptTrimRight(value), ScriptTrimRight(FFieldValue)) != 0;
    // The list tests take the value as it is, without the ScriptTrimRight that the equality tests
    // apply to both sides.
    case coIn:
        return ScriptItemInList(FFieldValue, value);
    case coNotIn:
        return !ScriptItemInList(FFieldValue, value);
    case coSeated:
        return guest != nullptr && guest->GetSeat() != nullptr;
    // Without a guest, an empty seat counts as not seated, while a group or bare record passes
    // neither this test nor coSeated.
    case coNotSeated:
        return guest == nullptr ? seat != nullptr : guest->GetSeat() == nullptr;
    // The three guest states hold when there is no guest, so they do not hide empty seats or
    // groups.
    case coConfirmed:
        return guest == nullptr || guest->GetGuestState() == csConfirmed;
    // This asks for csUnconfirmed itself, so a cancelled guest passes neither CONFIRMED nor
    // !CONFIRMED.
    case coNotConfirmed:
        return guest == nullptr || guest->GetGuestState() == csUnconfirmed;
    case coCancelled:
        return guest == nullptr || guest->GetGuestState() == csCancelled;
    case coAny:
    case coNot:
        return true;
    }
    return true;
}

// ---- TQV_Filter ----------------------------------------------------------------------------

TQV_Filter::TQV_Filter(const QString& filterid, const QString& filtertype)
    : FFilterID(filterid), FFilterType(filtertype) {}

TQV_Filter::~TQV_Filter() = default;

QString TQV_Filter::Evaluate(const QString& value) const {
    const QString stripped = StripPathPrefix(value, QLatin1StringView("GUESTDATA."));
    if (FDataSet != nullptr) return FDataSet->Evaluate(stripped);
    // With no record under test, such as for an empty seat, the expression is evaluated against an
    // empty one.
    const TGenericDataSet none;
    return none.Evaluate(stripped);
}

bool TQV_Filter::Run() {
    // A filter without a program leaves the result at the true set by the caller.
    if (FFilterRoot) FFilterRoot->Execute();
    return FCurrentResult;
}

bool TQV_Filter::EvaluateFilter(TGenericDataSet* dataset, TQV_GuestBase* guestobj) {
    // The result must be reset for each evaluation, since conditions never raise it again. The
    // pointers set here are borrowed and stay in place until the next evaluation.
    FCurrentResult = true;
    FDataSet = dataset;
    FSeat = nullptr;
    // The cast gives nullptr for a group as well as for a null guestobj; conditions then fall back
    // to the record.
    FGuest = dynamic_cast<TQV_Guest*>(guestobj);
    return Run();
}

bool TQV_Filter::EvaluateSeatFilter(TQV_Seat* seatobj) {
    FCurrentResult = true;
    FSeat = seatobj;
    FGuest = seatobj != nullptr ? seatobj->GetGuest() : nullptr;
    // The record follows the guest, so an empty seat has none and is judged by its own fields.
    FDataSet = FGuest != nullptr ? FGuest->GetEDataset() : nullptr;
    return Run();
}

// ---- TQV_Sorter ----------------------------------------------------------------------------

TQV_Sorter::TQV_Sorter(const QString& sorterid, const QString& sortertype,
                       const QString& fieldname, int sortorder)
    : FSorterID(sorterid), FSortByFieldName(fieldname), FSortOrder(sortorder),
      FSorterType(sortertype) {}

// Sorts the list in place through a copy of its values and keys. The guests are dereferenced, so
// the list must not hold null pointers.
void TQV_Sorter::DoSort(QList<TQV_Guest*>& guestlist) const {
    const QCollator collator = NameCollator();
    // The values are read once per guest, not once per comparison.
    struct TEntry {
        TQV_Guest* Guest;
        QString Value;
        QString Key;
    };
    std::vector<TEntry> entries;
    entries.reserve(size_t(guestlist.size()));
    for (TQV_Guest* guest : guestlist)
        entries.push_back({guest, guest->GetFieldValue(FSortByFieldName), guest->EKey()});
    std::stable_sort(entries.begin(), entries.end(), [&](const TEntry& a, const TEntry& b) {
        int cmp = FSortOrder == 0 ? 0 : collator.compare(a.Value, b.Value);
        // The collator promises only the sign of its result, so it is cut to -1, 0 or 1 before the
        // order is applied: 5 becomes 1, and with order -1 the final result is -1.
        cmp = (cmp > 0) - (cmp < 0);
        cmp *= FSortOrder;
        // The tie-break comes after the order is applied, so keys ascend even in a descending
        // sort. Guests with equal keys too keep their previous order, as the sort is stable.
        if (cmp == 0) return a.Key < b.Key;
        return cmp < 0;
    });
    for (qsizetype i = 0; i < guestlist.size(); ++i) guestlist[i] = entries[size_t(i)].Guest;
}

// ---- Actions -------------------------------------------------------------------------------

TGuestFilterAction::TGuestFilterAction(const QString& filterid, QObject* parent)
    : QAction(parent), FFilterID(filterid) {
    setObjectName(filterid);
    setProperty("GroupIndex", GroupIndex);
    // A filter can be shown as switched on; the sort action below is left uncheckable.
    setCheckable(true);
}

TGuestSortAction::TGuestSortAction(const QString& sorterid, QObject* parent)
    : QAction(parent), FSorterID(sorterid) {
    setObjectName(sorterid);
    setProperty("GroupIndex", GroupIndex);
}

// ---- Parser --------------------------------------------------------------------------------

class TQV_FilterParser {
public:
    explicit TQV_FilterParser(TQV_FilterSet* filters) : FFilters(filters) {}

    // Expects the element's attributes in FTempAttributes, where Parse puts them just before the
    // call, and empties that list at the end so that none leak into the next element.
    void StartTag(const QString& name) {
        if (SameFilterName(name, QLatin1StringView("QV_FILTERS"))) {
            // the document element
        } else if (SameFilterName(name, QLatin1StringView("FILTER"))) {
            auto filter = std::make_unique<TQV_Filter>(Attribute("id"), Attribute("type"));
            filter->FFilterRoot = std::make_unique<TQV_DefCommand>(filter.get(), nullptr,
                                                                      name, FTempAttributes);
            // These raw pointers stay valid when the filter is moved into the set below, since
            // only its owning pointer moves.
            FCurrentFilter = filter.get();
            FCurrentCommand = filter->FFilterRoot.get();
            const QString key = filter->FFilterID.toUpper();
            // The first filter of an id keeps the index entry; a repeated one is still listed and
            // still gets an action.
            if (!FFilters->FFilterIndex.contains(key)) FFilters->FFilterIndex.insert(key, FCurrentFilter);
            FFilters->FFilters.push_back(std::move(filter));
        } else if (SameFilterName(name, QLatin1StringView("SORTER"))) {
            bool ok = false;
            int order = Attribute("order").trimmed().toInt(&ok);
            // A missing or unreadable order means ascending. Other numbers are clamped, so 5
            // becomes 1 and -3 becomes -1, while 0 stays and sorts by key alone.
            if (!ok) order = 1;
            order = std::clamp(order, -1, 1);
            auto sorter = std::make_unique<TQV_Sorter>(Attribute("id"), Attribute("type"),
                                                       Attribute("fieldname"), order);
            const QString key = sorter->SorterID().toUpper();
            if (!FFilters->FSorterIndex.contains(key)) FFilters->FSorterIndex.insert(key, sorter.get());
            FFilters->FSorters.push_back(std::move(sorter));
        } else if (FCurrentFilter != nullptr && SameFilterName(name, QLatin1StringView("sel-condition"))) {
            // A condition is a leaf: it does not become the current command, which is why EndTag
            // must not step up when it closes.
            FCurrentCommand->AddChild(std::make_unique<TQV_FilterCondition>(
                FCurrentFilter, FCurrentCommand, Attribute("value")));
        } else if (FCurrentFilter != nullptr) {
            // Any other element inside a filter opens a block and becomes the parent of what
            // follows, until its end tag. Outside a filter such elements are ignored.
            FCurrentCommand = FCurrentCommand->AddChild(std::make_unique<TQV_DefCommand>(
                FCurrentFilter, FCurrentCommand, name, FTempAttributes));
        }
        FTempAttributes.clear();
    }

    // Has to mirror StartTag: only elements that made themselves the current command may step back
    // to the owner. If a condition or sorter did so too, the nodes after it would land one level
    // too high.
    void EndTag(const QString& name) {
        if (SameFilterName(name, QLatin1StringView("QV_FILTERS")) ||
            SameFilterName(name, QLatin1StringView("sel-condition")) ||
            SameFilterName(name, QLatin1StringView("SORTER"))) {
            // nothing changes
        } else if (SameFilterName(name, QLatin1StringView("FILTER"))) {
            FCurrentFilter = nullptr;
            FCurrentCommand = nullptr;
        } else if (FCurrentFilter != nullptr && FCurrentCommand->Owner() != nullptr) {
            FCurrentCommand = FCurrentCommand->Owner();
        }
    }

    QString Attribute(const char* name) const {
        // The "=" belongs to the prefix so that a search for "id" does not match a line such as
        // "idx=7". An absent attribute gives an empty text.
        const QString prefix = QLatin1String(name) + u'=';
        for (const QString& line : FTempAttributes)
            if (line.startsWith(prefix, Qt::CaseInsensitive)) return line.mid(prefix.size());
        return QString();
    }

    TQV_FilterSet* FFilters;
    QStringList FTempAttributes;
    TQV_Filter* FCurrentFilter = nullptr;
    TQV_DefCommand* FCurrentCommand = nullptr;
};

// ---- TQV_FilterSet -------------------------------------------------------------------------

TQV_FilterSet::TQV_FilterSet(const QString& templatename) {
    QByteArray xml;
    QString error;
    switch (ReadRegularFile(templatename, MaxFilterFileSize, xml, error)) {
    case TFileReadResult::Read:
        break;
    case TFileReadResult::Missing:
        throw EInOutError(
            QStringLiteral("Cannot read the filter file \"%1\": it does not exist").arg(templatename));
    case TFileReadResult::Failed:
        throw EInOutError(error);
    }
    Parse(xml);
}

TQV_FilterSet::TQV_FilterSet(const QByteArray& xml) {
    Parse(xml);
}

TQV_FilterSet::~TQV_FilterSet() = default;

QString TQV_FilterSet::FilterFilePath() {
    return GetConfigFilePath(QStringLiteral("filters.xml"));
}

void TQV_FilterSet::Parse(const QByteArray& xml) {
    TQV_FilterParser parser(this);
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd() && !reader.hasError()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = reader.name().toString();
            // The document element counts as level 1, so 256 open elements are accepted and the
            // 257th stops the reading. Raising the error on the reader sends this case through the
            // same clean-up and exception as malformed XML.
            if (++depth > MaxFilterDepth) {
                reader.raiseError(
                    QStringLiteral("the filters nest deeper than %1 levels").arg(MaxFilterDepth));
                break;
            }
            // The attributes must be collected before StartTag, which reads them from this list.
            for (const QXmlStreamAttribute& a : reader.attributes())
                parser.FTempAttributes.append(a.qualifiedName().toString() + u'=' +
                                              a.value().toString());
            parser.StartTag(name);
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            parser.EndTag(reader.name().toString());
        }
    }
    if (reader.hasError()) {
        // Half a filter set could show the wrong guests: keep none.
        const QString message = QStringLiteral("Filter file, line %1, column %2: %3")
                                    .arg(reader.lineNumber())
                                    .arg(reader.columnNumber())
                                    .arg(reader.errorString());
        // The reader reports an error only when it gets there, so complete filters may exist
        // already. The indexes are cleared before the lists that own what they point at.
        FFilterIndex.clear();
        FSorterIndex.clear();
        FFilters.clear();
        FSorters.clear();
        throw EConvertError(message);
    }
}

TQV_Filter* TQV_FilterSet::GetFilter(const QString& filterid) const {
    const QString key = filterid.toUpper();
    // The spelling asked for wins, so a file that defines both spellings keeps them apart.
    if (TQV_Filter* filter = FFilterIndex.value(key, nullptr)) return filter;
    // The matrix's "all persons" filters are known under two spellings.
    static const QHash<QString, QString> aliases{
        {QStringLiteral("MATCOLFILTER_ALLPERSONS"), QStringLiteral("MATCOLFILTER_ALL_PERSONS")},
        {QStringLiteral("MATCOLFILTER_ALL_PERSONS"), QStringLiteral("MATCOLFILTER_ALLPERSONS")},
        {QStringLiteral("MATROWFILTER_ALLPERSONS"), QStringLiteral("MATROWFILTER_ALL_PERSONS")},
        {QStringLiteral("MATROWFILTER_ALL_PERSONS"), QStringLiteral("MATROWFILTER_ALLPERSONS")}};
    // The alias is followed just once, so the two spellings pointing at each other cannot cause a
    // loop.
    const auto alias = aliases.constFind(key);
    return alias == aliases.cend() ? nullptr : FFilterIndex.value(*alias, nullptr);
}

TQV_Sorter* TQV_FilterSet::GetSorter(const QString& sorterid) const {
    return FSorterIndex.value(sorterid.toUpper(), nullptr);
}

QList<QAction*> TQV_FilterSet::CreateActions(QObject* parent) const {
    QList<QAction*> actions;
    for (const auto& filter : FFilters) {
        auto* action = new TGuestFilterAction(filter->FFilterID, parent);
        // A second call replaces this link but leaves the earlier action with its parent. The link
        // is a QPointer, so it turns null when the action is deleted.
        filter->FAction = action;
        actions.append(action);
    }
    for (const auto& sorter : FSorters) {
        auto* action = new TGuestSortAction(sorter->FSorterID, parent);
        sorter->FAction = action;
        actions.append(action);
    }
    return actions;
}

} // namespace qv
