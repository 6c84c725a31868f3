#pragma once

// Card objects: the tree a place card or name label is designed as. A card canvas is the root
// (the card face); under it texts, pictures, QR codes and groups of these. Every length is in
// millimetres; an object's rectangle is relative to its parent, and its rotation (degrees,
// clockwise) turns it about the centre of its rectangle. The tree writes itself as card XML
// (card_config.h reads it back), draws itself with QPainter (card_drawing.cpp) and writes the
// place-card template the report engine fills guest by guest (card_template.cpp).

#include "foundation/geometry.h"
#include "plan/plan_types.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <memory>

class QPainter;

namespace qv {

enum TQVCardObjectType : quint8 {
    qvCardUnknown,
    qvCardCanvas,
    qvCardText,
    qvCardTextField,
    qvCardImage,
    qvCardObjGroup,
    qvCardBarcode
};
using TQVCardObjectTypes = QList<TQVCardObjectType>;

enum TQVCardAlignment : quint8 { caLeft, caRight, caCenter };

// Font style bits of a text.
enum TQVCardFontStyle : quint8 { cfsBold = 1, cfsItalic = 2, cfsUnderline = 4 };

// Limits on card XML from files, the event database and the server.
// Objects nested deeper than this (groups in groups) are refused.
inline constexpr int MaxCardNesting = 256;
// A document holding more card objects than this is refused.
inline constexpr int MaxCardObjects = 10000;
// Lengths are clamped to this many millimetres either way (ten metres).
inline constexpr float MaxCardLengthMM = 10000.0f;
// A sheet of more cells than this is refused (the template then holds no cards).
inline constexpr int MaxCardCells = 1000;

// Clamps a length read from outside to [-MaxCardLengthMM, MaxCardLengthMM]; not-a-number
// gives 0.
float ClampCardLength(float mm);
// The angle of an object read from outside as an integer: not-a-number gives 0, huge values
// are reduced modulo 360 first.
qint32 ClampCardAngle(double degrees);

// What the tree reports to the view that shows it (the card designer's view).
class ICardView {
public:
    virtual ~ICardView() = default;
    // The tree changed (objects added, removed or reordered).
    virtual void TreeChanged() = 0;
    virtual void InvalidateView() = 0;
};

class TQV_CardObject {
public:
    // Does not insert itself into the parent's children (AddChild does).
    TQV_CardObject(TQVCardObjectType aTyp, TQV_CardObject* aParent, const TGPRectF& aRect);
    // Leaves the parent's children and frees its own, the last first.
    virtual ~TQV_CardObject();
    TQV_CardObject(const TQV_CardObject&) = delete;
    TQV_CardObject& operator=(const TQV_CardObject&) = delete;

    TQVCardObjectType EType() const { return FType; }
    TQV_CardObject* EParent() const { return FParent; }
    const TGPRectF& ERect() const { return FRect; }
    void SetERect(const TGPRectF& r) { FRect = r; }
    float X() const { return FRect.X; }
    float Y() const { return FRect.Y; }
    float Width() const { return FRect.Width; }
    float Height() const { return FRect.Height; }
    void SetWidth(float w) { FRect.Width = w; }
    void SetHeight(float h) { FRect.Height = h; }

    // The angle in degrees. Setting it: a negative value gains 360 once, 360 and above is
    // reduced modulo 360.
    float EAngle() const { return FRotationAngle; }
    void SetAngle(qint32 v);
    // Adds to the angle as it stands, without normalising.
    void RotateRelative(float delta) { FRotationAngle += delta; }
    void SetAngleRaw(float a) { FRotationAngle = a; }

    bool IsSelected() const { return FSelected; }
    void SetSelected(bool b) { FSelected = b; }

    // Object coordinates to card coordinates (through every ancestor).
    QTransform GetTransform() const;
    // This object's own step: rotation about its centre, then the move by (x, y).
    QTransform LocalTransform() const;
    // The absolute unrotated top-left: the parent's plus (x, y); the root's own (x, y).
    TGPPointF ETopLeft() const;
    // The rectangle moved by the parent's ETopLeft.
    TGPRectF GetObjectRect() const;
    // The axis-aligned bounds of the rectangle turned about its centre, in the parent's
    // coordinates.
    TGPRectF CalcBoundingRect() const;

