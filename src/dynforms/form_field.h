#pragma once

// The common part of every field of a dynamic form: its attributes, its place in the layout,
// the change routine and exit check its controls call, options, exclusive links, the error
// flag and the enabled and visible state. The field types derive from it.

#include "dynforms/form_layout_objects.h"
#include "foundation/conversions.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace qv {

class TdynamicFrame;
class TFieldConditions;
class TFieldFormula;
class TFormPage;

enum TFormFieldType {
    fftText, fftPassword, fftBlock, fftNumeric, fftAmount, fftMoney, fftDate, fftTime, fftCombo,
    fftCheck, fftMultiCheck, fftButton, fftBitButton, fftImageList, fftGuestList,
    fftRelationGrid, fftImageCombo, fftLabel, fftRadio, fftListBox, fftListView, fftDBListView,
    fftImportGrid, fftGrid, fftGuestCombo, fftGroupCombo, fftEditCombo, fftRenderArea,
    fftTrackbar, fftRoleList, fftRoleCombo, fftProgress, fftFieldSel, fftFieldMap, fftTicketSel,
    fftFilePath, fftColorPicker, fftTransferButtons, fftConditionGrid, fftHidden
};

// The type of a "@type" keyword (case ignored); any other text gives fftText.
TFormFieldType StrToFormFieldType(const QString& text);

// The translation of a data key in "DATA_TEXT"; the key itself when there is none.
QString DataTextOf(const QString& key);
// The translation of a stored value in "DATA_TEXT", the value itself when there is none.
// Values are data, not program texts: one without a translation is not recorded as missing.
QString DataValueText(const QString& value);
// Whether the language files translate the key in "DATA_TEXT".
bool HasDataText(const QString& key);

// The pattern of "@validate" "email-address": one address, optionally more after ";" or ",".
extern const QString kEmailAddressPattern;

// What the frame hands a new field: where it goes (page nullptr for the frame itself), its id,
// type, width, label width, localised description and the element's attributes.
struct TFormFieldArgs {
    TdynamicFrame* frame = nullptr;
    TFormPage* page = nullptr;
    QString id;
    TFormFieldType type = fftText;
    QPoint pos;
    int width = 0;
    int labelwidth = 0;
    QString desc;
    QStringList attribs;
};

class TFormField : public TFormLayoutObject {
public:
    explicit TFormField(const TFormFieldArgs& a);
    ~TFormField() override;

    // Layout, data and state operations the types override.
    virtual void UpdateVisibility();
    virtual void UpdateFormula() {}
    virtual void UpdateError() {}
    virtual void Instantiate() = 0;
    virtual void SetData(const QString& datval) = 0;
    virtual QString GetData() const = 0;
    virtual bool GetControlSize(QSize& cs) const { Q_UNUSED(cs); return false; }
    virtual QWidget* GetWinControl() const { return nullptr; }
    // Remembers where the control stands, so that it can follow its owner's size by the
    // field's anchors.
    virtual void ApplyAnchors();
    virtual bool SetFocus() { return false; }
    virtual void SetVisible(bool bVisible) { Q_UNUSED(bVisible); }
    virtual void UpdateControlState() {}
    virtual void SetFieldProperties(const QStringList& AValues) { Q_UNUSED(AValues); }
    // Rebuilds the options (choice fields).
    virtual void RebuildOptions() {}
    // Whether the field shows a field of another id (MULTICHECK), so that it is refreshed when
    // that field changes.
    virtual bool ListsField(const QString& fid) const { Q_UNUSED(fid); return false; }
    // What the user typed and the field cannot read as a value (a date that is no date);
    // empty when there is nothing of the kind. The frame does not apply while a field has it.
    virtual QString UnreadableInput() const { return QString(); }
    // Shows again such a text the field had before its form was built anew (another language);
    // a text that this form can read is taken as if typed into it.
    virtual void ShowUnreadableInput(const QString& text) { Q_UNUSED(text); }
    // Takes into the working copy what the control shows and has not taken yet (a date typed
    // and not left): Apply takes what the fields show.
    virtual void TakeShownInput() {}

