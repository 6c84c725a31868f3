#pragma once

// What a guest import did: the guests added and updated, the keys that met more than one guest
// and the rows whose key matched none. The caller shows it to the user when the import is
// over.

#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

class TQV_Guest;

class TImportResultData {
public:
    // One line of a result list; added, updated and conflict lines name their guest.
    struct TLine {
        QString Text;
        TQV_Guest* Guest = nullptr;
    };

    const QList<TLine>& COnflictKeyList() const { return FConflictKeyList; }
    const QList<TLine>& AddedKeyList() const { return FAddedKeyList; }
    const QList<TLine>& UpdatedKeyList() const { return FUpdatedKeyList; }
    const QStringList& UnmatchedKeyList() const { return FUnmatchedKeyList; }
    int EInsertCount() const { return int(FAddedKeyList.size()); }
    int EUpdateCount() const { return int(FUpdatedKeyList.size()); }
    int EConflictCount() const { return int(FConflictKeyList.size()); }
    int EUnmatchedCount() const { return int(FUnmatchedKeyList.size()); }
    // The import would have made `needed` guest groups with only `free` role ids left for them
    // (and `without` groups of the event have no role already): it was refused before anything
    // changed.
    void RefuseTooManyGroups(int needed, int free, int without) {
        FGroupsNeeded = needed;
        FGroupsFree = free;
        FGroupsWithoutRole = without;
    }
    bool Refused() const { return FGroupsNeeded > 0; }
    // Rows holding data that an import stopped or aborted by the user did not reach.
    int ELeftOutCount() const { return FLeftOutCount; }
    void SetLeftOutCount(int rows) { FLeftOutCount = rows; }

    void AddConflict(const QString& key, TQV_Guest* guest) { FConflictKeyList.append({key, guest}); }
    void AddAdded(const QString& name, TQV_Guest* guest) { FAddedKeyList.append({name, guest}); }
    void AddUpdated(const QString& key, TQV_Guest* guest) { FUpdatedKeyList.append({key, guest}); }
    void AddUnmatched(const QString& key) { FUnmatchedKeyList.append(key); }

    // "IMPORT_RESULTS" with the added, updated, conflict and unmatched counts.
    void LogResults() const;
    // A refused import is told with its reason (false). Otherwise true when no key conflicted
    // and none was unmatched: then the user is informed of the
    // counts (with the rows left out, when the import was stopped early). Otherwise the log console opens with the results and the lists, the user is
    // warned with the four counts, and the answer is false.
    bool ShowWarnings() const;

    QStringList FLogLines;
    int FUpdateCount = 0;
    int FInsertCount = 0;

private:
    static QString ListText(const QList<TLine>& lines);

    QList<TLine> FConflictKeyList;
    QList<TLine> FAddedKeyList;
    QList<TLine> FUpdatedKeyList;
    QStringList FUnmatchedKeyList;
    int FLeftOutCount = 0;
    int FGroupsNeeded = 0;
    int FGroupsFree = 0;
    int FGroupsWithoutRole = 0;
};

} // namespace qv
