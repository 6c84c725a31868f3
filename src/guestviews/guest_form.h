#pragma once

// The guest editor: one dynamic frame built from the form "GUESTDATA" edits a working copy of
// one guest's data set. Applying writes the copy into the guest and runs the main window's
// "GUESTDATACHANGE" command. The frame finds the editor's named actions (name building, age,
// escort and role helpers, defaulting, the modify button) when a field of the form names them.

#include "controls/dockable_form.h"

#include <QDate>
#include <QUuid>

class QAction;
class QEventLoop;
class QMenu;

namespace qv {

class TdynamicFrame;
class TGenericDataSet;
class TQV_Guest;

// The named actions' rules on a guest record, kept apart so they can be checked alone.
namespace guestform {
// FIRSTNAME (after TITLE2 when includeTitle2), then SECONDNAME and SURNAME, each trimmed; only
// non-empty parts are joined, by one blank.
QString BuildName(const TGenericDataSet& data, bool includeTitle2);
// The age in whole years on `today` of the ISO birth date; -1 when there is no date, the text
// is no date or the date lies after today (the age then stays as it is: no birth date is no
// statement about the age, and a guest aged 0 is a baby).
int CalcAge(const QString& isoBirthDate, QDate today);
// "ESCORTLINK" from "ESCORT" and back.
QString EscortLink(const QString& escort);
QString EscortFromLink(const QString& link);
// The role id "EVENTROLE" names: 0 when it is no number, -1 (no role) outside -1 to 1023.
int EventRoleId(const QString& text);
} // namespace guestform

class TGuestForm1 : public TDockableForm {
    Q_OBJECT
public:
    explicit TGuestForm1(QWidget* parent = nullptr);
    ~TGuestForm1() override;

    // Shows the guest (none clears the form) and enables the form when enable is true. When
    // another guest replaces one with unapplied edits, asks "GUESTDATA_MODIFIED_APPLY": Yes
    // applies, No drops the edits, Cancel returns false and keeps guest and edits.
    bool SetGuest(TQV_Guest* guest, bool enable);
    TQV_Guest* Guest() const { return FGuest; }
    // The guest shown was changed elsewhere (renamed in the quick entry, say): the fields
    // without an unapplied edit show what the guest holds now, and so does the caption.
    void FollowGuest();
    // Whether the form takes input.
    bool FormEnabled() const;
    // Builds the form again in the current language and binds the guest again.
    void UpdateFormUIL();

    TdynamicFrame* Frame() const { return fdynform; }
    QAction* FindFormAction(const QString& name) const;
    // The context menu ("GUESTFORM_CONTEXTMENU").
    QMenu* PopupMenu() const { return GuestFormPopupMenu; }
    // The size the window takes when it floats.
    QSize UndockedSize() const { return FUndockedSize; }

protected:
    // modal: the dialog variant, which neither docks nor has a context menu.
    TGuestForm1(bool modal, QWidget* parent);
    bool event(QEvent* e) override;
    // Closing a page or a floating editor docks it back as a page.
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // After the frame wrote the working copy into the guest.
    void DynamicFormApplyData();

private:
    void BuildForm();
    // "Guest data" and the name of the guest shown, or "Guest data" alone while no guest is
    // shown, as window title and page tab: every change of the guest shown, of its name and of
    // the language comes here (the shell's pages take the window title).
    void UpdateCaption();
    // The shown guest when it still belongs to the current event.
    bool GuestIsLive() const;
    // Lets a guest that no longer exists go, edits and all.
    void ForgetGuest();
    void SetLocal(const QString& fid, const QString& value, bool notify);
    QString Local(const QString& fid) const;

    void BuildNameExecute();
    void CalcAgeExecute();
    void EscortUpdateExecute();
    void EscortLinkUpdateExecute();
    void ImageSelUpdateExecute();
    void DefaultingExecute();
    void ModifyButtonExecute();
    void RoleUpdateExecute();

    TdynamicFrame* fdynform = nullptr;
    TQV_Guest* FGuest = nullptr;
    QUuid FGuestGuid;
    // The guest's name, to say which guest went.
    QString FGuestName;
    QList<QAction*> FActions;
    QAction* FModifyButton = nullptr;
    // The age a birth date replaced, given back when the date is cleared again, and the age the
    // date gave (an age typed since stays); FAgeFromDate while the form holds such an age.
    bool FAgeFromDate = false;
    QString FAgeBeforeDate;
    QString FAgeOfDate;
    QMenu* GuestFormPopupMenu = nullptr;
    QSize FUndockedSize;
    bool FModal = false;
};

// The guest editor as a modal dialog (the ticket selection edits one guest in it): applying
// the form closes it with OK, reverting with Cancel. It is framed as a dialog, with its title and
// close box; its close box, Escape and Ctrl+W leave it, Return applies it. Edits not applied are
// asked about on the way out, as when another guest replaces them.
class TModalGuestForm1 : public TGuestForm1 {
    Q_OBJECT
public:
    explicit TModalGuestForm1(QWidget* parent = nullptr);

    // Shows the guest (editable unless the user lacks the right to his category) in front of the
    // window of over (when given), focused, and
    // waits until the form is applied (mrOk), reverted or the dialog closed (mrCancel).
    int ShowModal(TQV_Guest* guest, QWidget* over = nullptr);
    int ModalResult() const { return FModalResult; }
    // Whether the form shows a guest with edits not applied.
    bool HoldsEdits() const;
    // Asks about the edits not applied ("GUESTDATA_MODIFIED_APPLY"): Yes applies them, No drops
    // them, and either ends the form; Cancel (or a text the form cannot take) returns false and
    // keeps the form open with them. True at once without edits, the form left open.
    bool LeaveFormCheck();
    // The forms shown now, in front of the windows they were asked from.
    static QList<TModalGuestForm1*> ShownForms();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Finish(int result);

    QEventLoop* FLoop = nullptr;
    int FModalResult = 0;
};

} // namespace qv
