/*
 * Builds a form of pages, fields and texts from its definition and carries values between a record
 * and the controls. BuildForm runs the loaded definition, whose elements come back through the
 * QVForms callbacks and add objects to the current page or the frame; InstantiateForm then lays
 * them out. SetDataSet copies the record into localdata, on which the controls work, and
 * ApplyDataExecute writes only the changed fields back. Two further copies, the bound and the
 * shown values, tell a user's edit from a default that a control filled in. A form is loaded,
 * built and bound in that order.
 */
#include "dynforms/dynamic_frame.h"

#include "controls/flat_page_control.h"
#include "controls/held_typing.h"
#include "controls/themed_dialogs.h"
#include "controls/typed_input.h"
#include "dynforms/form_field.h"
#include "dynforms/form_field_grids.h"
#include "dynforms/form_field_import.h"
#include "dynforms/form_field_relations.h"
#include "dynforms/form_field_objects.h"
#include "dynforms/form_field_ticketsel.h"
#include "dynforms/form_field_lists.h"
#include "dynforms/form_field_pickers.h"
#include "dynforms/form_field_types.h"
#include "dynforms/form_layout_objects.h"
#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/comma_text.h"
#include "foundation/conversions.h"
#include "foundation/date_time.h"
#include "foundation/drawing_helpers.h"
#include "foundation/font_mapping.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"
#include "server/rest_object.h"
#include "shell/color_names.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// The frame's own text size: 8 points on a 96 dpi screen.
constexpr int kFramePixelSize = 11;

bool Is(const QString& name, const char* element) {
    return name.compare(QLatin1String(element), Qt::CaseInsensitive) == 0;
}

QString Attr(const QStringList& attribs, const char* name) {
    return FormAttribute(attribs, QLatin1String(name));
}

// Applying writes into the record only the fields that the working copy changed since it was
// bound: a field the record took meanwhile from elsewhere (another user's change read from
// the server) keeps that value, and the record's listeners hear of the changed fields only.
// A field the record computes (a guest's links) may store another value than it shows: its
// listener hears of the edit even where the stored value does not change.
// Returns the fields edited.
QStringList AssignEditedFields(TGenericDataSet& record, const TGenericDataSet& bound, const TGenericDataSet& edited) {
    QStringList names = edited.GetFieldList();
    const QSet<QString> listed(names.cbegin(), names.cend());
    // A field that only the bound copy lists has gone from the working copy, as after a clear.
    // Adding its name here lets the removal reach the record too.
    for (const QString& name : bound.GetFieldList())
        if (!listed.contains(name)) names.append(name);
    QStringList assigned;
    for (const QString& name : std::as_const(names)) {
        QString value = edited.GetField(name);
        if (value == bound.GetField(name)) continue;
        assigned << name;
        // A true answer from SetField finishes this field. Otherwise the listener is called by
        // hand with the value the record shows and the one typed, provided the two differ.
        if (record.SetField(name, value)) continue;
        const QString shown = record.GetField(name);
        if (shown != value && record.OnDataChange()) record.OnDataChange()(name, shown, value);
    }
    return assigned;
}

} // namespace

// Without data services the answer is false, the same as when they are not syncing.
bool ServerRemovesRecords() {
    IQVDataServices* services = GetDataServices();
    return services && services->IsSyncing();
}

void ReportEditsOfDeletedRecord(const QString& name) {
    const QString format =
        LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("FORM_RECORD_DELETED"),
                       QStringLiteral("%s was deleted by another user; unapplied edits are lost"));
    const QString text = FormatText(format, {name});
    TQVLogger::Log(text);
    if (IQVWindowShell* shell = WindowShell()) shell->ShowStatusText(text);
}

// Creates the three value sets and the fixed widgets, but no form content. localdata is the
// working copy, FBoundValues holds what the record held when last read, and FShownValues holds
// what the working copy contained once the controls were filled.
TdynamicFrame::TdynamicFrame(QWidget* owner)
    : QWidget(owner), localdata(std::make_unique<TGenericDataSet>()),
      FBoundValues(std::make_unique<TGenericDataSet>()),
      FShownValues(std::make_unique<TGenericDataSet>()) {
    FBackgroundColor = SystemButtonFace();
    QFont base(PlatformFontFamily(QStringLiteral("Tahoma")));
    base.setPixelSize(kFramePixelSize);
    setFont(base);
    FCurrentFont = base;
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, FBackgroundColor);
    setPalette(pal);
    setFocusPolicy(Qt::TabFocus);
    SetTypedFieldKind(this, TTypedFieldKind::Form);
    // What is typed on a page is the form's until its Apply takes it: typing a page took out of
    // view waits for the Apply (TakeTypedInput).
    setProperty(kTakesHeldTyping, true);

    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    PageControl1 = new TFlatPageControl(this);
    PageControl1->setDocumentMode(true);
    PageControl1->SetColor(FBackgroundColor);
    PageControl1->hide();
    PageControl1->SetOnChanging([this](TFlatPageControl*, bool& allowed) {
        PageControl1Changing(allowed);
    });
    FLayout->addWidget(PageControl1, 1);
    // The frame paints the tab bar itself; without this filter eventFilter would not see the bar's
    // paint events.
    PageControl1->tabBar()->installEventFilter(this);
    PageControl1->tabBar()->setDrawBase(false);
    {
        // The page control paints the strip beside the tabs in the tab bar's colours.
        QPalette barpal = PageControl1->tabBar()->palette();
        barpal.setColor(QPalette::Base, FBackgroundColor);
        barpal.setColor(QPalette::Window, FBackgroundColor);
        PageControl1->tabBar()->setPalette(barpal);
    }

    const auto makeAction = [this](const char* name, const char* key, const char* def) {
        auto* action = new QAction(
            LocalizeString(QStringLiteral("BUTTON_CAPTIONS"), QLatin1String(key), QLatin1String(def)),
            this);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    FApplyData = makeAction("ApplyData", "APPLYBUTTON", "&Apply");
    FRevertData = makeAction("RevertData", "CANCELBUTTON", "&Undo changes");
    FApplyDataDisableInput = makeAction("ApplyDataDisableInput", "APPLYBUTTON", "&Apply");
    FRevertDataDisableInput = makeAction("RevertDataDisableInput", "CANCELBUTTON", "&Undo changes");
    FClearData = makeAction("ClearData", "ClearData", "&Clear");
    connect(FApplyData, &QAction::triggered, this, [this] { ApplyDataExecute(); });
    connect(FRevertData, &QAction::triggered, this, [this] { RevertDataExecute(); });
    connect(FApplyDataDisableInput, &QAction::triggered, this,
            [this] { ApplyDataDisableInputExecute(); });
    connect(FRevertDataDisableInput, &QAction::triggered, this,
            [this] { RevertDataDisableInputExecute(); });
    connect(FClearData, &QAction::triggered, this, [this] { ClearDataExecute(); });
    // Must come after the actions are made, since it sets the enabled state of each of the five.
    UpdateActions();
}

