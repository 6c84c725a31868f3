/*
 * Runs a file dialog with a picture preview beside the file list, and wraps it in two functions
 * that return one chosen path or several. Each change of the current file tries to load it into
 * the image widget; size label, preview button and caption then switch together between a loaded
 * picture and the empty state set by ClearPicture. The name handled last is remembered to skip
 * repeats, and forgotten when the dialog is shown. Filter texts stored in pipe form are converted
 * to Qt's form first, and the folder of the last accepted choice serves later calls that name
 * none.
 */
#include "controls/picture_dialog.h"

#include "foundation/image_helpers.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"

#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// The key is read as Latin-1 but the default text as UTF-8, so only the default may hold
// characters outside Latin-1.
QString Text(const char* key, const char* def) {
    return LocalizeString(QStringLiteral("UI_LABELS"), QString::fromLatin1(key), QString::fromUtf8(def));
}

// What the image readers of this system decode; no Windows metafiles.
const char kDefaultImageFilter[] =
    "All Pictures|*.jpg;*.jpeg;*.png;*.gif;*.bmp;*.ico|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG (*.png)|*.png|"
    "GIF (*.gif)|*.gif|Bitmap (*.bmp)|*.bmp|Icon (*.ico)|*.ico";

// Shared by the single and the multiple selection and empty until a first choice is accepted. It
// lives as long as the process and is not stored here.
QString LastPictureFolder;

} // namespace

// ---- TGDIPImage --------------------------------------------------------------------------------

TGDIPImage::TGDIPImage(QWidget* parent) : QWidget(parent) {}

// The old picture is replaced even when loading gives a null image, so after false the widget
// paints nothing.
bool TGDIPImage::LoadFromFile(const QString& filename) {
    SetImage(LoadImageAsBitmap(filename));
    return !FImage.isNull();
}

void TGDIPImage::SetImage(const QImage& image) {
    FImage = image;
    update();
}

// Fits the picture into the client area without ever enlarging it: the scale is the smallest of 1,
// the width ratio and the height ratio. The shorter side is offset by half the difference of the
// sides, taken in picture pixels and then scaled. A 400x200 picture in a 200x200 area gets scale
// 0.5 and offset 100, giving the rectangle 0, 50, 200, 100.
QRectF TGDIPImage::DrawRect(QSize image, QSize client) {
    const double w = image.width();
    const double h = image.height();
    // Keeps the divisions below from a zero side; the result is an empty rectangle.
    if (w <= 0 || h <= 0) return {};
    const double cw = qMin(w, double(client.width()));
    const double ch = qMin(h, double(client.height()));
    const double s = qMin(1.0, qMin(cw / w, ch / h));
    double ox = 0;
    double oy = 0;
    if (h > w) ox = int(h - w) / 2;
    if (w > h) oy = int(w - h) / 2;
    return {ox * s, oy * s, w * s, h * s};
}

void TGDIPImage::paintEvent(QPaintEvent*) {
    if (FImage.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(DrawRect(FImage.size(), size()), FImage);
}

// ---- TSilentPaintPanel -------------------------------------------------------------------------

TSilentPaintPanel::TSilentPaintPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
}

void TSilentPaintPanel::SetCaption(const QString& caption) {
    FCaption = caption;
    update();
}

// The caption is painted on the panel itself, beneath the image widget lying on it. It shows
// through because that widget draws nothing while its image is null.
void TSilentPaintPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (FCaption.isEmpty()) return;
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, FCaption);
}

// ---- TQVOpenPictureDialog ----------------------------------------------------------------------

