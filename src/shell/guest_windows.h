#pragma once

// The guest windows of the main window: both guest lists, the seat tree, the guest editor, the
// quick entry and the relation matrix. They are made at start-up and docked, follow the model's
// repaint requests and the language, and answer what plan objects ask of them (the plan shell):
// the guest editor letting go of a guest, the quick entry's rows, the seat finder, the
// selection of a guest in the list, and the pictures of plan objects.

#include "foundation/image_helpers.h"
#include "plan/plan_services.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>

class QTabWidget;

namespace qv {

class IQVWindowShell;
class TDockableForm;
class TFormGuestTree;
class TFormGuestTree2;
class TFormRelationMatrix;
class TFormSeatTree;
class TGuestForm1;
class TQuickEntryForm;

class TQVGuestWindows : public QObject, public IQVPlanShell {
    Q_OBJECT
public:
    // What the guest windows need of other parts of the shell.
    struct THooks {
        // The event's modified flag (with the caption) and the seat distance of the settings.
        std::function<void(bool)> SetEModified;
        std::function<float()> GetSeatDistance;
        // The file of the open event when it is an event database; empty otherwise.
        std::function<QString()> EventDatabaseFile;
        // Shows a tool window again where it belongs (its page, the left panel) or closes it.
        std::function<void(TDockableForm*, bool)> ShowToolWindow;
        // Finds a seated guest's seat in the room views.
        std::function<void(TQV_Guest*)> FindGuestSeat;
        // The room views' seat highlighting takes up a change of who sits where.
        std::function<void()> HighlightSeating;
    };

    TQVGuestWindows(IQVWindowShell& shell, THooks hooks);
    ~TQVGuestWindows() override;

    // Makes and docks the guest lists, the seat tree and the (hidden) relation matrix; pages is
    // the main window's page control.
    void CreateWindows(QTabWidget* pages);
    // Frees every guest window (before the listener lists and the event go).
    void DestroyWindows();
    // Every guest window takes up the current language, and so do the page captions.
    void ApplyLanguage();

    // The first guest list (left panel), the second guest list, the seat tree and the relation
    // matrix (pages); null until CreateWindows made them.
    TFormGuestTree* GuestTreeForm() const;
    TFormGuestTree2* GuestTreeForm2() const;
    TFormSeatTree* SeatTreeForm() const;
    TFormRelationMatrix* RelationMatrixForm() const;
    // The guest editor; null until a guest is first edited. EnsureGuestForm makes it as a page.
    TGuestForm1* GuestForm() const;
    TGuestForm1* EnsureGuestForm();
    // The quick entry; null until it is first shown. EnsureQuickEntryForm makes it as a page,
    // following the first guest list's selection while it is shown.
    TQuickEntryForm* QuickEntryForm() const;
    TQuickEntryForm* EnsureQuickEntryForm();
    // The main window's page control; null before CreateWindows.
    QTabWidget* Pages() const;

    // ---- IQVPlanShell ----
    void SetEModified(bool value) override;
    void NotifySeatListChange(qint32 param) override;
    float GetSeatDistance() override;
    const void* GuestListTree(int) override { return nullptr; }
    void UpdateGuestTree() override;
    void ShowStatusText(const QString& text) override;
    void UpdateSeatTree() override;
    // The lists follow the seating once the event loop turns: one pass however many seats
    // changed (FollowSeating).
    void SeatingChanged() override;
    // The guest editor follows a change of the guest it shows once the event loop turns.
    void GuestRecordChanged(TQV_Guest* guest) override;
    // The relation matrix rebuilds once the event loop is idle.
    void UpdateRelationMatrix() override;
    bool UpdateQuickEntryGuest(TQV_Guest* guest) override;
    // The guest editor lets go of the guest it shows before a command changes that guest
    // (asking about unapplied edits; false when they are kept), and shows it again, read-only,
    // afterwards.
    bool ReleaseGuestFromForm(TQV_Guest* guest) override;
    void ShowGuestInForm(TQV_Guest* guest) override;
    void DoFindGuestSeat(TQV_Guest* guest) override;
    void SelectGuestInList(TQV_Guest* guest, bool bToggle, bool bExclusive) override;
    // Pictures of plan objects; those of an event database are kept inside it.
    QImage LoadImage(const QString& name, const QString& subfolder) override;
    // Another event is shown: its pictures are read from its database again, even those of
    // the same names that could not be shown before.
    void ForgetRefusedPictures();

private:
    // The picture name of the event database cannot be shown: it is not read from there again
    // (key: the database and the name), and it is named in a message after this turn of the
    // event loop, with the pictures refused with it.
    void RefusePicture(const QString& key, const QString& name, TImageRefusal refusal);
    // The guest editor follows the guest picked in the first guest list.
    void GuestFormFollowList();
    // After a change of who sits where: each guest list and the seat tree filters again when
    // its filter is on, and they repaint; the relation matrix, the room views' seat
    // highlighting, the commands and the counters follow. While the
    // event is read nothing is done (the lists are filled afresh after); during a bulk change
    // (a seating command, an import, a synchronisation) the pass waits until it is over.
    void FollowSeating();

    IQVWindowShell& FShell;
    THooks FHooks;
    QPointer<QTabWidget> FPages;
    // Guarded: a window closed for good (or freed by a test) leaves null behind.
    QPointer<TFormGuestTree> FGuestTreeForm;
    QPointer<TFormGuestTree2> FGuestTreeForm2;
    QPointer<TFormSeatTree> FSeatTreeForm;
    QPointer<TFormRelationMatrix> FRelationMatrixForm;
    QPointer<TGuestForm1> FGuestForm;
    // The guest the editor let go of last (compared only, never followed).
    const TQV_Guest* FReleasedFromForm = nullptr;
    bool FGuestFormFollowing = false; // the editor is taking the list's guest
    bool FSeatingPassDue = false;     // FollowSeating is on its way
    bool FGuestFormFollowDue = false; // the editor is about to follow its guest's record
    QPointer<TQuickEntryForm> FQuickEntryForm;
    QSet<QString> FRefusedPictures;
    QStringList FPicturesToName;
};

} // namespace qv
