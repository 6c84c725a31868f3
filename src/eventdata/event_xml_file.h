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

class TGenericDataSet;
class TQV_Event;
class TQV_Report;

// The format version written now.
inline constexpr qint32 EventFileFormat = 3;
// An event read into memory takes about this many times the bytes of its file (the records of
// the guests, the objects of the rooms and their indexes).
inline constexpr qint64 EventMemoryPerFileByte = 10;
// Saving an event takes at most about this many times the bytes it writes: the document in
// memory with its room to grow, and for an event database the copy it reads back. What a file
// read holds is set aside of the budget for its save; a kept server copy that would take more
// than the budget leaves is left out, as one that cannot be read is.
inline constexpr qint64 EventSaveMemoryPerByte = 4;
// The memory reading one event may take: half of this computer's memory, at most 6 GiB
// (2 GiB where the size of the memory cannot be read), and no more than half of what the
// process's own limits (address space, data) still leave.
qint64 EventMemoryBudget();
// The largest event document read (bytes): the budget over EventMemoryPerFileByte. A larger
// file or database row is refused with a message before it is read.
qint64 MaxEventFileSize();
// The largest event document a new run of the program on this computer opens: the run takes as
// little as this one was seen to take (at the latest from NoteEventMemoryBaseline on) and
// decides, as opening does, with the whole document read, so its budget is less by what it holds
// of the document. EventToXML refuses a larger document, with the figures that run would name,
// so that no save writes what the program will not open again.
qint64 MaxEventFileSizeOfANewRun();
// What the program takes now is what a new run takes when it opens an event: the program
// calls this once it stands, before it opens its first event.
void NoteEventMemoryBaseline();
// The message for an event document of size bytes that a run under budget refuses.
QString EventTooLargeMessage(const QString& sourcename, qint64 size, qint64 budget);
// While a document is read, the memory the process takes is looked at every this many bytes
// of the document; a read that passes the budget refuses the document there.
inline constexpr qint64 EventMemoryCheckBytes = 64 * 1024;
// The message for a document whose read passed the budget (bytes).
QString EventExhaustedMessage(const QString& sourcename, qint64 budget);

// The event document; EInOutError when a section cannot be written or the document is larger
// than MaxEventFileSizeOfANewRun.
QByteArray EventToXML(const TQV_Event& event);
// Why a save that ran out of memory failed, in the planner's language.
QString EventSaveNoMemoryText();

// Writes the event document through a checked save file: the old file stays whole until the
// new one is complete. False with the reason in errormsg (the file is then as it was).
bool SaveEventXMLFile(const TQV_Event& event, const QString& filename, QString& errormsg);

// Reads an event document into a new event. sourcename names the document in messages. nullptr
// with "<sourcename>, line L, column C: reason" when the document does not parse or holds no
// "quorvel-event". Reading changes nothing outside the new event: its guest groups take no role
// yet, its seats keep their roles unchecked, and the document's role images and roles wait in
// the event until AdoptLoadedEvent. Running out of memory refuses the document with a message,
// as a malformed one is. Legacy ids in the guests' links are migrated. Formats 0 to 3 are read
// (see the version attribute). A read that takes more memory than EventMemoryBudget refuses the
// document with EventExhaustedMessage, whatever the size of its text.
std::unique_ptr<TQV_Event> ParseEventXML(const QByteArray& xmltext, const QString& sourcename,
                                         QString& errormsg);

// The event read by ParseEventXML has become the open one (the previous event was freed while
// the main window was loading): the document's role images and roles go into the program's
// role configuration, every guest group takes its role (the written one, else a new one) and
// the configuration is resolved; then a seat's role the configuration does not know becomes 0,
// and guests and groups look their pictures up.
void AdoptLoadedEvent(TQV_Event& event);

// Reads an event file (see ParseEventXML); nullptr with a message when it cannot be read.
std::unique_ptr<TQV_Event> LoadEventXMLFile(const QString& filename, QString& errormsg);

// Reads the "report" elements of a report document (at any depth, with their "report-data")
// into the event's report list; the last one read, nullptr when there is none. On a malformed
// text nullptr with a message naming line and column, and the list is unchanged.
TQV_Report* ParseReportXML(const QByteArray& xmltext, TQV_Event& event, QString& errormsg);

// Reads the fields of the first element named rootname (compared without regard to case) into
// record through SetField; everything before and after that element is ignored. False with a
// message naming line and column, and the record unchanged, when the text is malformed.
bool ReadDataSetXML(const QByteArray& xmltext, QLatin1StringView rootname,
                    TGenericDataSet& record, QString& errormsg);

} // namespace qv
