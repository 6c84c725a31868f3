#pragma once

// A window part built from a form definition: it loads the form program of a form id, runs
// it, turns the layout elements into texts, fields, pages and a bottom panel, lays them out,
// and edits a working copy of one data set until the user applies or reverts.

#include "controls/action_command.h"
#include "dynforms/form_conditions.h"
#include "dynforms/form_field.h"
#include "dynforms/form_page.h"
#include "eventdata/form_program.h"
#include "eventdata/generic_data_set.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QPainter;
class QRect;
class QVBoxLayout;

namespace qv {

class TFlatPageControl;
class TFormField;
class TGenericDataSet;
class TQV_GuestBase;

// Paints a render area of a form: the area's widget, its painter and the page rectangle.
using TRenderAreaPaintEvent = std::function<void(QWidget* sender, QPainter& canvas, const QRect& pagerect)>;
// Gives the painter of the render area with the id (empty when the host has none).
using TGetRenderProcEvent = std::function<void(const QString& id, TRenderAreaPaintEvent& renderproc)>;

// Says in the status bar and the log that another user deleted `name` (a guest, a role, an
// account) while a form showed it with edits not applied yet, which are dropped.
void ReportEditsOfDeletedRecord(const QString& name);
// Whether records now go because the server no longer has them (the program synchronises with
// it); otherwise a record goes by this user's own doing.
bool ServerRemovesRecords();

class TdynamicFrame : public QWidget, public IQVFormHandler {
    Q_OBJECT
    friend class TKeptFormInput;

public:
    explicit TdynamicFrame(QWidget* owner = nullptr);
    ~TdynamicFrame() override;

    // Building.
    void LoadForm2(const QString& formid);
    // Uses an already parsed program (generated definitions).
    void LoadProgram(std::unique_ptr<TQV_Form> program, const QString& formid);
    // Builds the loaded form. A form built anew under the same id (in another language, from
    // another template) keeps the page that was in front, where it still has it.
    void BuildForm();
    void Clear();
    void InstantiateForm();
    void FitSize();
    void ApplyAnchors();
    bool ShowPage(const QString& pagename);
    // The id of the page in front; empty for a form without pages.
    QString CurrentPageId() const;
    void ShowTab(const QString& id, bool show);
    void EnableTab(const QString& id, bool enable);
    bool Activate();
    TFormField* GetField(const QString& fid) const;
    // Names each field's control after the field (a button after its action) where the control
    // has no name yet, so that a dialog finds its controls by field.
    void NameControlsAfterFields();
    void SetFormFieldProperties(const QString& id, const QStringList& properties);

    // Handlers of the form program.
    void QVFormsStartElement(const QString& sValue, const QStringList& attribs) override;
    void QVFormsEndElement(const QString& sValue) override;
    void QVFormsCharData(const QString& sValue) override;

    // Data.
    void SetDataSet(TGenericDataSet* Dataset);
    // The bound data set was changed elsewhere: each field without an unapplied edit shows the
    // data set's value now; an edited field keeps the edit (an Apply writes it as before).
    void FollowDataSet();
    void UpdateFields();
    virtual void updatefield(const QString& fid, bool bIgnoreModify);
    virtual void UpdateFieldOptions(const QString& fid);
    bool IsModified() const { return FModified; }
    void SetModified(bool bModified);
    // The field of that id is being edited (typed into) and counts as changed until it reports
    // its value.
    void SetFieldEdited(const QString& fid);
    bool InUpdate() const { return FInUpdate; }
    // Asks msgid with args (Yes, No, Cancel) when there are unsaved changes: Yes applies them,
    // No reverts them; false on Cancel.
    bool LeaveFormCheck(const QString& msgid, const QVariantList& args = {});
    QAction* FindFormAction(const QString& name) const;

    // The frame's actions and their rules.
    QAction* ApplyData() const { return FApplyData; }
    QAction* RevertData() const { return FRevertData; }
    QAction* ApplyDataDisableInput() const { return FApplyDataDisableInput; }
    QAction* RevertDataDisableInput() const { return FRevertDataDisableInput; }
    QAction* ClearData() const { return FClearData; }
    // Takes into the working copy what the fields show and have not taken yet (a date typed
    // and not left); false while a field shows what it cannot read (said, the field given the
    // focus). A dialog's OK takes the working copy only after it: the dialog stays open instead.
    bool TakeTypedInput();
    // Copies the working copy over the bound data set; false, with nothing applied, while a
    // field shows what it cannot read (TakeTypedInput) or the owner cannot take a change now
    // (SetOnMayApply; it says why). The form keeps what was typed then.
    bool ApplyDataExecute();
    void RevertDataExecute();
    void ApplyDataDisableInputExecute();
    void RevertDataDisableInputExecute();
    void ClearDataExecute();
    // Enables or disables the frame's actions by their rules.
    void UpdateActions();

