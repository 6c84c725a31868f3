#pragma once

// How the reader of .xls workbooks answers the program. Old Excel files are read in a process
// of their own (quorvel-xls-reader, beside the program), so that a hostile workbook can stop
// only that process. It is called with the file and, to read a sheet, the sheet's index; it
// writes one reply to its standard output: kXlsReplyMagic, the status and, when the status is
// Read, the sheet names (without an index) or the rows of the sheet (with one).

#include <QtGlobal>

namespace qv {

inline constexpr char kXlsReaderProgram[] = "quorvel-xls-reader";
inline constexpr quint32 kXlsReplyMagic = 0x51584C31;  // "QXL1"

enum class TXlsStatus : qint32 {
    Read = 0,
    NotAWorkbook = 1,
    NoSheet = 2,
    TooLarge = 3,
    OutOfMemory = 4,
};

// The limits the reader sets itself: processor time (the program also waits no longer than
// this) and memory.
inline constexpr int kXlsReaderSeconds = 30;
inline constexpr qint64 kXlsReaderMemory = 2048ll * 1024 * 1024;

} // namespace qv