TQVOpenPictureDialog::TQVOpenPictureDialog(QWidget* parent) : TQVOpenDialog(parent) {
    setObjectName(QStringLiteral("OpenPictureDialog"));
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setNameFilter(ImageFileDialogFilter());

    FPicturePanel = new QFrame(this);
    FPicturePanel->setObjectName(QStringLiteral("PicturePanel"));
    FPicturePanel->setMinimumWidth(200);
    auto* panelLayout = new QVBoxLayout(FPicturePanel);
    panelLayout->setContentsMargins(6, 6, 6, 6);
    auto* top = new QHBoxLayout;
    FPictureLabel = new QLabel(FPicturePanel);
    FPictureLabel->setObjectName(QStringLiteral("PictureLabel"));
    FPreviewButton = new QToolButton(FPicturePanel);
    FPreviewButton->setObjectName(QStringLiteral("PreviewButton"));
    FPreviewButton->setAutoRaise(true);
    FPreviewButton->setIcon(QIcon(GetImagePath(QStringLiteral("zoom.png"), QStringLiteral("actions"))));
    FPreviewButton->setToolTip(Text("PICTURE_PREVIEW", "Preview"));
    top->addWidget(FPictureLabel, 1);
    top->addWidget(FPreviewButton);
    panelLayout->addLayout(top);
    FPaintPanel = new TSilentPaintPanel(FPicturePanel);
    FPaintPanel->setObjectName(QStringLiteral("PaintPanel"));
    FPaintPanel->setMinimumSize(157, 145);
    auto* paintLayout = new QVBoxLayout(FPaintPanel);
    paintLayout->setContentsMargins(3, 3, 3, 3);
    FImageCtrl = new TGDIPImage(FPaintPanel);
    FImageCtrl->setObjectName(QStringLiteral("PaintBox"));
    // Lets eventFilter of the dialog see double clicks on the picture.
    FImageCtrl->installEventFilter(this);
    paintLayout->addWidget(FImageCtrl);
    panelLayout->addWidget(FPaintPanel, 1);
    // The preview pane leaves 20 px free at the bottom.
    panelLayout->addSpacing(20);

    // Takes the first free column, right of the existing ones, over all rows: with 3 columns the
    // pane goes into column 3. With another kind of layout, or none, the pane is not placed in it.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(FPicturePanel, 0, grid->columnCount(), grid->rowCount(), 1);

    connect(this, &QFileDialog::currentChanged, this, &TQVOpenPictureDialog::DoSelectionChange);
    connect(FPreviewButton, &QToolButton::clicked, this, &TQVOpenPictureDialog::ShowPreview);
    // Has to follow the creation of the label, button, panel and image, since it writes to all
    // four.
    ClearPicture();
}

void TQVOpenPictureDialog::ClearPicture() {
    FImageCtrl->SetImage(QImage());
    FPictureLabel->setText(Text("PICTURE_LABEL", "Picture:"));
    FPreviewButton->setEnabled(false);
    FPaintPanel->SetCaption(Text("PICTURE_NONE", "(None)"));
}

void TQVOpenPictureDialog::DoSelectionChange(const QString& filename) {
    // A repeated signal for the same name does not decode the file again.
    if (filename == FSavedFilename) return;
    FSavedFilename = filename;
    const QFileInfo info(filename);
    // A folder or an empty name fails the first test and is not loaded; like a file that cannot be
    // read, it ends in ClearPicture.
    if (info.isFile() && FImageCtrl->LoadFromFile(filename)) {
        FPictureLabel->setText(FormatText(Text("PICTURE_SIZE", " (%dx%d)"),
                                          {FImageCtrl->Getimagewidth(), FImageCtrl->Getimageheight()}));
        FPreviewButton->setEnabled(true);
        FPaintPanel->SetCaption(QString());
        return;
    }
    ClearPicture();
}

// Null when no picture is loaded. The caller owns the form, although the dialog is also its Qt
// parent; the const_cast is there because that parent must be non-const. The form's image shares
// its pixels with the preview through QImage and stays valid when the preview is cleared.
std::unique_ptr<QDialog> TQVOpenPictureDialog::CreatePreviewForm() const {
    const QImage& picture = FImageCtrl->GetImage();
    if (picture.isNull()) return nullptr;
    auto form = std::make_unique<QDialog>(const_cast<TQVOpenPictureDialog*>(this), Qt::Tool);
    form->setObjectName(QStringLiteral("PreviewForm"));
    form->setWindowTitle(Text("PICTURE_PREVIEW", "Preview"));
    auto* outer = new QVBoxLayout(form.get());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(form.get());
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Base);
    auto* inner = new QVBoxLayout(panel);
    const int border = 5;
    inner->setContentsMargins(border, border, border, border);
    auto* image = new TGDIPImage(panel);
    image->setObjectName(QStringLiteral("Image"));
    image->SetImage(picture);
    inner->addWidget(image);
    outer->addWidget(panel);
    // As large as the picture with its frame, at most three quarters of the screen.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize avail = screen ? screen->geometry().size() : QSize(1024, 768);
    // Margins and frame line on both sides plus 10 px: with a line of 1 px that is 2 * (5 + 1) +
    // 10 = 22. A 640x480 picture asks for 662x502; on a 1920x1080 screen the limit is 1440x810.
    const int frame = 2 * (border + panel->frameWidth()) + 10;
    form->resize(qMin(avail.width() * 3 / 4, picture.width() + frame),
                 qMin(avail.height() * 3 / 4, picture.height() + frame));
    return form;
}