    // The painter of a render area: cleared, then asked of OnGetRenderProc when set.
    virtual void GetRenderProc(const QString& id, TRenderAreaPaintEvent& renderproc);
    void SetOnGetRenderProc(TGetRenderProcEvent handler) { FOnGetRenderProc = std::move(handler); }

    // Properties.
    // The guest or group the form edits (pickers refuse it as a value of its own fields).
    TQV_GuestBase* UserData() const { return FUserData; }
    void SetUserData(TQV_GuestBase* data) { FUserData = data; }
    void SetCustomActions(QList<QAction*> actions) { FCustomActions = std::move(actions); }
    void SetExternalCustomActions(QList<QAction*> actions) { FExternalCustomActions = std::move(actions); }
    TGenericDataSet* LocalFormData() const { return localdata.get(); }
    TGenericDataSet* ExternalDataset() const { return FCurrentDataSet; }
    void SetOnApplyData(std::function<void(TdynamicFrame*)> h) { FOnApplyData = std::move(h); }
    // Asked before anything is applied: false keeps the form as typed (the handler says why).
    void SetOnMayApply(std::function<bool()> h) { FOnMayApply = std::move(h); }
    void SetOnRevertData(std::function<void(TdynamicFrame*)> h) { FOnRevertData = std::move(h); }
    int FormWidth() const { return FFormWidth; }
    int FormHeight() const { return FFormHeight; }
    const QString& FormCaption() const { return FFormCaption; }
    bool GetFormEnabled() const { return fenabled; }
    void SetFormEnabled(bool enabled);
    const QString& CurrentEventField() const { return FCurrentEventField; }
    void SetCurrentEventField(const QString& fid) { FCurrentEventField = fid; }
    QPoint PopupPos() const { return FPopupPos; }
    QSize MaxSize() const { return FMaxSize; }
    const QString& FrameName() const { return FFrameName; }
    bool UseDisabledTextColor() const { return FUseDisabledTextColor; }
    TFieldUpdateMap& UpdateMap() { return FUpdateMap; }
    TPageUpdateMap& PageUpdateMap() { return FPageUpdateMap; }

    // Structure.
    TFlatPageControl* PageControl() const { return PageControl1; }
    TFormPage* BottomPanel() const { return FBottomPanel; }
    const std::vector<TFormPage*>& Pages() const { return FPages; }
    const std::vector<TFormField*>& FrameFields() const { return FFields; }
    // Every field: the frame's, then page by page, then the bottom panel's.
    std::vector<TFormField*> AllFields() const;
    QColor BackgroundColor() const { return FBackgroundColor; }
    // The tab sheet that shows the page.
    QWidget* TabSheet(const TFormPage* page) const;
    void SetTabVisible(TFormPage* page, bool visible);
    void SetTabEnabled(TFormPage* page, bool enabled);

    // Creates the field of a type class; nullptr for types that make no field.
    static TFormField* NewField(const TFormFieldArgs& args);

