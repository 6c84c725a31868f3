#pragma once

// The pens, brushes, fonts, string formats and image attributes that all drawing code shares.
// They are made once by InitGraphicsResources and live until the application object goes away;
// painting code borrows them and never makes its own. A few are recoloured by their users right
// before use (GPGridPen, GPRelationPen, GPTextBrush, GPCardTextBrush, GPHarmonyBrush and the
// width of GPBlackPen2); all others keep their settings for the whole run. Main thread only.

#include "foundation/image_attributes.h"

#include <QBrush>
#include <QFont>
#include <QPen>

namespace qv {

// Whether the active guest filter selects a guest.
enum TFilterState { fsUnselected, fsSelected };

// How a text is placed relative to its origin point or inside its layout rectangle.
// Alignment is the horizontal placement (near = left), LineAlignment the vertical one
// (near = top). Text drawn at a point is aligned on that point: near starts there, centre is
// centred on it, far ends there.
struct TGPStringFormat {
    Qt::Alignment Alignment = Qt::AlignLeft;
    Qt::Alignment LineAlignment = Qt::AlignTop;
    bool Trimming = true; // cut at the last character that fits its rectangle
    bool NoWrap = false;
    bool Vertical = false; // lines run top to bottom, turned 90 degrees clockwise

    // The alignment and wrapping flags for QPainter::drawText.
    int Flags() const;
};

// A filled arrow head at the end of a line; sizes are multiples of the pen width.
struct TGPArrowCap {
    float Height = 5;
    float Width = 3;
    bool Filled = true;
};

// The width of a hairline pen: one device pixel at every zoom.
constexpr qreal GPHairlineWidth = 0;

// Pens.
extern QPen* GPSelectionPen;
extern QPen* GPBlackPen;
extern QPen* GPBlackPen2;
extern QPen* GPFaintPen;
extern QPen* GPHalfRedPen;
extern QPen* GPRedDotPen;
extern QPen* GPBlueDotPen;
extern QPen* GPRelationPen; // round start cap; its end gets GPRelationArrowCap (DrawRelationLine)
extern QPen* GPGridPen;
extern QPen* GPRubberBandPen;
extern QPen* GPRubberBandThinPen;
extern QPen* GPHelpLinePen;
extern QPen* GPPrintAreaPen;
extern QPen* GPTileBorderPen;
extern QPen* GPTileGridPen;
extern QPen* GPHitTestPen; // never drawn: widens lines for hit tests
extern TGPArrowCap* GPRelationArrowCap;

// Brushes.
extern QBrush* GPBlackBrush;
extern QBrush* GPTextBrush;
extern QBrush* GPCardTextBrush;
extern QBrush* GPSeatTextBrush;
extern QBrush* GPHalfBlackBrush;
extern QBrush* GPGreyBrush;
extern QBrush* GPDarkGreyBrush;
extern QBrush* GPLightGreyBrush;
extern QBrush* GPTableFillBrush;
extern QBrush* GPWhiteBrush;
extern QBrush* GPClearBrush;
extern QBrush* GPLabelBackBrush;
extern QBrush* GPSeatFillBrush;
extern QBrush* GPHarmonyBrush;
extern QBrush* GPGuestLabelTextBrush;
extern QBrush* GPNameLabelBrush;
extern QBrush* GPSeatHatchBrush;

// Fonts ("Arial" and "Wingdings" through PlatformFontFamily; sizes in pixels unless named pt).
extern QFont* GPArial11Font;
extern QFont* GPGuestLabelFont;
extern QFont* GPArial20Font;
extern QFont* GPArial24Font;
extern QFont* GPArial28Font;
extern QFont* GPArial32Font;
extern QFont* GPArial8ptFont;
extern QFont* GPWingdingsFont; // draw its texts through WingdingsText

// String formats.
extern TGPStringFormat* GPCenterFormat;
extern TGPStringFormat* GPLeftFormat;
extern TGPStringFormat* GPRightFormat;
extern TGPStringFormat* GPFarFarFormat;
extern TGPStringFormat* GPNearNearFormat;
extern TGPStringFormat* GPGuestLabelBelowFormat;
extern TGPStringFormat* GPGuestLabelRightFormat;
extern TGPStringFormat* GPGuestLabelAboveFormat;
extern TGPStringFormat* GPGuestLabelLeftFormat;
extern TGPStringFormat* GPLabelTopFormat;
extern TGPStringFormat* GPLabelTopRightFormat;
extern TGPStringFormat* GPLabelRightFormat;
extern TGPStringFormat* GPLabelBottomRightFormat;
extern TGPStringFormat* GPLabelBottomFormat;
extern TGPStringFormat* GPLabelBottomLeftFormat;
extern TGPStringFormat* GPLabelLeftFormat;
extern TGPStringFormat* GPLabelTopLeftFormat;
extern TGPStringFormat* GPVerticalFormat;

// Image attributes.
extern TGPImageAttributes* GPGreyedAttributes;
extern TGPImageAttributes* GPGreyedAttributes2;
extern TGPImageAttributes* GPFaintGreyAttributes;
extern TGPImageAttributes* GPDisabledAttributes;
extern TGPImageAttributes* GPAlpha30Attributes;
extern TGPImageAttributes* GPAlpha30Attributes2;
extern TGPImageAttributes* GPAlpha40Attributes;
extern TGPImageAttributes* GPGreyscaleAttributes;
extern TGPImageAttributes* GPBlackRemapAttributes;

// Horizontal resolution of the screen, measured by InitGraphicsResources (96 without a screen).
// Point sizes become pixels as size × GPScreenDpi / 72.
extern double GPScreenDpi;

// Room settings read by the guest-label drawing; the main window sets them from "Room Settings"
// of "qvconfig.ini" before InitGraphicsResources.
extern double GuestLabelFontSize; // pixels, default 11
extern int MaxGuestLabelWidth;    // pixels, default 90

// Makes every shared resource, fills PreferenceColors and measures GPScreenDpi. Needs the
// application object. A second call does nothing; the resources are freed when the application
// object is destroyed (or by FreeGraphicsResources).
void InitGraphicsResources();

// Frees every shared resource and sets its pointer to nullptr; InitGraphicsResources may then
// make them anew.
void FreeGraphicsResources();

} // namespace qv
