/*
 * Moves entries between two form fields through a pair of actions with a button for each. A click
 * triggers the action, the action runs the transfer, and a change of the action's enabled state is
 * copied back to its button. That state follows the selections: the lists' selection signals lead
 * to UpdateActions, which first has Resolve look up missing fields and connect the signals. Each
 * transfer refreshes the state before it acts and again afterwards.
 */
#include "exchange/ui/transfer_buttons.h"

#include "dynforms/form_field_lists.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

// The cast gives null for a null field as well as for one of another kind, so one test of the
// result covers both.
TFormField_ListBox* AsListBox(TFormField* field) { return dynamic_cast<TFormField_ListBox*>(field); }
TFormField_ListView* AsListView(TFormField* field) { return dynamic_cast<TFormField_ListView*>(field); }

} // namespace

TTransferButtonFrame::TTransferButtonFrame(QWidget* owner) : QFrame(owner) {
    setObjectName(QStringLiteral("TransferButtonFrame"));
    ActionTransferRight = new QAction(QStringLiteral("->"), this);
    ActionTransferRight->setObjectName(QStringLiteral("ActionTransferRight"));
    ActionTransferLeft = new QAction(QStringLiteral("<-"), this);
    ActionTransferLeft->setObjectName(QStringLiteral("ActionTransferLeft"));
    RightButton = new QPushButton(QStringLiteral("->"), this);
    LeftButton = new QPushButton(QStringLiteral("<-"), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(RightButton);
    layout->addWidget(LeftButton);
    connect(RightButton, &QPushButton::clicked, ActionTransferRight, &QAction::trigger);
    connect(LeftButton, &QPushButton::clicked, ActionTransferLeft, &QAction::trigger);
    // The actions are public, so an enabled state set from elsewhere has to reach the button too.
    connect(ActionTransferRight, &QAction::changed, this, [this] { RightButton->setEnabled(ActionTransferRight->isEnabled()); });
    connect(ActionTransferLeft, &QAction::changed, this, [this] { LeftButton->setEnabled(ActionTransferLeft->isEnabled()); });
    connect(ActionTransferRight, &QAction::triggered, this, [this] { TransferRight(); });
    connect(ActionTransferLeft, &QAction::triggered, this, [this] { TransferLeft(); });
    UpdateActions();
}

void TTransferButtonFrame::SetFields(TFormField* left, TFormField* right) {
    FLeftField = left;
    FRightField = right;
    // Clearing the flag lets Resolve connect the selection signals of the new fields.
    FConnected = false;
    Resolve();
}

void TTransferButtonFrame::Resolve() {
    // The callback gets both pointers by reference and can fill either; it is asked again on each
    // call while one of them is null.
    if ((FLeftField == nullptr || FRightField == nullptr) && FResolveFields) FResolveFields(FLeftField, FRightField);
    if (FConnected) return;
    // The buttons follow the selections of both lists.
    if (TFormField_ListBox* left = AsListBox(FLeftField); left && left->ListBox()) {
        connect(left->ListBox(), &QListWidget::itemSelectionChanged, this, &TTransferButtonFrame::UpdateActions);
        FConnected = true;
    }
    if (TFormField_ListView* right = AsListView(FRightField); right && right->ListView())
        connect(right->ListView(), &QTreeWidget::itemSelectionChanged, this, &TTransferButtonFrame::UpdateActions);
}

void TTransferButtonFrame::UpdateActions() {
    Resolve();
    TFormField_ListBox* left = AsListBox(FLeftField);
    TFormField_ListView* right = AsListView(FRightField);
    ActionTransferRight->setEnabled(left != nullptr && left->HasSelection() && FRightField != nullptr);
    ActionTransferLeft->setEnabled(right != nullptr && right->CanRemoveSelected());
    RightButton->setEnabled(ActionTransferRight->isEnabled());
    LeftButton->setEnabled(ActionTransferLeft->isEnabled());
}

void TTransferButtonFrame::TransferRight() {
    // The state is worked out afresh before it is trusted. An enabled action then means that the
    // left field is a list box with a selection, which is why the cast below is used without a
    // test.
    UpdateActions();
    if (!ActionTransferRight->isEnabled()) return;
    TFieldEntries entries;
    AsListBox(FLeftField)->GetSelectedData(entries);
    if (entries.size() > 0)
        if (TFormField_ListView* right = AsListView(FRightField)) right->AddData(entries);
    UpdateActions();
}

void TTransferButtonFrame::TransferLeft() {
    // Here an enabled action means that the right field is a list view whose selected rows can be
    // removed, so this cast needs no test either.
    UpdateActions();
    if (!ActionTransferLeft->isEnabled()) return;
    AsListView(FRightField)->RemoveSelectedFromField();
    UpdateActions();
}

} // namespace qv
