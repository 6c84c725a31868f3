#pragma once

// The room print settings window: printer, print area, one page or tiled with width, overlap
// and margins, what the print shows, and a live preview drawn by the view being printed. It
// edits a working copy of the settings record and writes it back on OK; the page count and
// the printed height follow every change.

#include "views/room_printer.h"

#include <QDialog>
#include <QHash>
#include <QString>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace qv {

class TGenericDataSet;

class TRoomPrintConfigForm : public QDialog {
    Q_OBJECT
public:
    // The window for a copy of data; painters: who paints each render area (by field id).
    TRoomPrintConfigForm(const TGenericDataSet& data,
                         std::function<TPrintPreviewPainter(const QString&)> painters,
                         QWidget* parent = nullptr);
    ~TRoomPrintConfigForm() override;

    TGenericDataSet* WorkingCopy() const { return FWorkingCopy.get(); }
    // The view being printed (named by "ROOMPRT_QVVIEW" when the window shows); may be null.
    TRoomPrinter* View() const { return fView; }
    // Sets the field of the working copy and shows it.
    void SetValue(const QString& fieldname, const QString& value);
    // Shows the working copy's value of the field in its control; while the print shows what
    // the view shows, the fields of the choice of what it shows show the view's options.
    void updatefield(const QString& fieldname);

    // The window's handlers.
    void FormShow();
    void PRINT_CONFIGExecute();
    void PRINTWIDTH_CHANGEExecute();

    QAction* PrintConfigAction() const { return FPrintConfig; }
    QAction* PrintWidthChangeAction() const { return FPrintWidthChange; }
    QWidget* Preview() const { return FPreview; }
    // The control that edits or shows a field; nullptr for fields without one.
    QWidget* FieldControl(const QString& fieldname) const;

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;

private:
    void BuildWindow();
    QLineEdit* AddLengthEdit(const QString& field);
    QCheckBox* AddCheck(const QString& field, const QString& key, const QString& text);
    QComboBox* AddChoice(const QString& field, const QList<std::pair<QString, QString>>& choices);
    // Enables what the print type and the display choice make meaningful, and shows the choice
    // of what the print shows or the view's options.
    void UpdateEnabled();
    // Whether "ROOMPRT_DISPLAY" prints what the view shows (anything but "CUSTOM").
    bool PrintsWhatTheViewShows() const;
    // The value the field's control shows.
    QString ShownValue(const QString& fieldname) const;
    // A field the user changed.
    void FieldChanged(const QString& fieldname, const QString& value);
    // The name of every length field that does not read as a length, in order.
    QStringList BadLengths() const;

    std::unique_ptr<TGenericDataSet> FWorkingCopy;
    std::function<TPrintPreviewPainter(const QString&)> FPainters;
    TRoomPrinter* fView = nullptr;
    bool FShown = false;
    bool FUpdating = false;
    QHash<QString, QWidget*> FControls;
    QAction* FPrintConfig = nullptr;
    QAction* FPrintWidthChange = nullptr;
    QWidget* FPreview = nullptr;
};

// Prepares the settings record (defaults, the last print's settings, the print area choices,
// the proposed width, the view and printer) and shows the window for it; true, and the record
// and the system settings updated, when it was closed with OK.
bool ShowRoomPrintDialog(TGenericDataSet& settings, TRoomPrinter& view, QWidget* parent = nullptr);

} // namespace qv
