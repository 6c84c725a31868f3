/*
 * Lets the user set up a text import on two pages, one for guests and one for groups, each with a
 * separator, a heading choice and a grid that maps columns to fields. The constructor builds the
 * form, binds it to the settings record, guesses separator and headings from the lines and then
 * fills both grids. After that the work happens in the frame's local copy of the record: the
 * refill actions read it, and CloseOk completes it before it is applied. The table from Pages lets
 * the same loops serve both pages.
 */
#include "exchange/ui/data_import_dialog.h"

#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field_import.h"
#include "eventdata/generic_data_set.h"
#include "exchange/import_columns.h"
#include "exchange/ui/import_grid.h"
#include "foundation/comma_text.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QApplication>
#include <QResizeEvent>
#include <QScrollArea>

namespace qv {

namespace {

QWidget* ImportDialogParent() {
    // The active window is null while no window of the program has the focus. The shell's dialog
    // parent then stands in, and without a shell the dialog opens with no parent.
    QWidget* parent = QApplication::activeWindow();
    if (parent == nullptr && WindowShell() != nullptr) parent = WindowShell()->DialogParent();
    return parent;
}

// The first character of a separator field; a comma when it is empty.
QChar SeparatorOf(const TGenericDataSet& data, const QString& field) {
    // A longer field is cut to its first character: ";|" separates at the semicolon alone.
    const QString sep = data.GetField(field);
    return sep.isEmpty() ? QChar(u',') : sep.front();
}

} // namespace

const QString TFormDataImport::FCaptionID = QStringLiteral("IMP_CONFIG");

TFormDataImport::TFormDataImport(TGenericDataSet& data, const QStringList& lines, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), FLines(lines) {
    setObjectName(QStringLiteral("FormDataImport"));
    // The dialog is the parent of each action and frees it. The list collects them for the frame,
    // where the object name tells them apart.
    const auto action = [this](const char* name) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        ImportFormActions.append(a);
        return a;
    };
    QAction* closeOk = action("CLOSE_OK");
    QAction* closeOkGroup = action("CLOSE_OK_GROUP");
    QAction* closeCancel = action("CLOSE_CANCEL");
    QAction* refill = action("IMPORTGRID_SETDATA");
    QAction* refillGroups = action("IMPORTGROUPGRID_SETDATA");
    connect(closeOk, &QAction::triggered, this, [this] { CloseOk(false); });
    connect(closeOkGroup, &QAction::triggered, this, [this] { CloseOk(true); });
    connect(closeCancel, &QAction::triggered, this, &QDialog::reject);
    connect(refill, &QAction::triggered, this, [this] {
        FillGuestGrid();
        FillGroupGrid();
    });
    connect(refillGroups, &QAction::triggered, this, [this] { FillGroupGrid(); });

    fdynform = new TdynamicFrame(this);
    fdynform->SetCustomActions(ImportFormActions);
    fdynform->LoadForm2(FCaptionID);
    fdynform->BuildForm();
    fdynform->FitSize();
    fdynform->move(-2, 0);
    // The frame sits two pixels to the left and the dialog is smaller than it, so its outer edge
    // is hidden on the left, right and bottom. A frame of 600 by 400 gives a dialog of 596 by 398.
    setFixedSize(fdynform->width() - 4, fdynform->height() - 2);
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID,
                                  fdynform->FormCaption().isEmpty() ? FCaptionID : fdynform->FormCaption()));
    // The frame edits a copy of the record; the choices reach the record on import only.
    fdynform->SetDataSet(&data);
    if (TFormField* escorts = fdynform->GetField(QStringLiteral("IMP_GENERATEESCORTS")))
        escorts->SetData(fdynform->LocalFormData()->GetField(QStringLiteral("IMP_GENERATEESCORTS")));
    // The guess has to come before the fills: both grids split the lines with the separator and
    // heading choice it puts into the local copy. Filled first, they would show the columns of the
    // last import's separator.
    GuessFromLines();
    FillGuestGrid();
    FillGroupGrid();
    fdynform->UpdateFields();
}

TFormDataImport::~TFormDataImport() = default;

void TFormDataImport::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The pages' scroll areas measured themselves before the dialog had its size.
    for (QScrollArea* area : findChildren<QScrollArea*>()) {
        // The event carries the present size as both old and new, so the area lays out its content
        // again without being resized.
        QResizeEvent resize(area->size(), area->size());
        QCoreApplication::sendEvent(area, &resize);
    }
}

TFormField_ImportGrid* TFormDataImport::GuestGrid() const {
    // Null when the form has no such field or the field is of another class, so callers test the
    // result before using it.
    return dynamic_cast<TFormField_ImportGrid*>(fdynform->GetField(QStringLiteral("IMP_COLMAPPING")));
}

TFormField_ImportGrid* TFormDataImport::GroupGrid() const {
    return dynamic_cast<TFormField_ImportGrid*>(fdynform->GetField(QStringLiteral("IMP_GROUPCOLMAPPING")));
}

void TFormDataImport::FillGuestGrid() {
    const TGenericDataSet& data = *fdynform->LocalFormData();
    if (TFormField_ImportGrid* grid = GuestGrid())
        grid->SetImportData(FLines, SeparatorOf(data, QStringLiteral("IMP_FIELDSEP")),
                            data.GetFieldAsBoolean(QStringLiteral("IMP_IGNOREFIRST"), false));
}

