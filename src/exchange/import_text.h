#pragma once

// Delimited text as it comes from files and the clipboard, cut into records: a record ends at
// a line break (LF, CR LF or a lone CR) outside double quotes, so a quoted field may hold line
// breaks. The records keep their quotes; the import splits each into fields.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace qv {

// The largest import file that is read (bytes).
inline constexpr qint64 kMaxImportFileSize = 256ll * 1024 * 1024;

// Cuts text into records as it arrives, a piece at a time, with the rules of
// SplitImportRecords; a line break, a doubled quote or a CR LF may be split between pieces.
class TImportRecordCutter {
public:
    void Feed(QStringView text);
    // The records, or false with the reason (records then empty). Ends the cutting.
    bool Finish(QStringList& records, QString& errormsg);

private:
    void Fail(QString message);

    QStringList FRecords;
    QString FPending;  // the record begun in an earlier piece
    QString FError;
    QChar FPrevious;   // the character before, null at the start of a record
    int FLine = 1;
    int FQuoteLine = 0;
    bool FQuoted = false;
    bool FQuoteAtEnd = false;  // the last piece ended with a quote inside a quoted field
    bool FAfterCR = false;     // the last piece ended with a CR
    bool FFailed = false;
};

// Cuts text into records. False, with the reason naming the line, for a NUL character (binary
// data, or UTF-16 without a byte-order mark) or a quote that is never closed; records is then
// left empty. Empty lines give no record.
bool SplitImportRecords(const QString& text, QStringList& records, QString& errormsg);

// Reads a regular file of at most kMaxImportFileSize bytes, decodes it (byte-order mark, else
// strict UTF-8, else Windows-1252) and cuts it into records, a piece at a time: besides the
// records only a piece of the file is held. False with the reason otherwise.
bool ReadImportTextFile(const QString& filename, QStringList& records, QString& errormsg);

} // namespace qv
