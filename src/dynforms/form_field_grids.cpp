/*
 * Connects form definitions to the larger widgets a form can hold: a column-wise data grid, a grid
 * of selection conditions and a panel painted by a callback. The constructors read the attributes,
 * and Instantiate later creates the widget and hands it to PlaceControl. From then on typed
 * accessors cast the shared fControlWidget back to the concrete class, and most methods test that
 * pointer because it is null before the widget exists. Data-grid values arrive through column
 * fields that forward them by index, while the condition grid exchanges one string for the whole
 * control.
 */
#include "dynforms/form_field_grids.h"

#include "dynforms/condition_grid.h"
#include "dynforms/grid_frame.h"
#include "eventdata/form_program.h"
#include "foundation/localization.h"
#include "shell/color_names.h"

#include <QPaintEvent>
#include <QPainter>

namespace qv {

namespace {

QString GridAttr(const QStringList& attribs, const char* name) {
    return FormAttribute(attribs, QLatin1String(name));
}

} // namespace

// --- GRID -------------------------------------------------------------------------------------

TFormField_Grid::TFormField_Grid(const TFormFieldArgs& a) : TFormFieldLabelled(a) {
    FDetailsPrompt = GridAttr(a.attribs, "@detail-prompt");
}

TGridFrame* TFormField_Grid::GridFrame() const {
    return static_cast<TGridFrame*>(fControlWidget.data());
}

void TFormField_Grid::Instantiate() {
    auto* frame = new TGridFrame(OwnerWidget());
    frame->setObjectName(fid.isEmpty() ? QStringLiteral("GRID") : fid);
    frame->SetOwnerField(this);
    PlaceControl(frame, fheight, false);
    for (TformField_GridColumn* column : FGridColumns) column->Instantiate();
    UpdateControlState();
}

void TFormField_Grid::UpdateControlState() {
    if (TGridFrame* frame = GridFrame()) frame->setEnabled(EffectivelyEnabled());
}

// The caller owns the returned column and the grid keeps only a raw pointer to it, so the column
// has to live as long as the grid may look it up.
std::unique_ptr<TformField_GridColumn> TFormField_Grid::CreateColumnField(const QStringList& attribs) {
    TFormFieldArgs args;
    args.frame = FFrame;
    args.page = FPage;
    args.id = GridAttr(attribs, "@id");
    args.type = StrToFormFieldType(GridAttr(attribs, "@type"));
    args.width = StrToIntZero(GridAttr(attribs, "@width"));
    args.desc = GridAttr(attribs, "@description");
    args.attribs = attribs;
    // The index is the vector's size before the push, so it equals the column's position: the
    // third column created gets index 2.
    auto column = std::make_unique<TformField_GridColumn>(args, this, static_cast<int>(FGridColumns.size()));
    FGridColumns.push_back(column.get());
    return column;
}

// Any index outside 0 to ColumnCount() - 1 gives null, which GetGridColId turns into an empty id.
TformField_GridColumn* TFormField_Grid::GetGridColumn(int colidx) const {
    if (colidx < 0 || colidx >= ColumnCount()) return nullptr;
    return FGridColumns.at(static_cast<size_t>(colidx));
}

QString TFormField_Grid::GetGridColId(int colidx) const {
    TformField_GridColumn* column = GetGridColumn(colidx);
    return column ? column->Id() : QString();
}

// The column stores nothing itself, so a value that arrives before the grid's frame exists is
// dropped.
void TformField_GridColumn::SetData(const QString& datval) {
    if (TGridFrame* frame = fOwner->GridFrame()) frame->SetData(FColIdx, datval);
}

// --- CONDITIONGRID ----------------------------------------------------------------------------

TFormField_ConditionGrid::TFormField_ConditionGrid(const TFormFieldArgs& a) : TFormFieldLabelled(a) {
    bool ok = false;
    const int rows = GridAttr(a.attribs, "@rowcount").toInt(&ok);
    // A missing, unreadable, zero or negative row count leaves the default of 5.
    if (ok && rows > 0) FRowCount = rows;
}

TConditionGrid* TFormField_ConditionGrid::Grid() const {
    return static_cast<TConditionGrid*>(fControlWidget.data());
}

void TFormField_ConditionGrid::Instantiate() {
    auto* grid = new TConditionGrid(OwnerWidget(), FRowCount);
    grid->setObjectName(fid);
    // The width the grid gives itself is read before PlaceControl and serves as a minimum
    // afterwards. With an own width of 400, an fwidth of 300 leaves 400, while an fwidth of 500
    // widens the grid to 500.
    const int width = grid->width();
    PlaceControl(grid, grid->height(), false);
    grid->resize(std::max(width, fwidth), grid->height());
    QPalette pal = grid->palette();
    pal.setColor(QPalette::Window, OwnerWidget()->palette().color(QPalette::Window));
    grid->setPalette(pal);
    // The field list is filled before the first row is added, and the change handler is set last,
    // so building the grid does not report a change to the form.
    FillFieldList();
    grid->AddRow();
    grid->SetOnChange([this](TConditionFrame*) { FieldChange(); });
    UpdateControlState();
}

// Splits each option of the form name/title§choice|display. "KIND/$SORT§2|Second" gives the name
// KIND, the title $SORT, whose text is looked up without the $, and the choice entry "2|Second".
// Without a bar the whole option also serves as display text.
void TFormField_ConditionGrid::FillFieldList() {
    TConditionGrid* grid = Grid();
    if (!grid || foptions.isEmpty()) return;
    grid->ClearFieldList();
    for (const QString& option : foptions) {
        const qsizetype bar = option.indexOf(u'|');
        QString name = bar < 0 ? option : option.left(bar);
        const QString display = bar < 0 ? name : option.mid(bar + 1);
        QString choice;
        QString title;
        bool hasChoice = false;
        if (const qsizetype p = name.indexOf(u'\u00A7'); p >= 0) {
            hasChoice = true;
            choice = name.mid(p + 1);
            name = name.left(p);
            if (const qsizetype slash = name.indexOf(u'/'); slash >= 0) {
                title = name.mid(slash + 1);
                name = name.left(slash);
            }
        }
        // Without a § the option stands for a plain field, labelled with the text of its name.
        if (!hasChoice) {
            grid->AddField(DataTextOf(name), std::make_unique<TFieldData>(name))->SetTitle(DataTextOf(name));
            continue;
        }
        // A group of choices is shown by its title; its name may be a placeholder ("%MENUE"
        // stands for the legacy menu selection), which is no text to look up.
        const QString caption = !title.isEmpty()          ? (title.startsWith(u'$') ? DataTextOf(title.mid(1)) : title)
                                : name.startsWith(u'%') ? DataTextOf(name.mid(1))
                                                        : DataTextOf(name);
        // Options with the same name collect their choices in one field, and the caption of the
        // last of them becomes its title.
        TFieldData* data = grid->FindField(name);
        if (!data) data = grid->AddField(caption, std::make_unique<TFieldData>(name));
        data->SetTitle(caption);
        data->AddChoice(choice + u'|' + display);
    }
}

void TFormField_ConditionGrid::SetData(const QString& datval) {
    // The value is kept even without a widget, so GetData can return it until the grid exists;
    // after that the grid's own data counts.
    fContents = datval;
    TConditionGrid* grid = Grid();
    if (!grid) return;
    grid->BeginUpdate();
    grid->SetConditions(datval);
    grid->EndUpdate();
    grid->EnableRows();
    grid->SetEnabled(EffectivelyEnabled());
}

QString TFormField_ConditionGrid::GetData() const {
    TConditionGrid* grid = Grid();
    return grid ? grid->GetControlData() : fContents;
}

bool TFormField_ConditionGrid::GetControlSize(QSize& cs) const {
    if (!fControlWidget) return false;
    // The height follows the configured row count and not the widget's present height: 5 rows give
    // 115.
    cs = QSize(fControlWidget->width() + flwidth, FRowCount * 23);
    return true;
}

bool TFormField_ConditionGrid::SetFocus() {
    if (fControlWidget && fenabled && fControlWidget->isEnabled()) fControlWidget->setFocus();
    return false;
}

void TFormField_ConditionGrid::UpdateControlState() {
    if (TConditionGrid* grid = Grid()) grid->SetEnabled(EffectivelyEnabled());
}

// --- RENDERAREA -------------------------------------------------------------------------------

TRenderArea::TRenderArea(QWidget* owner, TFormField* ownerfield) : TchdXPPanel(owner), FField(ownerfield) {
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
}

TGenericDataSet* TRenderArea::GetFormDataset() const {
    return FField && FField->GetParentForm() ? FField->GetParentForm()->LocalFormData() : nullptr;
}

void TRenderArea::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // White is painted underneath first, so a partly transparent background colour blends with
        // white.
        painter.fillRect(rect(), FBackground);
    }
    // The first painter has ended with its block by now, since only one painter may be active on a
    // widget at a time. The callback paints last and so draws over both background and frame.
    TchdXPPanel::paintEvent(event);
    if (FOnPaint) {
        QPainter painter(this);
        FOnPaint(this, painter, QRect(0, 0, width(), height()));
    }
}

