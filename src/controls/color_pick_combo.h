#pragma once

// The colour choice of plan objects, cards, texts and form fields: a combo box that shows the
// chosen colour as a swatch and, when opened, the palette window instead of a list. One
// palette window (TColorPickerForm) serves every combo: 56 fixed colours, "None" (no colour),
// the last custom colour and the standard colour dialog, whose 16 custom colours are kept in
// the section "CustomColors" of the user's settings ("ColorA" to "ColorP").
//
// Colours are colour references (0x00BBGGRR, TColor) and, for drawing, ARGB values.

#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QToolButton>

class QPushButton;

namespace qv {

class TCustomIniFile;

// A colour reference: blue in bits 16 to 23, green 8 to 15, red 0 to 7.
using TColor = quint32;
QColor ColorFromRef(TColor ref);
TColor RefFromColor(const QColor& color);

class TColorPickCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TColorPickCombo(QWidget* parent = nullptr);

    TColor ActiveColor() const { return FActiveColor; }
    // Stores a different colour, signals Changed and repaints.
    void SetActiveColor(TColor value);
    bool NoColor() const { return FNoColor; }
    // Stores a different value and signals Changed.
    void SetNoColor(bool value);
    bool AllowNoColor() const { return FAllowNoColor; }
    void SetAllowNoColor(bool value) { FAllowNoColor = value; }
    // The palette's background while this combo uses it.
    const QColor& DropDnColor() const { return FDropDnColor; }
    void SetDropDnColor(const QColor& color) { FDropDnColor = color; }

    // 0 with no colour, else 0xFF000000 with the colour's red, green and blue.
    quint32 GetActiveGPColor() const;
    // The colour of the red, green and blue bytes (repainted, no Changed); no colour exactly
    // when alpha is 0.
    void SetActiveGPColor(quint32 argb);

    // Opens the shared palette below the combo (above it near the screen's bottom).
    void showPopup() override;

signals:
    // The colour or the no-colour state changed through SetActiveColor or SetNoColor.
    void Changed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TColor FActiveColor = 0;
    bool FNoColor = false;
    bool FAllowNoColor = true;
    QColor FDropDnColor;
};

// A palette button: a 14 x 14 swatch of its colour, framed in grey.
class TColBtn : public QToolButton {
    Q_OBJECT
public:
    explicit TColBtn(QWidget* parent);
    TColor SqareColor() const { return FColor; }
    void SetSqareColor(TColor color);

private:
    TColor FColor = 0;
};

class TColorPickerForm : public QFrame {
    Q_OBJECT
public:
    // The palette window every combo shares; made by the first combo that asks.
    static TColorPickerForm& Instance();
    // The 56 palette colours, row by row, eight to a row.
    static const TColor (&PaletteColors())[56];
    // Gives the colour dialog the custom colours of "CustomColors" of settings; missing or
    // unreadable entries keep the dialog's own.
    static void LoadColorConfig(TCustomIniFile& settings);
    // Writes the colour dialog's custom colours to "CustomColors" of settings (at program end).
    static void SaveColorConfig(TCustomIniFile& settings);

    // Shows the palette for combo (see TColorPickCombo::showPopup).
    void PopupFor(TColorPickCombo* combo);
    // Marks the colour: the palette buttons of that colour pressed, or, when none has it, the
    // custom-colour button takes it pressed.
    void PickColor(TColor color);

    TColBtn* ColBtn(int i) const { return FColBtns[i]; } // 1 .. 56
    TColBtn* OtherColBtn() const { return FOtherColBtn; }
    QPushButton* OtherBtn() const { return FOtherBtn; }
    QPushButton* NoneBtn() const { return FNoneBtn; }
    TColorPickCombo* AssignedColorPickCombo() const { return FCombo; }

private:
    TColorPickerForm();
    void Choose(TColor color);
    void ChooseOther();

    TColBtn* FColBtns[57] = {};
    TColBtn* FOtherColBtn = nullptr;
    QPushButton* FOtherBtn = nullptr;
    QPushButton* FNoneBtn = nullptr;
    TColorPickCombo* FCombo = nullptr;
};

} // namespace qv
