#pragma once

// The printing side of a room view: it keeps the printer, prints its room after the print
// settings window, writes the room as a PDF file and draws that window's preview. A room view
// owns one and keeps its room and view options current; the room pane's print and PDF actions
// call Print and SavePDF.
//
// The settings window names the view it prints by an identity that is text ("$" and 8
// hexadecimal digits): the index of the view in the registry of printing views. A view that is
// gone leaves its index empty, so a stale identity finds nothing.

#include "plan/plan_types.h"
#include "plan/room_print.h"

#include <QString>

#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class QRect;
class QWidget;

namespace qv {

class TGenericDataSet;
class TQV_Group;

// Paints a render area of the settings window: its widget, its painter and its rectangle.
using TPrintPreviewPainter = std::function<void(QWidget* sender, QPainter& canvas, const QRect& rect)>;

class TRoomPrinter {
public:
    explicit TRoomPrinter(TQV_Group* room = nullptr);
    ~TRoomPrinter();
    TRoomPrinter(const TRoomPrinter&) = delete;
    TRoomPrinter& operator=(const TRoomPrinter&) = delete;

    TQV_Group* Room() const { return FRoom; }
    void SetRoom(TQV_Group* room) { FRoom = room; }
    // What the view shows now; printed when the settings say "DISPLAY".
    TViewOptions ViewOptions() const { return FViewOptions; }
    void SetViewOptions(TViewOptions options) { FViewOptions = options; }
    // The mode the view shows now; the print draws the plan in it.
    TViewmode ViewMode() const { return FViewMode; }
    void SetViewMode(TViewmode mode) { FViewMode = mode; }

    // The printer used for printing and for the page geometry of the preview.
    QPrinter& Printer() const { return *FPrinter; }
    // The printer's page; a printer that reports impossible values gives A4 with 5 mm edges.
    TPrintPage PrinterPage() const;

    // "$" and the registry index as 8 hexadecimal digits.
    QString ViewId() const;
    // The view of an identity; nullptr when it names none (not a number, a closed view).
    static TRoomPrinter* FromViewId(const QString& id);

    // Prints the room after the settings window; false when cancelled or refused.
    bool Print(QWidget* parent);
    // Asks for a file and writes the room as PDF; false when cancelled or failed.
    bool SavePDF(QWidget* parent);
    // The settings window, then the PDF file; a failure is shown and gives false.
    bool SavePDFToFile(const QString& fileName, QWidget* parent);

    // The pages a tiled print of the room (or area) needs at width pw in millimetres.
    qint64 calculateNumberOfPages(const std::optional<TGPRect>& area, qint32 pw,
                                  const TPrintMargins& margins, qint32 overlap) const;
    // The preview of the working data set of the settings window sender belongs to.
    void DrawPrintPreview(QWidget* sender, QPainter& canvas, const QRect& rect);
    // Who paints a render area of the settings window: the preview for "ROOMPRT_PREVIEW".
    TPrintPreviewPainter GetPrintDialogPainter(const QString& fieldid);

private:
    // Landscape for a room wider than high.
    void SetOrientationForRoom();
    // The settings window for a new settings record; nullptr when cancelled.
    std::unique_ptr<TGenericDataSet> AskSettings(QWidget* parent);
    // The settings of the record as this view prints them.
    TRoomPrintSettings PrintSettings(const TGenericDataSet& data) const;

    TQV_Group* FRoom = nullptr;
    TViewOptions FViewOptions;
    TViewmode FViewMode = vmGuestMode;
    std::unique_ptr<QPrinter> FPrinter;
    qint32 FRegistryIndex = -1;
};

} // namespace qv
