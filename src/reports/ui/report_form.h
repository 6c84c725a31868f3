#pragma once

// The report settings dialog: the form "RPT_CONFIG" edits a working copy of a report's
// settings (kind, columns, selections, card layout). OK takes the copy over, sends the report
// to the server when it lives there and runs the report again in its open viewers. The dialog
// also names new columns after their fields, exports the settings as text and previews the
// chosen card layout.

#include <QDialog>
#include <QRectF>
#include <QString>

#include <functional>

class QAction;
class QPainter;
class QRect;
class QWidget;

namespace qv {

class TGenericDataSet;
class TQV_Report;
class TdynamicFrame;

// Where the card layouts come from: the size of the named layout in millimetres and a drawing
// of it at (0, 0) in millimetres; false when there is no such layout.
struct TCardLayoutSource {
    std::function<bool(const QString& name, double& widthMM, double& heightMM)> Find;
    std::function<void(const QString& name, QPainter& painter)> Draw;
};
void SetCardLayoutSource(TCardLayoutSource source);
const TCardLayoutSource& CardLayoutSource();

// Where a card of w × h millimetres stands in a preview area of the given size in pixels:
// the scale (millimetres to millimetres, 1 when the card has no size) and the card's rectangle
// in millimetres of the available box, centred.
struct TCardPreviewPlacement {
    double Scale = 1;
    QRectF CardRect;
};
TCardPreviewPlacement CardPreviewPlacement(int areaRight, int areaBottom, double dpiX, double dpiY,
                                           double widthMM, double heightMM);

// Draws a card of w × h millimetres into the area's rect, scaled and centred as
// CardPreviewPlacement says; draw paints the card at (0, 0) in millimetres.
void DrawCardPreview(QWidget* area, QPainter& canvas, const QRect& rect, double widthMM, double heightMM,
                     const std::function<void(QPainter&)>& draw);

// The legacy selection fields of older reports folded into "RPTSEL_CONDITIONS".
void ConvertLegacyReportSelections(TGenericDataSet& settings);

// The heading of a newly added column: the field's text of "DATA_TEXT", else the field name.
// guestlist: the guest list's columns, else the place cards' columns.
void DefaultColumnHeading(TGenericDataSet& row, bool guestlist);

class TReportForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TReportForm1(QWidget* parent = nullptr);
    ~TReportForm1() override;

    // Shows the dialog on the report; 1 for OK, 2 otherwise.
    int ShowReportConfigForm(TQV_Report* report);
    void UpdateFormUIL();

    TdynamicFrame* Frame() const { return fdynform; }
    QAction* FindFormAction(const QString& name) const;
    // The working copy's export: the text lines (CR LF after each) for the clipboard (tabs)
    // or a file (commas, double quotes); empty when the exporter cannot run.
    QString ExportText(bool clipboard) const;
    // Writes the file export with a UTF-8 byte-order mark; the reason of a failure.
    static QString WriteExportFile(const QString& filename, const QString& text);
    // The file the export goes to (empty: cancelled); replaceable for tests.
    std::function<QString()> FChooseExportFile;
    // The text exporter (the program's), given the export settings; replaceable for tests.
    static void SetExportRunner(std::function<bool(const TGenericDataSet& settings, QString& text)> runner);

protected:
    // Back from the card designer: its new layouts in the list, the chosen one previewed anew.
    bool event(QEvent* event) override;

private:
    void BuildForm();
    void PaintCardLayoutPreview(QWidget* area, QPainter& canvas, const QRect& rect);
    void DynamicFormApplyData();

    TdynamicFrame* fdynform = nullptr;
    QList<QAction*> FActions;
    TQV_Report* FReport = nullptr;
    QString FBuiltLanguage;
};

// The dialog, made on first use and kept; 1 when the settings were taken over.
int ShowReportConfigForm(TQV_Report* report);

} // namespace qv
