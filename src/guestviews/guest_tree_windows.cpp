/*
 * Wraps the guest and seat tree frames in dockable windows. Each derived guest window builds its
 * frame and hands it to TFormGuestTreeBase, which takes it over as a child widget. Commands travel
 * by name: the base looks up the frame's own action, has the frame refresh it, and only then
 * triggers it or copies its state to the caller's action. Closing goes through the dockable base
 * first, and an accepted close can then move the window back to the left dock site and hide it.
 */
#include "guestviews/guest_tree_windows.h"

#include "controls/dock_controls.h"
#include "foundation/localization.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QCloseEvent>
#include <QTreeView>

namespace qv {

// FormCreate is called from this body and not left to the base constructor, because a virtual call
// made while the base is being constructed would not reach this class's InitIds.
TGuestTreeviewFrame2::TGuestTreeviewFrame2(QWidget* parent) : TGuestTreeviewFrame(parent, false) {
    QAction* database = AddFrameAction(QStringLiteral("DATABASE"), nullptr);
    database->setCheckable(true);
    FormCreate();
}

// The section prefix differs from the GuestTree that the first window uses, so the two lists do
// not share settings stored under it.
void TGuestTreeviewFrame2::InitIds() {
    FCaptionID = QStringLiteral("GUESTTREE2");
    FIniSectionPrefix = QStringLiteral("GuestTree2");
    FColumnActionPrefix = QStringLiteral("GT2COLUMN");
    FFirstColumnField = QStringLiteral("NAME");
    FColumnChoiceKey = QStringLiteral("GUESTLISTCOLUMNS_CHOICE");
}

// The frame must not be null, since the body uses it unchecked. It arrives without a parent, and
// setParent makes this window its owner. The captionid serves as object name, as lookup key for
// the title and as the title's fallback text.
TFormGuestTreeBase::TFormGuestTreeBase(TDockKind kind, const QString& captionid, TGuestTreeviewFrame* frame,
                                       QWidget* parent)
    : TDockableForm(kind, LocalizeString(QStringLiteral("FORM_CAPTIONS"), captionid, captionid), parent),
      FCaptionID(captionid), FFrame(frame) {
    setObjectName(captionid);
    frame->setParent(this);
    setWidget(frame);
    if (QAction* filter = frame->FindFrameAction(QStringLiteral("PERSONLIST_SHOWFILTER")))
        connect(filter, &QAction::triggered, frame, &TGuestTreeviewFrame::UpdateFilter);
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QStringList& TFormGuestTreeBase::CommandNames() {
    static const QStringList names = {
        QStringLiteral("REMOVEPERSON"),   QStringLiteral("MODIFYGUEST"),    QStringLiteral("FINDGUESTSEAT"),
        QStringLiteral("INVITEGUEST"),    QStringLiteral("UNINVITEGUEST"),  QStringLiteral("CONFIRMGUEST"),
        QStringLiteral("UNCONFIRMGUEST"), QStringLiteral("CANCELGUEST"),    QStringLiteral("SEATGUEST"),
        QStringLiteral("UNSEATGUESTS"),   QStringLiteral("FINDGUEST"),      QStringLiteral("SHOWGROUPTREE"),
        QStringLiteral("REMOVEGROUP"),    QStringLiteral("MODIFYGROUP"),    QStringLiteral("GUESTLIST_SELECTALL"),
        QStringLiteral("ADDPERSON"),      QStringLiteral("SEATGUEST_AUTOROOM")};
    return names;
}

// An unknown name or a disabled action is passed over silently, so the caller gets no sign that
// nothing ran.
void TFormGuestTreeBase::ExecuteCommand(const QString& name) {
    if (!FFrame) return;
    QAction* action = FFrame->FindFrameAction(name);
    if (!action) return;
    // The enabled state may date from an earlier selection, so the frame works it out again before
    // it is tested.
    FFrame->UpdateAction(action);
    if (!action->isEnabled()) return;
    // A checkable command flips as its own menu entry would (trigger toggles it).
    action->trigger();
}

// Only enabled and checked state are copied. A target whose frame action is not checkable keeps
// its own check state.
void TFormGuestTreeBase::UpdateCommand(const QString& name, QAction* target) {
    QAction* action = FFrame ? FFrame->FindFrameAction(name) : nullptr;
    if (!action || !target) return;
    FFrame->UpdateAction(action);
    target->setEnabled(action->isEnabled());
    if (action->isCheckable()) {
        target->setCheckable(true);
        // setChecked emits toggled but not triggered, so bringing the state over does not run a
        // handler connected to triggered.
        target->setChecked(action->isChecked());
    }
}

void TFormGuestTreeBase::UpdateFormUIL() {
    if (FFrame) FFrame->UpdateFormUIL();
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, FCaptionID));
}

