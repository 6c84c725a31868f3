#include "controls/color_pick_combo.h"

#include "foundation/localization.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

TColorPickCombo::TColorPickCombo(QWidget* parent) : QComboBox(parent) {
    addItem(QString());
    setMinimumWidth(60);
}

const QList<quint32>& TColorPickCombo::PaletteColors() {
    static const QList<quint32> colors = {
        0xFF000000, 0xFF808080, 0xFFC0C0C0, 0xFFFFFFFF, 0xFF800000, 0xFFFF0000, 0xFFFF8080,
        0xFFFFC0C0, 0xFF804000, 0xFFFF8000, 0xFFFFC080, 0xFFFFE0C0, 0xFF808000, 0xFFFFFF00,
        0xFFFFFF80, 0xFFFFFFC0, 0xFF008000, 0xFF00FF00, 0xFF80FF80, 0xFFC0FFC0, 0xFF008080,
        0xFF00FFFF, 0xFF80FFFF, 0xFFC0FFFF, 0xFF000080, 0xFF0000FF, 0xFF8080FF, 0xFFC0C0FF,
        0xFF800080, 0xFFFF00FF, 0xFFFF80FF, 0xFFFFC0FF,
    };
    return colors;
}

quint32 TColorPickCombo::GetActiveGPColor() const {
    return FColor == 0 ? 0 : (FColor | 0xFF000000u);
}

void TColorPickCombo::SetActiveGPColor(quint32 argb) {
    FColor = (argb >> 24) == 0 ? 0 : (argb | 0xFF000000u);
    update();
}

void TColorPickCombo::Pick(quint32 argb) {
    SetActiveGPColor(argb);
    emit Changed();
}

void TColorPickCombo::showPopup() {
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setObjectName(QStringLiteral("ColorPalette"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);
    // A button of the palette with its localised caption.
    const auto captioned = [popup, layout](const char* key, const char* defaultCaption) {
        auto* b = new QPushButton(LocalizeString(QStringLiteral("ACTION_CAPTIONS"),
                                                 QLatin1String(key), QLatin1String(defaultCaption)),
                                  popup);
        layout->addWidget(b);
        return b;
    };
    QPushButton* none = captioned("COLORPICKER_TRANSPARENT", "None");
    connect(none, &QPushButton::clicked, popup, [this, popup] {
        popup->close();
        Pick(0);
    });
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    const QList<quint32>& colors = PaletteColors();
    for (int i = 0; i < colors.size(); ++i) {
        auto* b = new QToolButton(popup);
        b->setFixedSize(18, 18);
        b->setObjectName(QStringLiteral("color_%1").arg(colors[i], 8, 16, QLatin1Char('0')));
        b->setStyleSheet(QStringLiteral("background-color: #%1; border: 1px solid #808080;")
                             .arg(colors[i] & 0xFFFFFF, 6, 16, QLatin1Char('0')));
        const quint32 c = colors[i];
        connect(b, &QToolButton::clicked, popup, [this, popup, c] {
            popup->close();
            Pick(c);
        });
        grid->addWidget(b, i / 8, i % 8);
    }
    layout->addLayout(grid);
    QPushButton* other = captioned("COLORPICKER_OTHERCOLORS", "&Other colors...");
    connect(other, &QPushButton::clicked, popup, [this, popup] {
        popup->close();
        const QColor chosen = QColorDialog::getColor(QColor::fromRgba(GetActiveGPColor()), this);
        if (chosen.isValid()) Pick(chosen.rgba() | 0xFF000000u);
    });
    popup->adjustSize();
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
}

void TColorPickCombo::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                QStyle::SC_ComboBoxEditField, this)
                            .adjusted(2, 3, -2, -3);
    if (FColor == 0) {
        p.setPen(QColor(128, 128, 128));
        p.drawRect(field.adjusted(0, 0, -1, -1));
        p.drawLine(field.topLeft(), field.bottomRight());
    } else {
        p.fillRect(field, QColor::fromRgba(FColor));
        p.setPen(QColor(128, 128, 128));
        p.drawRect(field.adjusted(0, 0, -1, -1));
    }
}

} // namespace qv
