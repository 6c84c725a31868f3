#pragma once

// The colour choice of plan objects and texts: a combo box that shows the chosen colour as a
// swatch and, when opened, a palette of fixed colours, "None" (no colour) and "Other colors..."
// (the standard colour dialog). Colours are ARGB values; 0 means no colour.

#include <QComboBox>

namespace qv {

class TColorPickCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TColorPickCombo(QWidget* parent = nullptr);

    // The chosen colour as opaque ARGB; 0 when no colour is chosen.
    quint32 GetActiveGPColor() const;
    // Takes an ARGB value; alpha 0 means no colour. Does not signal Changed.
    void SetActiveGPColor(quint32 argb);

    // The fixed colours of the palette (opaque ARGB).
    static const QList<quint32>& PaletteColors();

    void showPopup() override;

signals:
    // The user picked a new colour.
    void Changed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Pick(quint32 argb);

    quint32 FColor = 0xFF000000;
};

} // namespace qv
