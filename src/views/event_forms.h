#pragma once

// The three windows that edit the open event's own records through dynamic forms: the event
// window (form "EVENTDATA", the event's fields), the plan window ("EVENTPLAN", the event plan)
// and the budget window ("EVENTBUDGET", the event budget). They live as pages of the central
// page control; a floating one that is closed goes back there. The windows show, never own,
// the records they edit.

#include "controls/dockable_form.h"

#include <QList>
#include <QSize>

#include <functional>

class QAction;

namespace qv {

class TBudgetForm1;
class TdynamicFrame;
class TPlanFormBase;
class TPlannerForm1;
class TGenericDataSet;
class TQV_Event;

class TEventDataFormBase : public TDockableForm {
    Q_OBJECT
public:
    // The form id is also the caption key ("FORM_CAPTIONS") and names the leave question
    // (<prefix>_MODIFIED_APPLY).
    TEventDataFormBase(TDockKind kind, const QString& formId, const QString& questionId, QWidget* parent);

    const QString& CaptionID() const { return FCaptionID; }
    TdynamicFrame* Frame() const { return fdynform; }
    // The record the frame edits (null while none is bound).
    TGenericDataSet* BoundData() const { return FBound; }
    // Binds the record; the frame edits a working copy and is no longer modified.
    void Bind(TGenericDataSet* data);
    // Asks the leave question when the frame holds unapplied changes: Yes applies, No
    // reverts, any other answer gives false.
    bool LeaveFormCheck();
    // The form again in the current language; the bound record stays.
    void UpdateFormUIL();
    virtual void UpdateFormColors();
    // The size of the floating window: the form's largest size plus frame and caption.
    QSize UndockSize() const { return FUndockSize; }
    // The window's named actions (buttons of the form run them).
    const QList<QAction*>& FormActions() const { return FActions; }
    QAction* FindFormAction(const QString& name) const;

    // The undocked size for a form of size w x h on this window's style.
    QSize ComputeUndockSize(const QSize& form) const;

signals:
    // The frame copied its working copy into the record.
    void DataApplied();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Loads, builds and fits the form; recomputes the undocked size.
    void LoadAndBuild();
    virtual void DynamicFormApplyData();
    QAction* AddFormAction(const char* name);

    TdynamicFrame* fdynform = nullptr;
    QString FCaptionID;
    QString FQuestionID;
    TGenericDataSet* FBound = nullptr;
    QSize FUndockSize;
    QList<QAction*> FActions;
};

// The event's own fields. Its buttons rebuild the plan, budget and guest forms.
class TEventForm1 : public TEventDataFormBase {
    Q_OBJECT
public:
    explicit TEventForm1(QWidget* parent = nullptr);
    void SetEvent(TQV_Event* event);
    // The bound event took values from elsewhere (read again from the server): the page shows
    // them unless the user is editing it. Edits stay; applying them writes only the fields the
    // user changed, so the rest keeps what the event took meanwhile.
    void FollowEvent();
    // Who runs the rebuild buttons: the plan and budget windows, the guest form's rebuild.
    void SetRebuildTargets(TPlannerForm1* plan, TBudgetForm1* budget,
                           std::function<void()> rebuildGuestForm);

protected:
    void DynamicFormApplyData() override;

private:
    void RebuildPlanForm(TPlanFormBase* form);

    TPlannerForm1* FPlan = nullptr;
    TBudgetForm1* FBudget = nullptr;
    std::function<void()> FRebuildGuestForm;
};

// The plan and budget windows: visible exactly while their form has pages.
class TPlanFormBase : public TEventDataFormBase {
    Q_OBJECT
public:
    TPlanFormBase(TDockKind kind, const QString& formId, const QString& questionId, QWidget* parent);
    // Binds the record (the event's plan or budget).
    void SetEventPlan(TGenericDataSet* data) { Bind(data); }
    // Builds the form from its loaded definition again; the window is shown exactly when the
    // form has a page (PageWanted tells the page control).
    void BuildForm();
    // BuildForm, then binds the current event's record.
    void UpdatePlan();
    // The current event's record this window edits.
    virtual TGenericDataSet* EventRecord() const = 0;
    bool HasPages() const;
    void UpdateFormColors() override;

signals:
    void PageWanted(bool shown);
};

class TPlannerForm1 : public TPlanFormBase {
    Q_OBJECT
public:
    explicit TPlannerForm1(QWidget* parent = nullptr);
    TGenericDataSet* EventRecord() const override;
};

class TBudgetForm1 : public TPlanFormBase {
    Q_OBJECT
public:
    explicit TBudgetForm1(QWidget* parent = nullptr);
    TGenericDataSet* EventRecord() const override;
};

} // namespace qv
