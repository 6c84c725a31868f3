/*
 * Runs a modal dialog in which the user puts a face together from layers with one slider per
 * layer, and stores the result as a picture in the current role configuration. EditFaceImage
 * drives it: BeginEdit attaches the caller's data set, exec runs the dialog, and FinishEdit
 * detaches the set and builds the image. In between, the sliders and the preview work on the
 * form's local data, which OkExecute checks and applies before it accepts. A single window is
 * shared by all edits, so the calls must stay in that order; FModifyImageId carries the edited
 * image's id from one to the next.
 */
#include "guestviews/face_form.h"

#include "controls/action_localization.h"
#include "controls/menus.h"
#include "dynforms/dynamic_frame.h"
#include "eventdata/face_factory.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QPainter>
#include <QPointer>

namespace qv {

namespace {

const QString kFacesFormId = QStringLiteral("FACES");
const QString kFacePreviewId = QStringLiteral("FACE_PREVIEW");
// Gap in pixels between the preview's top left corner and the face, across and down.
constexpr int kFacePreviewOffset = 9;

// Layers count from 1, so layer 3 has its slider in field "TRACK3".
QString FaceTrackField(int n) {
    return QStringLiteral("TRACK%1").arg(n);
}

// Turns null by itself when the window is destroyed, for example along with its parent, so
// Instance then builds a new one instead of returning a dangling pointer.
QPointer<TFormFaces> TheFaceBuilderWindow;

} // namespace

TFormFaces::TFormFaces(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("FaceBuilder"));
    // The actions must exist before SetCustomActions hands them to the form and before BuildForm
    // localises them.
    for (const char* name : {"CONFIGURE_TRACKBARS", "OK_BUTTON", "CANCEL_BUTTON"}) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        FaceFormActions.append(action);
    }
    connect(FindFormAction(QStringLiteral("CONFIGURE_TRACKBARS")), &QAction::triggered, this,
            [this] { ConfigureTrackbars(); });
    connect(FindFormAction(QStringLiteral("OK_BUTTON")), &QAction::triggered, this, [this] { OkExecute(); });
    connect(FindFormAction(QStringLiteral("CANCEL_BUTTON")), &QAction::triggered, this, &QDialog::reject);

    fdynform = new TdynamicFrame(this);
    fdynform->setObjectName(QStringLiteral("FaceForm"));
    fdynform->SetCustomActions(FaceFormActions);
    fdynform->SetOnGetRenderProc([this](const QString& id, TRenderAreaPaintEvent& proc) {
        if (id.compare(kFacePreviewId, Qt::CaseInsensitive) != 0) return;
        proc = [this](QWidget*, QPainter& canvas, const QRect&) { PaintPreview(canvas); };
    });
    BuildForm();
}

TFormFaces::~TFormFaces() = default;

// With create false this may return null; it then only reports a window that already exists.
TFormFaces* TFormFaces::Instance(bool create) {
    if (!TheFaceBuilderWindow && create) {
        IQVWindowShell* shell = WindowShell();
        TheFaceBuilderWindow = new TFormFaces(shell ? shell->DialogParent() : nullptr);
    }
    return TheFaceBuilderWindow;
}

QAction* TFormFaces::FindFormAction(const QString& name) const {
    return FindActionByName(&FaceFormActions, name);
}

void TFormFaces::BuildForm() {
    LocalizeActionList(FaceFormActions, nullptr);
    fdynform->LoadForm2(kFacesFormId);
    fdynform->BuildForm();
    // Fitted twice: the second pass sees the sizes the first one gave the pages.
    fdynform->FitSize();
    fdynform->FitSize();
    // Every slider repaints the preview.
    if (TFormField* preview = fdynform->GetField(kFacePreviewId))
        for (int n = 1; n <= FaceLayerCount; ++n) fdynform->UpdateMap().AddField(FaceTrackField(n), preview);
    fdynform->move(0, 0);
    // Takes the larger of the maximum and the current size in each direction. The dialog is fixed
    // 4 pixels bigger both ways: a 400 x 300 form gives 404 x 304.
    const QSize largest = fdynform->MaxSize().expandedTo(fdynform->size());
    fdynform->resize(largest);
    setFixedSize(largest.width() + 4, largest.height() + 4);
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, FCaptionID));
}

void TFormFaces::UpdateFormUIL() {
    TGenericDataSet* set = fdynform->ExternalDataset();
    // The data set is detached while the fields are rebuilt and attached again afterwards. The
    // rebuilt sliders have lost their ranges, hence the new ConfigureTrackbars.
    fdynform->SetDataSet(nullptr);
    BuildForm();
    fdynform->SetDataSet(set);
    if (set) ConfigureTrackbars();
}