TdynamicFrame::~TdynamicFrame() {
    // Clears while the page control and the members still exist. QWidget's own destructor deletes
    // the child widgets only after the members are gone, which is too late for fields that free
    // their controls themselves.
    Clear();
}

// --- building -----------------------------------------------------------------------------

void TdynamicFrame::LoadForm2(const QString& formid) {
    // Only stores the definition and its name; the form in view stays as it is until BuildForm.
    FXmlForm = std::make_unique<TQV_Form>(formid);
    FFrameName = formid;
}

void TdynamicFrame::LoadProgram(std::unique_ptr<TQV_Form> program, const QString& formid) {
    FXmlForm = std::move(program);
    FFrameName = formid;
}

void TdynamicFrame::BuildForm() {
    // The front page is remembered only when the same form is built again, and it has to be read
    // before Clear takes the tabs away. Another form starts on its first page.
    const QString front = FBuiltName == FFrameName ? CurrentPageId() : QString();
    Clear();
    FCurrentPage = nullptr;
    if (FXmlForm) FXmlForm->Execute(this);
    InstantiateForm();
    FBuiltName = FFrameName;
    if (front.isEmpty()) return;
    // The remembered page comes back to the front only if it is still shown and enabled under the
    // new build.
    for (const TFormPage* page : FPages)
        if (page->FId == front && page->FTabVisible && page->FActive) ShowPage(front);
}

// Takes the form apart in an order that leaves no pointer to a freed object in use: the update
// maps and current pointers go first, then the fields, then the pages, then the panel. Sizes, font
// and layout state return to their starting values, so that a rebuild doesn't inherit them.
void TdynamicFrame::Clear() {
    FUpdateMap.ClearMap();
    FPageUpdateMap.ClearMap();
    FCurrentField = nullptr;
    FCurrentPage = nullptr;
    // Fields first: they free their controls, which live on the pages and the frame. The pages
    // forget them before, so that a resize while they go reaches no freed field.
    for (TFormPage* page : FPages) {
        page->FFields.clear();
        page->FObjects.clear();
    }
    if (FBottomPanel) {
        FBottomPanel->FFields.clear();
        FBottomPanel->FObjects.clear();
    }
    FObjects.clear();
    FFields.clear();
    while (PageControl1->count() > 0) {
        // The scroll area owns the page set as its widget, so deleting the sheet deletes the page.
        // FPages holds plain pointers and is emptied right after the loop.
        QWidget* sheet = PageControl1->widget(0);
        PageControl1->removeTab(0);
        delete sheet;
    }
    FPages.clear();
    delete FBottomPanel;
    FBottomPanel = nullptr;
    PageControl1->hide();
    FCurrentFont = font();
    FState = TFormLayoutState();
    FMinWidth = FMinHeight = 0;
    FFormWidth = FFormHeight = 0;
}

// Hands the object to the page being read, or keeps it in the frame when there is none. FObjects
// owns the object, while FFields only lists those objects that are fields and must be emptied
// along with it.
void TdynamicFrame::AddObject(std::unique_ptr<TFormLayoutObject> object) {
    if (FCurrentPage) {
        FCurrentPage->AddObject(std::move(object));
        return;
    }
    if (auto* field = dynamic_cast<TFormField*>(object.get())) FFields.push_back(field);
    FObjects.push_back(std::move(object));
}

// Turns one opening element of the definition into an object or a setting. Element names match in
// any letter case, and an unknown element is passed over without an error.
void TdynamicFrame::QVFormsStartElement(const QString& sValue, const QStringList& attribs) {
    const QStringList& a = attribs;
    if (Is(sValue, "form-title")) {
        if (parentWidget() && parentWidget()->isWindow())
            parentWidget()->setWindowTitle(FormAttribute(a, QStringLiteral("title")));
    } else if (Is(sValue, "tr")) {
        AddObject(std::make_unique<TCommand>(QStringLiteral("tr_start")));
    } else if (Is(sValue, "td")) {
        AddObject(std::make_unique<TCommand>(QStringLiteral("td_start")));
    } else if (Is(sValue, "column")) {
        AddGridColumn(a);
    } else if (Is(sValue, "field")) {
        AddField(a);
    } else if (Is(sValue, "image")) {
        AddObject(std::make_unique<TFormImage>(Attr(a, "@name")));
    } else if (Is(sValue, "bevel")) {
        auto bevel = std::make_unique<TFormBevel>();
        bevel->fwidth = StrToIntZero(Attr(a, "@width"));
        bevel->fheight = StrToIntZero(Attr(a, "@height"));
        bevel->FCaption = Attr(a, "@caption");
        AddObject(std::move(bevel));
    } else if (Is(sValue, "option")) {
        // Options belong to the field created last. When that field was not created, FCurrentField
        // is null and its options are dropped with it.
        if (FCurrentField) FCurrentField->AddOptionElement(a);
    } else if (Is(sValue, "options")) {
        if (FCurrentField) FCurrentField->AddOptionSet(a);
    } else if (Is(sValue, "HORZ_SPACE")) {
        AddObject(std::make_unique<TSpace>(QSize(StrToIntZero(Attr(a, "@amount")), 0)));
    } else if (Is(sValue, "VERT_SPACE")) {
        AddObject(std::make_unique<TSpace>(QSize(0, StrToIntZero(Attr(a, "@amount")))));
    } else if (Is(sValue, "POSITION")) {
        // A missing coordinate becomes -1 and not 0, so it stays distinct from a position at the
        // edge.
        AddObject(std::make_unique<TPosition>(QPoint(StrToIntDefault(Attr(a, "@x"), -1),
                                                     StrToIntDefault(Attr(a, "@y"), -1))));
    } else if (Is(sValue, "FONT")) {
        SetFont(a);
    } else if (Is(sValue, "label")) {
        AddLabel(a);
    } else if (Is(sValue, "h1") || Is(sValue, "h2") || Is(sValue, "h3") || Is(sValue, "h4")) {
        static const int kSizes[] = {24, 18, 12, 0};
        // The digit in the name picks the size: "h2" gives index 1 and so 18 points. "h4" gives 0,
        // which leaves the size alone and only sets bold.
        const int size = kSizes[sValue.at(1).digitValue() - 1];
        if (size > 0) FCurrentFont.setPointSize(size);
        FCurrentFont.setBold(true);
    } else if (Is(sValue, "PAGE")) {
        AddPage(a);
    } else if (Is(sValue, "bottom-panel")) {
        AddPanel(a);
    } else if (Is(sValue, "form")) {
        AddFormSettings(a);
    }
}

