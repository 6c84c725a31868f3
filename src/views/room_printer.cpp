/*
 * Prints a room, writes it as a PDF file and paints the preview of the settings window, using one
 * printer kept for the life of the view. Printing and PDF output take the same path: the page is
 * turned to suit the room, the settings window fills a fresh record, and that record becomes print
 * settings carrying this view's options and mode. The drawing is left to free functions of the
 * namespace. The preview converts the window's working copy in the same way, so print and preview
 * read the settings alike. Views enter a shared registry when constructed, which lets the settings
 * window find them again by a text identity.
 */
#include "views/room_printer.h"

#include "controls/print_job.h"
#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "plan/room_group.h"
#include "plan/view_options.h"
#include "reports/report_output.h"
#include "reports/ui/report_printing.h"
#include "views/room_print_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <vector>

namespace qv {

namespace {

// The printing views by index; a closed view leaves nullptr in its place.
std::vector<TRoomPrinter*>& PrintViewRegistry() {
    // Slots are neither removed nor reused, because a view's identity is its index: after views 0
    // and 1 are made and 0 is destroyed, the next view gets 2. Erasing an entry would shift the
    // later ones and make their identities name the wrong view.
    static std::vector<TRoomPrinter*> registry;
    return registry;
}

TGenericDataSet* SystemDataSet() {
    IQVDataServices* services = GetDataServices();
    return services ? services->GetDataSetByName(QStringLiteral("SYSTEMDATA")) : nullptr;
}

} // namespace

// The index is taken before the push, so it is the position of the new entry. The object is
// registered by address, which is why it can be neither copied nor moved.
TRoomPrinter::TRoomPrinter(TQV_Group* room)
    : FRoom(room), FViewOptions(DefaultRoomViewOptions), FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    auto& registry = PrintViewRegistry();
    FRegistryIndex = qint32(registry.size());
    registry.push_back(this);
}

TRoomPrinter::~TRoomPrinter() {
    PrintViewRegistry()[size_t(FRegistryIndex)] = nullptr;
}

QString TRoomPrinter::ViewId() const {
    // Index 26 gives "$0000001A": padded with zeros to eight digits, and put in capitals because
    // arg writes hexadecimal digits in lower case.
    return QStringLiteral("$%1").arg(FRegistryIndex, 8, 16, QLatin1Char('0')).toUpper();
}

TRoomPrinter* TRoomPrinter::FromViewId(const QString& id) {
    if (!id.startsWith(u'$')) return nullptr;
    // Text that is no number becomes -1, which the range check below turns away together with
    // indexes past the end. An index in range may still give nullptr, the slot of a destroyed
    // view.
    const qint32 index = StrToIntDefault(id, -1);
    const auto& registry = PrintViewRegistry();
    return index >= 0 && size_t(index) < registry.size() ? registry[size_t(index)] : nullptr;
}

TPrintPage TRoomPrinter::PrinterPage() const {
    try {
        // Read from the printer at each call and not cached, since the settings window or a print
        // dialog may have changed the printer in between.
        return ReadPrintPage(*FPrinter);
    } catch (const EQVError&) {
        return A4PrintPage();
    }
}

// Runs before the settings window opens, so that the preview and the page count there already use
// the turned page. A square room gets portrait, as only a width greater than the height gives
// landscape.
void TRoomPrinter::SetOrientationForRoom() {
    if (!FRoom) return;
    const TGPRect r = FRoom->ERect();
    FPrinter->setPageOrientation(r.Width > r.Height ? QPageLayout::Landscape : QPageLayout::Portrait);
}

std::unique_ptr<TGenericDataSet> TRoomPrinter::AskSettings(QWidget* parent) {
    auto settings = std::make_unique<TGenericDataSet>();
    if (!ShowRoomPrintDialog(*settings, *this, parent)) return nullptr;
    return settings;
}

// Dereferences the room, so callers must have checked it. The view mode is set here because it
// comes from the view and not from the record.
TRoomPrintSettings TRoomPrinter::PrintSettings(const TGenericDataSet& data) const {
    TRoomPrintSettings settings = ReadPrintSettings(data, *FRoom, FViewOptions);
    settings.ViewMode = FViewMode;
    return settings;
}

