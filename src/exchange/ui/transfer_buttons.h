#pragma once

// Two buttons between a list box field and a list view field of a form: "->" adds the
// selected entries of the list box to the list view, "<-" removes the selected rows of the
// list view.

#include <QFrame>

#include <functional>

class QAction;
class QPushButton;

namespace qv {

class TFormField;

class TTransferButtonFrame : public QFrame {
    Q_OBJECT
public:
    explicit TTransferButtonFrame(QWidget* owner = nullptr);

    // The fields the buttons work on; looked up when first needed when not set.
    void SetFields(TFormField* left, TFormField* right);
    std::function<void(TFormField*& left, TFormField*& right)> FResolveFields;

    // Enables the two actions by the fields' selections.
    void UpdateActions();

    QAction* ActionTransferRight = nullptr;
    QAction* ActionTransferLeft = nullptr;
    QPushButton* RightButton = nullptr;
    QPushButton* LeftButton = nullptr;

private:
    void Resolve();
    void TransferRight();
    void TransferLeft();

    TFormField* FLeftField = nullptr;
    TFormField* FRightField = nullptr;
    bool FConnected = false;
};

} // namespace qv
