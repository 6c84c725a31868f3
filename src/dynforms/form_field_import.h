#pragma once

// The field types of the import and mapping forms: IMPORTGRID (the preview of import rows
// with the field each column fills), FIELDSEL (order, visibility and width of a list's
// fields), FIELDMAP (external columns mapped to program fields) and TRANSFER (two buttons that
// move entries from a list box field to a list view field and back).

#include "dynforms/form_field_types.h"
#include "exchange/ui/import_grid.h"

namespace qv {

class TFieldSelListBox;
class TFrameFieldMap;
class TTransferButtonFrame;

class TFormField_ImportGrid : public TFormFieldLabelled {
public:
    explicit TFormField_ImportGrid(const TFormFieldArgs& a);
    void Instantiate() override;
    // The value is the column mapping.
    void SetData(const QString& datval) override;
    QString GetData() const override;
    bool SetFocus() override;
    void UpdateControlState() override;
    void UpdateAction() {}
    // Fills the preview from the lines.
    void SetImportData(const QStringList& lines, QChar colsep, bool skipFirst);
    TImportGrid1* Grid() const;
    TGridMode GridMode() const { return fGridMode; }

private:
    TGridMode fGridMode = gmPerson;
    int FRowCount = 5;
};

class TFormField_FieldSel : public TFormFieldLabelled {
public:
    explicit TFormField_FieldSel(const TFormFieldArgs& a);
    void Instantiate() override;
    // The value is the field list; the mapping comes from the field "@fieldmap" names. With
    // "@choices" (a comma list of fields) the value is a plain comma list of the chosen
    // fields in their order instead: the box offers the choices not chosen unticked after
    // them, and shows no column widths. "@separator" (one character, such as "|" for a sort
    // order) then takes the place of the comma in the value.
    void SetData(const QString& datval) override;
    QString GetData() const override;
    void UpdateControlState() override;
    void UpdateAction() {}
    TFieldSelListBox* Box() const;

private:
    QStringList ChosenList(const QString& value) const;
    QString FFieldMapName;
    QString FChoices;
    QChar FSeparator;
};

class TFormField_FieldMap : public TFormFieldLabelled {
public:
    explicit TFormField_FieldMap(const TFormFieldArgs& a);
    void Instantiate() override;
    // Takes the source, table and program fields from the record fields the definition
    // names, then the value as the mapping.
    void SetData(const QString& datval) override;
    QString GetData() const override;
    bool GetControlSize(QSize& cs) const override;
    void UpdateAction() {}
    TFrameFieldMap* MapFrame() const;

private:
    QString FDBDatabase;
    QString FDBDataset;
    QString FTargets;
};

// Two buttons between the list box field "@left-field" and the list view field
// "@right-field"; it has no value and takes no part in visibility, enabling or anchors.
class TFormField_TransferButtons : public TFormFieldLabelled {
public:
    explicit TFormField_TransferButtons(const TFormFieldArgs& a);
    void Instantiate() override;
    // Binding the form updates the buttons: the list fields exist by then.
    void SetData(const QString&) override;
    QString GetData() const override { return QString(); }
    QWidget* GetWinControl() const override { return nullptr; }
    bool GetControlSize(QSize& cs) const override;
    void SetVisible(bool) override {}
    bool SetFocus() override { return false; }
    TTransferButtonFrame* Buttons() const;

private:
    TFormField* FindField(const QString& id) const;

    QString FLeftFieldID;
    QString FRightFieldID;
};

} // namespace qv