// Fits the sliders to the chosen face type: a layer the type has no picture for loses its slider,
// the others get their caption and range.
void TFormFaces::ConfigureTrackbars() {
    TGenericDataSet* data = fdynform->LocalFormData();
    const QString facetype = data ? data->GetField(QStringLiteral("FACETYPE_SEL")) : QString();
    TFaceFactory& factory = FaceFactory();
    factory.SetFaceType(facetype);
    for (int n = 1; n <= FaceLayerCount; ++n) {
        QStringList props;
        if (!factory.GetLayerImage(n).isNull()) {
            const QString label = LocalizeString(QStringLiteral("UI_LABELS"),
                                                 facetype + QStringLiteral("_LAYER_%1").arg(n),
                                                 QStringLiteral("LAYER_%1").arg(n));
            // Variants count from 0, so a layer with 5 variants gets a slider from 0 to 4.
            props << QStringLiteral("@min-value=0") << QStringLiteral("@visible=true")
                  << QStringLiteral("@description=") + label
                  << QStringLiteral("@max-value=%1").arg(factory.LayerVariantCount(n) - 1);
        } else {
            props << QStringLiteral("@visible=false");
        }
        fdynform->SetFormFieldProperties(FaceTrackField(n), props);
    }
    // The sliders show the values again within their new ranges, and the preview follows.
    fdynform->UpdateFields();
    if (TFormField* preview = fdynform->GetField(kFacePreviewId)) preview->UpdateVisibility();
}

// Draws the layers from 1 upwards, so a higher layer covers a lower one.
void TFormFaces::PaintPreview(QPainter& canvas) const {
    const TGenericDataSet* data = fdynform->LocalFormData();
    if (!data) return;
    const TFaceFactory& factory = FaceFactory();
    for (int n = 1; n <= FaceLayerCount; ++n) {
        const QImage strip = factory.GetLayerImage(n);
        if (strip.isNull()) continue;
        bool ok = false;
        int variant = data->GetField(FaceTrackField(n)).trimmed().toInt(&ok);
        // An empty or non-numeric slider value shows the first variant.
        if (!ok) variant = 0;
        // A layer's variants lie side by side in one strip: variant 2 starts two image widths from
        // the left.
        canvas.drawImage(QRect(kFacePreviewOffset, kFacePreviewOffset, FaceImageSize, FaceImageSize), strip,
                         QRect(variant * FaceImageSize, 0, FaceImageSize, FaceImageSize));
    }
}

void TFormFaces::BeginEdit(TGenericDataSet* set, TQV_RoleImage* image) {
    fdynform->SetDataSet(set);
    ConfigureTrackbars();
    fdynform->SetDataSet(set);
    ConfigureTrackbars();
    // A null id marks a new image.
    FModifyImageId = image ? image->UniqueID() : QUuid();
}

void TFormFaces::OkExecute() {
    TGenericDataSet* data = fdynform->LocalFormData();
    if (!data) return;
    const QString name = data->GetField(QStringLiteral("FACE_NAME")).trimmed();
    if (name.isEmpty()) {
        ShowInformationFmt(QStringLiteral("NAME_NEEDED"));
        return;
    }
    if (TRoleConfig* config = CurrentRoleConfig()) {
        const TQV_RoleImage* existing = config->GetRoleImageByName(name);
        // An image being edited may keep its own name; only another image with that name blocks
        // OK.
        if (existing && existing->UniqueID() != FModifyImageId) {
            ShowInformationFmt(QStringLiteral("NAME_ALREADY_EXISTS"), {name});
            return;
        }
    }
    // The trimmed name goes back first, so that applying passes on exactly the name that was
    // checked.
    data->SetField(QStringLiteral("FACE_NAME"), name);
    if (!fdynform->ApplyDataExecute()) return;
    accept();
}

TQV_RoleImage* TFormFaces::FinishEdit(int result) {
    TGenericDataSet* set = fdynform->ExternalDataset();
    fdynform->SetDataSet(nullptr);
    if (result != QDialog::Accepted || !set) return nullptr;
    TRoleConfig* config = CurrentRoleConfig();
    if (!config) return nullptr;
    TQV_RoleImageList* images = config->RoleImageList();
    const QString facename = GetFaceName(*set);
    const QImage picture = FaceFactory().makeImage(facename);
    const QString name = set->GetField(QStringLiteral("FACE_NAME"));
    QUuid guid = FModifyImageId;
    if (!guid.isNull()) {
        // The new image takes over the id of the one removed, so the id stays valid, but callers
        // must go on with the returned pointer.
        if (TQV_RoleImage* old = images->GetImageByGUID(guid)) images->Remove(old);
    }
    TQV_RoleImage* image = images->AddImage(guid, ritConstruct, picture, facename, name);
    FModifyImageId = QUuid();
    return image;
}

TQV_RoleImage* EditFaceImage(TGenericDataSet* set, TQV_RoleImage* image) {
    TFormFaces* builder = TFormFaces::Instance();
    builder->BeginEdit(set, image);
    return builder->FinishEdit(builder->exec());
}

} // namespace qv