    void MoveAbsolute(float x, float y);
    // Never above or left of the parent's origin.
    void MoveRelative(float dx, float dy);
    // A rectangle turned inside out by a resize made whole again; the handle mirrored with it.
    THitTestRegion NormalizeRect(THitTestRegion sizinghandle);

    // Children.
    qint32 ChildCount() const { return qint32(FChildren.size()); }
    const QList<TQV_CardObject*>& Children() const { return FChildren; }
    void AddChild(TQV_CardObject* child);
    // Appends when index is not below the count.
    void InsertChild(qint32 index, TQV_CardObject* child);
    void RemoveChild(TQV_CardObject* child);
    TQV_CardObject* GetChild(qint32 i) const;
    TQV_CardObject* GetFirstChild() const;
    TQV_CardObject* GetLastChild() const;
    TQV_CardObject* GetNextChild(const TQV_CardObject* obj) const;
    TQV_CardObject* GetPreviousChild(const TQV_CardObject* obj) const;
    // The root when it is a card canvas, else nullptr.
    TQV_CardObject* GetParentGroup() const;

    // Order among the siblings: exchanges, not moves. Each marks the event modified.
    void BringToFront();
    void SendToBack();
    void BringOneFront();
    void SendOneBack();

    // Selection.
    void SelectObject(TQV_CardObject* obj);
    bool DeselectObject(TQV_CardObject* obj);
    void ClearSelection();
    // The receiver first, then the children, recursively: the selected ones of those types.
    void GetSelection(QList<TQV_CardObject*>& selobjs, const TQVCardObjectTypes& seltypes);
    // The children first, then the receiver: every object of those types; how many were added.
    qint32 SelectObjects(const TQVCardObjectTypes& objtypes, QList<TQV_CardObject*>& sellist);
    // Direct children lying wholly inside rcsel (edges count, rotation ignored); the size of
    // sellist afterwards.
    qint32 SelectObjectsInRect(const TGPRectF& rcsel, QList<TQV_CardObject*>& sellist);

    // The object under pt (in the coordinates gt maps into); gt comes in as the view's
    // transform and goes out as this object's. hitarea is 1 to 4 for a corner of a selected
    // result, else 0.
    virtual TQV_CardObject* GetObjectAt(const QPointF& pt, QTransform& gt, bool bSelected,
                                        bool bSearchInGroups, qint32& hitarea);
    // The handle or area of this object at testpt (card coordinates).
    bool HitTest(const TGPPointF& testpt, TGPPointF& objpt, THitTestRegion& hitrgn) const;
    bool PointInObject(const TGPPointF&) const { return false; }
    void ApplyEditTransform() {}

    // Dissolves groups: a group puts its children in its own place (true, the emptied group
    // stays for the caller to free); any other object flattens its groups and gives false.
    virtual bool Ungroup();
    // A copy with copies of all children, appended to aParent when given.
    virtual TQV_CardObject* CreateCopy(TQV_CardObject* aParent) const;

    // The object's element of the card XML (UTF-16 text appended to out).
    virtual void WriteXML(QString& out) const;
    // The object's part of a place-card template; offset is the absolute position of the
    // parent's top-left on the page, in millimetres.
    virtual void WriteCardTemplate(QString& out, const TGPPointF& offset) const;

    // Draws the object with its unrotated top-left at (x, y) of painter's coordinates (mm).
    virtual void DrawGPObject(QPainter& g, float x, float y, bool bEditView) const;
    // Handles of the rectangle, 7 x 7 device pixels.
    void DrawSelectionFrame(QPainter& g) const;
    // Rebuilds what the object derives from its fields (a text's font).
    virtual void UpdateObject() {}

    // Tells the root canvas's view that the tree changed.
    void TreeChange();