void TFormDataImport::FillGroupGrid() {
    const TGenericDataSet& data = *fdynform->LocalFormData();
    if (TFormField_ImportGrid* grid = GroupGrid())
        grid->SetImportData(FLines, SeparatorOf(data, QStringLiteral("IMP_GROUPFIELDSEP")),
                            data.GetFieldAsBoolean(QStringLiteral("IMP_GROUPIGNOREFIRST"), false));
}

const TFormDataImport::TPage* TFormDataImport::Pages() const {
    // The loops over this table stop at the entry whose Grid is null, so that entry must stay
    // last. A new page needs its three field names and a getter for its grid.
    static const TPage pages[] = {
        {"IMP_FIELDSEP", "IMP_IGNOREFIRST", "IMP_COLHEADINGS", &TFormDataImport::GuestGrid},
        {"IMP_GROUPFIELDSEP", "IMP_GROUPIGNOREFIRST", "IMP_GROUPCOLHEADINGS", &TFormDataImport::GroupGrid},
        {nullptr, nullptr, nullptr, nullptr},
    };
    return pages;
}

void TFormDataImport::GuessFromLines() {
    // The guesses go into the frame's copy, so a cancelled dialog leaves the caller's record as it
    // was.
    TGenericDataSet& local = *fdynform->LocalFormData();
    // The separator is the text's own, whatever the last import used; text of one column
    // keeps the last one.
    const QChar sep = DetectImportSeparator(FLines);
    // A heading names a guest field or a group field: the lines may be either.
    const auto namesField = [this](const QString& heading) {
        // Both grids are asked, whichever page is being guessed. Group lines therefore count as
        // having headings on the guest page too.
        for (const TPage* page = Pages(); page->Grid != nullptr; ++page)
            if (TFormField_ImportGrid* field = (this->*page->Grid)(); field != nullptr && field->Grid() != nullptr &&
                                                                      field->Grid()->HeadingNamesField(heading))
                return true;
        return false;
    };
    for (const TPage* page = Pages(); page->Grid != nullptr; ++page) {
        const QString sepField = QLatin1String(page->Separator);
        if (!sep.isNull()) local.SetField(sepField, QString(sep));
        // The separator is set first, since the heading test needs it to split the lines. If none
        // was detected, SeparatorOf gives the stored one, or a comma when that is empty.
        const bool headings = DetectImportHeadingRow(FLines, SeparatorOf(local, sepField), namesField);
        local.SetField(QLatin1String(page->SkipFirst), headings ? QStringLiteral("1") : QStringLiteral("0"));
        // The last import's mapping is kept only for text of the headings it was made for.
        if (TFormField_ImportGrid* field = (this->*page->Grid)(); field != nullptr && field->Grid() != nullptr)
            field->Grid()->SetMappedHeadings(CommaTextToList(local.GetField(QLatin1String(page->Headings))));
    }
    for (const TPage* page = Pages(); page->Grid != nullptr; ++page) {
        // So far the values are in the record copy alone; this brings the controls for separator
        // and heading choice into line with it.
        fdynform->updatefield(QLatin1String(page->Separator), true);
        fdynform->updatefield(QLatin1String(page->SkipFirst), true);
    }
}

void TFormDataImport::CloseOk(bool groups) {
    // Columns that hold data but fill no field would be dropped without a word: they are
    // named, and the planner may go back and map them.
    TFormField_ImportGrid* field = groups ? GroupGrid() : GuestGrid();
    // The check covers the grid of the chosen import; unmapped columns on the other page do not
    // matter. An answer other than yes returns before anything is written, and the dialog stays
    // open.
    if (field != nullptr && field->Grid() != nullptr) {
        const QStringList unmapped = field->Grid()->UnmappedColumnsWithData();
        if (!unmapped.isEmpty() &&
            AskYesNo(QStringLiteral("IMPORT_UNMAPPED_COLUMNS"),
                     {ShortNameList(unmapped, kShownNames, QStringLiteral(", "))}, 1) != mrYes)
            return;
    }
    // The import kind and the headings of both pages are written to the copy before
    // ApplyDataExecute, so that they reach the record together with the other choices.
    TGenericDataSet& local = *fdynform->LocalFormData();
    local.SetField(QStringLiteral("IMP_GROUPIMPORT"), groups ? QStringLiteral("1") : QStringLiteral("0"));
    // Each mapping goes with the headings it was made for.
    for (const TPage* page = Pages(); page->Grid != nullptr; ++page)
        if (TFormField_ImportGrid* grid = (this->*page->Grid)(); grid != nullptr && grid->Grid() != nullptr)
            local.SetField(QLatin1String(page->Headings), ListToCommaText(grid->Grid()->MappedHeadings()));
    // When the data is not applied the dialog stays open, and ShowImportDialog cannot report a
    // confirmed import.
    if (!fdynform->ApplyDataExecute()) return;
    accept();
}

int ShowImportDialog(const QStringList& lines, TGenericDataSet& data) {
    // The dialog works on a reference to data, which must therefore live until exec returns.
    TFormDataImport dialog(data, lines, ImportDialogParent());
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

} // namespace qv
