#pragma once

// The root of a room's object tree. The room group holds the room's tables, seats, dance
// floors, shapes, texts and groups, knows the room record that owns it, keeps the room view
// windows that show it, and owns the room's help lines and print areas. Changes anywhere in the
// tree reach the screen through it (InvalidateViews), and it numbers the room's tables lazily
// (IQVTreeRoot). The room file ".qvr" is the room group written as XML (room_file.h).

#include "plan/help_lines.h"
#include "plan/object_group.h"
#include "plan/plan_services.h"

#include <QList>
#include <QString>
#include <QXmlStreamAttributes>

#include <memory>

class QIODevice;

namespace qv {

class IQV_RESTObject;
class TQV_Group;

// What the room group asks of a room view window (the room view implements it). Besides the
// canvas services of IQVPlanView (repaint, scroll an object into sight, blink) a window shows
// one room, has a caption and two rulers, and follows language and colour changes.
class IQVRoomView : public IQVPlanView {
public:
    // Shows the room group in the window.
    virtual void SetRoom(TQV_Group* group) = 0;
    // Sizes the canvas to the room plus its margin.
    virtual void FitSize() = 0;
    // Repaints both rulers later.
    virtual void InvalidateRulers() = 0;
    // Re-localises the window's texts and repaints (after a language change).
    virtual void UpdateFormUIL() = 0;
    // Takes up changed colours (after a colour change).
    virtual void UpdateFormColors() = 0;
    // Sets the caption from the room's name.
    virtual void UpdateCaption() = 0;
    // Sets the caption text as given.
    virtual void SetCaptionText(const QString& text) = 0;
};

// The main window's choice of room view window for a room: the shared window in multi-room
// mode, else one whose room went, else a new one (the shell implements it).
class IQVRoomViewProvider {
public:
    virtual ~IQVRoomViewProvider() = default;
    virtual IQVRoomView* GetTableView() = 0;
};

// Installs the provider (not owned); nullptr: AddView finds no window.
void SetRoomViewProvider(IQVRoomViewProvider* provider);

class TQV_Group : public TQV_GroupBase, public IQVTreeRoot {
public:
    // A room group with a new GUID (an empty room is 600 x 600 without parent).
    TQV_Group(TQV_Object* aParent, const TGPRect& ARect);
    TQV_Group(const QUuid& guid, TQV_Object* aParent, const TGPRect& ARect);
    // From a "group" element: GUID, hint as written, rectangle, and the name from
    // "description" ("name" is not read). The caller owns a group made without parent.
    static TQV_Group* CreateFromXML(TQV_Object* aParent, const QXmlStreamAttributes& xmlattribs);
    // Detaches every view (last first, the windows stay open), then frees the tree.
    ~TQV_Group() override;

    // ---- Tree root -------------------------------------------------------------------------
    IQVTreeRoot* AsTreeRoot() override { return this; }
    // Numbers the room's unlabelled tables from 0.
    void RenumberTree() override;
    // Tells every window that its tree changed.
    void NotifyViewsTreeChanged() override;
    // c := 0, then the numbering of the group base.
    void RenumTables(qint32& c) override;

