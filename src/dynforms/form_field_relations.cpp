/*
 * Shows a guest's relations in a grid and stores them as entries of the form "guest id:code",
 * separated by "|". SetData splits the text into fContents and Rebuild fills the grid from it;
 * changes in the grid go out through FieldChange, and GetData reads the grid. Guests dropped on
 * the grid are added as links and then pass through SetData again, so that fContents and the grid
 * agree.
 */
#include "dynforms/form_field_relations.h"

#include "dynforms/dynamic_frame.h"
#include "eventdata/event.h"
#include "eventdata/form_program.h"
#include "eventdata/guid_field_text.h"
#include "guestviews/relations_grid.h"
#include "plan/guest.h"
#include "plan/guest_drag_object.h"
#include "shell/window_shell.h"
#include "views/drop_server_check.h"

#include <QDragMoveEvent>
#include <QDropEvent>

namespace qv {

namespace {

// Asked for anew at each use and not stored; it is null without a shell, and callers must expect
// that.
TQV_Event* RelationFieldEvent() {
    IQVWindowShell* shell = WindowShell();
    return shell ? shell->EventData() : nullptr;
}

} // namespace

TFormField_RelationGrid::TFormField_RelationGrid(const TFormFieldArgs& a) : TFormFieldLabelled(a) {
    bool ok = false;
    const int rows = FormAttribute(a.attribs, QStringLiteral("@rowcount")).toInt(&ok);
    // A missing, unreadable or out-of-range row count leaves the default of FRowCount.
    if (ok && rows > 0 && rows <= 100) FRowCount = rows;
}

TRelationsGrid* TFormField_RelationGrid::Grid() const {
    return qobject_cast<TRelationsGrid*>(fControlWidget.data());
}

void TFormField_RelationGrid::Instantiate() {
    auto* grid = new TRelationsGrid(OwnerWidget(), FRowCount);
    grid->setObjectName(fid);
    PlaceControl(grid, grid->height(), false);
    grid->setFixedSize(std::max(grid->width(), fwidth), grid->height());
    grid->OnChange = [this](TRelationsFrame*) { FieldChange(); };
    grid->OnDragOver = [this](QDragMoveEvent* e) { DragOver(e); };
    grid->OnDragDrop = [this](QDropEvent* e) { DragDrop(e); };
    UpdateControlState();
}

// Turns a code into a signed level: "L3" gives 3, and any other first letter makes it negative, so
// "D3" gives -3. Only one digit is read, and a missing one, like an empty code, counts as 5.
int TFormField_RelationGrid::LevelOfCode(const QString& code) {
    if (code.isEmpty()) return 5;
    const int level = code.size() > 1 && code.at(1).isDigit() ? code.at(1).digitValue() : 5;
    return code.at(0).toUpper() == u'L' ? level : -level;
}

void TFormField_RelationGrid::SetData(const QString& datval) {
    fContents.clear();
    TQV_Event* event = RelationFieldEvent();
    for (const QString& entry : datval.split(u'|', Qt::SkipEmptyParts)) {
        const qsizetype colon = entry.indexOf(u':');
        const QUuid guid = FieldTextToGUID((colon < 0 ? entry : entry.left(colon)).trimmed());
        TQV_Guest* guest = event ? event->GetGuest(guid) : nullptr;
        // The text is kept even when the guest is unknown, so GetData can return it unchanged
        // while there is no grid. The null id makes Rebuild pass over the entry.
        fContents.append({entry, guest ? guid : QUuid()});
    }
    Rebuild();
}

void TFormField_RelationGrid::Rebuild() {
    TRelationsGrid* grid = Grid();
    if (!grid) return;
    if (auto* edited = dynamic_cast<TQV_Guest*>(FFrame ? FFrame->UserData() : nullptr)) grid->SetGuest(edited);
    TQV_Event* event = RelationFieldEvent();
    grid->BeginUpdate();
    grid->Clear();
    for (const TEntry& entry : fContents) {
        // Entries hold only the id, and the guest is looked up again here, so no pointer to a
        // deleted guest is kept.
        TQV_Guest* guest = event && !entry.Guest.isNull() ? event->GetGuest(entry.Guest) : nullptr;
        if (!guest) continue;
        const qsizetype colon = entry.Text.indexOf(u':');
        grid->AddGuestLink(guest, LevelOfCode(colon < 0 ? QStringLiteral("L5") : entry.Text.mid(colon + 1).trimmed()));
    }
    grid->EndUpdate();
    grid->SetEnabled(EffectivelyEnabled());
}

QString TFormField_RelationGrid::GetData() const {
    TRelationsGrid* grid = Grid();
    if (grid) return grid->GetControlData();
    QStringList texts;
    for (const TEntry& entry : fContents) texts.append(entry.Text);
    return texts.join(u'|');
}

bool TFormField_RelationGrid::GetControlSize(QSize& cs) const {
    if (!fControlWidget) return false;
    cs = QSize(fControlWidget->width() + flwidth, FRowCount * 23);
    return true;
}

bool TFormField_RelationGrid::SetFocus() {
    if (fControlWidget && EffectivelyEnabled() && fControlWidget->isEnabled()) fControlWidget->setFocus();
    return false;
}

void TFormField_RelationGrid::UpdateControlState() {
    if (TRelationsGrid* grid = Grid()) grid->SetEnabled(EffectivelyEnabled());
}

void TFormField_RelationGrid::DragOver(QDragMoveEvent* event) {
    const auto* drag = dynamic_cast<const TGuestDragObject*>(event->mimeData());
    TQV_GuestBase* self = FFrame ? FFrame->UserData() : nullptr;
    // Drags that are not guest drags give null here. The edited guest alone is refused, but a
    // group of guests that includes him is accepted, and DragDrop leaves him out.
    if (!drag || !EffectivelyEnabled() || drag->Count() == 0 || (drag->Count() == 1 && drag->guest() == self)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void TFormField_RelationGrid::DragDrop(QDropEvent* event) {
    const auto* drag = dynamic_cast<const TGuestDragObject*>(event->mimeData());
    TRelationsGrid* grid = Grid();
    TQV_Event* open = RelationFieldEvent();
    if (!drag || !grid || !open || !EffectivelyEnabled()) return;
    TQV_GuestBase* self = FFrame ? FFrame->UserData() : nullptr;
    // Nobody another user deleted while the drag ran becomes a partner.
    const QList<TQV_Guest*> live = drag->GuestsStillThere(open);
    const TDropServerCheck server({}, QList<IQV_RESTObject*>(live.cbegin(), live.cend()));
    bool added = false;
    for (TQV_Guest* guest : live) {
        // The edited guest is never his own partner.
        if (guest == self || server.Gone(guest)) continue;
        // Dropping a guest here also marks him as invited. The link starts at level 5, the same as
        // the code "L5".
        guest->SetInvited(true);
        grid->AddGuestLink(guest, 5);
        added = true;
    }
    // With nobody added, the drop is not accepted and the form hears of no change.
    if (!added) return;
    event->acceptProposedAction();
    FieldChange();
    SetData(grid->GetControlData());
}

} // namespace qv
