/*
 * Builds the open, page set-up and find dialogs and tints a dialog's background through its
 * palette. The page set-up dialog copies the printer's layout into its widgets when it is
 * constructed, and the widgets then hold the state until OK writes a new layout back; Cancel
 * leaves the printer alone. The find dialog does no searching: it sends its text and options out
 * in a signal and stays open. Captions are looked up while the widgets are created, so a later
 * language change does not reach a dialog that already exists.
 */
#include "controls/themed_dialogs.h"
#include "controls/numeric_edit.h"
#include "controls/typed_input.h"

#include "foundation/localization.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// The key must be plain Latin-1, while the default is decoded as UTF-8 and may hold other
// characters.
QString Label(const char* key, const char* def) {
    return LocalizeString(QStringLiteral("UI_LABELS"), QString::fromLatin1(key),
                          QString::fromUtf8(def));
}

} // namespace

// Read from the application palette on each call, so the answer follows a palette change.
QColor SystemButtonFace() {
    return QApplication::palette().color(QPalette::Button);
}

void ApplyDialogBackground(QWidget* dialog, const QColor& color) {
    // The static texts draw on the dialog's background, so they take its colour; edit fields
    // keep theirs (the base colour).
    QPalette pal = dialog->palette();
    // An invalid colour counts as the system colour. In both cases the dialog gets the
    // application's Window colour for its class, not the button-face colour that was passed in.
    const bool system = !color.isValid() || color == SystemButtonFace();
    pal.setColor(QPalette::Window,
                 system ? QApplication::palette(dialog).color(QPalette::Window) : color);
    // Child widgets without a Window colour of their own inherit this one, which is how the labels
    // follow.
    dialog->setPalette(pal);
    // Set on every call, so that going back to the system colour also undoes the fill of an
    // earlier tint.
    dialog->setAutoFillBackground(!system);
}

// The base constructor only stores the default colour; the palette stays untouched until
// SetBackgroundColor is called.
TQVOpenDialog::TQVOpenDialog(QWidget* parent) : TBackgroundColored(parent) {
    // The system's own dialog cannot take the program's colours.
    setOption(QFileDialog::DontUseNativeDialog, true);
}

// ---- Page set-up -----------------------------------------------------------------------------

namespace {

// The paper sizes offered, the printer's own one added when it is another.
const QPageSize::PageSizeId kSetupPaperSizes[] = {QPageSize::A3, QPageSize::A4, QPageSize::A5,
                                                   QPageSize::B5, QPageSize::Letter, QPageSize::Legal};

} // namespace