    // Element name by type ("card", "card-objgroup", …).
    static QString ElementName(TQVCardObjectType t);

protected:
    void WriteXMLAttributes(QString& out) const;
    // "angle" as whole degrees, only when the angle is not 0.
    void WriteAngleAttribute(QString& out) const;
    // Moves the painter's origin to (x, y) and turns it about the object's centre.
    void TurnPainter(QPainter& g, float x, float y) const;
    // Copies the children into copy.
    void CopyChildrenTo(TQV_CardObject* copy) const;

    TQVCardObjectType FType;
    TQV_CardObject* FParent;
    TGPRectF FRect;
    float FRotationAngle = 0;
    bool FSelected = false;
    QList<TQV_CardObject*> FChildren;
};

class TQV_CardCanvas : public TQV_CardObject {
public:
    TQV_CardCanvas(ICardView* view, const TGPRectF& aRect);
    void SetView(ICardView* view) { FView = view; }
    ICardView* View() const { return FView; }
    void InvalidateView();

    TQV_CardObject* GetObjectAt(const QPointF& pt, QTransform& gt, bool bSelected,
                                bool bSearchInGroups, qint32& hitarea) override;
    TQV_CardObject* CreateCopy(TQV_CardObject* aParent) const override;
    void DrawGPObject(QPainter& g, float x, float y, bool bEditView) const override;
    // The canvas as an owned copy (no view).
    std::unique_ptr<TQV_CardCanvas> Clone() const;

private:
    ICardView* FView;
};

class TQV_CardGroupBase : public TQV_CardObject {
public:
    TQV_CardGroupBase(TQVCardObjectType objtyp, TQV_CardObject* aParent, const TGPRectF& aRect)
        : TQV_CardObject(objtyp, aParent, aRect) {}
    void DrawGPObject(QPainter& g, float x, float y, bool bEditView) const override;
};

class TQV_CardObjectGroup : public TQV_CardGroupBase {
public:
    TQV_CardObjectGroup(TQV_CardObject* aParent, const TGPRectF& aRect)
        : TQV_CardGroupBase(qvCardObjGroup, aParent, aRect) {}
    // A group of copies of the listed objects (which stay as they are), appended to aParent
    // when given.
    static TQV_CardObjectGroup* CreateFromList(const QList<TQV_CardObject*>& objlist,
                                               TQV_CardObject* aParent);
    // Rectangle and angle (not normalised) from the attributes; appended to aParent.
    static TQV_CardObjectGroup* CreateFromXML(TQV_CardObject* aParent, const QStringList& xmlattribs);

    bool Ungroup() override;
    TQV_CardObject* CreateCopy(TQV_CardObject* aParent) const override;
    void WriteXML(QString& out) const override;
    void WriteCardTemplate(QString& out, const TGPPointF& offset) const override;
};

class TQV_CardTextObject : public TQV_CardObject {
public:
    // A text at (x, y) sized to its content; text is display text.
    static TQV_CardTextObject* CreateText(float x, float y, const QString& text,
                                          const QString& fontname, qint32 fontsize,
                                          quint8 fontstyle, quint32 fontcolor,
                                          TQVCardAlignment alignment);
    // A text in the given rectangle; text is display text.
    static TQV_CardTextObject* CreateTextRect(const TGPRectF& aRect, const QString& text,
                                              const QString& fontname, qint32 fontsize,
                                              quint8 fontstyle, quint32 fontcolor,
                                              TQVCardAlignment alignment);
    static TQV_CardTextObject* CreateFromXML(TQV_CardObject* aParent, const QStringList& xmlattribs);

    // Stored text (placeholders as field identifiers) and display text (translated names).
    const QString& EText() const { return FText; }
    const QString& EDispText() const { return FDispText; }
    // Takes display text.
    void SetEText(const QString& disptext);
    // Appends stored text (the XML reader).
    void AddText(const QString& text);
    void UpdateDispText();

    const QString& EFontName() const { return FFontName; }
    qint32 EFontSize() const { return FFontSize; }
    quint32 EFontColor() const { return FFontColor; }
    quint8 EFontStyle() const { return FFontStyle; }
    TQVCardAlignment EAlignment() const { return Falignment; }
    void SetEFontName(const QString& name);
    // Sizes of 0 or less are ignored.
    void SetEFontSize(qint32 size);
    void SetEFontColor(quint32 color);
    void SetEFontStyle(quint8 style);
    void SetEAlignment(TQVCardAlignment a);

