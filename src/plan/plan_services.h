#pragma once

// What the plan objects use of the views, the main window and the guest windows. The model
// declares these small interfaces; the shell installs its implementations at start-up and tests
// install fakes. Until something is installed a built-in stand-in answers: nothing is shown,
// prompts are cancelled, the seat distance is the default.

#include "plan/plan_types.h"

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QStringList>

namespace qv {

class TQV_Guest;
class TQV_Object;

// ---- Process-wide paint state --------------------------------------------------------------

// The view mode of the view being painted; set by the paint routines of the room view, the
// table designer and the main window's object rendering before any plan object draws.
extern TViewmode PaintViewMode;

// Advanced by one on every tick of the main window's blink timer (500 ms); seats draw their
// blinking marks by its parity.
extern qint32 BlinkCounter;

// ---- Views ---------------------------------------------------------------------------------

// A view that shows a room or the table designer's root (the room view window and the table
// designer's view implement it). The root group keeps the views registered with it.
class IQVPlanView {
public:
    virtual ~IQVPlanView() = default;
    // The shown object tree gained or lost an object: the view marks its tree changed (and the
    // event modified) and its canvas forgets the object of its open context menu.
    virtual void TreeChanged() = 0;
    // Repaints the canvas later.
    virtual void InvalidateView() = 0;
    // Scrolls the object into sight with a margin of 60 view units on every side.
    virtual void ScrollIntoView(TQV_Object* obj) = 0;
    // Makes the object blink (the seat finder).
    virtual void SetBlinkObject(TQV_Object* obj) = 0;
};

// ---- Main window and guest windows ---------------------------------------------------------

// The services of the main window and the guest windows that plan objects call.
class IQVPlanShell {
public:
    virtual ~IQVPlanShell() = default;

    // Marks the event modified and updates the window caption.
    virtual void SetEModified(bool value) = 0;
    // Tells the seat-list listeners, unless the window is loading, synchronising or inside a
    // list update. The stand-in hands WM_SEATLISTCHANGE to the seat-list listeners of the data
    // services unless they report loading.
    virtual void NotifySeatListChange(qint32 param) = 0;
    // The seat distance setting "SYS_SEATDISTANCE" (centimetres, default 150) times the seat
    // scale factor, in plan units.
    virtual float GetSeatDistance() = 0;
    // New rectangles, rounded rectangles and ellipses are drawn shapes; always true.
    virtual bool UseNewShapes() { return true; }

    // The prompts go through the program's prompt service (the message and value dialogs
    // once the shell has installed them; nobody answers before).
    // The dynamic prompt form of formkey with value as "QUERYRESULT": true and the edited
    // value when the user confirms, false with the value unchanged when the user cancels.
    virtual bool PromptValue(const QString& formkey, QString& value);
    // The same with the three values "QUERYRESULT1" to "QUERYRESULT3".
    virtual bool PromptValues3(const QString& formkey, QString& value1, QString& value2,
                               QString& value3);
    // The localised information message of msgid, formatted with args, in a modal box with an
    // OK button.
    virtual void ShowInformationFmt(const QString& msgid, const QStringList& args,
                                    qint32 helpcontext);

    // The guest-list tree of one of the two guest-list windows (index 0 or 1); nullptr when that
    // window does not exist. Plan objects only compare trees with it.
    virtual const void* GuestListTree(int index) = 0;
    // Repaints the guest tree of the guest-list window, when it exists.
    virtual void UpdateGuestTree() = 0;
    // Repaints the seat tree, when the seat tree window exists.
    virtual void UpdateSeatTree() = 0;
    // Who sits where changed, by whatever path (a drop, a move, an unseat, a seat or table
    // deleted, a seating from the server): the lists that show it, or filter by it, follow
    // once the event loop turns. Nothing here.
    virtual void SeatingChanged() {}
    // A field of the guest's record was set (by the quick entry, a command, the server): a
    // window showing the guest follows once the event loop turns. Nothing here.
    virtual void GuestRecordChanged(TQV_Guest* guest) { Q_UNUSED(guest); }

    // The localised question of msgid, formatted with args, with Yes and No: true for Yes.
    // Without an answer (no dialogs yet, or Escape) it counts as No.
    virtual bool AskYesNo(const QString& msgid, const QStringList& args);
    // The guest form lets go of the guest when it shows it; false when its pending edits
    // refuse. ShowGuestInForm shows it there again afterwards.
    virtual bool ReleaseGuestFromForm(TQV_Guest* guest) {
        Q_UNUSED(guest);
        return true;
    }
    virtual void ShowGuestInForm(TQV_Guest* guest) { Q_UNUSED(guest); }
    // Updates the guest's row of the quick-entry window; false when that window does not
    // exist.
    virtual bool UpdateQuickEntryGuest(TQV_Guest* guest) {
        Q_UNUSED(guest);
        return false;
    }
    // Rebuilds the relation matrix window when it is open.
    virtual void UpdateRelationMatrix() {}
    // Shows the line in the main window's status bar until the next one (nothing here).
    virtual void ShowStatusText(const QString& text) { Q_UNUSED(text); }
    // Recomputes the seating score of every guest of the open event (nothing without one);
    // between guests it takes the breath a TScoreBreath in force offers.
    virtual void UpdateGuestScores();
    // Finds a seated guest's seat: the room's page comes to the front, the seat scrolls into
    // view and blinks, and the guest's related seated guests are marked.
    virtual void DoFindGuestSeat(TQV_Guest* guest) { Q_UNUSED(guest); }
    // Selects the guest in the guest list (a click on a seated guest in a room view): toggled
    // with bToggle, the only selected one with bExclusive.
    virtual void SelectGuestInList(TQV_Guest* guest, bool bToggle, bool bExclusive) {
        Q_UNUSED(guest);
        Q_UNUSED(bToggle);
        Q_UNUSED(bExclusive);
    }
    // The picture of that name in the image sub-folder; a null image when it cannot be
    // loaded. Here from the file; the shell also keeps pictures inside an event database.
    virtual QImage LoadImage(const QString& name, const QString& subfolder);
};

// While one is alive on the window's thread, the score update of all guests calls its function
// between guests: a long command that updates the scores in its course (the seating) lets the
// window's event loop turn meanwhile. Whatever the function does, the event loop also gets its
// turn whenever the update has held the window's thread for a slice (kSliceMs), so that no
// stretch of the update keeps the window from answering, however long each guest takes. The
// innermost one is in force.
class TScoreBreath {
public:
    static constexpr qint64 kSliceMs = 6;
    TScoreBreath(void (*breathe)(void*), void* context);
    ~TScoreBreath();
    TScoreBreath(const TScoreBreath&) = delete;
    TScoreBreath& operator=(const TScoreBreath&) = delete;
    static void Take();

private:
    TScoreBreath* FOuter;
    void (*FBreathe)(void*);
    void* FContext;
    bool FOnWindowThread;
    QElapsedTimer FSlice;
};

// Installs the shell's services (not owned); nullptr restores the built-in stand-in.
void SetPlanShell(IQVPlanShell* shell);
IQVPlanShell& PlanShell();

// Given the guest-list tree of one guest-list window, the tree of the other; nullptr when
// either window does not exist or the tree belongs to neither.
const void* GetOtherGuestListTree(const void* tree);

} // namespace qv
