#pragma once

// The field type RELATIONGRID: the relation rows of the edited guest. Its value is the text of
// the guest field "GUESTLINKS": entries of a guest GUID, optionally ":" and a code of a letter
// and a digit ("L" likes, any other letter dislikes), joined by "|". Guests dragged onto the
// rows are invited and linked with level 5.

#include "dynforms/form_field_types.h"

#include <QList>
#include <QUuid>

class QDragMoveEvent;
class QDropEvent;

namespace qv {

class TRelationsGrid;

class TFormField_RelationGrid : public TFormFieldLabelled {
public:
    explicit TFormField_RelationGrid(const TFormFieldArgs& a);
    void Instantiate() override;
    void SetData(const QString& datval) override;
    QString GetData() const override;
    bool GetControlSize(QSize& cs) const override;
    bool SetFocus() override;
    void UpdateControlState() override;
    TRelationsGrid* Grid() const;

    // The level of a relation code: 5 for an empty code or a letter without digit, the digit
    // otherwise, negative unless the code starts with "L".
    static int LevelOfCode(const QString& code);

    void DragOver(QDragMoveEvent* event);
    void DragDrop(QDropEvent* event);

private:
    struct TEntry {
        QString Text;
        QUuid Guest;
    };
    void Rebuild();

    QList<TEntry> fContents;
    int FRowCount = 5;
};

} // namespace qv
