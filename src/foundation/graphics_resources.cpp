/*
 * Builds the pens, brushes, fonts, text formats and recolouring attributes that drawing code
 * reaches through global pointers, and frees them again. InitGraphicsResources prepares each value
 * with a small helper and passes it to Make, which puts it on the heap and records how to release
 * it. FreeGraphicsResources runs those records in reverse order. The pointers are null before the
 * first initialisation and again after freeing, and a new call to InitGraphicsResources then
 * builds the whole set afresh.
 */
#include "foundation/graphics_resources.h"

#include "foundation/font_mapping.h"
#include "foundation/preference_colors.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <functional>
#include <vector>

namespace qv {

QPen* GPSelectionPen = nullptr;
QPen* GPBlackPen = nullptr;
QPen* GPBlackPen2 = nullptr;
QPen* GPFaintPen = nullptr;
QPen* GPHalfRedPen = nullptr;
QPen* GPRedDotPen = nullptr;
QPen* GPBlueDotPen = nullptr;
QPen* GPRelationPen = nullptr;
QPen* GPGridPen = nullptr;
QPen* GPRubberBandPen = nullptr;
QPen* GPRubberBandThinPen = nullptr;
QPen* GPHelpLinePen = nullptr;
QPen* GPPrintAreaPen = nullptr;
QPen* GPTileBorderPen = nullptr;
QPen* GPTileGridPen = nullptr;
QPen* GPHitTestPen = nullptr;
TGPArrowCap* GPRelationArrowCap = nullptr;

QBrush* GPBlackBrush = nullptr;
QBrush* GPTextBrush = nullptr;
QBrush* GPCardTextBrush = nullptr;
QBrush* GPSeatTextBrush = nullptr;
QBrush* GPHalfBlackBrush = nullptr;
QBrush* GPGreyBrush = nullptr;
QBrush* GPDarkGreyBrush = nullptr;
QBrush* GPLightGreyBrush = nullptr;
QBrush* GPTableFillBrush = nullptr;
QBrush* GPWhiteBrush = nullptr;
QBrush* GPClearBrush = nullptr;
QBrush* GPLabelBackBrush = nullptr;
QBrush* GPSeatFillBrush = nullptr;
QBrush* GPHarmonyBrush = nullptr;
QBrush* GPGuestLabelTextBrush = nullptr;
QBrush* GPNameLabelBrush = nullptr;
QBrush* GPSeatHatchBrush = nullptr;

QFont* GPArial11Font = nullptr;
QFont* GPGuestLabelFont = nullptr;
QFont* GPArial20Font = nullptr;
QFont* GPArial24Font = nullptr;
QFont* GPArial28Font = nullptr;
QFont* GPArial32Font = nullptr;
QFont* GPArial8ptFont = nullptr;
QFont* GPWingdingsFont = nullptr;

TGPStringFormat* GPCenterFormat = nullptr;
TGPStringFormat* GPLeftFormat = nullptr;
TGPStringFormat* GPRightFormat = nullptr;
TGPStringFormat* GPFarFarFormat = nullptr;
TGPStringFormat* GPNearNearFormat = nullptr;
TGPStringFormat* GPGuestLabelBelowFormat = nullptr;
TGPStringFormat* GPGuestLabelRightFormat = nullptr;
TGPStringFormat* GPGuestLabelAboveFormat = nullptr;
TGPStringFormat* GPGuestLabelLeftFormat = nullptr;
TGPStringFormat* GPLabelTopFormat = nullptr;
TGPStringFormat* GPLabelTopRightFormat = nullptr;
TGPStringFormat* GPLabelRightFormat = nullptr;
TGPStringFormat* GPLabelBottomRightFormat = nullptr;
TGPStringFormat* GPLabelBottomFormat = nullptr;
TGPStringFormat* GPLabelBottomLeftFormat = nullptr;
TGPStringFormat* GPLabelLeftFormat = nullptr;
TGPStringFormat* GPLabelTopLeftFormat = nullptr;
TGPStringFormat* GPVerticalFormat = nullptr;

TGPImageAttributes* GPGreyedAttributes = nullptr;
TGPImageAttributes* GPGreyedAttributes2 = nullptr;
TGPImageAttributes* GPFaintGreyAttributes = nullptr;
TGPImageAttributes* GPDisabledAttributes = nullptr;
TGPImageAttributes* GPAlpha30Attributes = nullptr;
TGPImageAttributes* GPAlpha30Attributes2 = nullptr;
TGPImageAttributes* GPAlpha40Attributes = nullptr;
TGPImageAttributes* GPGreyscaleAttributes = nullptr;
TGPImageAttributes* GPBlackRemapAttributes = nullptr;

// Holds this default until InitGraphicsResources measures the screen; freeing the resources does
// not reset it.
double GPScreenDpi = 96.0;
// A size in pixels, read when InitGraphicsResources makes GPGuestLabelFont, so it has to be set
// before that call to affect the font made there.
double GuestLabelFontSize = 11.0;
int MaxGuestLabelWidth = 90;

// The masks keep a stray vertical bit in Alignment, or a horizontal one in LineAlignment, out of
// the result. Trimming and Vertical have no part in the flags, so code that draws text has to read
// those fields itself.
int TGPStringFormat::Flags() const {
    int flags =
        int(Alignment & Qt::AlignHorizontal_Mask) | int(LineAlignment & Qt::AlignVertical_Mask);
    if (!NoWrap) flags |= Qt::TextWordWrap;
    return flags;
}

namespace {

bool Initialised = false;
// Stays true when the resources are freed, so that a later initialisation does not register the
// post routine a second time.
bool PostRoutineAdded = false;

// How to free what InitGraphicsResources made, newest first.
std::vector<std::function<void()>>& Releasers() {
    // Created on first use, so it does not depend on the order in which static objects are
    // initialised.
    static std::vector<std::function<void()>> releasers;
    return releasers;
}

// The releaser holds slot by reference, so slot has to be a variable that outlives it, as the
// globals above do; a local pointer would dangle. It deletes whatever slot points to at release
// time, so code that puts another object there takes over deleting the first one.
template <typename T> T* Make(T*& slot, T value) {
    slot = new T(std::move(value));
    Releasers().push_back([&slot] {
        delete slot;
        slot = nullptr;
    });
    return slot;
}

enum class TDash { Solid, Dot, Dash, DashDot };

// A pen with the defaults of the original drawing code: flat caps, mitred joins, a width that
// scales with the painter (0 = hairline), and dashes measured in pen widths.
QPen MakePen(QRgb argb, qreal width, TDash dash = TDash::Solid) {
    QPen pen(QColor::fromRgba(argb));
    pen.setCosmetic(false);
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    switch (dash) {
    case TDash::Solid:
        break;
    case TDash::Dot:
        pen.setDashPattern({1, 1});
        break;
    case TDash::Dash:
        // Alternating drawn and skipped lengths in pen widths: a pen of width 1 draws 3 units and
        // skips 1, a pen of width 2 draws 6 and skips 2.
        pen.setDashPattern({3, 1});
        break;
    case TDash::DashDot:
        pen.setDashPattern({3, 1, 1, 1});
        break;
    }
    return pen;
}

QBrush MakeBrush(QRgb argb) {
    return QBrush(QColor::fromRgba(argb));
}

QFont MakeFont(const QString& family, qreal size, bool points) {
    QFont font(PlatformFontFamily(family));
    if (points)
        font.setPointSizeF(size);
    else
        font.setPixelSize(std::max(1, int(std::nearbyint(size))));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

TGPStringFormat MakeFormat(Qt::Alignment align, Qt::Alignment lineAlign, bool trimming = true) {
    TGPStringFormat f;
    f.Alignment = align;
    f.LineAlignment = lineAlign;
    f.Trimming = trimming;
    return f;
}

TGPImageAttributes MatrixAttributes(const TGPColorMatrix& m) {
    TGPImageAttributes a;
    a.Matrix = m;
    return a;
}

// Grey of k × (R+G+B) and alpha a × (R+G+B) + alphaScale × A.
TGPColorMatrix GreyMatrix(float k, float alphaFromColour, float alphaScale) {
    // Each row is a source channel (red, green, blue, alpha, constant) and each column a result
    // channel. The three colour rows are equal, so only the sum of the colours counts and the
    // result has no hue.
    TGPColorMatrix m{};
    for (int row = 0; row < 3; ++row) {
        m[row] = {k, k, k, alphaFromColour, 0};
    }
    m[3] = {0, 0, 0, alphaScale, 0};
    m[4] = {0, 0, 0, 0, 1};
    return m;
}

// Colours pass unchanged and only the alpha is scaled: with 0.3, a pixel of alpha 200 ends up at
// 60.
TGPColorMatrix AlphaMatrix(float alpha) {
    TGPColorMatrix m = IdentityColorMatrix();
    m[3][3] = alpha;
    return m;
}

// The cast gives null when there is no application object or only a console one, and the function
// then falls back to 96, as it does without a screen or with a resolution that is not positive.
// Only the horizontal resolution is used.
double MeasureScreenDpi() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* screen = app->primaryScreen()) {
            const double dpi = screen->logicalDotsPerInchX();
            if (dpi > 0) return dpi;
        }
    return 96.0;
}

} // namespace

