#include "shell/guest_windows.h"

#include "controls/dock_controls.h"
#include "controls/menus.h"
#include "dynforms/dynamic_frame.h"
#include "eventdata/event_database_file.h"
#include "foundation/errors.h"
#include "foundation/image_helpers.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/quick_entry.h"
#include "guestviews/relation_matrix_form.h"
#include "guestviews/tree_model.h"
#include "plan/guest.h"
#include "shell/window_shell.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <new>
#include <utility>

namespace qv {

namespace {
// How long a pass after a seating change waits for a bulk change to end before it looks again.
constexpr int kBulkChangeWaitMs = 50;
} // namespace

TQVGuestWindows::TQVGuestWindows(IQVWindowShell& shell, THooks hooks)
    : FShell(shell), FHooks(std::move(hooks)) {}

TQVGuestWindows::~TQVGuestWindows() = default;

// ---- The windows ---------------------------------------------------------------------------

void TQVGuestWindows::CreateWindows(QTabWidget* pages) {
    FPages = pages;
    FGuestTreeForm = new TFormGuestTree();
    FShell.LeftDockSiteDockDrop(FGuestTreeForm);
    // The guest editor shows the guest picked in the list, and catches up when its page
    // comes forward. A guest pressed with the mouse is picked when the button comes up
    // without a drag: a guest dragged onto the editor's relations must not replace the guest
    // being edited.
    connect(FGuestTreeForm->GuestTreeviewFrame()->Tree()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { GuestFormFollowList(); });
    connect(FGuestTreeForm->GuestTreeviewFrame(), &TBaseTreeviewFrame::NodePicked, this,
            [this] { GuestFormFollowList(); });
    connect(pages, &QTabWidget::currentChanged, this, [this] { GuestFormFollowList(); });
    FGuestTreeForm2 = new TFormGuestTree2();
    FShell.PageControl1DockDrop(FGuestTreeForm2);
    FSeatTreeForm = new TFormSeatTree();
    FShell.PageControl1DockDrop(FSeatTreeForm);
    // The relation matrix exists from the start and is shown on demand.
    FRelationMatrixForm = new TFormRelationMatrix();
    FShell.PageControl1DockDrop(FRelationMatrixForm);
    if (FHooks.ShowToolWindow) FHooks.ShowToolWindow(FRelationMatrixForm, false);
    // The guest commands follow the first list from now on.
    FShell.UpdateActions();
}

void TQVGuestWindows::DestroyWindows() {
    delete FGuestForm.data();
    delete FQuickEntryForm.data();
    delete FSeatTreeForm.data();
    delete FRelationMatrixForm.data();
    delete FGuestTreeForm2.data();
    delete FGuestTreeForm.data();
}

void TQVGuestWindows::ApplyLanguage() {
    if (FGuestTreeForm) FGuestTreeForm->UpdateFormUIL();
    if (FGuestTreeForm2) FGuestTreeForm2->UpdateFormUIL();
    if (FSeatTreeForm) FSeatTreeForm->UpdateFormUIL();
    if (FRelationMatrixForm) FRelationMatrixForm->UpdateFormUIL();
    if (FQuickEntryForm) FQuickEntryForm->UpdateFormUIL();
    if (FGuestForm) FGuestForm->UpdateFormUIL();
    if (!FPages) return;
    for (int i = 0; i < FPages->count(); ++i) FPages->setTabText(i, MenuEntryText(FPages->widget(i)->windowTitle()));
}

TFormGuestTree* TQVGuestWindows::GuestTreeForm() const { return FGuestTreeForm.data(); }
TFormGuestTree2* TQVGuestWindows::GuestTreeForm2() const { return FGuestTreeForm2.data(); }
TFormSeatTree* TQVGuestWindows::SeatTreeForm() const { return FSeatTreeForm.data(); }
TFormRelationMatrix* TQVGuestWindows::RelationMatrixForm() const { return FRelationMatrixForm.data(); }
TGuestForm1* TQVGuestWindows::GuestForm() const { return FGuestForm.data(); }
TQuickEntryForm* TQVGuestWindows::QuickEntryForm() const { return FQuickEntryForm.data(); }
QTabWidget* TQVGuestWindows::Pages() const { return FPages.data(); }

TGuestForm1* TQVGuestWindows::EnsureGuestForm() {
    if (!FGuestForm) {
        FGuestForm = new TGuestForm1();
        FShell.PageControl1DockDrop(FGuestForm);
    }
    return FGuestForm;
}

TQuickEntryForm* TQVGuestWindows::EnsureQuickEntryForm() {
    if (!FQuickEntryForm) {
        FQuickEntryForm = new TQuickEntryForm();
        FQuickEntryForm->SetGuestTreeForm(FGuestTreeForm);
        FShell.PageControl1DockDrop(FQuickEntryForm);
        // The grid follows the guest list's selection while it is shown (it keeps the echo
        // of its own selection out).
        if (FGuestTreeForm) {
            TGuestTreeviewFrame* frame = FGuestTreeForm->GuestTreeviewFrame();
            connect(frame->Tree()->selectionModel(), &QItemSelectionModel::selectionChanged, FQuickEntryForm,
                    [this, frame] {
                        if (!FQuickEntryForm || !FQuickEntryForm->isVisible() || frame->GetSelCount() != 1) return;
                        FQuickEntryForm->SelectRowByGuest(frame->SelectedGuest());
                    });
        }
    }
    return FQuickEntryForm;
}

// ---- The guest editor ----------------------------------------------------------------------

bool TQVGuestWindows::ReleaseGuestFromForm(TQV_Guest* guest) {
    if (!FGuestForm || !guest || FGuestForm->Guest() != guest) return true;
    if (!FGuestForm->SetGuest(nullptr, false)) return false;
    FReleasedFromForm = guest;
    return true;
}

void TQVGuestWindows::ShowGuestInForm(TQV_Guest* guest) {
    if (!FGuestForm || !guest || guest != FReleasedFromForm) return;
    FReleasedFromForm = nullptr;
    if (!FGuestForm->Guest()) FGuestForm->SetGuest(guest, false);
}

void TQVGuestWindows::GuestFormFollowList() {
    // Only while the editor is the page in front or floats; a guest list rebuilt while the
    // editor answers (its edits applied) restores its selection and is no new pick.
    if (!FGuestForm || !FGuestTreeForm || FGuestFormFollowing) return;
    const bool inFront = FGuestForm->isFloating() ? FGuestForm->isVisible()
                                                  : FPages && FPages->currentWidget() == FGuestForm;
    if (!inFront) return;
    TGuestTreeviewFrame* list = FGuestTreeForm->GuestTreeviewFrame();
    if (list->PickPending()) return;
    // A guest just picked in the list, and still selected.
    const TTreeNode* node = list->Model()->NodeFromIndex(list->Tree()->currentIndex());
    if (!node || node->Kind != TTreeNodeKind::Guest || !list->IsSelected(node)) return;
    // The first selected node decides, under a selection of many as of one: the editor shows
    // the guest of the list's first selected node (its caption names that guest), not the one
    // picked last; a group first leaves the editor as it is.
    TQV_Guest* picked = list->SelectedGuest();
    TQV_Guest* shown = FGuestForm->Guest();
    if (!picked || picked == shown) return;
    const QScopedValueRollback<bool> following(FGuestFormFollowing, true);
    // Read-only; edits of the guest shown are applied or dropped first (the editor asks). A
    // planner who answered that question was editing and goes on with the guest picked (the
    // second click of her double-click went to the question): he comes to be edited, as far as
    // she may edit him.
    const bool asks = FGuestForm->Guest() && FGuestForm->Frame()->IsModified();
    if (FGuestForm->SetGuest(picked, asks && picked->UserAuthorized())) return;
    // Kept (Cancel): the list goes back to the guest being edited.
    list->SelectGuest(shown, false, true);
    list->SetFocusedNode(list->GuestNode(shown));
}

// ---- What plan objects ask -----------------------------------------------------------------

void TQVGuestWindows::SetEModified(bool value) {
    if (FHooks.SetEModified) FHooks.SetEModified(value);
}

void TQVGuestWindows::NotifySeatListChange(qint32 param) {
    FShell.NotifySeatListChange(param != 0);
}

float TQVGuestWindows::GetSeatDistance() {
    // Without settings: the default distance of 150 cm.
    return FHooks.GetSeatDistance ? FHooks.GetSeatDistance() : 150.0f;
}

void TQVGuestWindows::UpdateGuestTree() {
    if (FGuestTreeForm) FGuestTreeForm->Update();
    if (FGuestTreeForm2) FGuestTreeForm2->Update();
}

void TQVGuestWindows::ShowStatusText(const QString& text) {
    FShell.ShowStatusText(text);
}

void TQVGuestWindows::UpdateSeatTree() {
    if (FSeatTreeForm) FSeatTreeForm->Update();
}

void TQVGuestWindows::SeatingChanged() {
    // Seatings read or made on another thread (none is shown) are not this window's business.
    if (FSeatingPassDue || QThread::currentThread() != thread()) return;
    FSeatingPassDue = true;
    QMetaObject::invokeMethod(this, &TQVGuestWindows::FollowSeating, Qt::QueuedConnection);
}

void TQVGuestWindows::FollowSeating() {
    FSeatingPassDue = false;
    IQVDataServices* services = GetDataServices();
    if (services && services->IsLoading()) return;
    if (services && (services->InListUpdate() || services->IsSyncing() || services->IsImporting())) {
        FSeatingPassDue = true;
        QTimer::singleShot(kBulkChangeWaitMs, this, &TQVGuestWindows::FollowSeating);
        return;
    }
    for (TFormGuestTreeBase* form : {static_cast<TFormGuestTreeBase*>(FGuestTreeForm.data()),
                                     static_cast<TFormGuestTreeBase*>(FGuestTreeForm2.data())})
        if (form) form->GuestTreeviewFrame()->FollowSeating();
    if (FSeatTreeForm) FSeatTreeForm->SeatTreeviewFrame()->FollowSeating();
    // The matrix filters and sorts its guests by their seats too; hidden, it is only marked to
    // be rebuilt when shown.
    if (FRelationMatrixForm) FRelationMatrixForm->ScheduleUpdate();
    if (FHooks.HighlightSeating) FHooks.HighlightSeating();
    FShell.ScheduleActionUpdate();
}

void TQVGuestWindows::GuestRecordChanged(TQV_Guest* guest) {
    if (FGuestFormFollowDue || !FGuestForm || FGuestForm->Guest() != guest || QThread::currentThread() != thread())
        return;
    FGuestFormFollowDue = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FGuestFormFollowDue = false;
            if (FGuestForm) FGuestForm->FollowGuest();
        },
        Qt::QueuedConnection);
}