bool TRoomPrinter::Print(QWidget* parent) {
    if (!FRoom) return false;
    SetOrientationForRoom();
    FPrinter->setDocName(RoomDocumentTitle(*FRoom));
    // The document name and orientation are set before this call. The page is read only after it,
    // when the user's choices in the window have been made.
    const std::unique_ptr<TGenericDataSet> data = AskSettings(parent);
    if (!data) return false;
    const TRoomPrintSettings settings = PrintSettings(*data);
    const TPrintPage page = PrinterPage();
    // The window refuses such settings; a printer changed behind its back is refused here.
    if (settings.Tiled && !TileOverlapFits(page, settings.Overlap)) {
        ShowWarningFmt(QStringLiteral("ROOMPRT_OVERLAP_TOO_LARGE"));
        return false;
    }
    // A printer with nowhere to print is never started (it would stay started and refuse every
    // later setting): the print dialog asks where the page goes, on a computer without printers
    // which PDF file. A PDF file printed before is kept; the page goes into a new file beside it.
    if (!HasPrintTarget(*FPrinter)) {
        SuggestPdfFile(*FPrinter);
        QPrintDialog dialog(FPrinter.get(), parent);
        if (dialog.exec() != QDialog::Accepted) {
            // A suggested file not taken is no place to print the next time.
            FPrinter->setOutputFileName(QString());
            return false;
        }
    } else {
        KeepEarlierPdf(*FPrinter);
    }
    // The lambda borrows the settings and page of this function by reference; the job reports its
    // outcome as text, and an empty text means success. Only the tiled print needs the job itself
    // as well as the painter, so the single page leaves it unused.
    const QString error = RunPaintedPrintJob(*FPrinter, [&](QPrinter& job, QPainter& g) {
        if (settings.Tiled)
            PrintTiled(job, g, page, *FRoom, settings, LocalizedTileMarkTexts());
        else
            PrintSinglePage(g, page, *FRoom, settings);
    });
    if (!error.isEmpty()) {
        ShowErrorFmt(QStringLiteral("ROOMPRT_PRINT_FAILED"), {error});
        return false;
    }
    FRoom->InvalidateViews();
    return true;
}

bool TRoomPrinter::SavePDF(QWidget* parent) {
    TGenericDataSet* system = SystemDataSet();
    // The folder of the last PDF is proposed, and without system data or a stored folder the
    // documents folder takes its place.
    QString folder = system ? system->GetField(QStringLiteral("PDF_DATADIR")) : QString();
    if (folder.isEmpty()) folder = GetDocumentsDataFolder();
    const QString filter = LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("PDF_FILES"),
                                          QStringLiteral("PDF File (pdf) (*.pdf)"));
    // As a report's PDF is named after the report, the room's is named after the room.
    const QString proposed =
        QDir(folder).filePath(PDFFileNameFor(FRoom ? FRoom->GetObjectName() : QString(), QStringLiteral("Room")));
    QFileDialog dialog(parent, QString(), proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString fileName = dialog.selectedFiles().constFirst();
    // Stored as soon as a file is chosen, so the folder is remembered even when the settings
    // window that follows is cancelled.
    if (system) system->SetField(QStringLiteral("PDF_DATADIR"), QFileInfo(fileName).absolutePath());
    return SavePDFToFile(fileName, parent);
}

bool TRoomPrinter::SavePDFToFile(const QString& fileName, QWidget* parent) {
    if (!FRoom) return false;
    SetOrientationForRoom();
    const std::unique_ptr<TGenericDataSet> data = AskSettings(parent);
    if (!data) return false;
    const TRoomPrintSettings settings = PrintSettings(*data);
    QString error;
    // The qv:: is needed: inside the class the member of the same name hides the free function.
    // The page layout is taken from the printer after the settings window has closed, so
    // orientation and paper chosen up to then apply to the file.
    if (!qv::SavePDFToFile(fileName, *FRoom, settings, FPrinter->pageLayout(), error)) {
        ShowErrorFmt(QStringLiteral("ROOMPRT_PDF_FAILED"), {fileName, error});
        return false;
    }
    return true;
}

qint64 TRoomPrinter::calculateNumberOfPages(const std::optional<TGPRect>& area, qint32 pw,
                                            const TPrintMargins& margins, qint32 overlap) const {
    if (!FRoom) return 0;
    // Counts on the current printer page, so the same area and width can give another number after
    // a change of printer. Without a room the count is 0.
    return qv::calculateNumberOfPages(PrinterPage(), PrintObjectRect(*FRoom, area), pw, margins, overlap);
}

void TRoomPrinter::DrawPrintPreview(QWidget* sender, QPainter& canvas, const QRect& rect) {
    // The form is found through the top-level window of the painted widget. A widget outside a
    // settings window, or a view without a room, paints nothing.
    auto* form = sender ? qobject_cast<TRoomPrintConfigForm*>(sender->window()) : nullptr;
    if (!form || !FRoom) return;
    // Converted anew at each painting, so a repaint is enough to show an edit of the working copy.
    const TRoomPrintSettings settings = PrintSettings(*form->WorkingCopy());
    qv::DrawPrintPreview(canvas, rect, PrinterPage(), *FRoom, settings);
}

TPrintPreviewPainter TRoomPrinter::GetPrintDialogPainter(const QString& fieldid) {
    if (fieldid.compare(QLatin1String("ROOMPRT_PREVIEW"), Qt::CaseInsensitive) != 0) return {};
    // The painter captures this view by pointer and must not be called after the view is
    // destroyed. Other field ids get an empty function, which callers have to test before calling.
    return [this](QWidget* sender, QPainter& canvas, const QRect& rect) { DrawPrintPreview(sender, canvas, rect); };
}

} // namespace qv