void TdynamicFrame::QVFormsEndElement(const QString& sValue) {
    if (Is(sValue, "h1") || Is(sValue, "h2") || Is(sValue, "h3") || Is(sValue, "h4")) {
        // The line break is added before the font is reset, so it still carries the heading's
        // font. Afterwards the size is the frame's 11 pixels again and bold is off, while the
        // family stays.
        AddText(QStringLiteral("\n"));
        FCurrentFont.setPixelSize(kFramePixelSize);
        FCurrentFont.setBold(false);
    } else if (Is(sValue, "br")) {
        AddText(QStringLiteral("\n"));
    } else if (Is(sValue, "td")) {
        AddObject(std::make_unique<TCommand>(QStringLiteral("td_end")));
    } else if (Is(sValue, "tr")) {
        AddObject(std::make_unique<TCommand>(QStringLiteral("tr_end")));
    } else if (Is(sValue, "bottom-panel")) {
        // What follows the panel goes to the frame itself. PAGE has no such end: a page stays
        // current until the next PAGE or bottom-panel element.
        FCurrentPage = nullptr;
    }
}

void TdynamicFrame::QVFormsCharData(const QString& sValue) {
    if (!sValue.trimmed().isEmpty()) AddText(sValue);
}

void TdynamicFrame::AddText(const QString& textval) {
    // Blank text between elements makes no object. A single "\n" is the exception, because br and
    // the heading ends send it as a line break.
    if (textval.trimmed().isEmpty() && textval != QLatin1String("\n")) return;
    AddObject(std::make_unique<TText>(textval, FCurrentFont));
}

void TdynamicFrame::SetFont(const QStringList& attribs) {
    const QString name = Attr(attribs, "@fontname");
    // Each attribute works alone: a missing name keeps the family, and a missing, unreadable or
    // non-positive size keeps the size.
    if (!name.isEmpty()) FCurrentFont.setFamily(PlatformFontFamily(name));
    bool ok = false;
    const int size = Attr(attribs, "@fontsize").toInt(&ok);
    if (ok && size > 0) FCurrentFont.setPointSize(size);
}

void TdynamicFrame::AddFormSettings(const QStringList& a) {
    FFormCaption = Attr(a, "@caption");
    const QString style = Attr(a, "@tab-style");
    if (style == QLatin1String("pages")) PageControl1->setDocumentMode(true);
    else if (style == QLatin1String("buttons") || style == QLatin1String("flat-buttons"))
        PageControl1->setDocumentMode(false);
    FMultiLineTabs = StrToBoolDefault(Attr(a, "@multiline-tabs"), false);
    PageControl1->tabBar()->setExpanding(false);
    // NewPage copies these margins when it makes a page, so the form element has to come before
    // the pages it is meant for.
    FState.margins = QMargins(StrToIntZero(Attr(a, "@left-margin")),
                              StrToIntZero(Attr(a, "@top-margin")),
                              StrToIntZero(Attr(a, "@right-margin")),
                              StrToIntZero(Attr(a, "@bottom-margin")));
    FPopupPos = QPoint(StrToIntZero(Attr(a, "@left")), StrToIntZero(Attr(a, "@top")));
    FMinWidth = StrToIntZero(Attr(a, "@min-width"));
    FMinHeight = StrToIntZero(Attr(a, "@min-height"));
    FUseDisabledTextColor = StrToBoolDefault(Attr(a, "@use-disabled-textcolor"), false);
}

void TdynamicFrame::AddLabel(const QStringList& attribs) {
    // A free label stands where the pen is while the definition is read.
    TFormLayoutState& state = FCurrentPage ? FCurrentPage->FState : FState;
    auto label = std::make_unique<TFormLabel>(this, FCurrentPage, state.pos, Attr(attribs, "@desc"),
                                              FCurrentFont);
    // Moves the pen past the label so that the next free label starts where this one ends.
    // InstantiateForm sets the frame's pen back to the margins before the real layout.
    state.pos.rx() += label->TextWidth();
    AddObject(std::move(label));
}

void TdynamicFrame::AddField(const QStringList& attribs) {
    // Becomes null when the field is not created, which also keeps later options and columns from
    // landing on an earlier field.
    FCurrentField = CreateFieldOn(FCurrentPage, Attr(attribs, "@id"), attribs);
}

void TdynamicFrame::AddGridColumn(const QStringList& attribs) {
    // A column belongs to the GRID field it follows; without one it is dropped. The column is
    // listed among the fields, so that binding hands it its data-set field.
    auto* grid = dynamic_cast<TFormField_Grid*>(FCurrentField);
    if (!grid) return;
    // FCurrentField stays on the grid, so several column elements in a row all join the same grid.
    AddObject(grid->CreateColumnField(attribs));
}

// Maps a field type to its class. The caller takes ownership of the new object and must expect
// null for a type without one.
TFormField* TdynamicFrame::NewField(const TFormFieldArgs& args) {
    switch (args.type) {
    case fftText:
    case fftPassword:
        return new TFormField_Text(args);
    case fftBlock:
        return new TFormField_Block(args);
    case fftNumeric:
        return new TFormField_Numeric(args);
    case fftAmount:
    case fftMoney:
        return new TFormField_Amount(args);
    case fftDate:
        return new TFormField_Date(args);
    case fftCheck:
        return new TFormField_Check(args);
    case fftRadio:
        return new TFormField_Radio(args);
    case fftButton:
        return new TFormField_Button(args);
    case fftLabel:
        return new TFormField_Label(args);
    case fftHidden:
        return new TFormField_Hidden(args);
    case fftCombo:
        return new TFormField_Combo(args);
    case fftEditCombo:
        return new TFormField_EditCombo(args);
    case fftTime:
        return new TFormField_Time(args);
    case fftFilePath:
        return new TFormField_Folder(args);
    case fftMultiCheck:
        return new TFormField_MultiCheck(args);
    case fftTrackbar:
        return new TFormField_TrackBar(args);
    case fftColorPicker:
        return new TFormField_Color(args);
    case fftListBox:
        return new TFormField_ListBox(args);
    case fftListView:
        return new TFormField_ListView(args);
    case fftDBListView:
        return new TFormField_DBListView(args);
    case fftGrid:
        return new TFormField_Grid(args);
    case fftConditionGrid:
        return new TFormField_ConditionGrid(args);
    case fftRenderArea:
        return new TFormField_RenderArea(args);
    case fftImportGrid:
        return new TFormField_ImportGrid(args);
    case fftFieldSel:
        return new TFormField_FieldSel(args);
    case fftFieldMap:
        return new TFormField_FieldMap(args);
    case fftTransferButtons:
        return new TFormField_TransferButtons(args);
    case fftRelationGrid:
        return new TFormField_RelationGrid(args);
    case fftGuestCombo:
        return new TFormField_GuestCombo(args);
    case fftGroupCombo:
        return new TFormField_GroupCombo(args);
    case fftRoleCombo:
        return new TFormField_RoleCombo(args);
    case fftImageCombo:
        return new TFormField_ImageCombo(args);
    case fftGuestList:
        return new TFormField_ObjectList(args, false);
    case fftRoleList:
        return new TFormField_ObjectList(args, true);
    case fftImageList:
        return new TFormField_ImageList(args);
    case fftTicketSel:
        return new TFormField_TicketSel(args);
    default:
        // BITBUTTON and PROGRESS make no field.
        return nullptr;
    }
}

