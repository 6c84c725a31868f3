/*
 * Runs the modal window for the room print settings and computes the page count and printed height
 * while the user edits. ShowRoomPrintDialog merges defaults and saved values into the settings,
 * opens the form on a copy of them, and takes the copy over only when the form is accepted. Within
 * the form, user input goes through FieldChanged into the working copy, and updatefield carries
 * values back to the controls, with FUpdating keeping the second path from setting off the first.
 * The view is looked up when the form is first shown; until then the steps that need it do
 * nothing.
 */
#include "views/room_print_dialog.h"

#include "controls/held_typing.h"
#include "controls/themed_dialogs.h"
#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/comma_text.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "plan/help_lines.h"
#include "plan/room_group.h"
#include "plan/room_print.h"

#include <algorithm>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString kUILabels = QStringLiteral("UI_LABELS");

QString Label(const char* key, const char* def) {
    return LocalizeString(kUILabels, QLatin1String(key), QString::fromUtf8(def));
}

// Gives null while there are no data services, so callers test the result before they read or
// write fields.
TGenericDataSet* DataSetByName(const char* name) {
    IQVDataServices* services = GetDataServices();
    return services ? services->GetDataSetByName(QLatin1String(name)) : nullptr;
}

// Hands the area names from ShowRoomPrintDialog to BuildWindow as comma text in the LOCAL data
// set, so it has to be written before the form is constructed.
const QString kAreaChoicesField = QStringLiteral("ROOM_AVAILABLE_PRINTAREAS");

// The order matters: BuildWindow takes the margins as entries 2 to 5 and pairs them with its
// labels left, top, right, bottom. BadLengths reports in this order too, and its callers use the
// first entry.
const char* const kLengthFields[] = {"ROOMPRT_WIDTH", "ROOMPRT_OVERLAP", "ROOMPRT_MARGIN_LEFT",
                                     "ROOMPRT_MARGIN_TOP", "ROOMPRT_MARGIN_RIGHT", "ROOMPRT_MARGIN_BOTTOM"};

// The choice of what the print shows, used when it does not show what the view shows.
const char* const kShowChoiceFields[] = {
    "ROOMPRT_SEAT",        "ROOMPRT_SEATFORMAT", "ROOMPRT_GUESTNAMES",    "ROOMPRT_GUESTNAMEFORMAT",
    "ROOMPRT_TABLENAMES",  "ROOMPRT_SEATNUMBERS", "ROOMPRT_MENUS",        "ROOMPRT_GUESTSTATE",
    "ROOMPRT_POSGUESTLINKS", "ROOMPRT_NEGGUESTLINKS", "ROOMPRT_DISTANCE", "ROOMPRT_INFOLABELS"};

