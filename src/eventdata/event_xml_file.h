#pragma once

// The event file (".qve"): the whole event as one XML document. Line 1 is the XML declaration,
// line 2 the root "quorvel-event" with the format version and the event's GUID; then the role
// images and roles, the event record, the plan and budget records, the guest groups, the
// guests, the relations, the rooms, the seat links, the tickets and the reports. Every line
// ends in carriage return and line feed.
//
// Reading builds a new event; the caller swaps it in only when the whole document was read.
// A document that is not well-formed is refused with a message naming the file, the line and
// the column, and nothing else is changed.

#include <QByteArray>
#include <QString>

#include <memory>

namespace qv {

class TQV_Event;

// The format version written now.
inline constexpr qint32 EventFileFormat = 3;
// Largest event file that is read (bytes).
inline constexpr qint64 MaxEventFileSize = 1024ll * 1024 * 1024;

// The event document; EInOutError when a section cannot be written.
QByteArray EventToXML(const TQV_Event& event);

// Writes the event document through a checked save file: the old file stays whole until the
// new one is complete. False with the reason in errormsg (the file is then as it was).
bool SaveEventXMLFile(const TQV_Event& event, const QString& filename, QString& errormsg);

// Reads an event document into a new event. sourcename names the document in messages. nullptr
// with "<sourcename>, line L, column C: reason" when the document does not parse or holds no
// "quorvel-event". The role images and roles of the document are applied to the program's role
// configuration only after the whole document was read.
std::unique_ptr<TQV_Event> ParseEventXML(const QByteArray& xmltext, const QString& sourcename,
                                         QString& errormsg);

// Reads an event file (see ParseEventXML); nullptr with a message when it cannot be read.
std::unique_ptr<TQV_Event> LoadEventXMLFile(const QString& filename, QString& errormsg);

} // namespace qv