// Creates a field from its attributes and gives it to the page, or to the frame when page is null.
// The returned pointer is not owning; null means that the field was left out.
TFormField* TdynamicFrame::CreateFieldOn(TFormPage* page, const QString& fieldid,
                                         const QStringList& properties) {
    const TFormFieldType type = StrToFormFieldType(Attr(properties, "@type"));
    const int width = StrToIntZero(Attr(properties, "@width"));
    const QString rawdesc = Attr(properties, "@description");
    QString desc = LocalizeFormDescription(FFrameName, rawdesc);
    // A description that localizes to an empty text removes the field. On a page, a field with no
    // description at all is still made; directly on the frame it is not. So an empty attribute
    // gives a field on a page and nothing on the frame.
    const bool create = page ? (rawdesc.isEmpty() || !desc.isEmpty()) : !desc.isEmpty();
    if (!create) return nullptr;
    int labelwidth = StrToIntZero(Attr(properties, "@label-width"));
    // A label field gets neither a description nor room for one beside it, whatever its attributes
    // say.
    if (type == fftLabel) {
        desc.clear();
        labelwidth = 0;
    }
    if (type == fftListBox || type == fftListView || type == fftDBListView) labelwidth = 0;
    TFormField* field = NewField({this, page, fieldid, type, QPoint(), width, labelwidth, desc, properties});
    if (!field) return nullptr;
    // Owned from here on, before the page or the frame takes it over.
    std::unique_ptr<TFormLayoutObject> owned(field);
    if (page)
        page->AddObject(std::move(owned));
    else {
        FFields.push_back(field);
        FObjects.push_back(std::move(owned));
    }
    return field;
}

// Makes a page or the bottom panel with what both share: colour, background image, anchors, least
// size and margins. A missing or unknown colour name gives the frame's background.
TFormPage* TdynamicFrame::NewPage(const QStringList& a, QWidget* parent) {
    auto* page = new TFormPage(this, parent);
    bool ok = false;
    const QColor color = ColorFromName(Attr(a, "@bkgcolor"), FBackgroundColor, &ok);
    page->SetColor(ok ? color : FBackgroundColor);
    const QString image = Attr(a, "@bkgimage");
    if (!image.isEmpty()) page->FBackgroundImage = std::make_unique<TFormImage>(image);
    page->fanchors = StrToAnchorSides(Attr(a, "@anchors"), akLeft | akTop);
    page->FMinSize = QSize(StrToIntZero(Attr(a, "@min-width")), StrToIntZero(Attr(a, "@min-height")));
    page->FState.margins = FState.margins;
    page->setFont(font());
    return page;
}

// Adds a page inside a scroll area as a new tab and makes it the target of the elements that
// follow. FPages and the tabs must grow in the same order, since the tab code uses one index for
// both.
void TdynamicFrame::AddPage(const QStringList& a) {
    PageControl1->show();
    auto* sheet = new QScrollArea();
    sheet->setFrameShape(QFrame::NoFrame);
    sheet->setWidgetResizable(false);
    TFormPage* page = NewPage(a, nullptr);
    page->FId = Attr(a, "@id");
    page->FDescription = Attr(a, "@description");
    QPalette pal = sheet->palette();
    pal.setColor(QPalette::Window, page->Color());
    sheet->setPalette(pal);
    sheet->setAutoFillBackground(true);
    sheet->setWidget(page);
    // Resizes of the viewport reach eventFilter, which fits the page to the new area.
    sheet->viewport()->installEventFilter(this);
    FPages.push_back(page);
    FCurrentPage = page;
    {
        // Adding the first tab makes it current, and the block keeps the page control from
        // announcing that while the page is still empty.
        const QSignalBlocker block(PageControl1);
        PageControl1->addTab(sheet, page->FDescription);
    }
    if (page->FDescription.isEmpty()) SetTabVisible(page, false);
    // The attribute is "false", "true" or a condition. Even "true" shows no tab without a
    // description. A condition is registered, so that later changes of its fields can reach the
    // page, and evaluated once for the starting state.
    const QString visible = Attr(a, "@tab-visible");
    if (visible == QLatin1String("false")) {
        SetTabVisible(page, false);
    } else if (visible == QLatin1String("true")) {
        SetTabVisible(page, !page->FDescription.isEmpty());
    } else if (!visible.isEmpty()) {
        page->FVisibleConditions = std::make_unique<TFieldConditions>(visible);
        page->FVisibleConditions->RegisterPageUpdate(this, page);
        SetTabVisible(page, page->FVisibleConditions->Evaluate(this));
    }
    const QString enabled = Attr(a, "@tab-enabled");
    // Here only "false" is a fixed value; any other text, "true" included, is read as a condition.
    // A missing attribute leaves the page as it was created.
    if (enabled == QLatin1String("false")) {
        SetTabEnabled(page, false);
    } else if (!enabled.isEmpty()) {
        page->FEnableConditions = std::make_unique<TFieldConditions>(enabled);
        page->FEnableConditions->RegisterPageUpdate(this, page);
        SetTabEnabled(page, page->FEnableConditions->Evaluate(this));
    }
}

void TdynamicFrame::AddPanel(const QStringList& a) {
    delete FBottomPanel;
    FBottomPanel = NewPage(a, this);
    FBottomPanel->resize(FBottomPanel->width(), 100);
    FLayout->addWidget(FBottomPanel, 0);
    FCurrentPage = FBottomPanel;
}

// Finds the scroll area that holds the page, or null when the page is in no tab.
QWidget* TdynamicFrame::TabSheet(const TFormPage* page) const {
    for (int i = 0; i < PageControl1->count(); ++i) {
        auto* sheet = qobject_cast<QScrollArea*>(PageControl1->widget(i));
        if (sheet && sheet->widget() == page) return sheet;
    }
    return nullptr;
}

// Stores the wish for one page, then works out the tabs anew for the whole control, because
// whether the bar appears at all depends on every page. A tab shows only if its page is visible
// and has a description.
void TdynamicFrame::SetTabVisible(TFormPage* page, bool visible) {
    page->FTabVisible = visible;
    const int index = PageControl1->indexOf(TabSheet(page));
    if (index < 0) return;
    bool any = false;
    for (const TFormPage* p : FPages) any = any || (p->FTabVisible && !p->FDescription.isEmpty());
    if (!any) {
        // Pages without any tab to show: the bar goes, the first page stays in view.
        for (int i = 0; i < PageControl1->count(); ++i) PageControl1->setTabVisible(i, true);
        PageControl1->tabBar()->hide();
        return;
    }
    PageControl1->tabBar()->show();
    for (int i = 0; i < PageControl1->count(); ++i) {
        // Relies on tab i belonging to FPages[i].
        const TFormPage* p = FPages.at(size_t(i));
        PageControl1->setTabVisible(i, p->FTabVisible && !p->FDescription.isEmpty());
    }
}