// Ignores case, as FieldControl does, so a field name finds its control and its group in either
// spelling.
bool IsShowChoiceField(const QString& fieldname) {
    for (const char* field : kShowChoiceFields)
        if (fieldname.compare(QLatin1String(field), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The render area of the preview: asks the window's painter provider who paints it.
class TPrintPreviewArea : public QWidget {
public:
    TPrintPreviewArea(TPrintPreviewPainter painter, QWidget* parent)
        : QWidget(parent), FPainter(std::move(painter)) {
        setObjectName(QStringLiteral("ROOMPRT_PREVIEW"));
        setFixedSize(220, 270);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter g(this);
        g.fillRect(rect(), palette().window());
        // An empty painter is allowed and leaves the plain background. The inset of 4 pixels on
        // each side leaves 212 by 262 of the fixed 220 by 270 for the painting.
        if (FPainter) FPainter(this, g, rect().adjusted(4, 4, -4, -4));
    }

private:
    TPrintPreviewPainter FPainter;
};

bool SameText(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

// Works on its own copy of data, so the caller's set stays as it was while the user edits.
// BuildWindow comes last because it connects the printer button to FPrintConfig and asks FPainters
// for the preview painter. The controls get their values later, in FormShow.
TRoomPrintConfigForm::TRoomPrintConfigForm(const TGenericDataSet& data,
                                           std::function<TPrintPreviewPainter(const QString&)> painters,
                                           QWidget* parent)
    : QDialog(parent), FWorkingCopy(std::make_unique<TGenericDataSet>()), FPainters(std::move(painters)) {
    FWorkingCopy->Assign(&data);
    setWindowTitle(Label("ROOMPRT_CAPTION", "Print room"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    FPrintConfig = new QAction(this);
    FPrintConfig->setObjectName(QStringLiteral("PRINT_CONFIG"));
    connect(FPrintConfig, &QAction::triggered, this, [this] { PRINT_CONFIGExecute(); });
    FPrintWidthChange = new QAction(this);
    FPrintWidthChange->setObjectName(QStringLiteral("PRINTWIDTH_CHANGE"));
    connect(FPrintWidthChange, &QAction::triggered, this, [this] { PRINTWIDTH_CHANGEExecute(); });
    BuildWindow();
}

// Defined here, where the data set's full type is included, because the unique_ptr needs it to
// delete the working copy.
TRoomPrintConfigForm::~TRoomPrintConfigForm() = default;

QLineEdit* TRoomPrintConfigForm::AddLengthEdit(const QString& field) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(field);
    edit->setFixedWidth(70);
    FControls.insert(field, edit);
    // textEdited fires for typing but not for setText, so a value put in by updatefield does not
    // come back as a user's change.
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) { FieldChanged(field, text); });
    return edit;
}

QCheckBox* TRoomPrintConfigForm::AddCheck(const QString& field, const QString& key, const QString& text) {
    auto* check = new QCheckBox(LocalizeString(kUILabels, key, text), this);
    check->setObjectName(field);
    FControls.insert(field, check);
    // Unlike textEdited, toggled also fires when the program calls setChecked, so the check boxes
    // depend on FUpdating in FieldChanged.
    connect(check, &QCheckBox::toggled, this, [this, field](bool on) {
        FieldChanged(field, on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    return check;
}

// Each pair holds the stored value first and the displayed text second. The value travels as item
// data, so the working copy never depends on the language of the window. activated fires only when
// the user picks an entry, not on setCurrentIndex.
QComboBox* TRoomPrintConfigForm::AddChoice(const QString& field, const QList<std::pair<QString, QString>>& choices) {
    auto* combo = new QComboBox(this);
    combo->setObjectName(field);
    for (const auto& [choice, display] : choices) combo->addItem(display, choice);
    FControls.insert(field, combo);
    connect(combo, &QComboBox::activated, this, [this, field, combo](int index) {
        FieldChanged(field, combo->itemData(index).toString());
    });
    return combo;
}

void TRoomPrintConfigForm::BuildWindow() {
    auto* tabs = new QTabWidget(this);

    // Paper and pages.
    auto* paper = new QWidget(tabs);
    auto* form = new QFormLayout(paper);
    auto* printerRow = new QHBoxLayout;
    auto* printer = new QLabel(this);
    printer->setObjectName(QStringLiteral("ROOMPRT_PRINTER"));
    printer->setMinimumWidth(140);
    FControls.insert(QStringLiteral("ROOMPRT_PRINTER"), printer);
    auto* printerButton = new QPushButton(Label("ROOMPRT_PRINTER_BUTTON", "Printer..."), this);
    printerButton->setObjectName(QStringLiteral("PRINT_CONFIG_BUTTON"));
    connect(printerButton, &QPushButton::clicked, FPrintConfig, &QAction::trigger);
    printerRow->addWidget(printer, 1);
    printerRow->addWidget(printerButton);
    form->addRow(Label("ROOMPRT_PRINTER_LABEL", "Printer"), printerRow);

    // An area's name serves as both stored value and display text. Without the LOCAL data set the
    // list starts empty, and updatefield adds the selected area by itself.
    QList<std::pair<QString, QString>> areas;
    if (TGenericDataSet* local = DataSetByName("LOCAL"))
        for (const QString& name : CommaTextToList(local->GetField(kAreaChoicesField))) areas.append({name, name});
    form->addRow(Label("ROOMPRT_AREA_LABEL", "Print area"), AddChoice(QStringLiteral("ROOMPRT_PRINTAREA_SEL"), areas));
    form->addRow(Label("ROOMPRT_TYPE_LABEL", "Pages"),
                 AddChoice(QStringLiteral("ROOMPRT_PRINTTYPE"),
                           {{QStringLiteral("SINGLE"), Label("ROOMPRT_TYPE_SINGLE", "Whole room on one page")},
                            {QStringLiteral("TILED"), Label("ROOMPRT_TYPE_TILED", "Tiled over several pages")}}));
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(AddLengthEdit(QStringLiteral("ROOMPRT_WIDTH")));
    sizeRow->addSpacing(8);
    sizeRow->addWidget(new QLabel(Label("ROOMPRT_HEIGHT_LABEL", "Height:"), this));
    auto* height = new QLabel(this);
    height->setObjectName(QStringLiteral("ROOMPRT_HEIGHT"));
    FControls.insert(QStringLiteral("ROOMPRT_HEIGHT"), height);
    sizeRow->addWidget(height, 1);
    form->addRow(Label("ROOMPRT_WIDTH_LABEL", "Printed width"), sizeRow);
    form->addRow(Label("ROOMPRT_OVERLAP_LABEL", "Overlap"), AddLengthEdit(QStringLiteral("ROOMPRT_OVERLAP")));
    auto* margins = new QGridLayout;
    const std::pair<const char*, const char*> marginLabels[] = {
        {"ROOMPRT_MARGIN_LEFT_LABEL", "Left"}, {"ROOMPRT_MARGIN_TOP_LABEL", "Top"},
        {"ROOMPRT_MARGIN_RIGHT_LABEL", "Right"}, {"ROOMPRT_MARGIN_BOTTOM_LABEL", "Bottom"}};
    // Two margins per row, each a label and an edit: i = 3 gives row 1, with the label in column 2
    // and the edit in column 3.
    for (int i = 0; i < 4; ++i) {
        margins->addWidget(new QLabel(Label(marginLabels[i].first, marginLabels[i].second), this), i / 2, (i % 2) * 2);
        margins->addWidget(AddLengthEdit(QLatin1String(kLengthFields[2 + i])), i / 2, (i % 2) * 2 + 1);
    }
    form->addRow(Label("ROOMPRT_MARGINS_LABEL", "Margins"), margins);
    auto* pages = new QLabel(this);
    pages->setObjectName(QStringLiteral("ROOMPRT_PAGESREQUIRED"));
    pages->setWordWrap(true);
    FControls.insert(QStringLiteral("ROOMPRT_PAGESREQUIRED"), pages);
    form->addRow(pages);
    tabs->addTab(paper, Label("ROOMPRT_TAB_PAPER", "Paper"));

    // What the print shows.
    auto* show = new QWidget(tabs);
    auto* grid = new QGridLayout(show);
    grid->addWidget(new QLabel(Label("ROOMPRT_DISPLAY_LABEL", "Show"), this), 0, 0);
    grid->addWidget(AddChoice(QStringLiteral("ROOMPRT_DISPLAY"),
                              {{QStringLiteral("DISPLAY"), Label("ROOMPRT_DISPLAY_DISPLAY", "What the room view shows")},
                               {QStringLiteral("CUSTOM"), Label("ROOMPRT_DISPLAY_CUSTOM", "The choice below")}}),
                    0, 1);
    grid->addWidget(AddCheck(QStringLiteral("ROOMPRT_SEAT"), QStringLiteral("ROOMPRT_SEAT_LABEL"), QStringLiteral("Seats")), 1, 0);
    grid->addWidget(AddChoice(QStringLiteral("ROOMPRT_SEATFORMAT"),
                              {{QStringLiteral("GUESTROLE1"), Label("ROOMPRT_SEAT_ROLE1", "Guest role")},
                               {QStringLiteral("GUESTROLE3"), Label("ROOMPRT_SEAT_ROLE3", "Guest role 3")},
                               {QStringLiteral("SEATOCCUPANCY"), Label("ROOMPRT_SEAT_OCCUPANCY", "Occupied or free")}}),
                    1, 1);
    grid->addWidget(AddCheck(QStringLiteral("ROOMPRT_GUESTNAMES"), QStringLiteral("ROOMPRT_GUESTNAMES_LABEL"), QStringLiteral("Guest names")), 2, 0);
    grid->addWidget(AddChoice(QStringLiteral("ROOMPRT_GUESTNAMEFORMAT"),
                              {{QStringLiteral("guestnames_firstlast"), Label("ROOMPRT_NAMES_FIRSTLAST", "First and last name")},
                               {QStringLiteral("guestnames_last"), Label("ROOMPRT_NAMES_LAST", "Last name")},
                               {QStringLiteral("guestnames_first"), Label("ROOMPRT_NAMES_FIRST", "First name")},
                               {QStringLiteral("guestnames_custom"), Label("ROOMPRT_NAMES_CUSTOM", "Custom label")}}),
                    2, 1);
    const std::tuple<const char*, const char*, const char*> flags[] = {
        {"ROOMPRT_TABLENAMES", "ROOMPRT_TABLENAMES_LABEL", "Table names"},
        {"ROOMPRT_SEATNUMBERS", "ROOMPRT_SEATNUMBERS_LABEL", "Seat numbers"},
        {"ROOMPRT_MENUS", "ROOMPRT_MENUS_LABEL", "Menus"},
        {"ROOMPRT_GUESTSTATE", "ROOMPRT_GUESTSTATE_LABEL", "Guest states"},
        {"ROOMPRT_POSGUESTLINKS", "ROOMPRT_POSGUESTLINKS_LABEL", "Wanted neighbours"},
        {"ROOMPRT_NEGGUESTLINKS", "ROOMPRT_NEGGUESTLINKS_LABEL", "Unwanted neighbours"},
        {"ROOMPRT_DISTANCE", "ROOMPRT_DISTANCE_LABEL", "Distance circle"},
        {"ROOMPRT_INFOLABELS", "ROOMPRT_INFOLABELS_LABEL", "Info labels"}};
    // Fills rows 3 to 6 in two columns: flag 0 goes to row 3, column 0, and flag 7 to row 6,
    // column 1. A ninth and tenth flag would take row 7; beyond that they would run into the high
    // contrast box in row 8.
    int i = 0;
    for (const auto& [field, key, text] : flags) {
        grid->addWidget(AddCheck(QLatin1String(field), QLatin1String(key), QString::fromUtf8(text)), 3 + i / 2, i % 2);
        ++i;
    }
    // Not one of kShowChoiceFields, so it stays enabled and keeps its own value whether the print
    // follows the view or the custom choice.
    grid->addWidget(AddCheck(QStringLiteral("ROOMPRT_HIGHCONTRAST"), QStringLiteral("ROOMPRT_HIGHCONTRAST_LABEL"),
                             QStringLiteral("High contrast for black and white printers")),
                    8, 0, 1, 2);
    grid->setRowStretch(9, 1);
    tabs->addTab(show, Label("ROOMPRT_TAB_SHOW", "Show"));

    // The painter is asked for once, under the preview's name; without a provider the area gets an
    // empty one.
    FPreview = new TPrintPreviewArea(FPainters ? FPainters(QStringLiteral("ROOMPRT_PREVIEW")) : TPrintPreviewPainter(), this);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(MsgButtonCaption(mbOK), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("CLOSE_OK"));
    ok->setDefault(true);
    buttons->addButton(MsgButtonCaption(mbCancel), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CLOSE_CANCEL"));
    // accept is virtual, so this connection reaches the form's own accept with its checks of the
    // lengths, although it names the base class.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(tabs, 1);
    top->addWidget(FPreview, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // Ties the window to the size its layout asks for, so it follows a change of its contents but
    // cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Keys are stored in upper case, hence the conversion. A name without a control gives null, which
// callers have to test.
QWidget* TRoomPrintConfigForm::FieldControl(const QString& fieldname) const {
    return FControls.value(fieldname.toUpper());
}

// Anything but CUSTOM counts as following the view, an empty value included.
bool TRoomPrintConfigForm::PrintsWhatTheViewShows() const {
    return !SameText(FWorkingCopy->GetField(QStringLiteral("ROOMPRT_DISPLAY")), "CUSTOM");
}

QString TRoomPrintConfigForm::ShownValue(const QString& fieldname) const {
    // Printing what the view shows, the choice shows what the view shows (greyed): a box
    // ticked there is printed. The choice itself is kept for printing it.
    if (fView && PrintsWhatTheViewShows() && IsShowChoiceField(fieldname))
        return PrintChoiceOfViewOptions(fView->ViewOptions()).value(fieldname.toUpper());
    // From here on the working copy's own value is shown, also for a show choice as long as the
    // view has not been looked up.
    const QString value = FWorkingCopy->GetField(fieldname);
    // A length is shown as the program's language writes numbers, whichever language wrote it
    // ("1,5cm" of the shipped defaults is "1.5cm" in English).
    const bool length = std::any_of(std::begin(kLengthFields), std::end(kLengthFields),
                                    [&](const char* f) { return SameText(fieldname, f); });
    // Only a text that ends in cm is rewritten. A text that cannot be read gives -1 and is shown
    // as it stands, so the user sees what has to be mended.
    if (length && value.endsWith(QLatin1String("cm"), Qt::CaseInsensitive))
        if (const qint32 mm = ReadPrintLength(value, -1); mm >= 0) return PrintLengthText(mm);
    return value;
}

// Shows one field in its control, choosing by the control's type; a field without a control is
// ignored. FUpdating is set while the control changes and cleared before UpdateEnabled, which
// calls back into this method for every show choice. The recursion ends there, as none of those
// fields is ROOMPRT_PRINTTYPE or ROOMPRT_DISPLAY.
void TRoomPrintConfigForm::updatefield(const QString& fieldname) {
    QWidget* control = FieldControl(fieldname);
    if (!control) return;
    const QString value = ShownValue(fieldname);
    FUpdating = true;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // Setting an equal text again would move the cursor to the end and clear the undo history
        // of the edit.
        if (edit->text() != value) edit->setText(value);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        check->setChecked(value == QLatin1String("1"));
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        int index = -1;
        for (int i = 0; i < combo->count() && index < 0; ++i)
            if (combo->itemData(i).toString().compare(value, Qt::CaseInsensitive) == 0) index = i;
        // A value mirrored from the view is not added to the list: it would stay there as an entry
        // to pick for the custom choice. With no match the index stays -1 and the box shows no
        // selection.
        if (index < 0 && !value.isEmpty() && !(PrintsWhatTheViewShows() && IsShowChoiceField(fieldname))) {
            // A value of an older version or another room: shown as it is.
            combo->addItem(value, value);
            index = combo->count() - 1;
        }
        combo->setCurrentIndex(index);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        if (value.isEmpty() && SameText(fieldname, "ROOMPRT_PRINTER"))
            label->setText(Label("ROOMPRT_NO_PRINTER", "No printer chosen"));
        else
            label->setText(value);
    }
    FUpdating = false;
    if (SameText(fieldname, "ROOMPRT_PRINTTYPE") || SameText(fieldname, "ROOMPRT_DISPLAY")) UpdateEnabled();
}

// For values the program sets itself. It bypasses FieldChanged and so starts no recalculation,
// which lets PRINTWIDTH_CHANGEExecute store its results through it without calling itself again.
void TRoomPrintConfigForm::SetValue(const QString& fieldname, const QString& value) {
    FWorkingCopy->SetField(fieldname, value);
    updatefield(fieldname);
}

// Width and overlap matter only for tiled pages and are greyed otherwise, while the margins stay
// open for both types. The show choices are open only for CUSTOM, and are refreshed because
// ShownValue switches its source with that setting.
void TRoomPrintConfigForm::UpdateEnabled() {
    const bool tiled = SameText(FWorkingCopy->GetField(QStringLiteral("ROOMPRT_PRINTTYPE")), "TILED");
    for (const char* field : {"ROOMPRT_WIDTH", "ROOMPRT_OVERLAP"})
        if (QWidget* w = FieldControl(QLatin1String(field))) w->setEnabled(tiled);
    const bool custom = !PrintsWhatTheViewShows();
    for (const char* field : kShowChoiceFields) {
        if (QWidget* w = FieldControl(QLatin1String(field))) w->setEnabled(custom);
        // Either the view's options or the choice: the fields show the one printed.
        updatefield(QLatin1String(field));
    }
}

void TRoomPrintConfigForm::FieldChanged(const QString& fieldname, const QString& value) {
    // Without this, ticking a box to mirror the view would overwrite the stored choice: with "0"
    // stored and seats shown in the view, setChecked(true) fires toggled and would save "1".
    if (FUpdating) return;
    FWorkingCopy->SetField(fieldname, value);
    if (SameText(fieldname, "ROOMPRT_PRINTTYPE") || SameText(fieldname, "ROOMPRT_DISPLAY")) UpdateEnabled();
    // Every value the print depends on changes the count, the height and the preview.
    PRINTWIDTH_CHANGEExecute();
    FPreview->update();
}

void TRoomPrintConfigForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Qt sends a show event each time the window is shown; the values are loaded at the first one
    // only.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

// The working copy carries the view's id, not a pointer, so the view is looked up from it. The
// loop runs over FControls while updatefield works on the controls, so updatefield must not insert
// into that map. The calculation comes last, as it needs the view.
void TRoomPrintConfigForm::FormShow() {
    // The view first: the choice of what the print shows may show the view's options.
    fView = TRoomPrinter::FromViewId(FWorkingCopy->GetField(QStringLiteral("ROOMPRT_QVVIEW")));
    for (auto it = FControls.cbegin(); it != FControls.cend(); ++it) updatefield(it.key());
    UpdateEnabled();
    PRINTWIDTH_CHANGEExecute();
}

// The printer dialog works on the view's own printer, not on the working copy, so cancelling this
// form does not by itself restore the earlier printer setup. The result of exec is not needed: the
// name is read back from the printer either way. Another printer can mean another page, hence the
// new preview and page count.
void TRoomPrintConfigForm::PRINT_CONFIGExecute() {
    if (!fView) return;
    TQVPrintDialog dialog(&fView->Printer(), this);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.exec();
    SetValue(QStringLiteral("ROOMPRT_PRINTER"), fView->Printer().printerName());
    FPreview->update();
    PRINTWIDTH_CHANGEExecute();
}

// Recomputes the page message and the printed height from the working copy, and stores both as
// fields so that their labels show them. Needs the view and its room; without them the labels stay
// as they are.
void TRoomPrintConfigForm::PRINTWIDTH_CHANGEExecute() {
    if (!fView || !fView->Room()) return;
    const TGenericDataSet& d = *FWorkingCopy;
    TQV_Group& room = *fView->Room();
    const std::optional<TGPRect> area = FindPrintArea(room, d.GetField(QStringLiteral("ROOMPRT_PRINTAREA_SEL")));
    // The second argument stands in where the field gives no length, so an empty margin is
    // calculated with DefaultPrintMarginMM.
    const auto length = [&d](const char* field, qint32 def) { return ReadPrintLength(d.GetField(QLatin1String(field)), def); };
    const qint32 pw = length("ROOMPRT_WIDTH", ProposedPrintWidthMM(room));
    // The cut band comes on top of the overlap the user enters. accept tests the same sum, so a
    // change here has to be made there too, or the message and the refusal would disagree.
    const qint32 overlap = length("ROOMPRT_OVERLAP", DefaultPrintOverlapMM) + PrintCutBand;
    const TPrintMargins margins{length("ROOMPRT_MARGIN_LEFT", DefaultPrintMarginMM),
                                length("ROOMPRT_MARGIN_TOP", DefaultPrintMarginMM),
                                length("ROOMPRT_MARGIN_RIGHT", DefaultPrintMarginMM),
                                length("ROOMPRT_MARGIN_BOTTOM", DefaultPrintMarginMM)};
    QString message;
    // For a single page the message stays empty, which also clears one left from tiled printing.
    if (!SameText(d.GetField(QStringLiteral("ROOMPRT_PRINTTYPE")), "SINGLE")) {
        // Unreadable lengths are reported before pages are counted, because the count would
        // quietly use the defaults in their place. A count of 0 or less is taken to mean that the
        // overlap leaves no room on the page.
        if (const QStringList bad = BadLengths(); !bad.isEmpty()) {
            message = LocalizeString(kUILabels, QStringLiteral("ROOMPRT_BADLENGTHMSG"),
                                     QStringLiteral("%s is not a length in centimetres."))
                          .replace(QLatin1String("%s"), d.GetField(bad.constFirst()));
        } else if (const qint64 pages = fView->calculateNumberOfPages(area, pw, margins, overlap); pages > 0) {
            message = LocalizeString(kUILabels, QStringLiteral("ROOMPRT_PAGESMSG"), QStringLiteral("%d pages will be printed."))
                          .replace(QLatin1String("%d"), QString::number(pages));
        } else {
            message = LocalizeString(kUILabels, QStringLiteral("ROOMPRT_OVERLAPMSG"),
                                     QStringLiteral("The overlap must be smaller than the printable page."));
        }
    }
    SetValue(QStringLiteral("ROOMPRT_PAGESREQUIRED"), message);
    // In centimetres, as every length of the window.
    SetValue(QStringLiteral("ROOMPRT_HEIGHT"), PrintLengthText(PrintedHeightMM(PrintObjectRect(room, area), pw)));
}

// Lists the fields whose text cannot be used, in the order of kLengthFields. Width and overlap are
// skipped for a single page, where their edits are greyed and the user could not correct them.
QStringList TRoomPrintConfigForm::BadLengths() const {
    QStringList bad;
    const bool tiled = !SameText(FWorkingCopy->GetField(QStringLiteral("ROOMPRT_PRINTTYPE")), "SINGLE");
    for (const char* field : kLengthFields) {
        const bool tiledonly = SameText(QLatin1String(field), "ROOMPRT_WIDTH") || SameText(QLatin1String(field), "ROOMPRT_OVERLAP");
        if (tiledonly && !tiled) continue;
        const QString text = FWorkingCopy->GetField(QLatin1String(field));
        // Empty fields pass, as defaults stand in for them; for the width the fallback of 1 sees
        // to that. A width must also be above zero: "0" passes the first test and fails the
        // second, while a margin or overlap of 0 is accepted.
        if ((!text.isEmpty() && ReadPrintLength(text, -1) < 0) ||
            (SameText(QLatin1String(field), "ROOMPRT_WIDTH") && ReadPrintLength(text, 1) <= 0))
            bad.append(QLatin1String(field));
    }
    return bad;
}

// Closes the window only when the lengths can be used. Each refusal returns before
// QDialog::accept, so the window stays open with everything the user entered.
void TRoomPrintConfigForm::accept() {
    // A length is refused on its page, where the planner mends it.
    const auto refuse = [this](const QString& fieldname, const QString& msgid, const QVariantList& args) {
        QWidget* field = FieldControl(fieldname);
        // The page is brought up first, since a field on a hidden tab cannot take the focus, and
        // the focus is set after the warning, which takes it while it is open.
        ShowPageOf(field);
        ShowWarningFmt(msgid, args);
        if (field) field->setFocus();
    };
    if (const QStringList bad = BadLengths(); !bad.isEmpty()) {
        refuse(bad.constFirst(), QStringLiteral("ROOMPRT_BAD_LENGTH"), {FWorkingCopy->GetField(bad.constFirst())});
        return;
    }
    if (fView && !SameText(FWorkingCopy->GetField(QStringLiteral("ROOMPRT_PRINTTYPE")), "SINGLE")) {
        // The same overlap as in PRINTWIDTH_CHANGEExecute, tested against the printer's page.
        // Without a view there is no page to test, and the check is left out.
        const qint32 overlap = ReadPrintLength(FWorkingCopy->GetField(QStringLiteral("ROOMPRT_OVERLAP")), DefaultPrintOverlapMM) + PrintCutBand;
        if (!TileOverlapFits(fView->PrinterPage(), overlap)) {
            refuse(QStringLiteral("ROOMPRT_OVERLAP"), QStringLiteral("ROOMPRT_OVERLAP_TOO_LARGE"), {});
            return;
        }
    }
    QDialog::accept();
}

// Returns true when the user accepted, with the chosen values in settings and in SYSTEMDATA. On
// cancel SYSTEMDATA keeps its values, but settings has already been filled with the defaults and
// starting values below. Order matters: the defaults come first, the saved values go over them,
// and the values that belong to this room and view are set last.
bool ShowRoomPrintDialog(TGenericDataSet& settings, TRoomPrinter& view, QWidget* parent) {
    TGenericDataSet* system = DataSetByName("SYSTEMDATA");
    const QString prefix = QStringLiteral("ROOMPRT_");
    settings.LoadDefaults(QStringLiteral("ROOM_PRINTING"));
    settings.UpdateFrom(system, prefix);

    const QString wholeroom = LocalizeString(kUILabels, QStringLiteral("PRINTAREA_ROOM"), QStringLiteral("PRINTAREA_ROOM"));
    // The whole room is the first choice and is selected again at every opening, whichever area
    // was saved before.
    QStringList choices{wholeroom};
    if (view.Room() && view.Room()->PrintAreas())
        for (qint32 i = 0; i < view.Room()->PrintAreas()->Count(); ++i)
            choices.append(view.Room()->PrintAreas()->GetItems(i).FAreaName);
    if (TGenericDataSet* local = DataSetByName("LOCAL")) local->SetField(kAreaChoicesField, ListToCommaText(choices));
    settings.SetField(QStringLiteral("ROOMPRT_PRINTAREA_SEL"), wholeroom);

    if (settings.GetField(QStringLiteral("ROOMPRT_WIDTH")).isEmpty() && view.Room())
        settings.SetField(QStringLiteral("ROOMPRT_WIDTH"), ProposedPrintWidthText(*view.Room()));
    settings.SetField(QStringLiteral("ROOMPRT_QVVIEW"), view.ViewId());
    settings.SetField(QStringLiteral("ROOMPRT_PRINTER"), view.Printer().printerName());
    // The first value that is not empty wins: SYSTEMDATA, then settings, then the fixed default.
    // With nothing saved and TILED in settings the pages start as TILED; with both empty, as
    // SINGLE. So neither field is empty when the form starts.
    for (const auto& [field, def] : {std::pair{"ROOMPRT_DISPLAY", "DISPLAY"}, std::pair{"ROOMPRT_PRINTTYPE", "SINGLE"}}) {
        QString value = system ? system->GetField(QLatin1String(field)) : QString();
        if (value.isEmpty()) value = settings.GetField(QLatin1String(field));
        if (value.isEmpty()) value = QLatin1String(def);
        settings.SetField(QLatin1String(field), value);
    }

    // The painter provider holds view by reference, which is enough because the form lives only
    // inside this call.
    TRoomPrintConfigForm form(settings, [&view](const QString& id) { return view.GetPrintDialogPainter(id); }, parent);
    if (form.exec() != QDialog::Accepted) return false;
    settings.Assign(form.WorkingCopy());
    // Takes back the fields with the prefix, which the UpdateFrom above reads at the next opening.
    if (system) system->UpdateFrom(&settings, prefix);
    return true;
}

} // namespace qv
