/*
 * Builds a form's ticket tree, print or mail, and hands the field's value to it as a search;
 * Instantiate creates the frame the other methods work on.
 */
#include "dynforms/form_field_ticketsel.h"

#include "eventdata/form_program.h"

namespace qv {

TFormField_TicketSel::TFormField_TicketSel(const TFormFieldArgs& a) : TFormFieldLabelled(a) {
    // Only the exact lower-case "mail" gives the mail tree; any other text gives print.
    FNature = FormAttribute(a.attribs, QLatin1String("@nature")) == QLatin1String("mail") ? tsnMail : tsnPrint;
    FDetailsPrompt = FormAttribute(a.attribs, QLatin1String("@detail-prompt"));
}

// Null before Instantiate, which stores nothing but ticket frames here, so the cast holds.
TTicketSelFrame* TFormField_TicketSel::Frame() const {
    return static_cast<TTicketSelFrame*>(fControlWidget.data());
}

void TFormField_TicketSel::Instantiate() {
    TTicketSelFrame* frame = FNature == tsnMail ? new TMailTicketSelFrame(OwnerWidget()) : new TTicketSelFrame(OwnerWidget());
    frame->setObjectName(fid.isEmpty() ? QStringLiteral("TICKETSEL") : fid);
    PlaceControl(frame, fheight, false);
    if (fwidth > 0) frame->resize(fwidth, frame->height());
    UpdateControlState();
}

void TFormField_TicketSel::SetData(const QString& datval) {
    if (TTicketSelFrame* frame = Frame()) frame->SetESelString(datval);
}

bool TFormField_TicketSel::GetControlSize(QSize& cs) const {
    if (!fControlWidget) return false;
    // PlaceControl moves the frame right by flwidth even without a caption: width 200 and flwidth
    // 80 take 280.
    cs = QSize(fControlWidget->width() + flwidth, fControlWidget->height());
    return true;
}

void TFormField_TicketSel::UpdateControlState() {
    if (TTicketSelFrame* frame = Frame()) frame->setEnabled(EffectivelyEnabled());
}

} // namespace qv
