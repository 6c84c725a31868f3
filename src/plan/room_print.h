#pragma once

// Printing a room: the print settings record ("ROOMPRT_" fields), the page arithmetic of a
// print on one page or tiled over several pages with cut and alignment marks, the preview of
// the print settings window and the PDF file. Everything here draws on QPainter and
// QPagedPaintDevice, so it works with a printer, a PDF writer or a picture alike; the windows
// that choose the printer and the settings live with the room view.

#include "foundation/geometry.h"
#include "plan/plan_types.h"

#include <QHash>
#include <QString>

#include <optional>

class QPagedPaintDevice;
class QPainter;
class QPageLayout;
class QRect;

namespace qv {

class TGenericDataSet;
class TQV_Group;

// Page margins in whole millimetres, measured from the paper's edges.
struct TPrintMargins {
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;
};

// The page of a printing device in millimetres: the printable area's offset from the paper's
// corner (OffX, OffY) and size (PW, PH), the paper (SW, SH), the resolution and whether the
// device prints in black and white only.
struct TPrintPage {
    double OffX = 0, OffY = 0;
    double PW = 0, PH = 0;
    double SW = 0, SH = 0;
    double DpiX = 72, DpiY = 72;
    bool Monochrome = false;
    // The printable size rounded to whole millimetres.
    qint32 P() const;
    qint32 Q() const;
};

// The page of the device (GetPrinterPageMM).
TPrintPage ReadPrintPage(const QPagedPaintDevice& device);

// An A4 page with 5 mm unprintable edges (printable 200 x 287 mm) at 300 dpi: what a printer
// that reports impossible values is taken for.
TPrintPage A4PrintPage();

// The settings as the printing reads them.
struct TRoomPrintSettings {
    TViewOptions Options;
    bool Tiled = false;
    TPrintMargins Margins;
    // Overlap of neighbouring tiled pages in millimetres, the 5 mm cut band included (0 when
    // printing on one page).
    qint32 Overlap = 0;
    // Printed size in millimetres (tiled only).
    qint32 Width = 0;
    qint32 Height = 0;
    // The chosen print area in plan units; none prints the whole room.
    std::optional<TGPRect> Area;
    // The mode the plan is drawn in: the one the printing room view shows, whichever view
    // painted last.
    TViewmode ViewMode = vmGuestMode;
};

// The band at the top and left of later tiled pages that carries the cut mark, in millimetres.
inline constexpr qint32 PrintCutBand = 5;

// What the printing falls back to for a length that does not read: the overlap and the
// margins in millimetres. The width falls back to ProposedPrintWidthMM.
inline constexpr qint32 DefaultPrintOverlapMM = 10;
inline constexpr qint32 DefaultPrintMarginMM = 15;

// The longest length a print takes: 100 m.
inline constexpr qint32 MaxPrintLengthMM = 100000;

// A length text ("1,5cm", "60 cm"): the last two characters (the unit) are dropped and the rest
// is read as centimetres with comma or point as decimal separator, giving whole millimetres.
// A text whose number does not read, is negative or longer than MaxPrintLengthMM gives def.
qint32 ReadPrintLength(const QString& text, qint32 def);

// A length in millimetres as the settings write it: centimetres in the default number format
// followed by "cm" (300 gives "30cm", 15 gives "1.5cm").
QString PrintLengthText(qint32 mm);

// The width proposed for the first tiled print of a room: a 30th of the room's width in
// centimetres, to two decimals (a room of 3000 plan units gives "100cm"), and in millimetres.
QString ProposedPrintWidthText(const TQV_Group& room);
qint32 ProposedPrintWidthMM(const TQV_Group& room);

// The print area named by name (ASCII case ignored) in the room, or none.
std::optional<TGPRect> FindPrintArea(const TQV_Group& room, const QString& name);

// The rectangle a print shows: the area when there is one, else the room.
TGPRect PrintObjectRect(const TQV_Group& room, const std::optional<TGPRect>& area);

// The printed height of an object printed width millimetres wide (its sizes counted as at
// least 1), at most 1000 times MaxPrintLengthMM.
qint32 PrintedHeightMM(const TGPRect& object, qint32 width);

// Reads the settings record. viewoptions: what the room view shows now (printed with
// "ROOMPRT_DISPLAY" other than "CUSTOM").
TRoomPrintSettings ReadPrintSettings(const TGenericDataSet& settings, const TQV_Group& room,
                                     TViewOptions viewoptions);

// The fields of the choice of what a print shows ("ROOMPRT_SEAT", "ROOMPRT_SEATFORMAT",
// "ROOMPRT_GUESTNAMES", "ROOMPRT_GUESTNAMEFORMAT" and the flags from "ROOMPRT_TABLENAMES" to
// "ROOMPRT_INFOLABELS") that print the view options: what the settings window shows while the
// print shows what the view shows. A seat marking or label kind the choice lacks gives its
// flag with an empty kind.
QHash<QString, QString> PrintChoiceOfViewOptions(TViewOptions options);

// The tiling of a print of width x height millimetres over pages: columns, rows and the step
// from page to page. A page shows the plan strip the previous page ends with (the overlap)
// plus new plan; the count covers the whole output with its margins.
struct TTileLayout {
    qint32 Cols = 1;
    qint32 Rows = 1;
    qint32 TotalW = 0;
    qint32 TotalH = 0;
    // The distance in millimetres from the origin of one page's printable area to the next
    // page's, across and down; the plan moves by Advance per page.
    double StepX = 0, StepY = 0;
    double AdvanceX = 0, AdvanceY = 0;
    qint64 Count() const { return qint64(Cols) * Rows; }
};

// Whether the overlap leaves room for new plan on every page: the printable width and height
// must exceed the overlap and the cut band.
bool TileOverlapFits(const TPrintPage& page, qint32 overlap);

// The tiling; ERangeError when the overlap does not fit (TileOverlapFits).
TTileLayout CalcTileLayout(const TPrintPage& page, qint32 width, qint32 height,
                           const TPrintMargins& margins, qint32 overlap);

// The pages a tiled print of object at width millimetres needs; 0 when the overlap does not
// fit.
qint64 calculateNumberOfPages(const TPrintPage& page, const TGPRect& object, qint32 width,
                              const TPrintMargins& margins, qint32 overlap);

// The texts of the cut and alignment marks of tiled pages.
struct TTileMarkTexts {
    QString HCut, VCut, HAlign, VAlign;
};
// The texts from section "UI_LABELS" in the current language.
TTileMarkTexts LocalizedTileMarkTexts();

// One mark of a tiled page: which mark and its text as printed.
enum class TTileMark { TopCut, LeftCut, BottomAlign, RightAlign };
struct TTileMarkText {
    TTileMark Mark;
    QString Text;
};
// The marks on page n (from 1) of the layout, in the order they are printed.
QList<TTileMarkText> TileMarksOfPage(const TTileLayout& layout, qint64 n,
                                     const TTileMarkTexts& texts);

// Paints the room for a print, in the room view's order: the objects (draw state
// dsPrinting), the guest name labels and relation lines when the options show any, the info
// labels when asked for and the options hold voInfoLabels. The objects draw in view mode mode;
// the painting mode of the views is as it was afterwards. g is in plan units; with an area the
// plan is moved so that the area's corner is at the origin, and clipped to it.
void DrawRoomForPrint(QPainter& g, TQV_Group& room, const std::optional<TGPRect>& area,
                      TViewOptions viewoptions, bool infolabels, TViewmode mode);

// Prints the room on one page of the device, scaled to fit inside the margins. The painter
// must be active on the device.
void PrintSinglePage(QPainter& g, const TPrintPage& page, TQV_Group& room,
                     const TRoomPrintSettings& settings);

// Prints the room tiled on the device (new pages are started on it). The painter must be active
// on the device. ERangeError when the overlap does not fit.
void PrintTiled(QPagedPaintDevice& device, QPainter& g, const TPrintPage& page, TQV_Group& room,
                const TRoomPrintSettings& settings, const TTileMarkTexts& texts);

// The preview of the settings window on a canvas area of rect: the sheet the pages make, the
// plan on it, the overlap stripes and each paper's outline.
void DrawPrintPreview(QPainter& g, const QRect& rect, const TPrintPage& page, TQV_Group& room,
                      const TRoomPrintSettings& settings);

// Writes the room as a PDF (vector drawing, text kept as text) on singlepage's paper (the
// printer's; A4 when it is not valid): tiled settings give one page per tile with its cut and
// placement marks, single-page settings one page with the margins and the scale of a print.
// False with errormsg when the file cannot be written or the overlap does not fit the paper; an
// old file of the name is then left as it was.
bool SavePDFToFile(const QString& fileName, TQV_Group& room, const TRoomPrintSettings& settings,
                   const QPageLayout& singlepage, QString& errormsg);

// The title of a room's PDF and print job: the room's name ("Quorvel" for a room without one).
QString RoomDocumentTitle(const TQV_Group& room);

} // namespace qv
