/*
 * A combo box that holds one colour or "no colour", and the single palette window that all such
 * combos share. Opening a combo hands it to the palette, which remembers it, adapts its height,
 * position and texts to it, and marks the current colour. A click on a swatch, or a colour taken
 * from the colour dialog, is written back to the remembered combo, which emits its change signal
 * and repaints. Colours travel as integers with red in the low byte, and are converted where Qt or
 * an ARGB value is involved.
 */
#include "controls/color_pick_combo.h"

#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/shell_services.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace qv {

namespace {

constexpr int kPaletteWidth = 170;
constexpr int kPaletteHeight = 197;       // with the transparent button
constexpr int kPaletteHeightNoNone = 177; // without it
constexpr QRgb kSwatchFrame = 0xFF808080; // grey

TColorPickerForm* ThePalette = nullptr;

// Runs as a Qt post routine while the application object is being destroyed, since a widget must
// not outlive it. Clearing the pointer lets Instance() build a new palette later.
void FreePalette() {
    delete ThePalette;
    ThePalette = nullptr;
}

// Index 0 gives "ColorA" and index 15 gives "ColorP".
QString CustomColorKey(int i) {
    return QStringLiteral("Color") + QChar(u'A' + i);
}

// The caption or hint of a palette button in the current language.
QString PaletteText(const char* section, const char* key, const char* defaultText) {
    return LocalizeString(QLatin1String(section), QLatin1String(key), QLatin1String(defaultText));
}

} // namespace

// Red sits in the low byte, the reverse of Qt's RGB order: 0x0000FF is pure red and 0xFF0000 pure
// blue.
QColor ColorFromRef(TColor ref) {
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

TColor RefFromColor(const QColor& color) {
    return TColor(color.red()) | (TColor(color.green()) << 8) | (TColor(color.blue()) << 16);
}

// ---- Combo --------------------------------------------------------------------------------

TColorPickCombo::TColorPickCombo(QWidget* parent)
    : QComboBox(parent), FDropDnColor(palette().color(QPalette::Button)) {
    addItem(QStringLiteral("1"));
    setFixedHeight(std::max(20, sizeHint().height()));
    setMinimumWidth(60);
}

// Leaves the no-colour flag as it is, so a caller that wants the colour shown must also call
// SetNoColor(false).
void TColorPickCombo::SetActiveColor(TColor value) {
    if (value == FActiveColor) return;
    FActiveColor = value;
    emit Changed();
    update();
}

void TColorPickCombo::SetNoColor(bool value) {
    if (value == FNoColor) return;
    FNoColor = value;
    emit Changed();
    update();
}

// Swaps red and blue and adds full opacity: the stored 0x0000FF comes out as 0xFFFF0000. No colour
// is returned as 0, which is fully transparent.
quint32 TColorPickCombo::GetActiveGPColor() const {
    if (FNoColor) return 0;
    return 0xFF000000u | ((FActiveColor & 0xFF) << 16) | (FActiveColor & 0xFF00) |
           ((FActiveColor >> 16) & 0xFF);
}

// Does not emit Changed, unlike the two setters above. A value below 0x01000000 has an alpha of
// zero and counts as no colour. Other alpha values are not kept: 0x80FF0000 reads back as
// 0xFFFF0000.
void TColorPickCombo::SetActiveGPColor(quint32 argb) {
    const TColor ref = ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
    if (ref != FActiveColor) {
        FActiveColor = ref;
        update();
    }
    FNoColor = argb < 0x01000000u;
}

// The base class is not called, so the shared palette opens in place of the combo's own item list.
void TColorPickCombo::showPopup() {
    TColorPickerForm::Instance().PopupFor(this);
}

void TColorPickCombo::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The item added in the constructor has a text that is not meant to be seen; the swatch is
    // painted in its place.
    opt.currentText.clear();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect item =
        style()
            ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this)
            .adjusted(1, 2, -1, -2);
    p.fillRect(item, palette().color(QPalette::Base));
    const QRect inner = item.adjusted(1, 1, -2, -2);
    p.setPen(QColor::fromRgb(kSwatchFrame));
    if (FNoColor) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(inner);
        // With red in the low byte this is a dark red, used for the cross that stands for no
        // colour.
        p.setPen(ColorFromRef(0x000080));
        p.drawLine(inner.topLeft(), inner.bottomRight() - QPoint(1, 1));
        p.drawLine(inner.topRight() - QPoint(1, 0), inner.bottomLeft());
    } else {
        p.setBrush(ColorFromRef(FActiveColor));
        p.drawRect(inner);
    }
}

// ---- Palette buttons ------------------------------------------------------------------------