// The tab is not disabled in the widget itself. It is drawn grey, and PageControl1Changing refuses
// the switch to it by way of FActive.
void TdynamicFrame::SetTabEnabled(TFormPage* page, bool enabled) {
    page->FActive = enabled;
    const int index = PageControl1->indexOf(TabSheet(page));
    if (index < 0) return;
    PageControl1->tabBar()->setTabTextColor(
        index, enabled ? palette().color(QPalette::WindowText) : QColor(Qt::gray));
    PageControl1->tabBar()->update();
}

void TdynamicFrame::PageControl1Changing(bool& AllowChange) {
    const int target = PageControl1->GetTargetIndex();
    // A target outside the page list leaves AllowChange as the page control set it.
    if (target >= 0 && target < int(FPages.size())) AllowChange = FPages.at(size_t(target))->FActive;
}

// Paints one tab in its page's colour, lightened when it is not in front, with a grey caption for
// a disabled page. eventFilter calls it for each visible tab.
void TdynamicFrame::PageControl1DrawTab(QPainter& painter, int TabIndex, const QRect& Rect,
                                        bool Active) {
    if (TabIndex < 0 || TabIndex >= int(FPages.size())) return;
    const TFormPage* page = FPages.at(size_t(TabIndex));
    // Nothing is drawn when the tab and the page at this index do not belong together.
    if (TabSheet(page) != PageControl1->widget(TabIndex)) return;
    const QColor pagecolor = page->Color();
    const QColor background =
        Active ? pagecolor : QColor::fromRgb(QRgb(LightenColor(pagecolor.rgb() & 0xFFFFFF)));
    // The fill reaches two pixels lower than the tab and covers the line that eventFilter drew
    // along the bar. Only tabs in the back get the line again, so the front tab runs into its
    // page.
    const QRect r = Rect.adjusted(0, 0, 0, 2);
    painter.fillRect(r, background);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(r.topRight(), r.bottomRight());
    if (!Active) painter.drawLine(Rect.bottomLeft(), Rect.bottomRight());
    painter.setPen(page->Active() ? palette().color(QPalette::WindowText) : QColor(Qt::gray));
    painter.setFont(font());
    const QFontMetrics fm(font());
    painter.drawText(Rect.topLeft() + QPoint(Active ? 8 : 4, 4 + fm.ascent()), page->Description());
}

// Serves two kinds of watched objects: a sheet's viewport, whose resize fits its page, and the tab
// bar, whose painting is replaced.
bool TdynamicFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        for (TFormPage* page : FPages)
            if (auto* sheet = qobject_cast<QScrollArea*>(TabSheet(page)); sheet && sheet->viewport() == watched)
                page->FitToArea(sheet->viewport()->size());
    }
    if (watched == PageControl1->tabBar() && event->type() == QEvent::Paint) {
        QTabBar* bar = PageControl1->tabBar();
        QPainter painter(bar);
        painter.fillRect(bar->rect(), FBackgroundColor);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(bar->rect().bottomLeft(), bar->rect().bottomRight());
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isTabVisible(i))
                PageControl1DrawTab(painter, i, bar->tabRect(i), i == bar->currentIndex());
        // True stops the event here; otherwise the tab bar would paint its own tabs over these.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Lays out the objects collected from the definition: the frame's own first, then each page, then
// the bottom panel. Painting is held back meanwhile, so the half-placed form doesn't flicker.
void TdynamicFrame::InstantiateForm() {
    setUpdatesEnabled(false);
    // Reading the definition moved the pen with each free label, so the layout has to start from
    // the margins again.
    FState.pos = QPoint(FState.margins.left(), FState.margins.top());
    FState.nlheight = 10;
    FState.cellsize = QSize();
    LayoutFormObjects(FObjects, FState, false, nullptr);
    for (TFormPage* page : FPages) {
        page->move(0, 0);
        page->InstantiatePage();
        FFormWidth = std::max(FFormWidth, page->width());
        FFormHeight = std::max(FFormHeight, page->height());
    }
    if (!FPages.empty()) {
        PageControl1->setCurrentIndex(0);
        // The frame takes the first page's colour, which also fills the tab bar behind the tabs.
        FBackgroundColor = FPages.front()->Color();
    }
    if (FBottomPanel) {
        FBottomPanel->InstantiatePage();
        // The height found by the layout is fixed, so that the layout gives spare height to the
        // page control and none to the panel.
        FBottomPanel->setFixedHeight(FBottomPanel->height());
    }
    setUpdatesEnabled(true);
    setMinimumSize(FMinWidth, FMinHeight);
}

// Sizes the frame so that the largest page fits. With pages up to 400 by 300, a panel of 50 and a
// tab bar of 24, the height is 300 + 50 + 24 + 9 = 383; FMaxSize is 400 wide and the frame itself
// 404.
void TdynamicFrame::FitSize() {
    int width = 0;
    int height = 0;
    for (const TFormPage* page : FPages) {
        width = std::max(width, page->width());
        height = std::max(height, page->height());
    }
    if (FBottomPanel) height += FBottomPanel->height();
    int tabheight = 0;
    // Asks whether the bar would show along with its parent, which also works before the form is
    // on screen.
    if (PageControl1->tabBar()->isVisibleTo(PageControl1) && !FPages.empty()) {
        tabheight = std::max(PageControl1->tabBar()->sizeHint().height(), 20);
        if (FMultiLineTabs) tabheight *= 2;
    }
    FMaxSize = QSize(width, height + tabheight + 9);
    resize(width + 4, height + tabheight + 9);
    if (FLayout) FLayout->activate();
}

// Fits the pages to their sheets and raises the least size to the largest that a page asks for.
// The minimum only grows here; Clear sets it back to 0.
void TdynamicFrame::ApplyAnchors() {
    for (TFormPage* page : FPages) {
        page->ApplyAnchors();
        if (auto* sheet = qobject_cast<QScrollArea*>(TabSheet(page)))
            page->FitToArea(sheet->viewport()->size());
        FMinWidth = std::max(FMinWidth, page->FMinSize.width());
        FMinHeight = std::max(FMinHeight, page->FMinSize.height());
    }
    setMinimumSize(FMinWidth, FMinHeight);
    if (FBottomPanel) FBottomPanel->ApplyAnchors();
}

