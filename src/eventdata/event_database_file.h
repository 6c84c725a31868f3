#pragma once

// The event database file (".qvex"): a SQLite 3 database that keeps the event document as a
// text row ("eventdata"), its automatic copy ("eventdata-auto"), the card configuration
// ("carddata"), the images the event uses as byte rows, and a lock record that tells other
// users that the file is open.
//
// Tables: "metadata" (_key, _value) with "VERSION" and the lock rows "LOCK", "HOSTNAME",
// "USERNAME", "LOCKTIME", "PID"; "chrfiles" (id, chardata, timestamp, hostname, uid);
// "binfiles" (id, bindata, timestamp, hostname, uid).
//
// Time stamps are written as UTC ("2026-03-29T01:30:00.000Z"); stamps of older files without a
// zone are read as local time. Every write runs in one transaction, so a crash leaves the
// file as it was before or after the write. Errors of the database (a file that is not a
// database, a database another program is writing, a failed statement) raise EInOutError with
// a message naming the file; a refused file is not changed.

#include "foundation/errors.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

struct sqlite3;

namespace qv {

// What a bounded read of a row found. TooLarge: the row holds more than the bound, and nothing
// of it was read (its size is known from the row's record before its value is read).
enum class TDBRead : quint8 { Missing, Read, TooLarge };

class TDBEventFile {
public:
    TDBEventFile();
    // Closes the database.
    ~TDBEventFile();
    TDBEventFile(const TDBEventFile&) = delete;
    TDBEventFile& operator=(const TDBEventFile&) = delete;

    // The database file's path (always ending in ".qvex"); empty until one is selected.
    const QString& QVEventFileName() const { return FQVEventFileName; }
    // Selects the database: the path is value with its extension replaced by ".qvex" (an
    // extension "qvex" in other case is kept). An
    // existing file is opened and its tables completed; a missing one is created with its
    // tables. Refused (EInOutError, nothing changed, no file selected) when the file is not a
    // SQLite database, holds tables but no "metadata", holds triggers or views, cannot be
    // written, or another program
    // keeps it locked for writing beyond the busy timeout.
    void SetQVEventFileName(const QString& value);
    // The "VERSION" of the selected database.
    qint32 Version() const { return FVersion; }

    // Every read of a row's text or bytes is bounded: a row of more than maxBytes is not read
    // (TooLarge, stream as it was); TooLargeMessage names it. Metadata values, time stamps and
    // table names are read up to 1 MB; a larger one raises EInOutError naming it.
    //
    // The newer of "eventdata" and "eventdata-auto" (equal times: "eventdata"), appended to
    // stream as UTF-8 text; Missing, nothing appended, when neither row exists. *automatic
    // (when given) tells whether the automatic copy was the newer one.
    TDBRead ReadEventData(QByteArray& stream, qint64 maxBytes, bool* automatic = nullptr);
    // "eventdata" alone, whatever its automatic copy holds.
    TDBRead ReadSavedEventData(QByteArray& stream, qint64 maxBytes);
    // The time of "eventdata-auto" when it is the newer of the two rows, which ReadEventData
    // reads; invalid otherwise.
    QDateTime NewerAutoSaveTime();
    // The row "carddata" appended to stream; Missing when there is none.
    TDBRead ReadCardData(QByteArray& stream, qint64 maxBytes);
    // Store the whole text (UTF-8) as "eventdata", "eventdata-auto" and "carddata". Each write
    // is read back before it is committed (EInOutError and nothing changed when the row does
    // not hold the text then). Saving "eventdata" removes "eventdata-auto": the saved event is
    // what the next open shows, whatever the clocks that stamped the rows said.
    void UpdateEventData(const QByteArray& stream);
    void UpdateAutoSaveEventData(const QByteArray& stream);
    void UpdateCardData(const QByteArray& stream);
    // The time of the last write of a chrfiles row, in UTC; invalid when the row is missing or
    // its stamp does not read as a date and time.
    QDateTime ReadCharDataTimeStamp(const QString& section);

    // For the table name "binfiles" (case ignored): whether an image of that name is stored;
    // false for every other table name.
    bool FileExists(const QString& tablename, const QString& filename);
    // Appends the bytes of the image id; Missing when there is none.
    TDBRead ReadBinaryData(QByteArray& stream, const QString& id, qint64 maxBytes);
    // "The event database F holds more than N MB in "row" ...": why the row (as "carddata" or
    // "binfiles: logo.png") was not read.
    QString TooLargeMessage(const QString& row, qint64 maxBytes) const;
    // Stores the bytes as the image id (an image larger than the database allows is refused
    // with EInOutError and nothing is stored).
    void SaveBinaryData(const QString& id, const QByteArray& stream);

    void PutMetadata(const QString& name, const QString& value);
    // A date and time, stored as UTC text.
    void PutMetadata(const QString& name, const QDateTime& value);
    // The value as text; empty when missing.
    QString GetMetadata(const QString& name);
    // The value as integer; 0 when missing or not a number.
    qint32 GetMetadataInt(const QString& name);

    // Writes the lock record: "LOCK" "1" or "0", "HOSTNAME", "USERNAME", "LOCKTIME" (now) and
    // "PID" (this process), in one transaction. Taking the lock (bLock true) while another
    // program holds it raises EInOutError naming the holder and writes nothing: a lock is
    // broken only by removing it first (RemoveFileLock).
    void UpdateLock(bool bLock, const QString& systemname, const QString& uid);
    // Takes the lock unless another program holds it, checking and writing in one
    // transaction that no other program can interleave with: true when the record is now
    // this program's (it was free, or its computer name and process id are this program's);
    // false with the holder's user name, computer name, lock time and process id when another
    // program holds it (nothing is written then).
    bool TakeFileLock(const QString& systemname, const QString& uid, QString& username,
                      QString& hostname, QString& locktime, QString& pid);
    // False unless "LOCK" is "1"; then true with the holder's user name, computer name, lock
    // time (local time, "yyyy-MM-dd HH:mm:ss") and process id.
    bool GetFileLock(QString& username, QString& hostname, QString& locktime, QString& pid);
    // Releases the lock: "LOCK" "0" and an empty "LOCKTIME".
    void RemoveFileLock();

    // Whether the database has a table of that name (case ignored, as SQLite does).
    bool TableExists(const QString& tablename);

private:
    void Disconnect();
    sqlite3* Connection();
    void WriteCharData(const QString& id, const QByteArray& stream,
                       const QString& supersedes = QString());
    TDBRead ReadCharData(const QString& id, qint64 maxBytes, QByteArray& stream);
    qint64 ReadCharDataTime(const QString& id);
    void WriteLockRows(bool bLock, const QString& systemname, const QString& uid);

    sqlite3* FConnection = nullptr;
    QString FQVEventFileName;
    qint32 FVersion = 0;
};

// This computer's name.
QString GetComputerNameText();
// The name of the user this program runs as; EInOutError when the system has no entry for it.
QString GetUserNameText();

} // namespace qv
