#pragma once

// The copies that an end without a question kept (a termination signal, a session's end that
// let nobody ask, the display lost). What the open event held then is only there, so the next
// start names each such copy and offers to open it, and so does the next opening of its event
// file. A copy is asked about once: the answer settles it, except that one left at the start
// is named once more when its event file is opened, where the planner meets the file without
// it. Automatic copies the timer writes are never named. The card designer's layout that held
// changes at such an end is kept in a copy of its own (not in the layout), named at the next
// start the same way and asked about once.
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
        NoFile,
        // A card layout that the card designer held with changes: the copy opens in the designer.
        CardLayout
    };

    // The event: its file, "QVDB://" and the GUID for a server event, empty for a new event; for
    // a card layout the layout's name.
    QString Event;
    // The event's title at the end; the layout's name as the designer showed it.
    QString Title;
    // The copy: an event file; for an event database the database itself; for a card layout
    // the design as a layout document.
    QString Copy;
    // When the copy was written.
    QDateTime Kept;
    // The start named it and the planner left it: the next opening of its event names it once
    // more.
    bool Announced = false;
    // The copy is of a card layout, not of an event.
    bool OfCardLayout = false;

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
    // The same for the card layout of that name (shown as title), kept in the copy: a copy kept
    // of the same layout before is no longer named.
    void NoteCardLayout(const QString& layout, const QString& title, const QString& copy);
    // The copies the start names, newest first.
    QList<TKeptCopy> ToNameAtStart();
    // The copy kept of the event file about to be opened, when there is one to name.
    std::optional<TKeptCopy> ToNameAtOpening(const QString& eventfile);
    // The planner answered about the copy named at the start (atStart) or at the opening of its
    // event; opened: she opened it.
    void Answered(const TKeptCopy& copy, bool atStart, bool opened);

private:
    void Add(TKeptCopy kept);
    // The copies recorded that are still as kept.
    QList<TKeptCopy> Read();
    void Write(const QList<TKeptCopy>& copies);

    QString FFile;
};

} // namespace qv