bool TdynamicFrame::ShowPage(const QString& pagename) {
    for (size_t i = 0; i < FPages.size(); ++i)
        if (FPages[i]->FId == pagename) {
            PageControl1->setCurrentIndex(int(i));
            // Reads the index back, so the answer tells whether the page really came to the front.
            return PageControl1->currentIndex() == int(i);
        }
    return false;
}

QString TdynamicFrame::CurrentPageId() const {
    const int index = PageControl1->currentIndex();
    return index >= 0 && index < int(FPages.size()) ? FPages.at(size_t(index))->FId : QString();
}

void TdynamicFrame::ShowTab(const QString& id, bool show) {
    for (TFormPage* page : FPages)
        if (page->FId == id) SetTabVisible(page, show);
}

void TdynamicFrame::EnableTab(const QString& id, bool enable) {
    for (TFormPage* page : FPages)
        if (page->FId == id) SetTabEnabled(page, enable);
}

// Gives the focus to the first field that takes it. A form with pages asks only the pages, in
// order; the frame's own fields count only without pages.
bool TdynamicFrame::Activate() {
    if (!FPages.empty()) {
        for (TFormPage* page : FPages)
            if (page->Activate()) return true;
        return false;
    }
    for (TFormField* field : FFields)
        if (field->SetFocus()) return true;
    return false;
}

void TdynamicFrame::SetFormEnabled(bool enabled) {
    // Set before the rest, because UpdateActions at the end reads it.
    fenabled = enabled;
    for (TFormPage* page : FPages) page->EnablePage(enabled);
    if (FPages.empty())
        for (TFormField* field : FFields) field->UpdateControlState();
    if (FBottomPanel) FBottomPanel->EnablePage(enabled);
    UpdateActions();
}

// Searches the frame, then the pages, then the panel, and returns the first exact match or null.
// With the same id used twice, the later field is not found this way.
TFormField* TdynamicFrame::GetField(const QString& fid) const {
    for (TFormField* field : FFields)
        if (field->Id() == fid) return field;
    for (const TFormPage* page : FPages)
        if (TFormField* field = page->GetField(fid)) return field;
    return FBottomPanel ? FBottomPanel->GetField(fid) : nullptr;
}

// Gives each control still without an object name the id of its field; a name already set is kept.
void TdynamicFrame::NameControlsAfterFields() {
    for (TFormField* field : AllFields())
        if (QWidget* control = field->GetWinControl(); control && control->objectName().isEmpty())
            control->setObjectName(field->Id());
}

void TdynamicFrame::SetFormFieldProperties(const QString& id, const QStringList& properties) {
    for (TFormField* field : FFields)
        if (field->Id() == id) field->SetFieldProperties(properties);
    for (TFormPage* page : FPages) page->SetFormFieldProperties(id, properties);
}

// Collects pointers in the order frame, pages, bottom panel. The fields stay owned by their
// places, so the list must not be kept beyond the next Clear.
std::vector<TFormField*> TdynamicFrame::AllFields() const {
    std::vector<TFormField*> all = FFields;
    for (const TFormPage* page : FPages) all.insert(all.end(), page->Fields().begin(), page->Fields().end());
    if (FBottomPanel)
        all.insert(all.end(), FBottomPanel->Fields().begin(), FBottomPanel->Fields().end());
    return all;
}

void TdynamicFrame::GetRenderProc(const QString& id, TRenderAreaPaintEvent& renderproc) {
    // Emptied first, so that a form without a handler, or a handler that doesn't know the id,
    // yields no paint procedure.
    renderproc = nullptr;
    if (FOnGetRenderProc) FOnGetRenderProc(id, renderproc);
}

// --- data ---------------------------------------------------------------------------------

void TdynamicFrame::SetModified(bool bModified) {
    FModified = bModified;
    // FOtherEdit stands for a change that no single field accounts for. While it is set, typing a
    // field back to its old value does not make the form unmodified.
    FOtherEdit = bModified;
    if (!bModified) FEditedFields.clear();
    UpdateActions();
}

void TdynamicFrame::SetFieldEdited(const QString& fid) {
    // Ids are kept in lower case here, as in updatefield and FollowDataSet, so the same field is
    // found however its name is written.
    FEditedFields.insert(fid.toLower());
    FModified = true;
    UpdateActions();
}

// Binds the form to a record, or to none, and drops any edits not applied. The record is not
// written to here; the controls work on the copy in localdata.
void TdynamicFrame::SetDataSet(TGenericDataSet* Dataset) {
    FCurrentDataSet = Dataset;
    // When the record goes away, the pointers to it are dropped before anyone hears of it. The
    // signal carries whether unapplied edits were in the form.
    FRecordWatch.Watch(Dataset, [this] {
        FCurrentDataSet = nullptr;
        FUserData = nullptr;
        emit DataSetGone(FModified);
    });
    localdata->Clear();
    if (Dataset) localdata->Assign(Dataset);
    // Taken before the controls are filled, because a control may write its default into localdata
    // while it shows a value.
    FBoundValues->Assign(localdata.get());
    for (TFormField* field : AllFields())
        if (!field->Id().isEmpty() || field->GetPage() || field->Type() == fftMultiCheck)
            field->SetData(localdata->GetField(field->Id()));
    // Fields and pages enabled or shown by conditions follow the new data, not the last one.
    for (TFormField* field : AllFields()) {
        field->UpdateEnabled();
        field->UpdateVisibility();
    }
    for (TFormPage* page : FPages) page->UpdateTabState();
    // Taken after filling and after the conditions ran, so it includes those defaults. Moving it
    // up would make each default look like an edit.
    FShownValues->Assign(localdata.get());
    // Comes last, since filling the controls can itself mark the form as changed.
    SetModified(false);
}

// Brings changes made to the record elsewhere into the open form. If a field was bound as "5" and
// the record now holds "7", an unedited field shows "7", while an edited one keeps what the user
// typed.
void TdynamicFrame::FollowDataSet() {
    if (!FCurrentDataSet) return;
    for (const QString& name : FCurrentDataSet->GetFieldList()) {
        const QString stored = FCurrentDataSet->GetField(name);
        if (stored == FBoundValues->GetField(name)) continue;
        // The bound value moves on even for an edited field, so that Apply compares the edit with
        // what the record holds now.
        FBoundValues->SetFieldInternal(name, stored);
        if (FEditedFields.contains(name.toLower())) continue;
        localdata->SetFieldInternal(name, stored);
        // The true keeps the refresh from being counted as an edit of this field.
        updatefield(name, true);
        // Read back from the working copy, since the control may have put its own form of the
        // value there.
        FShownValues->SetFieldInternal(name, localdata->GetField(name));
    }
}