// The printer may be null: the widgets then start from a default QPageLayout and OK changes
// nothing. The pointer is kept for Apply, so a printer that is given must outlive the dialog's
// use.
TQVPrinterSetupDialog::TQVPrinterSetupDialog(QPrinter* printer, QWidget* parent)
    : TBackgroundColored(parent), FPrinter(printer) {
    setObjectName(QStringLiteral("PrinterSetupDialog"));
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), QStringLiteral("PAGE_SETUP"),
                                  QStringLiteral("Page Setup")));
    const QPageLayout current = printer ? printer->pageLayout() : QPageLayout();

    FPaperSize = new QComboBox(this);
    FPaperSize->setObjectName(QStringLiteral("PaperSize"));
    // The item data carries the page size id, which ChosenLayout reads back; the visible name is
    // free to vary.
    for (const QPageSize::PageSizeId id : kSetupPaperSizes) FPaperSize->addItem(QPageSize::name(id), int(id));
    const QPageSize::PageSizeId own = current.pageSize().id();
    // A standard size outside the list is appended: A6, for example, lands at index 6, after the
    // six fixed entries. Custom is left out because its id alone does not tell its dimensions.
    if (FPaperSize->findData(int(own)) < 0 && own != QPageSize::Custom)
        FPaperSize->addItem(QPageSize::name(own), int(own));
    // A custom size is shown as A4, index 1. The max turns findData's -1 for "not found" into the
    // first entry.
    FPaperSize->setCurrentIndex(std::max(0, FPaperSize->findData(int(own == QPageSize::Custom ? QPageSize::A4 : own))));

    auto* orientation = new QGroupBox(Label("PAGESETUP_ORIENTATION", "Orientation"), this);
    // Both buttons have the group box as parent, which makes them exclude each other.
    FPortrait = new QRadioButton(Label("PAGESETUP_PORTRAIT", "&Portrait"), orientation);
    FLandscape = new QRadioButton(Label("PAGESETUP_LANDSCAPE", "&Landscape"), orientation);
    (current.orientation() == QPageLayout::Landscape ? FLandscape : FPortrait)->setChecked(true);
    auto* orientationLayout = new QHBoxLayout(orientation);
    orientationLayout->addWidget(FPortrait);
    orientationLayout->addWidget(FLandscape);

    auto* margins = new QGroupBox(Label("PAGESETUP_MARGINS", "Margins (mm)"), this);
    auto* marginLayout = new QGridLayout(margins);
    // Converted from whatever unit the layout uses: 72 points become 25.4 mm.
    const QMarginsF mm = current.margins(QPageLayout::Millimeter);
    const double values[4] = {mm.left(), mm.top(), mm.right(), mm.bottom()};
    // Same order as values and FMargins: left, top, right, bottom. The letters after & differ
    // throughout the dialog; L belongs to Landscape, so Left takes E.
    const char* const keys[4][2] = {{"PAGESETUP_LEFT", "L&eft:"}, {"PAGESETUP_TOP", "&Top:"},
                                    {"PAGESETUP_RIGHT", "&Right:"}, {"PAGESETUP_BOTTOM", "&Bottom:"}};
    for (int side = 0; side < 4; ++side) {
        FMargins[side] = new QDoubleSpinBox(margins);
        FMargins[side]->setObjectName(QString::fromLatin1(keys[side][0]));
        FMargins[side]->setRange(0, 100);
        FMargins[side]->setDecimals(1);
        // Range and decimals come first because setValue clamps and rounds to them: 4.23 becomes
        // 4.2, and 120 would become 100.
        FMargins[side]->setValue(values[side]);
        WatchNumberKeys(FMargins[side]);
        auto* label = new QLabel(Label(keys[side][0], keys[side][1]), margins);
        label->setBuddy(FMargins[side]);
        // Two label and field pairs per row: side 2 (right) gives row 1 with columns 0 and 1, side
        // 3 (bottom) row 1 with columns 2 and 3.
        marginLayout->addWidget(label, side / 2, (side % 2) * 2);
        marginLayout->addWidget(FMargins[side], side / 2, (side % 2) * 2 + 1);
    }

    auto* buttons = new QDialogButtonBox(this);
    FOk = buttons->addButton(LocalizeString(QStringLiteral("BUTTON_CAPTIONS"), QStringLiteral("OK_BUTTON"),
                                            QStringLiteral("OK")),
                             QDialogButtonBox::AcceptRole);
    FOk->setDefault(true);
    buttons->addButton(LocalizeString(QStringLiteral("BUTTON_CAPTIONS"), QStringLiteral("Cancel_BUTTON"),
                                      QStringLiteral("Cancel")),
                       QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Applied before accept, so the printer already has the new layout when the caller learns
        // of the OK.
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    auto* paperLabel = new QLabel(Label("PAGESETUP_PAPER", "Paper &size:"), this);
    paperLabel->setBuddy(FPaperSize);
    form->addRow(paperLabel, FPaperSize);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(orientation);
    layout->addWidget(margins);
    layout->addWidget(buttons);
    // Keeps the dialog at its size hint; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Reads only the widgets, so it also answers before OK is pressed and leaves the printer as it is.
QPageLayout TQVPrinterSetupDialog::ChosenLayout() const {
    const auto id = QPageSize::PageSizeId(FPaperSize->currentData().toInt());
    return QPageLayout(QPageSize(id), FLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(FMargins[0]->value(), FMargins[1]->value(), FMargins[2]->value(), FMargins[3]->value()),
                       QPageLayout::Millimeter);
}

void TQVPrinterSetupDialog::Apply() {
    if (FPrinter) FPrinter->setPageLayout(ChosenLayout());
}

// The direction starts as Down and the text empty.
TQVFindDialog::TQVFindDialog(QWidget* parent) : TBackgroundColored(parent) {
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(Label("FIND_CAPTION", "Find"));
    FFindEdit = new QLineEdit(this);
    FFindEdit->setObjectName(QStringLiteral("FindText"));
    SetTypedFieldKind(FFindEdit, TTypedFieldKind::View);
    auto* what = new QLabel(Label("FIND_WHAT", "Fi&nd what:"), this);
    what->setBuddy(FFindEdit);
    FWholeWord = new QCheckBox(Label("FIND_WHOLE_WORD", "Match &whole word only"), this);
    FMatchCase = new QCheckBox(Label("FIND_MATCH_CASE", "Match &case"), this);
    auto* direction = new QGroupBox(Label("FIND_DIRECTION", "Direction"), this);
    FUp = new QRadioButton(Label("FIND_UP", "&Up"), direction);
    FDown = new QRadioButton(Label("FIND_DOWN", "&Down"), direction);
    FDown->setChecked(true);
    auto* dirLayout = new QHBoxLayout(direction);
    dirLayout->addWidget(FUp);
    dirLayout->addWidget(FDown);
    FFindNextButton = new QPushButton(Label("FIND_NEXT", "&Find Next"), this);
    FFindNextButton->setDefault(true);
    // The field is still empty and has sent no textChanged yet, so the first state must be set by
    // hand.
    FFindNextButton->setEnabled(false);
    auto* cancel =
        new QPushButton(LocalizeString(QStringLiteral("BUTTON_CAPTIONS"),
                                       QStringLiteral("Cancel_BUTTON"), QStringLiteral("Cancel")),
                        this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(what, 0, 0);
    grid->addWidget(FFindEdit, 0, 1, 1, 2);
    grid->addWidget(FFindNextButton, 0, 3);
    grid->addWidget(FWholeWord, 1, 0, 1, 2);
    // Spans rows 1 and 2, beside the two check boxes.
    grid->addWidget(direction, 1, 2, 2, 1);
    grid->addWidget(cancel, 1, 3);
    grid->addWidget(FMatchCase, 2, 0, 1, 2);

    // textChanged also fires for changes made by code, so SetFindText updates the button too.
    connect(FFindEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { FFindNextButton->setEnabled(!text.isEmpty()); });
    // The options are read at the moment of the click, and nothing here closes the dialog, so
    // repeated clicks search on.
    connect(FFindNextButton, &QPushButton::clicked, this,
            [this] { emit FindNext(FindText(), WholeWord(), MatchCase(), Down()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TQVFindDialog::FindText() const {
    return FFindEdit->text();
}

void TQVFindDialog::SetFindText(const QString& text) {
    FFindEdit->setText(text);
}

bool TQVFindDialog::WholeWord() const {
    return FWholeWord->isChecked();
}

bool TQVFindDialog::MatchCase() const {
    return FMatchCase->isChecked();
}

// False means Up: the two buttons exclude each other and one is checked from the start.
bool TQVFindDialog::Down() const {
    return FDown->isChecked();
}

} // namespace qv
