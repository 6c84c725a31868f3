#pragma once

// The dockable windows of the guest lists and the seat tree. The first guest list docks at the
// bottom of the left panel and carries the main window's guest commands; the second is an
// independent guest list (own columns, menus, filter, view mode, sorting and find state) that
// docks as a page; the seat tree docks as a page. Closing hides a window and docks it back.

#include "controls/dockable_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/seat_tree_frame.h"

namespace qv {

// The second guest list's frame: its own identifiers and the reserved DATABASE entry.
class TGuestTreeviewFrame2 : public TGuestTreeviewFrame {
    Q_OBJECT
public:
    explicit TGuestTreeviewFrame2(QWidget* parent = nullptr);
    void InitIds() override;
};

class TFormGuestTreeBase : public TDockableForm {
    Q_OBJECT
public:
    TGuestTreeviewFrame* GuestTreeviewFrame() const { return FFrame; }
    // The main window's command of that name on this window's frame: runs it (execute) or
    // brings the main window's action in line with the frame's (update).
    void ExecuteCommand(const QString& name);
    void UpdateCommand(const QString& name, QAction* target);
    void UpdateFormUIL();
    void UpdateFormColors() { if (FFrame) FFrame->UpdateFormColors(); }
    // Repaints the tree.
    void Update();
    // The names of the commands the window passes from the main window to its frame.
    static const QStringList& CommandNames();

protected:
    TFormGuestTreeBase(TDockKind kind, const QString& captionid, TGuestTreeviewFrame* frame, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;
    QString FCaptionID;
    TGuestTreeviewFrame* FFrame = nullptr;
};

class TFormGuestTree : public TFormGuestTreeBase {
    Q_OBJECT
public:
    explicit TFormGuestTree(QWidget* parent = nullptr);
};

class TFormGuestTree2 : public TFormGuestTreeBase {
    Q_OBJECT
public:
    explicit TFormGuestTree2(QWidget* parent = nullptr);
};

class TFormSeatTree : public TDockableForm {
    Q_OBJECT
public:
    explicit TFormSeatTree(QWidget* parent = nullptr);
    TSeatTreeviewFrame* SeatTreeviewFrame() const { return FFrame; }
    void UpdateFormUIL();
    void Update();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TSeatTreeviewFrame* FFrame = nullptr;
};

} // namespace qv
