#pragma once

// The process-wide budget of the cached table-top pictures. A table's picture is kept until the
// table changes; across a room of many tables the pictures would add up without bound, so every
// table registers its picture here and the least recently drawn pictures are dropped once the
// budget is exceeded. A dropped picture is rebuilt at the table's next draw, so what is shown
// stays the same. Main thread only.

#include <QtGlobal>

namespace qv {

class TQV_Table;

// The default budget: 64 MiB of picture memory.
inline constexpr qint64 DefaultTablePictureBudget = qint64(64) * 1024 * 1024;

class TTablePictureCache {
public:
    // The budget in bytes; a budget of 0 keeps no picture beyond the one being drawn.
    static void SetBudget(qint64 bytes);
    static qint64 Budget();
    // Bytes of the pictures held now, and how many tables hold one.
    static qint64 UsedBytes();
    static qint32 PictureCount();

    // The table has drawn (and so used) its picture of bytes bytes: it becomes the most
    // recently used, and older pictures are dropped while the budget is exceeded. The table
    // itself is never dropped here.
    static void Touch(TQV_Table* table, qint64 bytes);
    // The table no longer holds a picture (dropped, changed or destroyed).
    static void Forget(TQV_Table* table);
    // Whether a picture of bytes bytes may be cached at all (at most the whole budget).
    static bool Fits(qint64 bytes);
};

} // namespace qv
