#pragma once

// The picture open dialog: the program's open dialog with a preview pane on its right that
// shows the selected picture (every format the image readers know), its size, and a button
// that opens the picture in a window of its own. SelectImagePath and SelectImagePathMulti are
// how commands let the user pick picture files.

#include "controls/themed_dialogs.h"

#include <QFrame>
#include <QImage>
#include <QStringList>

#include <memory>

class QLabel;
class QToolButton;

namespace qv {

// A picture that is only ever reduced to fit the control, never enlarged.
class TGDIPImage : public QWidget {
public:
    explicit TGDIPImage(QWidget* parent = nullptr);

    const QImage& GetImage() const { return FImage; }
    int Getimagewidth() const { return FImage.width(); }
    int Getimageheight() const { return FImage.height(); }
    // False, leaving the control empty, when the file cannot be read as a picture.
    bool LoadFromFile(const QString& filename);
    void SetImage(const QImage& image);
    // Where the picture is drawn in a client area of that size: scaled by
    // min(1, w'/w, h'/h) (w', h' the picture's sides capped at the area's) and moved along its
    // shorter side by half the difference of its sides.
    static QRectF DrawRect(QSize image, QSize client);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FImage;
};

// A sunken panel that shows its caption centred (when there is nothing else to show).
class TSilentPaintPanel : public QFrame {
public:
    explicit TSilentPaintPanel(QWidget* parent = nullptr);
    void SetCaption(const QString& caption);
    QString Caption() const { return FCaption; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FCaption;
};

class TQVOpenPictureDialog : public TQVOpenDialog {
    Q_OBJECT
public:
    explicit TQVOpenPictureDialog(QWidget* parent = nullptr);

    QLabel* PictureLabel() const { return FPictureLabel; }
    QToolButton* PreviewButton() const { return FPreviewButton; }
    TSilentPaintPanel* PaintPanel() const { return FPaintPanel; }
    TGDIPImage* ImageCtrl() const { return FImageCtrl; }
    const QString& SavedFilename() const { return FSavedFilename; }

    // The selection moved to filename: a new name is loaded and shown with its size; a name
    // that cannot be read shows "(None)". The same name again changes nothing.
    void DoSelectionChange(const QString& filename);
    // The preview window of the picture shown (not shown yet); null without a picture.
    std::unique_ptr<QDialog> CreatePreviewForm() const;
    // Opens the preview window modally.
    void ShowPreview();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ClearPicture();

    QFrame* FPicturePanel;
    QLabel* FPictureLabel;
    QToolButton* FPreviewButton;
    TSilentPaintPanel* FPaintPanel;
    TGDIPImage* FImageCtrl;
    QString FSavedFilename;
};

// The file filter of picture files ("FILE_FILTERS", "IMAGE_FILES") in the dialog's form.
QString ImageFileDialogFilter();
// A stored filter "Description|*.a;*.b|..." in the dialog's form "Description (*.a *.b);;...".
QString PipeFilterToDialogFilter(const QString& stored);

// Lets the user pick one picture file, starting in folder (the last folder when empty). path
// is cleared first; true when a file was chosen.
bool SelectImagePath(QString& path, const QString& folder = QString(), QWidget* parent = nullptr);
// The same with several files; the chosen files are appended to files.
bool SelectImagePathMulti(const QString& folder, QStringList& files, QWidget* parent = nullptr);

} // namespace qv
