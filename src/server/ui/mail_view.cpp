/*
 * Renders a ticket mail for one guest and shows or prints it in a single shared window. Showing
 * and printing both go through RenderInto, which first gives the window a callback for rendering
 * again, then renders the template and hands over the HTML and the pictures. LoadHtml records the
 * event's change count and the language of what it shows; when the window is activated later and
 * either differs, event() runs the callback, which looks the guest up by key and comes back to
 * RenderInto without printing.
 */
#include "server/ui/mail_view.h"

#include "controls/print_job.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "foundation/errors.h"
#include "foundation/image_helpers.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "plan/guest.h"
#include "reports/ui/report_printing.h"
#include "server/mail_template.h"
#include "shell/window_shell.h"

#include <QImage>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>
#include <QVBoxLayout>

namespace qv {

namespace {

// Turns null when the window is destroyed, so FormWebView() makes a new one instead of returning a
// dangling pointer.
QPointer<TFormWebView> gFormWebView;

// The picture of a "data:" URI with Base64 content; a null picture for anything else.
QImage DataUriImage(const QUrl& url) {
    // Base64 lines of a long URI keep their line breaks inside the attribute.
    QByteArray text = QByteArray::fromPercentEncoding(url.toEncoded());
    // In "data:image/png;base64,iVBO" the first comma parts the header "data:image/png;base64"
    // from the payload "iVBO"; without a comma or that ending there is nothing to decode.
    const qsizetype comma = text.indexOf(',');
    if (comma < 0 || !text.left(comma).endsWith(";base64")) return {};
    QByteArray payload = text.mid(comma + 1);
    payload.replace("\r", "").replace("\n", "").replace(" ", "");
    return LoadImageFromData(QByteArray::fromBase64(payload), QString());
}

} // namespace

TMailBrowser::TMailBrowser(QWidget* parent) : QTextBrowser(parent) {
    // A clicked link would otherwise load its target in place of the mail.
    setOpenLinks(false);
}

// Null entries and pictures without data are left out; of two with the same name the later one
// stays.
void TMailBrowser::SetImages(const std::vector<const TImageRec*>& images) {
    FImages.clear();
    for (const TImageRec* image : images)
        if (image != nullptr && !image->stream.isEmpty()) FImages.insert(image->imgname, image->stream);
}

QVariant TMailBrowser::loadResource(int type, const QUrl& name) {
    if (type == QTextDocument::ImageResource) {
        const QString scheme = name.scheme().toLower();
        if (scheme == QLatin1String("cid")) {
            // For "cid:logo.png" the path is "logo.png"; it must match the picture's name exactly,
            // letter case included.
            const auto it = FImages.constFind(name.path());
            const QImage image = it != FImages.constEnd() ? LoadImageFromData(*it, it.key()) : QImage();
            return image.isNull() ? QVariant() : QVariant(image);
        }
        if (scheme == QLatin1String("data")) {
            const QImage image = DataUriImage(name);
            return image.isNull() ? QVariant() : QVariant(image);
        }
    }
    // Nothing else of the outside is fetched: no files, no network.
    return QVariant();
}

TFormWebView::TFormWebView(QWidget* parent)
    : QWidget(parent, Qt::Window), FBrowser(new TMailBrowser(this)), FPrinter(std::make_unique<QPrinter>()) {
    setObjectName(QStringLiteral("FormWebView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FBrowser);
    FBrowser->setObjectName(QStringLiteral("EdgeBrowser1"));
    resize(720, 800);
}

TFormWebView::~TFormWebView() = default;

// Without a current event the count is 0, and a change of language alone still makes the pair
// differ.
std::pair<quint64, QString> TFormWebView::Sources() {
    IQVDataServices* services = GetDataServices();
    const TQV_Event* event = services ? services->CurrentEvent() : nullptr;
    return {event ? event->GetChangeCount() : 0, GetLanguage()};
}

void TFormWebView::SetRenderAgain(std::function<void()> render) {
    FRenderAgain = std::move(render);
}

bool TFormWebView::event(QEvent* event) {
    // Brought to the front: the mail as the event holds it now.
    if (event->type() == QEvent::WindowActivate && FRenderAgain && !FRendering && Sources() != FShownSources) {
        // Rendering ends in activateWindow() or may open a message, either of which can bring
        // another activation; the flag keeps that from rendering inside the rendering.
        FRendering = true;
        // Kept: rendering may give the window another one.
        const std::function<void()> render = FRenderAgain;
        render();
        FRendering = false;
    }
    return QWidget::event(event);
}

void TFormWebView::LoadHtml(const std::vector<const TImageRec*>& images) {
    // Recorded before the window is activated below, so that this activation finds the sources
    // unchanged and does not render the mail again.
    FShownSources = Sources();
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), QStringLiteral("TICKET_PREVIEW"),
                                  QStringLiteral("Ticket Preview")));
    FBrowser->SetImages(images);
    // Pictures of an earlier mail must not stay in the document's cache.
    FBrowser->clear();
    // The document asks loadResource for its pictures once it has the HTML, so SetImages has to
    // come before.
    FBrowser->setHtml(FHtml);
    show();
    raise();
    activateWindow();
}

