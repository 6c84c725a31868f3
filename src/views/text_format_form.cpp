/*
 * Runs a modal format editor in which the fields hold the format and the plain-text edit previews
 * it. A change in a control goes to its handler, which updates the matching field and calls
 * ApplyFormatToEdit to format the whole text anew. TakeFormat and WriteFormat carry the fields
 * from and to a text object, and showEvent fills the controls from the fields whenever the window
 * is shown. FUpdating is set while code, not the user, changes the controls, so that the handlers
 * testing it leave the fields alone. A subclass supplies ShownText and AcceptEdit.
 */
#include "views/text_format_form.h"

#include "controls/numeric_edit.h"

#include "controls/action_localization.h"
#include "controls/color_pick_combo.h"
#include "controls/small_controls.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "foundation/truetype_font_map.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

const QList<int>& TTextFormatForm::FontSizes() {
    // The list fills the drop-down only. The size box is editable, so FFontSize may also hold a
    // size that is not listed here.
    static const QList<int> sizes = {6, 8, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32};
    return sizes;
}

// The order matters: the font, size and colour signals are connected after RichEdit1 exists,
// because their handlers end in ApplyFormatToEdit, which uses it. Filling the font box before its
// signal is connected also keeps the first family from being taken for a user's choice.
TTextFormatForm::TTextFormatForm(const QString& name, const QString& captionkey, int width,
                                 int height, QWidget* parent)
    : QDialog(parent, Qt::Tool), FCaptionKey(captionkey) {
    setObjectName(name);
    setModal(true);
    setSizeGripEnabled(true);
    resize(width, height);

    FLayout = new QVBoxLayout(this);
    auto* formatRow = new QHBoxLayout;
    FlatComboBox1 = new TFlatComboBox(this);
    FlatComboBox1->setObjectName(QStringLiteral("FlatComboBox1"));
    FlatComboBox1->addItems(InstalledFontFamilies());
    FlatComboBox1->setFixedWidth(170);
    FlatComboBox2 = new TFlatComboBox(this);
    FlatComboBox2->setObjectName(QStringLiteral("FlatComboBox2"));
    FlatComboBox2->setEditable(true);
    // SizeBoxChanged casts this line edit back to TSizeEdit, so replacing it with another kind of
    // edit would break that cast.
    FlatComboBox2->setLineEdit(new TSizeEdit(FlatComboBox2));
    for (int size : FontSizes())
        FlatComboBox2->addItem(QString::number(size));
    FlatComboBox2->setFixedWidth(60);
    formatRow->addWidget(FlatComboBox1);
    formatRow->addWidget(FlatComboBox2);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize({16, 16});
    ToolBar1->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    const auto makeAction = [this](const char* actionName, bool checkable) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(actionName));
        a->setCheckable(checkable);
        // FActions is what Action searches and what UpdateFormUIL localizes; an action left out of
        // it gets no caption or picture there.
        FActions.append(a);
        return a;
    };
    for (const char* n : {"TEXT_BOLD", "TEXT_ITALIC", "TEXT_UNDERLINE"}) {
        QAction* a = makeAction(n, true);
        ToolBar1->addAction(a);
        // The toggled signal also fires when code calls setChecked, which is why
        // ShowFieldsInControls raises FUpdating around its calls.
        connect(a, &QAction::toggled, this, [this] { StyleToggled(); });
    }
    ToolBar1->addSeparator();
    // A QActionGroup is exclusive by default, so checking one alignment unchecks the others. Its
    // triggered signal reports user choices and stays silent on setChecked.
    FAlignGroup = new QActionGroup(this);
    for (const char* n : {"ALIGN_LEFT", "ALIGN_CENTER", "ALIGN_RIGHT"}) {
        QAction* a = makeAction(n, true);
        FAlignGroup->addAction(a);
        ToolBar1->addAction(a);
    }
    connect(FAlignGroup, &QActionGroup::triggered, this,
            [this](QAction* a) { AlignmentChosen(a); });
    formatRow->addWidget(ToolBar1);
    // This action is not put on the toolbar. It supplies the picture and hint that UpdateFormUIL
    // copies to ActionPaintBox3 and the colour picker.
    makeAction("SEL_FONTCOLOR", false);
    ActionPaintBox3 = new QLabel(this);
    ActionPaintBox3->setObjectName(QStringLiteral("ActionPaintBox3"));
    ActionPaintBox3->setFixedSize(20, 20);
    ActionPaintBox3->setContentsMargins(2, 2, 0, 0);
    ActionPaintBox3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ColorPickCombo1 = new TColorPickCombo(this);
    ColorPickCombo1->setObjectName(QStringLiteral("ColorPickCombo1"));
    ColorPickCombo1->SetAllowNoColor(false); // a text always has a colour
    ColorPickCombo1->SetActiveGPColor(0xFF000000);
    formatRow->addWidget(ActionPaintBox3);
    formatRow->addWidget(ColorPickCombo1);
    formatRow->addStretch(1);
    FLayout->addLayout(formatRow);

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setAcceptRichText(false);
    // Lines never wrap, yet centred and right-aligned lines stand in the visible width: the
    // wrap width follows the wider of the view and the longest line (FitEditWidth).
    RichEdit1->setLineWrapMode(QTextEdit::FixedPixelWidth);
    RichEdit1->installEventFilter(this);
    connect(RichEdit1, &QTextEdit::textChanged, this, [this] { FitEditWidth(); });
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setFont(QFont(QStringLiteral("Tahoma")));
    FLayout->addWidget(RichEdit1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKButton = new QPushButton(this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    OKButton->setAutoDefault(false);
    CancelButton = new QPushButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    CancelButton->setProperty(kTakesNoTypedInput, true);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    FLayout->addLayout(buttons);
    // AcceptEdit runs before accept, so the fields are complete when the caller sees the dialog
    // closed. Cancel skips it, but the format fields may have changed by then, since the controls
    // write them at once.
    connect(OKButton, &QPushButton::clicked, this, [this] {
        AcceptEdit();
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    connect(FlatComboBox1, &QComboBox::currentTextChanged, this, [this] { FontBoxChanged(); });
    connect(FlatComboBox2, &QComboBox::currentTextChanged, this, [this] { SizeBoxChanged(); });
    connect(ColorPickCombo1, &TColorPickCombo::Changed, this, [this] { ColorPicked(); });

    // The font list starts at Arial when it is installed, else at the first family.
    const int arial = FlatComboBox1->findText(QStringLiteral("Arial"));
    FlatComboBox1->setCurrentIndex(arial >= 0 ? arial : 0);
    // Set directly as well, because choosing an index that is already current sends no signal, and
    // FontBoxChanged would then not fill the field.
    FFontName = FlatComboBox1->currentText();
    FlatComboBox2->setCurrentText(QStringLiteral("18"));
    FFontSize = 18;
    // During construction a virtual call reaches this class's own version, so a subclass that
    // overrides UpdateFormUIL must call its version itself. FAddFieldAction is still null here.
    UpdateFormUIL();
}

QAction* TTextFormatForm::Action(const QString& name) const {
    // Names are compared exactly. ADD_TEXTFIELD is not in the list, so it yields null like any
    // unknown name; callers in this class use the result without a test, so the names they pass
    // must stay in the list.
    for (QAction* a : FActions)
        if (a->objectName() == name) return a;
    return nullptr;
}

void TTextFormatForm::UpdateFormUIL() {
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionKey, FCaptionKey));
    OKButton->setText(
        LocalizeString(QStringLiteral("BUTTON_CAPTIONS"), QStringLiteral("OK_BUTTON"), "OK"));
    CancelButton->setText(LocalizeString(QStringLiteral("BUTTON_CAPTIONS"),
                                         QStringLiteral("Cancel_BUTTON"), "Cancel"));
    LocalizeActionListWithImages(FImages, FActions);
    // Read after LocalizeActionListWithImages, because the label shows a copy of the action's icon
    // and would otherwise keep the picture from before the call.
    const QAction* color = Action(QStringLiteral("SEL_FONTCOLOR"));
    ActionPaintBox3->setPixmap(
        color->icon().pixmap(16, 16, color->isEnabled() ? QIcon::Normal : QIcon::Disabled));
    ActionPaintBox3->setToolTip(color->toolTip());
    ColorPickCombo1->setToolTip(color->toolTip());
    // Null unless AddFieldMenuBar was called; editors without placeholders skip this block.
    if (FAddFieldAction) {
        // The arrow stands beside the caption: the button opens its menu.
        FAddFieldAction->setText(LocalizeString(QStringLiteral("ACTION_CAPTIONS"), QStringLiteral("ADD_TEXTFIELD"),
                                                "Insert field") +
                                 QStringLiteral(" \u25BE"));
        FAddFieldAction->setToolTip(
            LocalizeString(QStringLiteral("ACTION_HINTS"), QStringLiteral("ADD_TEXTFIELD"), FAddFieldAction->text()));
        const QString file = LocalizeString(QStringLiteral("ACTION_IMAGES"), QStringLiteral("ADD_TEXTFIELD"), QString());
        if (!file.isEmpty()) FAddFieldAction->setIcon(QIcon(GetImagePath(file, QStringLiteral("actions"))));
    }
}

// Call this from a subclass before UpdateFormUIL, which gives the button its caption, hint and
// picture. The constructor leaves three items in the layout (format row, edit, buttons), so index
// 0 puts the bar on top and index 2 puts it between edit and buttons. The menu starts empty.
void TTextFormatForm::AddFieldMenuBar(int index) {
    auto* fieldBar = new TQVToolbar(this);
    fieldBar->setObjectName(QStringLiteral("QVToolbar1"));
    FAddFieldAction = new QAction(this);
    FAddFieldAction->setObjectName(QStringLiteral("ADD_TEXTFIELD"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    FAddFieldAction->setMenu(PopupMenu1);
    AddFieldButton = new QToolButton(this);
    AddFieldButton->setObjectName(QStringLiteral("AddFieldButton"));
    AddFieldButton->setDefaultAction(FAddFieldAction);
    AddFieldButton->setPopupMode(QToolButton::InstantPopup);
    AddFieldButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The caption already ends in an arrow, so the style's own menu arrow is hidden to avoid
    // showing two.
    AddFieldButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    fieldBar->addWidget(AddFieldButton);
    FLayout->insertWidget(index, fieldBar);
}

void TTextFormatForm::FontBoxChanged() {
    if (FUpdating) return;
    FFontName = FlatComboBox1->currentText();
    ApplyFormatToEdit();
}

void TTextFormatForm::SizeBoxChanged() {
    if (FUpdating) return;
    // Sizes are whole points: a size the edit does not take (said there as typed) or none
    // leaves the size as it was.
    int size = 0;
    if (!static_cast<TSizeEdit*>(FlatComboBox2->lineEdit())->TypedSize(size)) return;
    FFontSize = size;
    ApplyFormatToEdit();
}

void TTextFormatForm::StyleToggled() {
    if (FUpdating) return;
    // The three toggles are read together and just their own styles are changed. A strike-out
    // taken over by TakeFormat has no toggle here and so stays in FFontStyle.
    const auto set = [this](TFontStyle style, const char* name) {
        if (Action(QLatin1String(name))->isChecked())
            FFontStyle.Include(style);
        else
            FFontStyle.Exclude(style);
    };
    set(fsBold, "TEXT_BOLD");
    set(fsItalic, "TEXT_ITALIC");
    set(fsUnderline, "TEXT_UNDERLINE");
    ApplyFormatToEdit();
}

void TTextFormatForm::AlignmentChosen(QAction* action) {
    if (FUpdating) return;
    const QString n = action->objectName();
    // Any name other than the centre and right ones counts as left.
    FAlignment = n == QLatin1String("ALIGN_CENTER")  ? TAlignment::taCenter
                 : n == QLatin1String("ALIGN_RIGHT") ? TAlignment::taRightJustify
                                                     : TAlignment::taLeftJustify;
    ApplyFormatToEdit();
}

void TTextFormatForm::ColorPicked() {
    FFontColor = ColorPickCombo1->GetActiveGPColor();
    ApplyFormatToEdit();
}

void TTextFormatForm::ShowFieldsInControls() {
    // Without the flag the first setChecked would run StyleToggled while the other toggles still
    // show old states. With bold and italic in FFontStyle, checking bold first would read italic
    // as unchecked and remove it.
    FUpdating = true;
    ColorPickCombo1->SetActiveGPColor(FFontColor);
    Action(QStringLiteral("TEXT_BOLD"))->setChecked(FFontStyle.Contains(fsBold));
    Action(QStringLiteral("TEXT_ITALIC"))->setChecked(FFontStyle.Contains(fsItalic));
    Action(QStringLiteral("TEXT_UNDERLINE"))->setChecked(FFontStyle.Contains(fsUnderline));
    const char* align = FAlignment == TAlignment::taCenter         ? "ALIGN_CENTER"
                        : FAlignment == TAlignment::taRightJustify ? "ALIGN_RIGHT"
                                                                   : "ALIGN_LEFT";
    Action(QLatin1String(align))->setChecked(true);
    FUpdating = false;
}

// Formats the whole edit from the fields without changing them. A size of 0 or less is shown as 12
// points and a colour of 0 as opaque black, while the fields keep their values for WriteFormat.
void TTextFormatForm::ApplyFormatToEdit() {
    QFont font(FFontName);
    font.setPointSize(FFontSize > 0 ? FFontSize : 12);
    font.setBold(FFontStyle.Contains(fsBold));
    font.setItalic(FFontStyle.Contains(fsItalic));
    font.setUnderline(FFontStyle.Contains(fsUnderline));
    font.setStrikeOut(FFontStyle.Contains(fsStrikeOut));
    RichEdit1->setFont(font);
    // FitEditWidth measures with the document's default font, so it must be set before the call at
    // the end.
    RichEdit1->document()->setDefaultFont(font);
    QPalette pal = RichEdit1->palette();
    pal.setColor(QPalette::Text, QColor::fromRgba(FFontColor == 0 ? 0xFF000000 : FFontColor));
    RichEdit1->setPalette(pal);
    // Every line takes the alignment; new lines inherit it from the line they are split from.
    QTextBlockFormat block;
    block.setAlignment(FAlignment == TAlignment::taCenter         ? Qt::AlignHCenter
                       : FAlignment == TAlignment::taRightJustify ? Qt::AlignRight
                                                                  : Qt::AlignLeft);
    QTextCursor all(RichEdit1->document());
    all.select(QTextCursor::Document);
    // Merging sets just the alignment and leaves other block properties as they are. It reaches
    // the blocks that exist now, so the text must be in the edit first.
    all.mergeBlockFormat(block);
    FitEditWidth();
}

// Measures each line in the current font and takes the widest. With a view of 400 pixels, a
// longest line of 520 and a document margin of 4, the width becomes 520 + 2 * 4 + 4 = 532; a short
// or empty text gets the 400 of the view.
void TTextFormatForm::FitEditWidth() {
    const QFontMetricsF metrics(RichEdit1->document()->defaultFont());
    qreal longest = 0;
    for (const QString& line : RichEdit1->toPlainText().split(u'\n'))
        longest = std::max(longest, metrics.horizontalAdvance(line));
    const qreal margins = 2 * RichEdit1->document()->documentMargin() + 4;
    const int width =
        int(std::ceil(std::max<qreal>(RichEdit1->viewport()->width(), longest + margins)));
    // An unchanged width is not set again, which spares a new layout on every key press.
    if (RichEdit1->lineWrapColumnOrWidth() != width) RichEdit1->setLineWrapColumnOrWidth(width);
}

bool TTextFormatForm::eventFilter(QObject* watched, QEvent* event) {
    // The wrap width depends on the view's width, so it is fitted again on a resize. The event is
    // passed on, not consumed.
    if (watched == RichEdit1 && event->type() == QEvent::Resize) FitEditWidth();
    return QDialog::eventFilter(watched, event);
}

void TTextFormatForm::TakeFormat(const TTextProperties& props) {
    // A name stored with the font database's foundry suffix is kept by its family alone.
    FFontName = FontFamilyName(props.EFontName());
    FFontSize = props.EFontSize();
    FFontStyle = props.EFontStyle();
    FFontColor = props.EFontcolor();
    FAlignment = props.EAlignment();
    FText = props.EText();
    ColorPickCombo1->SetActiveGPColor(FFontColor);
}

// The counterpart of TakeFormat: it writes every field, changed or not. FText must already have
// the line breaks the object stores, so AcceptEdit sets it first.
void TTextFormatForm::WriteFormat(TTextProperties& props) const {
    props.SetEText(FText);
    props.SetEFontName(FFontName);
    props.SetEFontSize(FFontSize);
    props.SetEFontStyle(FFontStyle);
    props.SetEFontcolor(FFontColor);
    props.SetEAlignment(FAlignment);
}

QString TTextFormatForm::EditedText() const {
    return RichEdit1->toPlainText();
}

// Each showing starts again from the fields, so text typed earlier and not accepted is replaced.
// The text goes in before ApplyFormatToEdit so that its lines take the alignment, and it is
// selected so that typing replaces it.
void TTextFormatForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    RichEdit1->setFocus();
    ShowFieldsInControls();
    RichEdit1->setPlainText(ShownText());
    ApplyFormatToEdit();
    RichEdit1->selectAll();
    // The boxes show what the edit really uses, which can differ from the fields: a stored size of
    // 0 appears as 12. The flag keeps that display value from being written to FFontSize.
    FUpdating = true;
    FlatComboBox1->setCurrentText(RichEdit1->font().family());
    FlatComboBox2->setCurrentText(QString::number(RichEdit1->font().pointSize()));
    FUpdating = false;
}

} // namespace qv