    void UpdateObject() override;
    TQV_CardObject* CreateCopy(TQV_CardObject* aParent) const override;
    void WriteXML(QString& out) const override;
    void WriteCardTemplate(QString& out, const TGPPointF& offset) const override;
    void DrawGPObject(QPainter& g, float x, float y, bool bEditView) const override;
    // The font the text draws with (size in points).
    const QFont& Font() const;

private:
    TQV_CardTextObject(TQVCardObjectType t, const TGPRectF& r);

    QString FText;
    QString FDispText;
    QString FFontName;
    qint32 FFontSize = 10;
    quint8 FFontStyle = 0;
    quint32 FFontColor = 0xFF000000u;
    TQVCardAlignment Falignment = caLeft;
    std::unique_ptr<QFont> FFont;
};

// An object that shows a picture stretched over its rectangle.
class TQV_CardPictureObject : public TQV_CardObject {
public:
    using TQV_CardObject::TQV_CardObject;
    const QImage& EImage() const { return FImage; }
    void DrawGPObject(QPainter& g, float x, float y, bool bEditView) const override;

protected:
    QImage FImage;
};

class TQV_CardImageObject : public TQV_CardPictureObject {
public:
    // Loads the picture from the "clipart" folder.
    TQV_CardImageObject(float x, float y, float width, float height, const QString& imgname);
    static TQV_CardImageObject* CreateFromXML(TQV_CardObject* aParent, const QStringList& xmlattribs);

    const QString& EImageName() const { return FImageName; }
    TQV_CardObject* CreateCopy(TQV_CardObject* aParent) const override;
    void WriteXML(QString& out) const override;
    void WriteCardTemplate(QString& out, const TGPPointF& offset) const override;

private:
    void LoadPicture();
    QString FImageName;
};

class TQV_CardBarcodeObject : public TQV_CardPictureObject {
public:
    // Always a QR code, whatever symboltype says; builds the preview.
    TQV_CardBarcodeObject(float x, float y, float width, float height, qint32 symboltype = 34);
    static TQV_CardBarcodeObject* CreateFromXML(TQV_CardObject* aParent, const QStringList& xmlattribs);

    qint32 ESymbolType() const { return FSymbolType; }
    TQV_CardObject* CreateCopy(TQV_CardObject* aParent) const override;
    void WriteXML(QString& out) const override;
    void WriteCardTemplate(QString& out, const TGPPointF& offset) const override;

private:
    qint32 FSymbolType = 34;
};

// The sample a QR-code preview shows; what a printed code holds is decided when printing.
QString CardBarcodeSampleText();
// The QR preview: 100 x 100 pixels, black modules on white; a null image when zint fails.
// Encoded once, then shared.
QImage BuildBarcodePreview();
QImage EncodeBarcodePreview();

// The three field choice lists of card texts, from "Value Sets" / "CARDFIELDS_CHOICE" of the
// program configuration, translated from "DATA_TEXT". Called at start-up and when the language
// changes.
void LoadCardFieldChoices();
// Sets the choices directly (identifier, translated name), in order.
void SetCardFieldChoices(const QList<QPair<QString, QString>>& choices);
QStringList CardFieldIdentifiers();
// "identifier=name" pairs and "name=identifier" pairs, sorted.
const QStringList& CardFieldNamesById();
const QStringList& CardFieldIdsByName();
// Every "[name]" whose name the list maps becomes "[value]"; the rest is copied.
QString TranslateFieldPlaceholders(const QString& text, const QStringList& list);

// Parses card-object XML (as the clipboard holds it) into canvas; objects inside a group
// element land in that group. Raises ECardConfigError on malformed or hostile text (and, with
// refuseNonFinite, on a position or size that is not a finite number); the canvas then keeps
// what it had.
void ParseCardObjects(TQV_CardObject* canvas, const QString& xmltext, bool refuseNonFinite = false);

} // namespace qv
