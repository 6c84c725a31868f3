#pragma once

// The copies that an end without a question kept (a termination signal, a session's end that
// let nobody ask, the display lost). What the open event held then is only there, so the next
// start names each such copy and offers to open it, and so does the next opening of its event
// file. A copy is asked about once: the answer settles it, except that one left at the start
// is named once more when its event file is opened, where the planner meets the file without
// it. Automatic copies the timer writes are never named.
//
// The record is the user folder's "config/qvkept.ini", read and written anew at every step, so
// that two programs that end together both keep theirs. A copy that changed or went since, or
// whose event file was saved after it, is no longer the one kept and is dropped from it.

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace qv {

struct TKeptCopy {
    enum class TKind : quint8 {
        // An event file: the copy is an event file among the automatic copies, opened as the
        // event's file with the copy's content.
        EventFile,
        // An event database: the copy is its automatic copy inside, with which it opens.
        EventDatabase,
        // A server event, a new event, or an event whose file is gone: the copy opens as an
        // event without a file.
        NoFile
    };

    // The event: its file, "QVDB://" and the GUID for a server event, empty for a new event.
    QString Event;
    // The event's title at the end.
    QString Title;
    // The copy: an event file; for an event database the database itself.
    QString Copy;
    // When the copy was written.
    QDateTime Kept;
    // The start named it and the planner left it: the next opening of its event names it once
    // more.
    bool Announced = false;

    TKind Kind() const;
};

class TQVKeptCopies {
public:
    // The record of the user folder.
    TQVKeptCopies();
    explicit TQVKeptCopies(QString file);

    // An end without a question kept what the event held in the copy, written just now. A copy
    // kept of the same event before is no longer named.
    void Note(const QString& event, const QString& title, const QString& copy);
    // The copies the start names, newest first.
    QList<TKeptCopy> ToNameAtStart();
    // The copy kept of the event file about to be opened, when there is one to name.
    std::optional<TKeptCopy> ToNameAtOpening(const QString& eventfile);
    // The planner answered about the copy named at the start (atStart) or at the opening of its
    // event; opened: she opened it.
    void Answered(const TKeptCopy& copy, bool atStart, bool opened);

private:
    // The copies recorded that are still as kept.
    QList<TKeptCopy> Read();
    void Write(const QList<TKeptCopy>& copies);

    QString FFile;
};

} // namespace qv
