#pragma once

// The face builder: a tool window on the form "FACES" in which the user picks a face type,
// chooses one variant per layer with the sliders, watches the preview and names the face.
// There is one builder, made on first use.

#include <QDialog>
#include <QUuid>

class QAction;
class QPainter;

namespace qv {

class TdynamicFrame;
class TGenericDataSet;
class TQV_RoleImage;

class TFormFaces : public QDialog {
    Q_OBJECT
public:
    explicit TFormFaces(QWidget* parent = nullptr);
    ~TFormFaces() override;

    // The one builder (made on first use unless create is false).
    static TFormFaces* Instance(bool create = true);

    TdynamicFrame* Frame() const { return fdynform; }
    QAction* FindFormAction(const QString& name) const;

    // Binds the data set, sets up the sliders for its face type and remembers which image is
    // changed (none for a new face).
    void BeginEdit(TGenericDataSet* set, TQV_RoleImage* image);
    // After OK: the face is composed and put into the role configuration's image list under
    // the changed image's GUID (the old image goes) or a new one. Null after any other result.
    TQV_RoleImage* FinishEdit(int result);
    // Slider ranges, captions and visibility for the working data's face type.
    void ConfigureTrackbars();
    // Builds the form again in the current language and sizes the window to it.
    void UpdateFormUIL();

    // The preview: each layer's chosen cell at (9, 9).
    void PaintPreview(QPainter& canvas) const;

private:
    void BuildForm();
    void OkExecute();

    TdynamicFrame* fdynform;
    QString FCaptionID = QStringLiteral("FACE_BUILDER");
    QUuid FModifyImageId;
    QList<QAction*> FaceFormActions;
};

// Opens the face builder on the data set (modal). The new role image, or null when cancelled.
TQV_RoleImage* EditFaceImage(TGenericDataSet* set, TQV_RoleImage* image);

} // namespace qv