TFormField_RenderArea::TFormField_RenderArea(const TFormFieldArgs& a) : TFormFieldLabelled(a), fBackgroundColor(Qt::black) {
    bool found = false;
    const QString color = FormAttribute(a.attribs, QStringLiteral("@background-color"), &found);
    if (found) {
        bool ok = false;
        const QColor c = ColorFromName(color, Qt::white, &ok);
        // Without the attribute the background stays black; a colour name that cannot be resolved
        // gives white.
        fBackgroundColor = ok ? c : QColor(Qt::white);
    }
}

TRenderArea* TFormField_RenderArea::RenderArea() const {
    return static_cast<TRenderArea*>(fControlWidget.data());
}

void TFormField_RenderArea::Instantiate() {
    auto* area = new TRenderArea(OwnerWidget(), this);
    area->setObjectName(fid);
    area->SetBackground(fBackgroundColor);
    // The panel is placed with a height of at least 20, even when the definition gives less.
    PlaceControl(area, std::max(fheight, 20), false);
    TRenderAreaPaintEvent proc;
    // The painting callback is looked up by the field's id; if it stays empty, paintEvent draws
    // just background and frame.
    FFrame->GetRenderProc(fid, proc);
    area->FOnPaint = std::move(proc);
}

bool TFormField_RenderArea::GetControlSize(QSize& cs) const {
    cs = QSize(flwidth + fwidth, fheight);
    return true;
}

void TFormField_RenderArea::UpdateVisibility() {
    TFormFieldLabelled::UpdateVisibility();
    if (TRenderArea* area = RenderArea()) area->update();
}

} // namespace qv
