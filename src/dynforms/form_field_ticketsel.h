#pragma once

// The form field that holds a ticket selection tree: the print tree, or the mail tree when the
// field's "@nature" is "mail". Its value is the tree's search ("group|name" or a name pattern);
// the field writes nothing back.

#include "dynforms/form_field_types.h"
#include "guestviews/ticket_tree_frame.h"

namespace qv {

class TFormField_TicketSel : public TFormFieldLabelled {
public:
    explicit TFormField_TicketSel(const TFormFieldArgs& a);
    void Instantiate() override;
    void SetData(const QString& datval) override;
    QString GetData() const override { return QString(); }
    bool GetControlSize(QSize& cs) const override;
    bool SetFocus() override { return true; }
    void UpdateControlState() override;

    TTicketSelNature Nature() const { return FNature; }
    TTicketSelFrame* Frame() const;

private:
    TTicketSelNature FNature = tsnPrint;
    QString FDetailsPrompt;
};

} // namespace qv
