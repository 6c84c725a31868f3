/*
 * Turns plan objects into XML text and back. Copying, duplicating and saving all begin by dropping
 * objects that another listed object owns, then work on fresh copies, so the originals themselves
 * are never written. The clipboard route frames the XML of the copies and stores it both as plain
 * text and as a UTF-16 block; pasting parses that block into the room. Paste and duplicate end
 * alike: the new seats are indexed, then the room is renumbered and marked modified.
 */
#include "plan/room_clipboard.h"

#include "eventdata/event_xml_paste.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/room_seating.h"
#include "foundation/checked_file.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "plan/label_object.h"
#include "plan/object_group.h"
#include "plan/plan_services.h"
#include "plan/plan_xml.h"
#include "plan/room_group.h"
#include "plan/seat.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QMimeData>
#include <QSet>

namespace qv {

namespace {

// Copies of the objects (without guests), owned here for the time of one write.
std::vector<std::unique_ptr<TQV_Object>> ClipboardCopies(const TQV_OBjectList& objects,
                                                         bool bCopyMetadata) {
    // The copies get no parent, unlike those of DuplicateSelection. The returned vector destroys
    // them, so it has to outlive every use of the raw pointers.
    std::vector<std::unique_ptr<TQV_Object>> copies;
    const TQV_OBjectList owners = WithoutOwnedObjects(objects);
    copies.reserve(size_t(owners.size()));
    for (TQV_Object* obj : owners)
        copies.emplace_back(obj->CreateCopy(nullptr, false, bCopyMetadata));
    return copies;
}

// Files the seats of new objects in the open event's seat index, as the seats of a loaded room
// are, so that the event finds them by their GUIDs.
void IndexNewSeats(const TQV_OBjectList& objects) {
    TRoomSeating* seating = CurrentRoomSeating();
    // Without a seat index nothing is filed, and the paste or duplicate still goes on.
    if (!seating) return;
    for (TQV_Object* obj : objects) {
        TQV_SeatList seats;
        obj->GetSeats(seats);
        seating->AddSeatList(seats);
    }
}

} // namespace

TQV_OBjectList WithoutOwnedObjects(const TQV_OBjectList& objects) {
    const QSet<const TQV_Object*> listed(objects.cbegin(), objects.cend());
    // One step up the chain of owners. A label leads to its linked object, not to its parent: for
    // a label linked to a table inside a group, the chain is table, then group.
    const auto owner = [](const TQV_Object* obj) -> const TQV_Object* {
        if (const auto* label = dynamic_cast<const TQV_LabelObject*>(obj)) return label->ELinkedObject();
        return obj->EParent();
    };
    TQV_OBjectList result;
    for (TQV_Object* obj : objects) {
        bool owned = false;
        // Starts at the owner, so an object does not count as owned by itself. The climb passes
        // through owners that are not listed: with only the group and the label of the example
        // above listed, the label is still left out.
        for (const TQV_Object* up = owner(obj); up && !owned; up = owner(up))
            owned = listed.contains(up);
        // An object listed twice is kept once, at its first place: A, B, A gives A, B.
        if (!owned && !result.contains(obj)) result.append(obj);
    }
    return result;
}

QString RoomObjectsClipboardText(const TQV_OBjectList& objects) {
    return PlanObjectsClipboardText(objects, QLatin1StringView("qv-objects"));
}

QString PlanObjectsClipboardText(const TQV_OBjectList& objects, QLatin1StringView rootElement) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const QByteArray root(rootElement.data(), rootElement.size());
    WriteXMLBytes(buffer, QByteArray(PlanXmlDeclaration.data(), PlanXmlDeclaration.size()) +
                              "\r\n<" + root + ">\r\n");
    // The loop keeps the temporary vector alive until its end, so each copy still exists while it
    // is written.
    for (const std::unique_ptr<TQV_Object>& copy : ClipboardCopies(objects, false))
        copy->WriteXML(buffer);
    WriteXMLBytes(buffer, "</" + root + ">\r\n");
    return QString::fromUtf8(buffer.data());
}