    // Creates a field of the element's attributes on page (the frame itself when nullptr) and
    // adds it to its owner's lists; nullptr when no field is made.
    TFormField* CreateFieldOn(TFormPage* page, const QString& fieldid, const QStringList& properties);

signals:
    // A field was refreshed or the modified flag set: the host's commands may follow.
    void Changed();
    // The record the frame edits was freed (another user deleted it, say): the frame no longer
    // names it, nor its guest; it still shows what it showed. edited: there were edits not
    // applied yet, which now cannot be.
    void DataSetGone(bool edited);

private:
    void AddObject(std::unique_ptr<TFormLayoutObject> object);
    void AddPage(const QStringList& attribs);
    void AddPanel(const QStringList& attribs);
    void AddField(const QStringList& attribs);
    void AddGridColumn(const QStringList& attribs);
    void AddLabel(const QStringList& attribs);
    void SetFont(const QStringList& attribs);
    void AddText(const QString& textval);
    void AddFormSettings(const QStringList& attribs);
    // A page or the bottom panel from the element's attributes.
    TFormPage* NewPage(const QStringList& attribs, QWidget* parent);
    void PageControl1Changing(bool& AllowChange);
    // Gives the working copy back the stored values that the fields changed while showing
    // them and that nobody edited since.
    void RestoreUneditedValues();
    // Paints one tab: the page colour for the selected tab, lightened for the others, the
    // caption grey when the page cannot be selected.
    void PageControl1DrawTab(QPainter& painter, int TabIndex, const QRect& Rect, bool Active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:

    TGetRenderProcEvent FOnGetRenderProc;
    TQV_GuestBase* FUserData = nullptr;
    QList<QAction*> FCustomActions;
    QList<QAction*> FExternalCustomActions;
    std::unique_ptr<TQV_Form> FXmlForm;
    std::vector<TFormField*> FFields;
    std::vector<std::unique_ptr<TFormLayoutObject>> FObjects;
    TFormField* FCurrentField = nullptr;
    TFormPage* FCurrentPage = nullptr;
    QFont FCurrentFont;
    TFormLayoutState FState;
    int FMinWidth = 0;
    int FMinHeight = 0;
    TFormPage* FBottomPanel = nullptr;
    std::vector<TFormPage*> FPages;
    QString FFrameName;
    // The form id the pages were last built for.
    QString FBuiltName;
    QString FFormCaption;
    QPoint FPopupPos;
    int FFormWidth = 0;
    int FFormHeight = 0;
    QSize FMaxSize;
    bool FMultiLineTabs = false;

    std::unique_ptr<TGenericDataSet> localdata;
    TGenericDataSet* FCurrentDataSet = nullptr;
    // Lets go of FCurrentDataSet when it is freed.
    TRecordWatch FRecordWatch;
    // The working copy as the data set filled it, and as the fields left it once they showed
    // it: what a field changed on its own while showing a value is not the user's edit.
    std::unique_ptr<TGenericDataSet> FBoundValues;
    std::unique_ptr<TGenericDataSet> FShownValues;
    bool FModified = false;
    // Whether the program's windows were last told that the form holds changes not applied.
    bool FModifiedReported = false;
    // What makes the frame modified: the fields whose working value differs from the value they
    // showed (lower-case names), and changes of no one field (a list refreshed, the form
    // cleared). A field typed back to its value is no change.
    QSet<QString> FEditedFields;
    bool FOtherEdit = false;
    bool FInUpdate = false;
    std::function<void(TdynamicFrame*)> FOnApplyData;
    std::function<bool()> FOnMayApply;
    std::function<void(TdynamicFrame*)> FOnRevertData;
    TFieldUpdateMap FUpdateMap;
    TPageUpdateMap FPageUpdateMap;
    QString FCurrentEventField;
    bool fenabled = true;
    bool FUseDisabledTextColor = false;
    QColor FBackgroundColor;

    TFlatPageControl* PageControl1 = nullptr;
    QVBoxLayout* FLayout = nullptr;
    QAction* FApplyData = nullptr;
    QAction* FRevertData = nullptr;
    QAction* FApplyDataDisableInput = nullptr;
    QAction* FRevertDataDisableInput = nullptr;
    QAction* FClearData = nullptr;
};

// What the user typed into a frame and has not applied, kept while its window builds the form
// anew (in another language) and binds the same record again: the rebuilt form shows the input
// and still holds it as a change to apply. A record other than the one edited drops it.
class TKeptFormInput {
public:
    explicit TKeptFormInput(TdynamicFrame& frame);
    ~TKeptFormInput();
    TKeptFormInput(const TKeptFormInput&) = delete;
    TKeptFormInput& operator=(const TKeptFormInput&) = delete;

private:
    TdynamicFrame& FFrame;
    TGenericDataSet* FRecord = nullptr;
    std::unique_ptr<TGenericDataSet> FInput;
    // The texts typed that fields cannot read (a date that is no date), by field id: still
    // shown, and still refused, after the rebuild.
    QList<QPair<QString, QString>> FUnreadable;
};

// A dialog's own action named for its form definition, which offers it as a custom action;
// triggering it runs handler as a command of the kind (see ConnectCommand): one that puts the
// event out settles what is being typed first.
QAction* AddNamedAction(QObject* owner, QList<QAction*>& actions, const char* name,
                        std::function<void()> handler, TCommandKind kind = TCommandKind::Ordinary);
// The action of that name (without case), or none.
QAction* FindNamedAction(const QList<QAction*>& actions, const QString& name);
// The render area id of the frame's form paints with paint; other render areas stay blank.
void SetRenderArea(TdynamicFrame* frame, const QString& id, TRenderAreaPaintEvent paint);

} // namespace qv
