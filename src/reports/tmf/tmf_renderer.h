#pragma once

// The page renderer: receives the records of a page description while they are read, sorts
// them into pages (document-wide records, "DS"/"DF"/"SP" numbering, page properties) and
// replays one page at a time against a drawing driver. The path and clip path being built,
// the path attributes and the pending gradient live here and carry over from one record, page
// drawing and driver to the next.

#include "reports/tmf/tmf_driver.h"
#include "reports/tmf/tmf_record.h"

#include <QHash>
#include <QSet>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace qv {

// Reading a page description stopped: the 1-based line and column and what was wrong there.
class ETmfError : public std::runtime_error {
public:
    ETmfError(int line, int column, const QString& message);
    int Line() const { return FLine; }
    int Column() const { return FColumn; }
    const QString& Message() const { return FMessage; }

private:
    int FLine;
    int FColumn;
    QString FMessage; // "Line 3, column 8: …"
};

enum class TPrinterOrientation { poPortrait, poLandscape };

class TTmfPage {
public:
    void addCommand(const TTmfRecordPtr& record) { fcommands.push_back(record); }
    void addCommandList(const std::vector<TTmfRecordPtr>& list);
    void render(TTmfRenderer& renderer);
    // Names without regard to case; a missing name gives the empty text.
    void setproperty(const QString& name, const QString& value);
    QString getproperty(const QString& name) const;

    const std::vector<TTmfRecordPtr>& Commands() const { return fcommands; }
    int Width() const { return fwidth; }
    int Height() const { return fheight; }
    int PageIdx() const { return FPageIdx; }

private:
    friend class TTmfRenderer;
    std::vector<TTmfRecordPtr> fcommands;
    bool fdebugmode = false;
    QHash<QString, QString> fProperties;
    int fwidth = 0;
    int fheight = 0;
    int FPageIdx = 0;
};

class TTmfRenderer {
public:
    TTmfRenderer();
    ~TTmfRenderer();
    TTmfRenderer(const TTmfRenderer&) = delete;
    TTmfRenderer& operator=(const TTmfRenderer&) = delete;

    // Sorts one record into the pages while reading. Throws ETmfError (line and column 0; the
    // reader fills them in) for an "SP" naming no page.
    void addCommand(const TTmfRecordPtr& record);
    // The driver drawings go to (not owned); null for none.
    void setOutputDevice(TTMFDriver* driver);
    TTMFDriver* device() const { return fdevice; }
    // Draws page index (0-based) through the current driver; an index outside does nothing.
    void renderPage(int index);

    int GetPageWidth(int index = 0) const;
    int GetPageHeight(int index = 0) const;
    int TwipsPageWidth() const { return fpagesize.width() / 50; }
    int TwipsPageHeight() const { return fpagesize.height() / 50; }
    int PageCount() const { return static_cast<int>(pageList.size()); }
    const TTmfPage* Page(int index) const;
    TPrinterOrientation PageOrientation() const;
    // Clears the pages, the document-wide records, the open page and the variable-text state;
    // the document properties, page size and document start stay.
    void Reset();

    bool EDesignMode() const { return fDesignMode; }
    void SetEDesignMode(bool on) { fDesignMode = on; }
    bool ShowFrames() const { return fShowFrames; }
    void SetShowFrames(bool on) { fShowFrames = on; }
    QString DocumentProperty(const QString& name) const;
    // Asked for the orientation of a page size key such as "595x841"; a value "0" gives
    // portrait, "1" landscape, anything else keeps the renderer's own answer.
    using TPageOrientationOverrideEvent = std::function<void(const QString& key, QString& value)>;
    void SetOnGetPageOrientation(TPageOrientationOverrideEvent handler) {
        FOnGetPageOrientation = std::move(handler);
    }
    // The index, within its page, of the record being drawn (-1 outside a drawing).
    int CurrentCommandIndex() const { return FCurrentCommandIdx; }

    // The most points one shape (line, polygon, path or clip path) is drawn with. A page
    // description may hold shapes of any size, and the painter takes minutes over a polygon of
    // 100,000 crossing edges; the points beyond are left out and the cut is logged once a shape.
    static constexpr int MaxShapePoints = 20000;

    // Drawing state the records change (TTmfRecord::execute); the paths start empty on every
    // page.
    TPathCommands fCurrentPath;
    TPathCommands FCurrentClipPath;
    // The points of the open paths, and those left out of them.
    int FCurrentPathPoints = 0;
    int FCurrentPathCut = 0;
    int FCurrentClipPathPoints = 0;
    int FCurrentClipPathCut = 0;
    // Adds the command to the path unless it would pass MaxShapePoints (it is then counted as
    // cut).
    void AddPathCommand(TPathCommands& path, int& points, int& cut, TPathCommand command);
    // Logs, once per shape of a page, that a shape of `points` points was cut to MaxShapePoints.
    void LogShapeCut(int points);
    TPathAttributes fCurrentPathAttributes;
    TSVGGradientFill fCurrentGradientFill;

private:
    friend class TTmfPage;
    void SetDocumentProperty(const QString& name, const QString& value);
    void NewPage();

    QSize fpagesize{595276, 841890};
    std::vector<TTmfRecordPtr> fglobalcommands;
    TTmfPage* currentpage = nullptr;
    std::vector<std::unique_ptr<TTmfPage>> pageList;
    int docStartPage = 0;
    QHash<QString, QString> fProperties;
    TTMFDriver* fdevice = nullptr;
    bool fDesignMode = false;
    bool fShowFrames = false;
    bool fvarcolor = false;
    QString FPrinterOrient;
    TPageOrientationOverrideEvent FOnGetPageOrientation;
    int FCurrentCommandIdx = -1;
    int FRenderingPage = -1;
    // The shapes already logged as cut: page and record index.
    QSet<std::pair<int, int>> FLoggedCuts;
};

} // namespace qv