std::unique_ptr<QMimeData> RoomObjectsMimeData(const QString& text) {
    return PlanObjectsMimeData(text, RoomObjectMimeType);
}

std::unique_ptr<QMimeData> PlanObjectsMimeData(const QString& text, QLatin1StringView format) {
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    // UTF-16 in the machine's byte order, two bytes per character, and a terminating zero.
    QByteArray block(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // Two zero bytes make one UTF-16 zero character: "ab" becomes 4 + 2 = 6 bytes.
    block.append(2, '\0');
    data->setData(QString(format), block);
    return data;
}

bool HasRoomObjects(const QMimeData* data) {
    return data && data->hasFormat(QString(RoomObjectMimeType));
}

QString RoomObjectsText(const QMimeData* data) {
    return PlanObjectsText(data, RoomObjectMimeType);
}

QString PlanObjectsText(const QMimeData* data, QLatin1StringView format) {
    if (!data || !data->hasFormat(QString(format))) return {};
    const QByteArray block = data->data(QString(format));
    // Another program may put anything under the format: an odd last byte is dropped and the
    // text ends at the first zero character or at the end of the block.
    const qsizetype chars = block.size() / 2;
    // The division rounds down, so a block of 7 bytes gives 3 characters. The QString copies them
    // and does not depend on the block afterwards.
    QString text(reinterpret_cast<const QChar*>(block.constData()), chars);
    const qsizetype end = text.indexOf(QChar(0));
    if (end >= 0) text.truncate(end);
    return text;
}

TQV_OBjectList CopySelectionToClipboard(const TQV_OBjectList& selection, TQV_Object& room,
                                        QClipboard& clipboard) {
    if (selection.isEmpty()) return {};
    room.ClearSelection();
    for (TQV_Object* obj : selection)
        obj->SetSelected(false);
    // The clipboard takes ownership of the data, hence the release.
    clipboard.setMimeData(RoomObjectsMimeData(RoomObjectsClipboardText(selection)).release());
    return {};
}

bool CanPasteFromClipboard(const QClipboard& clipboard) {
    return HasRoomObjects(clipboard.mimeData());
}

bool PasteFromClipboard(TQV_Object& room, const QClipboard& clipboard, QString& errormsg) {
    // Cleared first, because callers tell a missing format from unreadable text by whether the
    // message is empty.
    errormsg.clear();
    const QMimeData* data = clipboard.mimeData();
    if (!HasRoomObjects(data)) return false;
    // The objects are recognised by position: new children follow the old ones, so with 5 children
    // before and 7 after, those at 5 and 6 were pasted.
    const qint32 before = room.GetChildCount();
    // The text goes back to UTF-8 here, which matches the encoding its XML declaration names.
    if (!ParseIntoGroup(room, RoomObjectsText(data).toUtf8(), errormsg)) return false;
    TQV_OBjectList pasted;
    for (qint32 i = before; i < room.GetChildCount(); ++i)
        pasted.append(room.GetChild(i));
    IndexNewSeats(pasted);
    RoomObjectsChanged(room);
    return true;
}

TQV_OBjectList DuplicateSelection(const TQV_OBjectList& selection, TQV_Object& room) {
    if (selection.isEmpty()) return {};
    room.ClearSelection();
    TQV_OBjectList duplicates;
    // Covers the whole selection, including owned objects, which the next loop leaves out.
    for (TQV_Object* obj : selection) obj->SetSelected(false);
    for (TQV_Object* obj : WithoutOwnedObjects(selection)) {
        obj->SetSelected(false);
        // The room is passed as the parent and takes the copy as its child, so nothing here
        // deletes the raw pointer.
        TQV_Object* copy = obj->CreateCopy(&room, false, false);
        copy->MoveRelative(DuplicateOffset, DuplicateOffset);
        copy->SetSelected(true);
        duplicates.append(copy);
    }
    IndexNewSeats(duplicates);
    RoomObjectsChanged(room);
    return duplicates;
}

// Unlike the clipboard text, the file keeps the metadata of the objects, and the group's own XML
// stands directly after the declaration, with no framing element.
QByteArray ObjectFileContent(const TQV_OBjectList& selection) {
    // The group is made of copies, so that the selected objects stay where they are.
    std::vector<std::unique_ptr<TQV_Object>> copies = ClipboardCopies(selection, true);
    // This list only borrows the objects; copies owns them until the function returns. The group
    // is declared later and so is destroyed before them.
    TQV_OBjectList copylist;
    for (const std::unique_ptr<TQV_Object>& copy : copies)
        copylist.append(copy.get());
    const std::unique_ptr<TQV_ObjectGroup> group(
        TQV_ObjectGroup::CreateFromList(copylist, nullptr, false));
    group->MoveAbsolute(0, 0);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteXMLBytes(buffer,
                  QByteArray(PlanXmlDeclaration.data(), PlanXmlDeclaration.size()) + "\r\n");
    group->WriteXML(buffer);
    return buffer.data();
}

bool SaveSelectionToFile(const TQV_OBjectList& selection, const QString& filename,
                         QString& errormsg) {
    errormsg.clear();
    // Caught here so that the user gets a plain message before ObjectFileContent is asked for a
    // group of nothing.
    if (selection.isEmpty()) {
        errormsg = QStringLiteral("Nothing is selected");
        return false;
    }
    QByteArray content;
    // The content is finished in memory before the file is touched, so a failure while building it
    // leaves an existing file alone. Only EQVError becomes a message; other exceptions pass
    // through to the caller.
    try {
        content = ObjectFileContent(selection);
    } catch (const EQVError& e) {
        errormsg = e.Message();
        return false;
    }
    return SaveFileChecked(filename, content, errormsg);
}

TObjectFileDialogSettings ObjectFileDialogSettings(const TGenericDataSet& systemdata) {
    TObjectFileDialogSettings s;
    s.Filter = LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("OBJECT_FILES"),
                              QStringLiteral("Quorvel Objects (*.qvo)"));
    // The dialog takes its pattern from the parentheses; a translation without one still
    // offers the object files.
    if (!s.Filter.contains(QLatin1String("*.qvo"), Qt::CaseInsensitive))
        s.Filter += QStringLiteral(" (*.qvo)");
    s.DefaultSuffix = QStringLiteral("qvo");
    s.Folder = systemdata.GetField(QStringLiteral("QVO_DATADIR"), QString());
    // A field holding only blanks counts as not set.
    if (s.Folder.trimmed().isEmpty()) s.Folder = GetAppFilePath(QStringLiteral("tables"));
    return s;
}