// Puts the stored value back wherever a control merely showed a default. With "" stored and "0"
// shown for an untouched check box, the working copy holds "0" and goes back to "", so Apply finds
// no difference. A name in both lists is visited twice; the second visit finds the value already
// restored and skips it.
void TdynamicFrame::RestoreUneditedValues() {
    QStringList names = FBoundValues->GetFieldList();
    names += FShownValues->GetFieldList();
    for (const QString& name : names) {
        const QString stored = FBoundValues->GetField(name);
        const QString shown = FShownValues->GetField(name);
        // A stored value, an empty one too, is only ever replaced by an edit: a field that
        // shows no value as its default (unchecked, the first of a list) and was left as it
        // showed stores nothing.
        if (shown == stored || localdata->GetField(name) != shown) continue;
        localdata->SetField(name, stored);
    }
}

// Refreshes the controls that depend on one field and then reckons whether that field counts as
// edited. bIgnoreModify skips the reckoning for values that come from the record.
void TdynamicFrame::updatefield(const QString& fid, bool bIgnoreModify) {
    // The earlier state is kept and put back at the end, so a nested call doesn't end the outer
    // update too soon.
    const bool wasInUpdate = FInUpdate;
    FInUpdate = true;
    for (TFormField* field : FFields) {
        if (field->Id() == fid) {
            field->SetData(localdata->GetField(fid));
        } else if (field->Id().contains(u',') && CommaTextToList(field->Id()).contains(fid)) {
            // A field whose id lists several names, such as "a,b", has no single value to receive,
            // so it gets an empty one as the signal to refresh. The change is noted for the form
            // as a whole, since it belongs to no single name.
            field->SetData(QString());
            FModified = FOtherEdit = true;
        } else if (field->ListsField(fid)) {
            field->SetData(QString());
        }
    }
    for (TFormPage* page : FPages) page->UpdatePageField(fid);
    if (FBottomPanel) FBottomPanel->UpdatePageField(fid);
    if (FCurrentDataSet && !bIgnoreModify) {
        // Typed back to the value it showed, or to the stored one, a field holds no change.
        const QString value = localdata->GetField(fid);
        // With "0" shown for a stored "", typing "1" adds the field to the edited ones. Typing "0"
        // again matches the shown value and removes it, and the form is unmodified once no other
        // edit remains.
        if (value != FCurrentDataSet->GetField(fid) && value != FShownValues->GetField(fid)) {
            FEditedFields.insert(fid.toLower());
            FModified = true;
        } else if (FEditedFields.remove(fid.toLower()) && FEditedFields.isEmpty() && !FOtherEdit) {
            FModified = false;
        }
    }
    FInUpdate = wasInUpdate;
    UpdateActions();
}

void TdynamicFrame::UpdateFields() {
    // The working copy itself names the fields to refresh, as a comma list in this field. Unlike a
    // refresh from the record, values that differ count as edits.
    for (const QString& name : CommaTextToList(localdata->GetField(QStringLiteral("_UPDATEFIELDS_"))))
        updatefield(name, false);
}

void TdynamicFrame::UpdateFieldOptions(const QString& fid) {
    const bool wasInUpdate = FInUpdate;
    FInUpdate = true;
    for (TFormField* field : AllFields()) {
        // Ids on a page or the panel match in any letter case, those directly on the frame only
        // exactly.
        const bool match = field->GetPage() ? field->Id().compare(fid, Qt::CaseInsensitive) == 0
                                            : field->Id() == fid;
        if (match && (field->Type() == fftCombo || field->Type() == fftEditCombo))
            field->RebuildOptions();
    }
    FInUpdate = wasInUpdate;
}

// Returns true when the caller may leave the form. An unmodified form asks nothing, and any answer
// other than yes or no keeps the user in the form.
bool TdynamicFrame::LeaveFormCheck(const QString& msgid, const QVariantList& args) {
    if (!FModified) return true;
    switch (AskYesNoCancel(msgid, args)) {
    case mrYes:
        // Checks the flag again, because an apply handler can change the form after the values
        // were written.
        return ApplyDataExecute() && !FModified;
    case mrNo:
        RevertDataExecute();
        return true;
    default:
        return false;
    }
}

// Looks through the custom actions first, so one of them can take the place of a built-in button.
// Their names match in any letter case, the built-in ones only exactly.
QAction* TdynamicFrame::FindFormAction(const QString& name) const {
    for (const QList<QAction*>* list : {&FCustomActions, &FExternalCustomActions})
        for (QAction* action : *list)
            if (action && action->objectName().compare(name, Qt::CaseInsensitive) == 0) return action;
    if (name == QLatin1String("APPLYBUTTON")) return FApplyData;
    if (name == QLatin1String("CANCELBUTTON")) return FRevertData;
    if (name == QLatin1String("APPLYBUTTON_D")) return FApplyDataDisableInput;
    if (name == QLatin1String("CANCELBUTTON_D")) return FRevertDataDisableInput;
    if (name == QLatin1String("CLEARBUTTON")) return FClearData;
    return nullptr;
}

void TdynamicFrame::UpdateActions() {
    FApplyData->setEnabled(FModified);
    FRevertData->setEnabled(FModified);
    FApplyDataDisableInput->setEnabled(FModified);
    // This one follows the input state and not the changes: a user who edited nothing still needs
    // a way to end the input.
    FRevertDataDisableInput->setEnabled(fenabled);
    FClearData->setEnabled(!localdata->IsEmpty());
    // The caption's "*" and Save follow the changes a form holds, whatever ended them (Apply,
    // Undo, a question's answer, the record read again).
    if (FModified != FModifiedReported) {
        // Noted before the shell is told, and only on a change of state, so typing on in a
        // modified form doesn't ask for an update each time.
        FModifiedReported = FModified;
        if (IQVWindowShell* shell = WindowShell()) shell->ScheduleActionUpdate();
    }
    emit Changed();
}

// Moves what the controls show into the working copy. False means that something typed cannot be
// used yet, and the caller must not go on with the apply.
bool TdynamicFrame::TakeTypedInput() {
    // A number typed that a page took out of view with its refusal still to come: said first.
    if (RefuseHeldTyping(this)) return false;
    // All fields hand over their input before the first is checked for unreadable text.
    for (TFormField* field : AllFields()) field->TakeShownInput();
    for (TFormField* field : AllFields()) {
        const QString unreadable = field->UnreadableInput();
        if (unreadable.isEmpty()) continue;
        // Nothing is taken while a field shows what it cannot read: the user says what was
        // meant first, on the field's page.
        ShowPageOf(field->GetWinControl());
        // The message gets the text typed, the field's description and a sample date in the short
        // format.
        ShowWarningFmt(QStringLiteral("INVALID_DATE"), {unreadable, field->Description(), DateToShortText(QDate(2027, 6, 20))});
        field->SetFocus();
        return false;
    }
    return true;
}