    // ---- Plan object -----------------------------------------------------------------------
    QString GetTypeID() const override;
    // Sets the name and queues the owning room record for the server.
    void SetObjectName(const QString& Value) override;
    // Draws the unclipped children in list order at their positions; no selection fill.
    void DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                      TDrawState drawstate, const TGPRect* cliprect) override;
    void DrawSelAndInfoOverlay(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                               TDrawState drawstate, const TGPRect* cliprect,
                               float zoomscale) override;
    // The mean of all children's scores (every child counted); 0 without children.
    float CalculateScore() override;
    // A new room group of copies of the children; owner, views, help lines, print areas and
    // metadata are not copied.
    TQV_Object* CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) override;
    TQV_Object* CreateTableEditorCopy(TQV_Object* aParent) override;

    // ---- Room record -----------------------------------------------------------------------
    // The room record that owns the group (not owned); nullptr when none.
    IQV_RESTObject* GetRoom() const { return FRoom; }
    IQV_RESTObject* Room() const { return FRoom; }
    void SetRoom(IQV_RESTObject* room) { FRoom = room; }
    bool ERoomModified() const { return FRoomModified; }
    void SetERoomModified(bool Value) { FRoomModified = Value; }

    // ---- Views -----------------------------------------------------------------------------
    // Attaches the window the main window offers (IQVRoomViewProvider), captions it with the
    // room's name and fits it; nullptr when there is no provider or window.
    IQVRoomView* AddView();
    virtual void SetView(IQVRoomView* tableview);
    // Forgets the window; nothing else.
    virtual void RemoveView(IQVRoomView* tableview);
    // Takes over obj's windows (obj's list becomes empty); nothing when obj has none.
    void AssignViews(TQV_Group* obj);
    qint32 GetViewCount() const;
    qint32 ViewCount() const { return GetViewCount(); }
    // nullptr outside 0 .. ViewCount - 1.
    IQVRoomView* GetView(qint32 i) const;
    // Broadcasts over the windows in list order.
    virtual void InvalidateViews();
    void InvalidateRulers();
    void FitViewSize();
    void UpdateViewCaptions();
    void UpdateViewUIL();
    void UpdateViewColors();
    void ScrollIntoView(TQV_Object* obj);
    void SetBlinkObject(TQV_Object* obj);

    // ---- Help lines and print areas --------------------------------------------------------
    THelpLines* HelpLines() const { return FHelpLines.get(); }
    TPrintAreas* PrintAreas() const { return FPrintAreas.get(); }
    void AddHelpLine(THelpLineType hltyp, qint32 Value);
    // A "help-line" element of a room.
    void AddHelpLineFromXML(const QXmlStreamAttributes& xmlattribs);
    // Adds the area, queues the room record for the server and marks the event modified.
    void AddPrintArea(const QString& AName, const TGPRect& parect);
    void AddPrintAreaFromXML(const QXmlStreamAttributes& xmlattribs);
    // The print areas become copies of those (another user's, from the server); nothing is
    // marked changed.
    void SetPrintAreasFrom(const TPrintAreas& areas);

    // Elements of the room (around its plan) that this program does not read, and a second
    // plan element: kept as they were read and written back after the plan, so that saving
    // never drops them. Each is the whole element's XML.
    const QList<QByteArray>& RoomExtraElements() const { return FRoomExtraElements; }
    void AddRoomExtraElement(const QByteArray& xml) { FRoomExtraElements.append(xml); }
    // Writes them, each followed by a line end.
    void WriteRoomExtraElements(QIODevice& file) const;

    // ---- Room file -------------------------------------------------------------------------
    // Writes the room file (room_file.cpp): the new content goes to a temporary file first,
    // and only once it is complete is the old file kept as ".qvr.bak". False, with the reason
    // in errormsg, when the file could not be written; the old file is then untouched.
    bool SaveRoomData(const QString& filename, QString& errormsg) const;
    // The whole room file content.
    void WriteRoomXML(QIODevice& file) const;

private:
    void CopyRoomFieldsTo(TQV_Group* copy) const;
    void MarkRoomModifiedForServer() const;

    IQV_RESTObject* FRoom = nullptr;
    std::unique_ptr<QList<IQVRoomView*>> FViews;
    std::unique_ptr<THelpLines> FHelpLines;
    std::unique_ptr<TPrintAreas> FPrintAreas;
    QList<QByteArray> FRoomExtraElements;
    bool FRoomModified = false;
};

// Registers the readers of "help-line" and "printarea" elements, which go to the room group
// being read, with the plan-object XML reader.
void RegisterRoomGroupXML();

} // namespace qv