bool SaveSelectionWithDialog(const TQV_OBjectList& selection, TGenericDataSet& systemdata,
                             const TObjectFileChooser& choose) {
    if (selection.isEmpty()) return false;
    const QString filename = choose(ObjectFileDialogSettings(systemdata));
    // A cancelled dialog returns before the folder field is written.
    if (filename.isEmpty()) return false;
    // Stored before the write, so the next dialog opens in this folder even when saving fails:
    // "/a/b/x.qvo" keeps "/a/b".
    systemdata.SetField(QStringLiteral("QVO_DATADIR"), QFileInfo(filename).absolutePath());
    QString errormsg;
    if (SaveSelectionToFile(selection, filename, errormsg)) return true;
    // Both values go in through one arg call, so a "%2" inside the file name is not taken for a
    // placeholder.
    MessageDialog(QStringLiteral("%1: %2").arg(filename, errormsg),
                  LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("MSGDLG_ERROR"),
                                 QStringLiteral("Error")),
                  mtError, 0, mbOK, MsgBtn(mbOK));
    return false;
}

void RoomObjectsChanged(TQV_Object& room) {
    PlanShell().SetEModified(true);
    qint32 sc = 0;
    // Comes before the views are invalidated, so that the repaint shows the new seat numbers.
    room.RenumSeats(sc);
    // For a room that is not a TQV_Group, the work ends with the event marked and the seats
    // renumbered.
    if (auto* group = dynamic_cast<TQV_Group*>(&room)) {
        group->SetERoomModified(true);
        group->FitViewSize();
        group->InvalidateViews();
    }
}

} // namespace qv