// Writes the edits into the record and tells the handlers. False means that typed input was
// refused or FOnMayApply said no; the record is unchanged then and the form stays modified.
// Without a record the handlers still run.
bool TdynamicFrame::ApplyDataExecute() {
    if (!TakeTypedInput()) return false;
    if (FOnMayApply && !FOnMayApply()) return false;
    // Must run before the comparison below, or defaults that the user left alone would be written
    // as edits.
    RestoreUneditedValues();
    // The fields of the form applied, each as the form labels it (a value the form works out
    // beside them, a guest's whole name, is none, and so is a field the form only works with,
    // "_…": how many members a group form is to make).
    QList<TAppliedField> applied;
    // Taken before the handlers run, so the report at the end names the record written here even
    // if a handler binds another.
    TGenericDataSet* record = FCurrentDataSet;
    if (record) {
        const std::vector<TFormField*> fields = AllFields();
        for (const QString& name : AssignEditedFields(*record, *FBoundValues, *localdata)) {
            const auto field = std::find_if(fields.cbegin(), fields.cend(),
                                            [&name](const TFormField* f) { return f->Id().compare(name, Qt::CaseInsensitive) == 0; });
            // The "&" marks the shortcut key in a caption, so "&Name" is reported as "Name".
            if (field != fields.cend() && !name.startsWith(u'_')) applied.append({name, QString((*field)->Description()).remove(u'&')});
        }
    }
    // The applied values are the bound ones now.
    FBoundValues->Assign(localdata.get());
    FShownValues->Assign(localdata.get());
    // Cleared before FOnApplyData, so a change that the handler makes to the form stays marked
    // instead of being wiped out.
    SetModified(false);
    if (FOnApplyData) FOnApplyData(this);
    // Once the record went its way (to the server, with a server event).
    if (record && !applied.isEmpty()) RecordFieldsApplied(*record, applied);
    return true;
}

void TdynamicFrame::RevertDataExecute() {
    // Binding the same record again reads its present values, so changes made elsewhere since the
    // last binding appear as well.
    SetDataSet(FCurrentDataSet);
    if (FOnRevertData) FOnRevertData(this);
}

void TdynamicFrame::ApplyDataDisableInputExecute() {
    // Input stays open when the apply was refused or when a handler changed the form again.
    if (!ApplyDataExecute() || FModified) return;
    SetFormEnabled(false);
}

void TdynamicFrame::RevertDataDisableInputExecute() {
    // The old values are back before the input is closed, and the handler hears of it last.
    SetDataSet(FCurrentDataSet);
    SetFormEnabled(false);
    if (FOnRevertData) FOnRevertData(this);
}

void TdynamicFrame::ClearDataExecute() {
    // Only the confirmed answer clears the form. The record itself keeps its values until Apply.
    if (AskOkCancel(QStringLiteral("CONFIRM_FORM_CLEAR")) != mrOk) return;
    localdata->Clear();
    for (TFormField* field : FFields)
        if (!field->Id().isEmpty()) field->SetData(localdata->GetField(field->Id()));
    for (TFormPage* page : FPages)
        for (TFormField* field : page->Fields()) field->SetData(localdata->GetField(field->Id()));
    // Cleared again, because controls filled with empty values may have written their defaults
    // into the working copy.
    localdata->Clear();
    // Marks the form as changed as a whole, since no single field was edited.
    SetModified(true);
}

// ---- Input kept across a rebuild ------------------------------------------------------------

TKeptFormInput::TKeptFormInput(TdynamicFrame& frame) : FFrame(frame) {
    // With nothing to keep, FInput stays null and the destructor does nothing.
    if (!frame.FModified || !frame.FCurrentDataSet) return;
    for (TFormField* field : frame.AllFields()) {
        // Typing not yet handed over has to be in the working copy before it is copied below. Text
        // that a field cannot read is kept beside it, by field id.
        field->TakeShownInput();
        if (const QString text = field->UnreadableInput(); !text.isEmpty()) FUnreadable.append({field->Id(), text});
    }
    FRecord = frame.FCurrentDataSet;
    FInput = std::make_unique<TGenericDataSet>();
    FInput->Assign(frame.localdata.get());
}

TKeptFormInput::~TKeptFormInput() {
    // The input goes back only if the same record is bound again after the rebuild; under another
    // record it is dropped.
    if (!FInput || FFrame.FCurrentDataSet != FRecord) return;
    TGenericDataSet& working = *FFrame.localdata;
    // Only the differing values are replaced, and the fields are filled in a separate pass, so
    // each control sees the complete set of values.
    for (const QString& name : FInput->GetFieldList())
        if (working.GetField(name) != FInput->GetField(name)) working.SetFieldInternal(name, FInput->GetField(name));
    const bool wasInUpdate = FFrame.FInUpdate;
    // Marks the refill as an update of the form's own, as updatefield does, and the earlier state
    // returns afterwards.
    FFrame.FInUpdate = true;
    for (TFormField* field : FFrame.AllFields())
        if (!field->Id().isEmpty() || field->GetPage() || field->Type() == fftMultiCheck)
            field->SetData(working.GetField(field->Id()));
    FFrame.FInUpdate = wasInUpdate;
    for (TFormField* field : FFrame.AllFields()) {
        field->UpdateEnabled();
        field->UpdateVisibility();
    }
    for (TFormPage* page : FFrame.FPages) page->UpdateTabState();
    // Comes after the refill, because setting a field's value would replace the unreadable text. A
    // field that the rebuilt form no longer has is skipped.
    for (const auto& [fid, text] : FUnreadable)
        if (TFormField* field = FFrame.GetField(fid)) field->ShowUnreadableInput(text);
    // Binding the record during the rebuild cleared the marks of the single fields, so the kept
    // input counts as a change of the whole form.
    FFrame.SetModified(true);
}

// The new action belongs to owner; the list only refers to it and must not be used after the owner
// is gone.
QAction* AddNamedAction(QObject* owner, QList<QAction*>& actions, const char* name,
                        std::function<void()> handler, TCommandKind kind) {
    auto* action = new QAction(owner);
    action->setObjectName(QString::fromLatin1(name));
    ConnectCommand(action, kind, owner, [handler = std::move(handler)] { handler(); });
    actions.append(action);
    return action;
}

// Returns the first action with this name in any letter case, passing over null entries, or null
// when there is none.
QAction* FindNamedAction(const QList<QAction*>& actions, const QString& name) {
    for (QAction* action : actions)
        if (action && action->objectName().compare(name, Qt::CaseInsensitive) == 0) return action;
    return nullptr;
}

// The frame holds one such handler, so a later call replaces the earlier area's painting. An area
// with another id gets an empty procedure.
void SetRenderArea(TdynamicFrame* frame, const QString& id, TRenderAreaPaintEvent paint) {
    frame->SetOnGetRenderProc([id, paint = std::move(paint)](const QString& area, TRenderAreaPaintEvent& proc) {
        proc = area.compare(id, Qt::CaseInsensitive) == 0 ? paint : TRenderAreaPaintEvent();
    });
}

} // namespace qv
