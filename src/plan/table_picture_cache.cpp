/*
 * Keeps a list of tables ordered by their last draw, with the bytes of each picture, and drops
 * pictures from the far end when the sum exceeds the budget. Touch moves a table to the front and
 * then evicts; Forget takes it out without calling the table back.
 */
#include "plan/table_picture_cache.h"

#include "plan/table.h"

#include <QHash>

#include <list>
#include <utility>

namespace qv {

namespace {

// Index holds list iterators, which stay valid while other entries come and go. Used is the sum of
// the sizes in Entries, so every insertion or removal has to change all three together.
struct TCacheState {
    using TEntries = std::list<std::pair<TQV_Table*, qint64>>; // most recently used first
    TEntries Entries;
    QHash<TQV_Table*, TEntries::iterator> Index;
    qint64 Used = 0;
    qint64 Budget = DefaultTablePictureBudget;
};

TCacheState& State() {
    static TCacheState state;
    return state;
}

void Evict(TQV_Table* keep) {
    TCacheState& s = State();
    while (s.Used > s.Budget && !s.Entries.empty()) {
        auto last = std::prev(s.Entries.end());
        // The table being drawn is spared even if its picture alone exceeds the budget, so Used
        // may stay above Budget.
        if (last->first == keep) {
            if (s.Entries.size() == 1) break;
            last = std::prev(last);
        }
        TQV_Table* table = last->first;
        s.Used -= last->second;
        s.Index.remove(table);
        s.Entries.erase(last);
        // The entry is gone before the table lets go of its picture: ReleaseImageCache calls
        // Forget, which then finds nothing.
        table->ReleaseImageCache();
    }
}

} // namespace

void TTablePictureCache::SetBudget(qint64 bytes) {
    State().Budget = std::max<qint64>(0, bytes);
    // No table is spared here, so a budget of 0 empties the cache.
    Evict(nullptr);
}

qint64 TTablePictureCache::Budget() {
    return State().Budget;
}

qint64 TTablePictureCache::UsedBytes() {
    return State().Used;
}

qint32 TTablePictureCache::PictureCount() {
    return qint32(State().Entries.size());
}

void TTablePictureCache::Touch(TQV_Table* table, qint64 bytes) {
    TCacheState& s = State();
    const auto it = s.Index.constFind(table);
    if (it != s.Index.constEnd()) {
        s.Used -= (*it)->second;
        s.Entries.erase(*it);
    }
    s.Entries.emplace_front(table, bytes);
    s.Index.insert(table, s.Entries.begin());
    s.Used += bytes;
    Evict(table);
}

void TTablePictureCache::Forget(TQV_Table* table) {
    TCacheState& s = State();
    const auto it = s.Index.constFind(table);
    if (it == s.Index.constEnd()) return;
    s.Used -= (*it)->second;
    s.Entries.erase(*it);
    s.Index.erase(it);
}

bool TTablePictureCache::Fits(qint64 bytes) {
    return bytes > 0 && bytes <= State().Budget;
}

} // namespace qv