TColBtn::TColBtn(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setCheckable(true);
    // Clicking a swatch does not move the keyboard focus to it.
    setFocusPolicy(Qt::NoFocus);
    setIconSize({14, 14});
    setFixedSize(20, 20);
    SetSqareColor(0);
}

void TColBtn::SetSqareColor(TColor color) {
    FColor = color;
    QPixmap swatch(14, 14);
    swatch.fill(ColorFromRef(color));
    QPainter p(&swatch);
    p.setPen(QColor::fromRgb(kSwatchFrame));
    // An outline drawn with a one-pixel pen reaches one pixel past the given size, so 13 covers
    // the 14-pixel swatch to its edge.
    p.drawRect(0, 0, 13, 13);
    // Painting has to end before the pixmap is copied into the icon.
    p.end();
    setIcon(QIcon(swatch));
}

// ---- Palette window -------------------------------------------------------------------------

const TColor (&TColorPickerForm::PaletteColors())[56] {
    // The order is the order on screen: entry i - 1 colours button i, eight to a row.
    static const TColor colors[56] = {
        0x000000, 0x808080, 0x000040, 0x004040, 0x004000, 0x404000, 0x400000, 0x400040,
        0x202020, 0x909090, 0x000080, 0x008080, 0x008000, 0x808000, 0x800000, 0x800080,
        0x303030, 0xA0A0A0, 0x0000C0, 0x00C0C0, 0x00C000, 0xC0C000, 0xC00000, 0xC000C0,
        0x404040, 0xB0B0B0, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF,
        0x505050, 0xC0C0C0, 0x4040FF, 0x40FFFF, 0x40FF40, 0xFFFF40, 0xFF4040, 0xFF40FF,
        0x606060, 0xD0D0D0, 0x8080FF, 0x80FFFF, 0x80FF80, 0xFFFF80, 0xFF8080, 0xFF80FF,
        0x707070, 0xFFFFFF, 0xC0C0FF, 0xC0FFFF, 0xC0FFC0, 0xFFFFC0, 0xFFC0C0, 0xFFC0FF,
    };
    return colors;
}

// Built on first use. The clean-up routine is registered together with each new palette, so every
// one made here is deleted with the application.
TColorPickerForm& TColorPickerForm::Instance() {
    if (!ThePalette) {
        ThePalette = new TColorPickerForm();
        qAddPostRoutine(FreePalette);
    }
    return *ThePalette;
}