// Repeated calls return at once until FreeGraphicsResources has run. The order of the steps
// matters in places: the thin rubber-band pen is copied from GPRubberBandPen, and the guest label
// font may be copied from GPArial11Font, so both sources have to be made first.
void InitGraphicsResources() {
    if (Initialised) return;
    Initialised = true;
    if (!PostRoutineAdded && QCoreApplication::instance()) {
        // Qt runs post routines while the application object is being destroyed, so the fonts and
        // pens go before static destruction begins. Without an application object nothing is
        // registered, and releasing is left to an explicit call.
        qAddPostRoutine(FreeGraphicsResources);
        PostRoutineAdded = true;
    }

    InitPreferenceColors();

    // Colours are written as alpha, red, green, blue: 0x80000000 is black at alpha 128 of 255,
    // about half opaque.
    Make(GPSelectionPen, MakePen(0x80000000, 1));
    Make(GPBlackPen, MakePen(0xFF000000, 1));
    Make(GPBlackPen2, MakePen(0xFF000000, 2));
    Make(GPFaintPen, MakePen(0x20000000, 1));
    Make(GPHalfRedPen, MakePen(0x80FF0000, 1));
    Make(GPRedDotPen, MakePen(0xFFFF0000, 1, TDash::Dot));
    Make(GPBlueDotPen, MakePen(0xFF0000FF, 1, TDash::Dot));
    Make(GPGridPen, MakePen(0x400000FF, 1, TDash::Dot));
    Make(GPRubberBandPen, MakePen(0xFF800000, 1, TDash::Dash));
    QPen thin = *GPRubberBandPen;
    // Dashes are measured in pen widths, so narrowing the copy shortens its dashes in the same
    // proportion.
    thin.setWidthF(GPHairlineWidth);
    Make(GPRubberBandThinPen, thin);
    Make(GPHelpLinePen, MakePen(0xFF808080, GPHairlineWidth, TDash::Dot));
    Make(GPPrintAreaPen, MakePen(0x80000080, GPHairlineWidth, TDash::DashDot));
    // At this width the pattern 3, 1, 1, 1 becomes 0.375 drawn, 0.125 skipped, 0.125 drawn and
    // 0.125 skipped.
    Make(GPTileBorderPen, MakePen(0xFF800000, 0.125, TDash::DashDot));
    Make(GPTileGridPen, MakePen(0xFF404040, 0.125, TDash::Dot));
    // Alpha 0 means that stroking with this pen leaves no visible mark; what it carries is its
    // width of 5.
    Make(GPHitTestPen, MakePen(0x00000000, 5));

    GPScreenDpi = MeasureScreenDpi();

    Make(GPHarmonyBrush, MakeBrush(0xC800A000));
    QPen relation = MakePen(0xFF00FF00, 1.5);
    // Replaces the flat cap that MakePen sets.
    relation.setCapStyle(Qt::RoundCap);
    Make(GPRelationPen, relation);
    Make(GPRelationArrowCap, TGPArrowCap{});

    Make(GPBlackBrush, MakeBrush(0xFF000000));
    // Several brushes start out in the same black but are separate objects, so giving one another
    // colour leaves the rest alone.
    Make(GPTextBrush, MakeBrush(0xFF000000));
    Make(GPCardTextBrush, MakeBrush(0xFF000000));
    Make(GPSeatTextBrush, MakeBrush(0xFF000000));
    Make(GPHalfBlackBrush, MakeBrush(0x80000000));
    Make(GPGreyBrush, MakeBrush(0xFF808080));
    Make(GPDarkGreyBrush, MakeBrush(0xFF404040));
    Make(GPLightGreyBrush, MakeBrush(0x80C0C0C0));
    Make(GPTableFillBrush, MakeBrush(0xC8C0C0C0));
    Make(GPWhiteBrush, MakeBrush(0xFFFFFFFF));
    Make(GPClearBrush, MakeBrush(0x00FFFFFF));
    Make(GPLabelBackBrush, MakeBrush(0x80FFFFFF));
    Make(GPSeatFillBrush, MakeBrush(0xD0FFFFFF));
    Make(GPGuestLabelTextBrush, MakeBrush(0xFF000080));
    Make(GPNameLabelBrush, MakeBrush(0xFF000080));

    const QString arial = QStringLiteral("Arial");
    Make(GPArial11Font, MakeFont(arial, 11, false));
    Make(GPArial20Font, MakeFont(arial, 20, false));
    Make(GPArial24Font, MakeFont(arial, 24, false));
    Make(GPArial28Font, MakeFont(arial, 28, false));
    Make(GPArial32Font, MakeFont(arial, 32, false));
    Make(GPArial8ptFont, MakeFont(arial, 8, true));
    Make(GPWingdingsFont, MakeFont(QStringLiteral("Wingdings"), 10, true));
    // At the default size the font is a copy of GPArial11Font, not a second pointer to it, so the
    // two releasers each delete their own object.
    Make(GPGuestLabelFont,
         GuestLabelFontSize == 11.0 ? *GPArial11Font : MakeFont(arial, GuestLabelFontSize, false));

    const Qt::Alignment near = Qt::AlignLeft, center = Qt::AlignHCenter, far = Qt::AlignRight;
    const Qt::Alignment top = Qt::AlignTop, middle = Qt::AlignVCenter, bottom = Qt::AlignBottom;
    Make(GPCenterFormat, MakeFormat(center, middle, false));
    Make(GPLeftFormat, MakeFormat(near, middle, false));
    Make(GPRightFormat, MakeFormat(far, middle, false));
    Make(GPFarFarFormat, MakeFormat(far, bottom));
    Make(GPNearNearFormat, MakeFormat(near, top));
    // Guest labels are aligned against the side they are named after: text above is bottom-aligned
    // and text to the left is right-aligned, which keeps it at the edge of its rectangle nearest
    // to the thing it labels.
    Make(GPGuestLabelBelowFormat, MakeFormat(center, top));
    Make(GPGuestLabelRightFormat, MakeFormat(near, middle));
    Make(GPGuestLabelAboveFormat, MakeFormat(center, bottom));
    Make(GPGuestLabelLeftFormat, MakeFormat(far, middle));
    Make(GPLabelTopFormat, MakeFormat(center, bottom));
    Make(GPLabelTopRightFormat, MakeFormat(near, bottom));
    Make(GPLabelRightFormat, MakeFormat(near, bottom));
    Make(GPLabelBottomRightFormat, MakeFormat(near, top));
    Make(GPLabelBottomFormat, MakeFormat(center, top, false));
    Make(GPLabelBottomLeftFormat, MakeFormat(far, top));
    Make(GPLabelLeftFormat, MakeFormat(far, top));
    Make(GPLabelTopLeftFormat, MakeFormat(far, bottom));
    TGPStringFormat vertical = MakeFormat(near, top);
    // Makes Flags leave out word wrapping for this format.
    vertical.NoWrap = true;
    vertical.Vertical = true;
    Make(GPVerticalFormat, vertical);

    // Forward-diagonal hatch: transparent-white lines on half-transparent black.
    QImage hatch(8, 8, QImage::Format_ARGB32_Premultiplied);
    hatch.fill(QColor::fromRgba(0x80000000));
    // Sets the diagonal from the top left to the bottom right. The image repeats as a texture, so
    // pixel (7, 7) of one tile meets (0, 0) of the next and the line runs on unbroken. The format
    // stores premultiplied colours, hence qPremultiply, which turns a colour of alpha 0 into plain
    // 0.
    for (int i = 0; i < 8; ++i)
        hatch.setPixel(i, i, qPremultiply(0x00FFFFFF));
    Make(GPSeatHatchBrush, QBrush(hatch));

    // Because alpha also depends on the colour, dark pixels fade more than light ones. With
    // channels from 0 to 1, an opaque pixel of 0.5, 0.5, 0.5 gets grey 0.4 × 1.5 = 0.6 and alpha
    // 0.2 × 1.5 + 0.2 = 0.5, while opaque black gets alpha 0.2.
    Make(GPGreyedAttributes, MatrixAttributes(GreyMatrix(0.4f, 0.2f, 0.2f)));
    Make(GPGreyedAttributes2, MatrixAttributes(GreyMatrix(0.5f, 0.2f, 0.2f)));
    Make(GPFaintGreyAttributes, MatrixAttributes(GreyMatrix(0.5f, 0.1f, 0.1f)));
    // With no share taken from the colour, this one halves the alpha of light and dark pixels
    // alike.
    Make(GPDisabledAttributes, MatrixAttributes(GreyMatrix(0.4f, 0.0f, 0.5f)));
    Make(GPAlpha30Attributes, MatrixAttributes(AlphaMatrix(0.3f)));
    Make(GPAlpha30Attributes2, MatrixAttributes(AlphaMatrix(0.3f)));
    Make(GPAlpha40Attributes, MatrixAttributes(AlphaMatrix(0.4f)));
    TGPColorMatrix luminance = IdentityColorMatrix();
    // Writes the same three weights into each result colour, so red, green and blue come out
    // equal. The weights add up to 1, which keeps white white, and the alpha row keeps its
    // identity values.
    for (int col = 0; col < 3; ++col) {
        luminance[0][col] = 0.3f;
        luminance[1][col] = 0.59f;
        luminance[2][col] = 0.11f;
    }
    Make(GPGreyscaleAttributes, MatrixAttributes(luminance));

    TGPImageAttributes remap;
    // Lists the opaque greys 0 to 239 as turning black; the lightest, 240 to 255, get no entry.
    // The two colours added after the loop have unequal channels, so the loop does not cover them.
    for (int i = 0; i < 240; ++i)
        remap.RemapTable.append({qRgba(i, i, i, 255), qRgba(0, 0, 0, 255)});
    remap.RemapTable.append({qRgba(170, 168, 164, 255), qRgba(0, 0, 0, 255)});
    remap.RemapTable.append({qRgba(212, 208, 200, 255), qRgba(96, 96, 96, 255)});
    Make(GPBlackRemapAttributes, remap);
}

// Can be called more than once: after an explicit call the post routine finds the list empty and
// deletes nothing. Pointers that other code copied from the globals dangle from here on, while the
// globals themselves are null.
void FreeGraphicsResources() {
    auto& releasers = Releasers();
    while (!releasers.empty()) {
        // Run before it is popped, since popping destroys the function object.
        releasers.back()();
        releasers.pop_back();
    }
    // Lets the next InitGraphicsResources build the set again.
    Initialised = false;
}

} // namespace qv