void TQVGuestWindows::UpdateRelationMatrix() {
    if (FRelationMatrixForm) FRelationMatrixForm->ScheduleUpdate();
}

bool TQVGuestWindows::UpdateQuickEntryGuest(TQV_Guest* guest) {
    if (!FQuickEntryForm) return false;
    FQuickEntryForm->UpdateGuest(guest);
    return true;
}

void TQVGuestWindows::DoFindGuestSeat(TQV_Guest* guest) {
    if (FHooks.FindGuestSeat) FHooks.FindGuestSeat(guest);
}

void TQVGuestWindows::SelectGuestInList(TQV_Guest* guest, bool bToggle, bool bExclusive) {
    if (!guest || !FGuestTreeForm) return;
    if (TGuestTreeviewFrame* frame = FGuestTreeForm->GuestTreeviewFrame()) frame->SelectGuest(guest, bToggle, bExclusive);
}

// An event database keeps the pictures its plans show: a picture it holds is read from it, and
// one it does not hold yet is loaded from its file and stored in it as PNG, so that the event
// shows it on any computer and after the file is gone. Pictures of the program's own image
// folder always come from there. A picture of the database is read within the bound of a
// picture file and decoded by the program's picture loader with its limits; one that cannot be
// shown is named once and not read again while the event stays open (a room is painted
// often), unless its file turns up to take its place.
QImage TQVGuestWindows::LoadImage(const QString& name, const QString& subfolder) {
    if (name.isEmpty()) return {};
    QString relative = name;
    const QString database = FHooks.EventDatabaseFile ? FHooks.EventDatabaseFile() : QString();
    if (database.isEmpty() || ExtractRelativeImagePath(relative, subfolder))
        return IQVPlanShell::LoadImage(relative, subfolder);
    const QString key = database + QChar(0) + name;
    TImageRefusal refusal = TImageRefusal::None;
    if (!FRefusedPictures.contains(key)) {
        try {
            QImage stored;
            {
                QByteArray bytes;
                TDBEventFile db;
                db.SetQVEventFileName(database);
                switch (db.ReadBinaryData(bytes, name, MaxImageFileSize)) {
                case TDBRead::Missing:
                    break;
                case TDBRead::TooLarge:
                    refusal = TImageRefusal::TooLarge;
                    break;
                case TDBRead::Read:
                    stored = LoadImageFromData(bytes, name, &refusal);
                    break;
                }
            }
            if (!stored.isNull()) return stored.convertToFormat(QImage::Format_ARGB32);
        } catch (const EQVError&) {
            // A database that cannot be read: the picture file still shows.
        } catch (const std::bad_alloc&) {
            refusal = TImageRefusal::OutOfMemory;
        }
    }
    const QImage image = IQVPlanShell::LoadImage(name, subfolder);
    if (image.isNull()) {
        if (refusal != TImageRefusal::None) RefusePicture(key, name, refusal);
        return image;
    }
    // The file shows: it is kept in the database, in place of what could not be read there.
    FRefusedPictures.remove(key);
    try {
        const QByteArray png = ImageToPngStream(image);
        if (!png.isEmpty()) {
            TDBEventFile db;
            db.SetQVEventFileName(database);
            db.SaveBinaryData(name, png);
        }
    } catch (const EQVError&) {
        // A database that cannot be written: the picture still shows.
    } catch (const std::bad_alloc&) {
    }
    return image;
}

void TQVGuestWindows::RefusePicture(const QString& key, const QString& name, TImageRefusal refusal) {
    FRefusedPictures.insert(key);
    const QString reason = ImageRefusalText(refusal);
    TQVLogger::Log(QStringLiteral("The picture %1 kept in the event database is not shown: %2").arg(name, reason));
    // One message for the pictures found in one turn of the event loop, after the paint that
    // found them. The name is cut in front, so that the file name and the reason stay.
    QString shown = QDir::toNativeSeparators(name);
    const qsizetype room = std::max<qsizetype>(kShownNameLength - reason.size() - 2, 12);
    if (shown.size() > room) shown = QChar(0x2026) + shown.right(room - 1);
    if (FPicturesToName.isEmpty())
        QTimer::singleShot(0, this, [this] {
            const QStringList names = std::exchange(FPicturesToName, {});
            if (!names.isEmpty())
                ShowWarningFmt(QStringLiteral("EVENTDB_PICTURES_NOT_SHOWN"), {ShortNameList(names)});
        });
    FPicturesToName.append(shown + QStringLiteral(": ") + reason);
}

void TQVGuestWindows::ForgetRefusedPictures() {
    FRefusedPictures.clear();
}

} // namespace qv