TColorPickerForm::TColorPickerForm() : QFrame(nullptr, Qt::Popup | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("ColorPalette"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setFixedSize(kPaletteWidth, kPaletteHeight);
    // The custom colours of the colour dialog, as the user left them.
    if (TCustomIniFile* settings = ShellServices().UserSettings()) LoadColorConfig(*settings);
    const TColor(&colors)[56] = PaletteColors();
    for (int i = 1; i <= 56; ++i) {
        auto* b = new TColBtn(this);
        b->setObjectName(QStringLiteral("ColBtn%1").arg(i));
        b->SetSqareColor(colors[i - 1]);
        // Buttons count from 1 and fill rows of eight in 20-pixel steps: button 10 has offset 9,
        // so column 1 and row 1, at (25, 25).
        b->move(5 + 20 * ((i - 1) % 8), 5 + 20 * ((i - 1) / 8));
        connect(b, &QToolButton::clicked, this, [this, b] { Choose(b->SqareColor()); });
        FColBtns[i] = b;
    }
    FOtherColBtn = new TColBtn(this);
    FOtherColBtn->setObjectName(QStringLiteral("OtherColBtn"));
    // Depends on the custom colours having been loaded above; read earlier, it would miss the
    // user's saved first colour.
    FOtherColBtn->SetSqareColor(RefFromColor(QColorDialog::customColor(0)));
    FOtherColBtn->move(5, 150);
    connect(FOtherColBtn, &QToolButton::clicked, this,
            [this] { Choose(FOtherColBtn->SqareColor()); });
    FOtherBtn = new QPushButton(this);
    FOtherBtn->setObjectName(QStringLiteral("OtherBtn"));
    FOtherBtn->setFlat(true);
    FOtherBtn->setGeometry(28, 150, kPaletteWidth - 33, 20);
    connect(FOtherBtn, &QPushButton::clicked, this, [this] { ChooseOther(); });
    FNoneBtn = new QPushButton(this);
    FNoneBtn->setObjectName(QStringLiteral("NoneBtn"));
    FNoneBtn->setFlat(true);
    FNoneBtn->setGeometry(8, 170, kPaletteWidth - 13, 20);
    connect(FNoneBtn, &QPushButton::clicked, this, [this] {
        // The active colour itself stays in the combo, so it is still the one marked when the
        // palette opens again.
        if (FCombo) FCombo->SetNoColor(true);
        hide();
    });
}

void TColorPickerForm::LoadColorConfig(TCustomIniFile& settings) {
    for (int i = 0; i < 16; ++i) {
        bool ok = false;
        const TColor ref =
            settings.ReadString(QStringLiteral("CustomColors"), CustomColorKey(i), QString())
                .toUInt(&ok, 16);
        // A missing or unreadable entry, or one above 0xFFFFFF, leaves the dialog's present colour
        // in that place.
        if (ok && ref <= 0xFFFFFF) QColorDialog::setCustomColor(i, ColorFromRef(ref));
    }
}

// Writes six upper-case hexadecimal digits with red last, the form LoadColorConfig reads: pure red
// becomes "0000FF".
void TColorPickerForm::SaveColorConfig(TCustomIniFile& settings) {
    for (int i = 0; i < 16; ++i)
        settings.WriteString(
            QStringLiteral("CustomColors"), CustomColorKey(i),
            QStringLiteral("%1")
                .arg(RefFromColor(QColorDialog::customColor(i)), 6, 16, QLatin1Char('0'))
                .toUpper());
}

void TColorPickerForm::PopupFor(TColorPickCombo* combo) {
    FCombo = combo;
    FNoneBtn->setVisible(combo->AllowNoColor());
    // The height must be set before the position is worked out, because the test against the
    // bottom edge uses height().
    setFixedHeight(combo->AllowNoColor() ? kPaletteHeight : kPaletteHeightNoNone);
    // Below the combo, kept on its screen: moved left at the right edge, above the combo at
    // the bottom edge.
    QPoint pos = combo->mapToGlobal(QPoint(0, combo->height()));
    const QScreen* screen = QGuiApplication::screenAt(pos);
    // screenAt() gives null when the point lies on no screen, as below a combo that touches the
    // bottom of the desktop.
    if (!screen) screen = combo->screen();
    const QRect area = screen->availableGeometry();
    // QRect::right() is the last pixel inside, hence the + 1: on an area from 0 to 1919 the
    // 170-pixel palette starts at 1750 at most.
    if (pos.x() + width() > area.right() + 1) pos.setX(area.right() + 1 - width());
    if (pos.y() + height() > area.bottom() + 1)
        pos.setY(combo->mapToGlobal(QPoint(0, 0)).y() - height());
    move(pos);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, combo->DropDnColor());
    setPalette(pal);
    PickColor(combo->ActiveColor());
    // The texts are looked up at each opening, so the one long-lived window follows a change of
    // language.
    FNoneBtn->setText(PaletteText("ACTION_CAPTIONS", "COLORPICKER_TRANSPARENT", "None"));
    FNoneBtn->setToolTip(PaletteText("ACTION_HINTS", "COLORPICKER_TRANSPARENT", ""));
    FOtherBtn->setText(
        PaletteText("ACTION_CAPTIONS", "COLORPICKER_OTHERCOLORS", "&Other colors..."));
    FOtherBtn->setToolTip(
        PaletteText("ACTION_HINTS", "COLORPICKER_OTHERCOLORS", "Open the colour dialog"));
    FOtherColBtn->setToolTip(PaletteText("ACTION_HINTS", "COLORPICKER_CUSTOMCOLOR",
                                         "Custom colour, from the colour dialog"));
    show();
}

// Marks the swatch that equals the colour. If none does, the extra button takes the colour and is
// marked instead; if one does, the extra button keeps the colour it had.
void TColorPickerForm::PickColor(TColor color) {
    bool found = false;
    for (int i = 1; i <= 56; ++i) {
        const bool match = FColBtns[i]->SqareColor() == color;
        FColBtns[i]->setChecked(match);
        found = found || match;
    }
    if (!found) FOtherColBtn->SetSqareColor(color);
    FOtherColBtn->setChecked(!found);
}

void TColorPickerForm::Choose(TColor color) {
    PickColor(color);
    if (FCombo) {
        // Each setter emits Changed if its own value changes, so choosing a new colour on a combo
        // that had none signals twice.
        FCombo->SetActiveColor(color);
        FCombo->SetNoColor(false);
    }
    hide();
}

void TColorPickerForm::ChooseOther() {
    // The palette gives way to the dialog; the combo that opened it takes the colour.
    TColorPickCombo* combo = FCombo;
    hide();
    // The dialog runs its own event loop until it closes, so the combo is held in a local variable
    // and put back into FCombo before Choose() uses it.
    const QColor chosen = QColorDialog::getColor(ColorFromRef(FOtherColBtn->SqareColor()), combo);
    // A cancelled dialog returns an invalid colour, and both combo and palette keep theirs.
    if (!chosen.isValid()) return;
    FCombo = combo;
    FOtherColBtn->SetSqareColor(RefFromColor(chosen));
    Choose(RefFromColor(chosen));
}

} // namespace qv
