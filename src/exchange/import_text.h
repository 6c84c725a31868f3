#pragma once

// Delimited text as it comes from files and the clipboard, cut into records: a record ends at
// a line break (LF, CR LF or a lone CR) outside double quotes, so a quoted field may hold line
// breaks. The records keep their quotes; the import splits each into fields.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qv {

// The largest import file that is read (bytes).
inline constexpr qint64 kMaxImportFileSize = 256ll * 1024 * 1024;

// Cuts text into records. False, with the reason naming the line, for a NUL character (binary
// data, or UTF-16 without a byte-order mark) or a quote that is never closed; records is then
// left empty. Empty lines give no record.
bool SplitImportRecords(const QString& text, QStringList& records, QString& errormsg);

// Reads a regular file of at most kMaxImportFileSize bytes, decodes it (byte-order mark, else
// strict UTF-8, else Windows-1252) and cuts it into records. False with the reason otherwise.
bool ReadImportTextFile(const QString& filename, QStringList& records, QString& errormsg);

} // namespace qv