    TdynamicFrame* GetParentForm() const { return FFrame; }
    TFormPage* GetPage() const { return FPage; }
    // The widget the controls are placed on.
    QWidget* OwnerWidget() const;
    QSize CalcSize() const;
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return fenabled; }
    // The own flag and the frame's FormEnabled.
    bool EffectivelyEnabled() const;
    void SetError(bool error);
    bool Error() const { return ferror; }
    void AddUpdateDep(const QString& id);
    void UpdateDependencies();
    void UpdateEnabled();
    bool GetIgnoreModify() const { return FIgnoreModify; }
    void SetIgnoreModify(bool value) { FIgnoreModify = value; }

    // Options: lines choice "|" display.
    void AddOption(const QString& choice, const QString& display);
    void AddOptionElement(const QStringList& attribs);
    void AddOptionSet(const QStringList& attribs);
    void SortOptionsByDisplayString();
    const QStringList& Options() const { return foptions; }

    // Control handlers: the change routine and the exit check.
    void FieldChange();
    void FieldExit();

    const QString& Id() const { return fid; }
    // Moves or stretches the control by the anchors when the owner grew by delta since
    // ApplyAnchors.
    void FollowOwnerResize(QSize delta);
    TFormFieldType Type() const { return FType; }
    QPoint Pos() const { return fpos; }
    void SetPos(QPoint pos) { fpos = pos; }
    const QString& Description() const { return fdesc; }
    int LabelWidth() const { return flwidth; }
    int Width() const { return fwidth; }
    TAnchorSides Anchors() const { return fanchors; }
    bool Mandatory() const { return fmandatory; }
    const QString& ValidatePattern() const { return fvalidate; }
    TFieldFormula* Formula() const { return FFormula.get(); }
    TFieldConditions* EnableConditions() const { return FEnableConditions.get(); }
    TFieldConditions* VisibleConditions() const { return FVisibleConditions.get(); }
    const QStringList& UpdateDeps() const { return FUpdateDeps; }
    const QString& ChoiceSet() const { return FChoiceSet; }
    bool IsVisibleByConditions() const { return FShown; }

protected:
    // A caption label for the field at (x, y + 3), label width wide.
    QWidget* CreateCaptionLabel();
    // Gives the control the field's own font and the frame's drag and buffering settings.
    void PrepareControl(QWidget* control) const;
    // Whether the value passes the validation pattern (blank values always pass).
    bool MatchesPattern(const QString& value) const;

    TdynamicFrame* FFrame;
    TFormPage* FPage;
    QString fid;
    QString fevent;
    std::unique_ptr<TFieldFormula> FFormula;
    TFormFieldType FType;
    QPoint fpos;
    TAnchorSides fanchors = akLeft | akTop;
    int fwidth = 0;
    int fheight = 0;
    int flwidth = 0;
    bool flwordwrap = false;
    int fmaxlength = 0;
    QString fdesc;
    bool fmandatory = false;
    QString fvalidate;
    bool freadonly = false;
    bool ferror = false;
    bool fapplyimmediate = false;
    bool fenabled = true;
    QStringList foptions;
    std::unique_ptr<QFont> FFont;
    QStringList FXORFields;
    QStringList FUpdateDeps;
    bool FIgnoreModify = false;
    std::unique_ptr<TFieldConditions> FEnableConditions;
    std::unique_ptr<TFieldConditions> FVisibleConditions;
    // The value set of "options" kept by choice fields to rebuild their options, and how many
    // single options come before it (they stay when the set is read anew).
    QString FChoiceSet;
    qsizetype FFixedOptions = 0;
    bool FShown = true;
    // The control's place when the anchors were applied; empty before.
    QRect FDesignRect;
};

} // namespace qv
