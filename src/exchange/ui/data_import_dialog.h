#pragma once

// The text import dialog: the lines to import in a preview, the separator, whether the first
// line holds headings, and the field each column fills, for a guest import and for a group
// import. The form "IMP_CONFIG" edits a copy of the import settings record, which takes the
// choices only when the user starts one of the two imports.
//
// The separator and the heading line start as the text shows them (import_columns.h), not as
// the last import left them. The record keeps each mapping with the headings it was made for
// ("IMP_COLHEADINGS", "IMP_GROUPCOLHEADINGS"), so that it serves only text of those headings.

#include <QDialog>
#include <QStringList>

class QAction;

namespace qv {

class TGenericDataSet;
class TdynamicFrame;
class TFormField_ImportGrid;

class TFormDataImport : public QDialog {
    Q_OBJECT
public:
    TFormDataImport(TGenericDataSet& data, const QStringList& lines, QWidget* parent = nullptr);
    ~TFormDataImport() override;

    TdynamicFrame* Frame() const { return fdynform; }
    TFormField_ImportGrid* GuestGrid() const;
    TFormField_ImportGrid* GroupGrid() const;
    // Refills the guest grid and then the group grid, or only the group grid, from the lines
    // with the separator and heading choice now in the dialog.
    void FillGuestGrid();
    void FillGroupGrid();

    static const QString FCaptionID;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The fields and grid of the guest page and of the group page.
    struct TPage {
        const char* Separator;
        const char* SkipFirst;
        const char* Headings;
        TFormField_ImportGrid* (TFormDataImport::*Grid)() const;
    };
    // Both pages, ended by one without a grid.
    const TPage* Pages() const;
    // Separator and heading line from the lines, into the dialog's copy of the record.
    void GuessFromLines();
    void CloseOk(bool groups);

    TdynamicFrame* fdynform = nullptr;
    QStringList FLines;
    QList<QAction*> ImportFormActions;
};

// Shows the dialog modally on the lines, bound to the import settings record; 1 when an
// import was confirmed (the record then holds the choices and "IMP_GROUPIMPORT" says which),
// 0 otherwise (the record unchanged).
int ShowImportDialog(const QStringList& lines, TGenericDataSet& data);

} // namespace qv
