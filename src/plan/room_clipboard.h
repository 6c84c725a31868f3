#pragma once

// Plan objects leaving a room: through the clipboard (copy, then paste into the same or another
// room), as duplicates in the same room, and as an object file (".qvo") on disk.
//
// Clipboard: the objects travel under the format "Quorvel Object" (RoomObjectMimeType) as
// UTF-16 text with a terminating zero character, and the same text as plain text, so that it
// can be pasted into any text editor. The text, one item per line, lines ending in CR LF:
//   <?xml version="1.0" encoding="UTF-8"?>
//   <qv-objects>
//   the XML of each copied object, in selection order
//   </qv-objects>
//
// Object file: UTF-8, the declaration line, then one object group holding copies of the saved
// objects; the group lies at (0, 0) and its children keep their places relative to the top-left
// corner of the objects' bounding box.
//
// The view control's commands call these functions with its selection and its room; each says
// what is selected afterwards. Every copy, paste and duplicate gives the objects it makes new
// GUIDs, so that no two objects of an event share an identity however often the same clipboard
// content is pasted.

#include "plan/qv_object.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <functional>
#include <memory>

class QClipboard;
class QMimeData;

namespace qv {

class TGenericDataSet;

// The clipboard format of plan objects ("Quorvel Object").
inline constexpr QLatin1StringView RoomObjectMimeType("application/x-quorvel-object");
// The clipboard format of the table designer's segments ("QV TableEditor Segments"); its text
// is framed by "<tb-segments>" instead of "<qv-objects>". Neither program part reads the other's.
inline constexpr QLatin1StringView TableSegmentsMimeType("application/x-quorvel-tableeditor-segments");
// The XML declaration that starts the clipboard text and the object file.
inline constexpr QLatin1StringView PlanXmlDeclaration("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
// Displacement of a duplicate from its original, right and down, in plan units.
inline constexpr qint32 DuplicateOffset = 30;

// The objects of the list without those another object of the list owns, directly or further
// up: a child whose parent is listed, an info label whose linked object is listed. Deleting,
// grouping or copying an owner takes what it owns along, so that these go exactly once.
TQV_OBjectList WithoutOwnedObjects(const TQV_OBjectList& objects);

// The clipboard text of copies of the objects (without guests and metadata, new GUIDs).
QString RoomObjectsClipboardText(const TQV_OBjectList& objects);
// The same framed by the root element of the name.
QString PlanObjectsClipboardText(const TQV_OBjectList& objects, QLatin1StringView rootElement);
// Plain text and the text under the format; the format's text up to its terminating zero.
std::unique_ptr<QMimeData> PlanObjectsMimeData(const QString& text, QLatin1StringView format);
QString PlanObjectsText(const QMimeData* data, QLatin1StringView format);

// The clipboard content for the text: plain text and the "Quorvel Object" format.
std::unique_ptr<QMimeData> RoomObjectsMimeData(const QString& text);
// True when data holds the "Quorvel Object" format.
bool HasRoomObjects(const QMimeData* data);
// The text of the "Quorvel Object" format, up to its terminating zero; empty without it.
QString RoomObjectsText(const QMimeData* data);

// Copy: puts the clipboard text of the selection on the clipboard and clears the selection in
// room. Gives the new selection: empty. Nothing happens for an empty selection.
TQV_OBjectList CopySelectionToClipboard(const TQV_OBjectList& selection, TQV_Object& room,
                                        QClipboard& clipboard);

// Whether the paste action is enabled: the clipboard holds the "Quorvel Object" format.
bool CanPasteFromClipboard(const QClipboard& clipboard);

// Paste: the clipboard's objects become children of room at the positions the text gives,
// each with a new GUID; their seats are filed in the open event's seat index; the event and the
// room are marked modified, the room's seats renumbered, its views fitted and repainted. The pasted
// objects are not selected (the new selection is empty). False, and room unchanged, when the
// clipboard lacks the format (errormsg empty) or its text cannot be read (errormsg says why).
bool PasteFromClipboard(TQV_Object& room, const QClipboard& clipboard, QString& errormsg);

// Duplicate: a copy of each selected object (without guests and metadata, new GUIDs) as child
// of room, moved DuplicateOffset right and down; the event and the room are marked modified and
// the views fitted and repainted. Gives the new selection: the copies, in selection order,
// selected; the originals are deselected.
TQV_OBjectList DuplicateSelection(const TQV_OBjectList& selection, TQV_Object& room);

// The object file's content for the selection (see above). The selected objects keep their
// positions. ERangeError for an empty selection.
QByteArray ObjectFileContent(const TQV_OBjectList& selection);

// Writes the object file; the old file stays whole until the new one is complete. False with
// the reason in errormsg (an empty selection writes nothing).
bool SaveSelectionToFile(const TQV_OBjectList& selection, const QString& filename,
                         QString& errormsg);

// How the save dialog of an object file is prepared: the filter (the localised "OBJECT_FILES"
// of "FILE_FILTERS"), the default extension "qvo" and the first folder (the system field
// "QVO_DATADIR", by default the program's "tables" folder).
struct TObjectFileDialogSettings {
    QString Filter;
    QString DefaultSuffix;
    QString Folder;
};
TObjectFileDialogSettings ObjectFileDialogSettings(const TGenericDataSet& systemdata);

// Shows the save dialog and gives the chosen file; empty when the user cancelled.
using TObjectFileChooser = std::function<QString(const TObjectFileDialogSettings& settings)>;

// Saves the selection as an object file: asks for the file through choose, keeps its folder in
// "QVO_DATADIR" and writes the file; a failure is shown in an error message and nothing else
// changes. True when the file was written.
bool SaveSelectionWithDialog(const TQV_OBjectList& selection, TGenericDataSet& systemdata,
                             const TObjectFileChooser& choose);

// Marks the event and the room modified, fits the room's views and repaints them.
void RoomObjectsChanged(TQV_Object& room);

} // namespace qv