void TFormGuestTreeBase::Update() {
    // The rows are painted on the viewport, so an update of the tree widget itself would not
    // redraw them. This schedules a repaint and leaves the content alone.
    if (FFrame) FFrame->Tree()->viewport()->update();
}

void TFormGuestTreeBase::closeEvent(QCloseEvent* event) {
    TDockableForm::closeEvent(event);
    // The base may refuse the close, and then the window must stay where it is.
    if (!event->isAccepted()) return;
    // Hidden, and docked back at the bottom of the left panel for the next showing.
    if (IQVWindowShell* main = WindowShell()) {
        // A window that neither floats nor is docked as a page is not moved, and its closing is
        // left to the base.
        if (isFloating() || main->IsDockedAsPage(this)) {
            main->LeftDockSiteDockDrop(this);
            hide();
        }
    }
}

TFormGuestTree::TFormGuestTree(QWidget* parent)
    : TFormGuestTreeBase(TDockKind::GuestTree, QStringLiteral("GUESTTREE"), new TGuestTreeviewFrame(), parent) {
    FFrame->SetIniSectionPrefix(QStringLiteral("GuestTree"));
    FFrame->SetCaptionID(QStringLiteral("GUESTTREE"));
}

TFormGuestTree2::TFormGuestTree2(QWidget* parent)
    : TFormGuestTreeBase(TDockKind::GuestList, QStringLiteral("GUESTTREE2"), new TGuestTreeviewFrame2(), parent) {
    // These repeat the values in TGuestTreeviewFrame2::InitIds, so a change must be made in both
    // places.
    FFrame->SetIniSectionPrefix(QStringLiteral("GuestTree2"));
    FFrame->SetCaptionID(QStringLiteral("GUESTTREE2"));
    FFrame->Tree()->setAllColumnsShowFocus(false);
}

// The frame is created here with this window as parent and is never replaced, which is why the
// other methods use FFrame without a null test.
TFormSeatTree::TFormSeatTree(QWidget* parent)
    : TDockableForm(TDockKind::Other,
                    LocalizeString(QStringLiteral("FORM_CAPTIONS"), QStringLiteral("SEATTREE"), QStringLiteral("SEATTREE")),
                    parent) {
    setObjectName(QStringLiteral("SEATTREE"));
    FFrame = new TSeatTreeviewFrame(this);
    setWidget(FFrame);
    if (QAction* filter = FFrame->FindFrameAction(QStringLiteral("SEATLIST_SHOWFILTER")))
        connect(filter, &QAction::triggered, FFrame, &TSeatTreeviewFrame::UpdateFilter);
}

void TFormSeatTree::UpdateFormUIL() {
    FFrame->UpdateFormUIL();
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), QStringLiteral("SEATTREE"), QStringLiteral("SEATTREE")));
}

void TFormSeatTree::Update() { FFrame->Tree()->viewport()->update(); }

void TFormSeatTree::closeEvent(QCloseEvent* event) {
    TDockableForm::closeEvent(event);
    if (!event->isAccepted()) return;
    if (IQVWindowShell* main = WindowShell()) {
        // Unlike the guest windows, this one goes back to the left site from wherever it was.
        // Hiding comes last, so the window ends up hidden after the move.
        main->LeftDockSiteDockDrop(this);
        hide();
    }
}

} // namespace qv