void TFormWebView::ShowHTML(const QString& html, const std::vector<const TImageRec*>& images) {
    FHtml = html;
    FPrint = false;
    LoadHtml(images);
}

void TFormWebView::PrintHTML(const QString& html, const std::vector<const TImageRec*>& images) {
    FHtml = html;
    FPrint = true;
    LoadHtml(images);
    // Comes last because it prints the browser's document and may take the window title, both set
    // by LoadHtml.
    PrintDocument();
}

void TFormWebView::PrintDocument() {
    if (FPrinter->docName().trimmed().isEmpty()) FPrinter->setDocName(windowTitle());
    // The printer lives on for later prints, so a cancelled dialog must put the former file name
    // back.
    const QString fileBefore = FPrinter->outputFileName();
    SuggestPdfFile(*FPrinter);
    QPrintDialog dialog(FPrinter.get(), this);
    dialog.setWindowTitle(windowTitle());
    if (dialog.exec() != QDialog::Accepted) {
        FPrinter->setOutputFileName(fileBefore);
        return;
    }
    const QString error = RunPrintJob(*FPrinter, [this](QPrinter& job) {
        FBrowser->document()->print(&job);
        return TPrintRun::Printed;
    });
    if (!error.isEmpty()) ShowErrorFmt(QStringLiteral("MAIL_PRINT_FAILED"), {error});
}

TFormWebView* FormWebView() {
    if (!gFormWebView) {
        IQVWindowShell* shell = WindowShell();
        gFormWebView = new TFormWebView(shell ? shell->DialogParent() : nullptr);
        // Without a shell the window has no parent to delete it, so it deletes itself on close and
        // the next call makes a new one.
        if (!shell) gFormWebView->setAttribute(Qt::WA_DeleteOnClose);
    }
    return gFormWebView;
}

namespace {

// The callback holds the template as a plain pointer, so the template must live until the window
// gets another callback or is destroyed.
void RenderInto(TMailTemplate* mailtemplate, const TQV_Guest& guest, bool print) {
    if (mailtemplate == nullptr) return;
    // Shown again later, the mail is rendered anew for the guest of this key, looked up in the
    // event then; a guest gone meanwhile closes the window.
    const QUuid key = guest.EGUID();
    // A guest without a key cannot be looked up later; the callback of an earlier mail is removed,
    // or it would replace this mail on the next activation.
    if (key.isNull()) FormWebView()->SetRenderAgain({});
    else
        FormWebView()->SetRenderAgain([mailtemplate, key] {
            IQVDataServices* services = GetDataServices();
            TQV_Event* event = services ? services->CurrentEvent() : nullptr;
            // Passes false even for a mail that was printed, so that coming back to the window
            // does not open the print dialog again.
            if (const TQV_Guest* now = event ? event->GetGuest(key) : nullptr) RenderInto(mailtemplate, *now, false);
            else FormWebView()->close();
        });
    TRenderedMail mail;
    try {
        mail = mailtemplate->Render(guest);
    } catch (const EQVError& e) {
        // The reason does not name the guest: the preview does.
        MessageDialog(guest.GuestName2() + QStringLiteral(": ") + e.Message(),
                      LocalizeString(QStringLiteral("FORM_CAPTIONS"), QStringLiteral("TICKET_PREVIEW"),
                                     QStringLiteral("Ticket Preview")),
                      mtError, 0, mbOK, MsgBtn(mbOK));
        // Nothing was handed to the window, which keeps the content it had.
        return;
    }
    if (print) FormWebView()->PrintHTML(mail.Html, mail.Images);
    else FormWebView()->ShowHTML(mail.Html, mail.Images);
}

} // namespace

void ShowMail(TMailTemplate* mailtemplate, const TQV_Guest& guest) {
    RenderInto(mailtemplate, guest, false);
}

void PrintMail(TMailTemplate* mailtemplate, const TQV_Guest& guest) {
    RenderInto(mailtemplate, guest, true);
}

} // namespace qv
