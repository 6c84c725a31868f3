/*
 * Binds the import and mapping widgets to form fields, mostly by translating between a field's
 * string value and the widget's own format. Instantiate creates each widget, and for those that
 * hold a value it routes their change callback to FieldChange; SetData and GetData then carry the
 * value in and out, doing nothing or giving an empty string while there is no widget. Some fields
 * also read neighbouring values from the form's working data, and the transfer buttons look up two
 * other fields by id when they need them.
 */
#include "dynforms/form_field_import.h"

#include "dynforms/dynamic_frame.h"
#include "dynforms/form_page.h"
#include "eventdata/form_program.h"
#include "eventdata/generic_data_set.h"
#include "exchange/ui/field_map_frame.h"
#include "exchange/ui/field_sel_list_box.h"
#include "exchange/ui/transfer_buttons.h"
#include "foundation/comma_text.h"

#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QTableView>

namespace qv {

// --- IMPORTGRID -------------------------------------------------------------------------------

TFormField_ImportGrid::TFormField_ImportGrid(const TFormFieldArgs& a) : TFormFieldLabelled(a) {
    bool ok = false;
    const int rows = FormAttribute(a.attribs, QStringLiteral("@rowcount")).toInt(&ok);
    if (ok && rows > 0) FRowCount = rows;
    // Only GROUP, in any case, switches the mode; every other value, or none, leaves gmPerson.
    if (FormAttribute(a.attribs, QStringLiteral("@gridmode")).compare(QLatin1String("GROUP"), Qt::CaseInsensitive) == 0)
        fGridMode = gmGroup;
}

TImportGrid1* TFormField_ImportGrid::Grid() const {
    return static_cast<TImportGrid1*>(fControlWidget.data());
}

void TFormField_ImportGrid::Instantiate() {
    auto* grid = new TImportGrid1(OwnerWidget(), fGridMode);
    grid->setObjectName(fid);
    PlaceControl(grid, fheight, false);
    grid->FOnChange = [this] { FieldChange(); };
    UpdateControlState();
}

void TFormField_ImportGrid::SetData(const QString& datval) {
    if (TImportGrid1* grid = Grid()) grid->SetDataColMapping(datval);
}

QString TFormField_ImportGrid::GetData() const {
    TImportGrid1* grid = Grid();
    return grid ? grid->GetDataColMapping() : QString();
}

bool TFormField_ImportGrid::SetFocus() {
    if (TImportGrid1* grid = Grid()) grid->DrawGrid1->setFocus();
    return true;
}

void TFormField_ImportGrid::UpdateControlState() {
    // Only the inner DrawGrid1 is switched, not the frame around it.
    if (TImportGrid1* grid = Grid()) grid->DrawGrid1->setEnabled(EffectivelyEnabled());
}

void TFormField_ImportGrid::SetImportData(const QStringList& lines, QChar colsep, bool skipFirst) {
    if (TImportGrid1* grid = Grid()) grid->SetData(lines, colsep, skipFirst);
}

// --- FIELDSEL ---------------------------------------------------------------------------------

TFormField_FieldSel::TFormField_FieldSel(const TFormFieldArgs& a) : TFormFieldLabelled(a) {
    FFieldMapName = FormAttribute(a.attribs, QStringLiteral("@fieldmap"));
    FChoices = FormAttribute(a.attribs, QStringLiteral("@choices"));
    const QString separator = FormAttribute(a.attribs, QStringLiteral("@separator"));
    // Only the first character counts, so "||" works like "|". Without the attribute FSeparator
    // stays null, which ChosenList and GetData take as the sign for comma text.
    if (!separator.isEmpty()) FSeparator = separator.front();
}

TFieldSelListBox* TFormField_FieldSel::Box() const {
    return static_cast<TFieldSelListBox*>(fControlWidget.data());
}

void TFormField_FieldSel::Instantiate() {
    auto* box = new TFieldSelListBox(OwnerWidget());
    box->setObjectName(fid);
    // The plain list stands among other fields and carries their label.
    PlaceControl(box, fheight, !FChoices.isEmpty());
    box->FOnChange = [this] { FieldChange(); };
    // With choices the value carries no widths, so the width controls are hidden.
    if (!FChoices.isEmpty()) {
        box->Label1->hide();
        box->WidthEdit->hide();
    }
    UpdateControlState();
}

void TFormField_FieldSel::SetData(const QString& datval) {
    TFieldSelListBox* box = Box();
    if (!box) return;
    // In choice mode the list is rebuilt with the chosen fields first. Choices "A,B,C" with the
    // value "C,A" give C:1:0, A:1:0 and B:0:0, where the middle part is the tick. The count test
    // lets the first call fill the list even for an empty value, which would otherwise equal the
    // empty result of GetData.
    if (!FChoices.isEmpty()) {
        // The box's own choice handed back leaves the user's place in the list alone.
        if (box->CheckListBox1->count() > 0 && datval.compare(GetData(), Qt::CaseInsensitive) == 0) return;
        const QStringList chosen = ChosenList(datval);
        QStringList items;
        for (const QString& f : chosen)
            if (!f.trimmed().isEmpty()) items << f.trimmed() + QStringLiteral(":1:0");
        // Choices already in the value are skipped regardless of case, so they do not show up a
        // second time unticked.
        for (const QString& f : CommaTextToList(FChoices))
            if (!f.trimmed().isEmpty() && !chosen.contains(f.trimmed(), Qt::CaseInsensitive))
                items << f.trimmed() + QStringLiteral(":0:0");
        box->SetFields(ListToCommaText(items));
        return;
    }
    // In plain mode the value goes to the box unchanged. The mapping comes from another field of
    // the working data and is empty when no such field is named or there is no data.
    box->SetFields(datval);
    const TGenericDataSet* data = FFrame->LocalFormData();
    box->SetfieldMapping(FFieldMapName.isEmpty() || !data ? QString() : data->GetField(FFieldMapName));
}

QString TFormField_FieldSel::GetData() const {
    TFieldSelListBox* box = Box();
    if (!box) return QString();
    if (FChoices.isEmpty()) return box->GetFields();
    // The ticked rows in the list's order; the box's field list is in the same order.
    const QStringList entries = CommaTextToList(box->GetFields());
    QStringList chosen;
    for (int row = 0; row < box->CheckListBox1->count(); ++row) {
        if (box->CheckListBox1->item(row)->checkState() != Qt::Checked) continue;
        // A row number is translated into an index of the field list before use, and an index
        // outside that list is passed over. From an entry such as "C:1:0" only the part before the
        // first colon is kept.
        const int field = box->FieldIndexOfRow(row);
        if (field >= 0 && field < entries.size()) chosen << entries.at(field).section(u':', 0, 0);
    }
    return FSeparator.isNull() ? ListToCommaText(chosen) : chosen.join(FSeparator);
}

// With a separator, entries are trimmed and blank ones dropped: "name| |date" gives name and date.
QStringList TFormField_FieldSel::ChosenList(const QString& value) const {
    if (FSeparator.isNull()) return CommaTextToList(value);
    QStringList chosen;
    for (const QString& item : value.split(FSeparator, Qt::SkipEmptyParts))
        if (!item.trimmed().isEmpty()) chosen << item.trimmed();
    return chosen;
}

void TFormField_FieldSel::UpdateControlState() {
    if (TFieldSelListBox* box = Box()) box->CheckListBox1->setEnabled(EffectivelyEnabled());
}

// --- FIELDMAP ---------------------------------------------------------------------------------

TFormField_FieldMap::TFormField_FieldMap(const TFormFieldArgs& a) : TFormFieldLabelled(a) {
    FDBDatabase = FormAttribute(a.attribs, QStringLiteral("@database"));
    FDBDataset = FormAttribute(a.attribs, QStringLiteral("@dataset"));
    FTargets = FormAttribute(a.attribs, QStringLiteral("@targets"));
}

TFrameFieldMap* TFormField_FieldMap::MapFrame() const {
    return static_cast<TFrameFieldMap*>(fControlWidget.data());
}

void TFormField_FieldMap::Instantiate() {
    auto* frame = new TFrameFieldMap(OwnerWidget());
    frame->setObjectName(fid);
    PlaceControl(frame, fheight, false);
    frame->FOnChange = [this] { FieldChange(); };
}

void TFormField_FieldMap::SetData(const QString& datval) {
    TFrameFieldMap* frame = MapFrame();
    if (!frame) return;
    // Source, table and target fields are set before the mapping, so that the mapping meets the
    // tables and fields it refers to. Table and targets are passed on only when they differ from
    // what the frame holds. Without working data the frame keeps its source and just the mapping
    // is replaced.
    if (const TGenericDataSet* data = FFrame->LocalFormData()) {
        frame->SetDatabaseName(data->GetField(FDBDatabase));
        const QString table = data->GetField(FDBDataset);
        if (table != frame->TableName()) frame->SetTableName(table);
        const QString targets = data->GetField(FTargets);
        if (targets != frame->QVFieldNames()) frame->SetQVFieldNames(targets);
    }
    frame->SetFieldMapping(datval);
}

QString TFormField_FieldMap::GetData() const {
    TFrameFieldMap* frame = MapFrame();
    return frame ? frame->FieldMapping() : QString();
}

bool TFormField_FieldMap::GetControlSize(QSize& cs) const {
    if (!fControlWidget) return false;
    // The size is the widget's actual one, not the width and height from the definition.
    cs = fControlWidget->size();
    return true;
}

// --- TRANSFER ---------------------------------------------------------------------------------

TFormField_TransferButtons::TFormField_TransferButtons(const TFormFieldArgs& a) : TFormFieldLabelled(a) {
    FLeftFieldID = FormAttribute(a.attribs, QStringLiteral("@left-field"));
    FRightFieldID = FormAttribute(a.attribs, QStringLiteral("@right-field"));
}

TTransferButtonFrame* TFormField_TransferButtons::Buttons() const {
    return static_cast<TTransferButtonFrame*>(fControlWidget.data());
}

TFormField* TFormField_TransferButtons::FindField(const QString& id) const {
    // The form is searched before the page, so a field found by the form wins over one with the
    // same id on the page. An empty id gives null without any search.
    if (id.isEmpty()) return nullptr;
    if (TFormField* field = FFrame->GetField(id)) return field;
    return FPage ? FPage->GetField(id) : nullptr;
}

void TFormField_TransferButtons::Instantiate() {
    auto* buttons = new TTransferButtonFrame(OwnerWidget());
    buttons->setObjectName(fid);
    // The height has to match the 55 that GetControlSize reports to the layout.
    PlaceControl(buttons, 55, false);
    // This comes after PlaceControl, so the buttons stand at fpos whatever position they were
    // given there.
    buttons->move(fpos);
    // The list fields may be laid out after the buttons: they are looked up when needed.
    buttons->FResolveFields = [this](TFormField*& left, TFormField*& right) {
        // Pointers already set are kept; one that is still null is looked up again on the next
        // call, so a field created later is found then.
        if (!left) left = FindField(FLeftFieldID);
        if (!right) right = FindField(FRightFieldID);
    };
    buttons->UpdateActions();
}

void TFormField_TransferButtons::SetData(const QString&) {
    if (TTransferButtonFrame* buttons = Buttons()) buttons->UpdateActions();
}

bool TFormField_TransferButtons::GetControlSize(QSize& cs) const {
    cs = QSize(fwidth, 55);
    return true;
}

} // namespace qv