void TQVOpenPictureDialog::ShowPreview() {
    std::unique_ptr<QDialog> form = CreatePreviewForm();
    if (!form) return;
    if (const QScreen* s = screen()) form->move(s->geometry().center() - form->rect().center());
    // Blocks until the preview is closed; the form is destroyed on return.
    form->exec();
}

bool TQVOpenPictureDialog::eventFilter(QObject* watched, QEvent* event) {
    // The enabled button stands for a loaded picture, so a double click on an empty preview goes
    // on to the base class.
    if (watched == FImageCtrl && event->type() == QEvent::MouseButtonDblClick && FPreviewButton->isEnabled()) {
        ShowPreview();
        return true;
    }
    return TQVOpenDialog::eventFilter(watched, event);
}

void TQVOpenPictureDialog::showEvent(QShowEvent* event) {
    // Without this, choosing the same file after the dialog is shown again would be skipped as a
    // repeat, leaving the preview empty.
    FSavedFilename.clear();
    ClearPicture();
    TQVOpenDialog::showEvent(event);
}

// Accepting and cancelling both end here, so the picture is released either way. The selected
// files are not touched and can be read after exec.
void TQVOpenPictureDialog::done(int result) {
    ClearPicture();
    TQVOpenDialog::done(result);
}

// ---- Picture files -----------------------------------------------------------------------------

QString PipeFilterToDialogFilter(const QString& stored) {
    // Text without a pipe is taken to be in Qt's form already.
    if (!stored.contains(u'|')) return stored;
    const QStringList parts = stored.split(u'|');
    QStringList filters;
    // Parts go in pairs of description and patterns; a last part without a partner is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts.at(i + 1).split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts).join(u' ');
        const QString description = parts.at(i);
        // Patterns already in the description are cut at its first parenthesis and written anew,
        // since Qt reads the patterns from there, separated by spaces: "JPEG
        // (*.jpg;*.jpeg)|*.jpg;*.jpeg" becomes "JPEG (*.jpg *.jpeg)".
        filters.append(description.contains(u'(') ? description.section(u'(', 0, 0).trimmed() +
                                                        QStringLiteral(" (") + patterns + u')'
                                                  : description + QStringLiteral(" (") + patterns + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

QString ImageFileDialogFilter() {
    return PipeFilterToDialogFilter(LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("IMAGE_FILES"),
                                                   QString::fromLatin1(kDefaultImageFilter)));
}

namespace {

// True only with at least one file in chosen, which lets SelectImagePath take the first unchecked.
// Cancelling leaves both chosen and the remembered folder as they were.
bool RunPictureDialog(const QString& folder, bool multi, QStringList& chosen, QWidget* parent) {
    TQVOpenPictureDialog dialog(parent);
    dialog.setFileMode(multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const QString start = folder.isEmpty() ? LastPictureFolder : folder;
    if (!start.isEmpty()) dialog.setDirectory(start);
    if (dialog.exec() != QDialog::Accepted) return false;
    chosen = dialog.selectedFiles();
    if (!chosen.isEmpty()) LastPictureFolder = QFileInfo(chosen.constFirst()).absolutePath();
    return !chosen.isEmpty();
}

} // namespace

bool SelectImagePath(QString& path, const QString& folder, QWidget* parent) {
    // Cancelling therefore leaves path empty. As folder is read afterwards, it must not be the
    // same string object as path.
    path.clear();
    QStringList chosen;
    if (!RunPictureDialog(folder, false, chosen, parent)) return false;
    path = chosen.constFirst();
    return true;
}

bool SelectImagePathMulti(const QString& folder, QStringList& files, QWidget* parent) {
    QStringList chosen;
    if (!RunPictureDialog(folder, true, chosen, parent)) return false;
    // Adds to what the caller's list already holds; cancelling leaves the list unchanged.
    files.append(chosen);
    return true;
}

} // namespace qv
