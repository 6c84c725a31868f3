/*
 * Shows the program's version in a modal window laid out by the form definition ABOUT. AboutForm
 * keeps one window for reuse. ShowAbout rebuilds its form when the language has changed, fills a
 * new data set from SYSTEMDATA, binds it to the frame and runs the dialog.
 */
#include "dialogs/about_form.h"

#include "dynforms/dynamic_frame.h"
#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/localization.h"

#include <QAction>
#include <QPointer>
#include <QScrollArea>

namespace qv {

namespace {

// Becomes null by itself when the owner deletes the window, so that AboutForm then makes a new
// one.
QPointer<TFormAbout> gAboutForm;

QAction* MakeAboutAction(QObject* owner, const char* name, std::function<void()> handler) {
    auto* action = new QAction(QString::fromLatin1(name), owner);
    action->setObjectName(QString::fromLatin1(name));
    QObject::connect(action, &QAction::triggered, owner, std::move(handler));
    return action;
}

QString AboutFormCaption(const QString& id, const TdynamicFrame* frame) {
    return LocalizeString(QStringLiteral("FORM_CAPTIONS"), id,
                          frame->FormCaption().isEmpty() ? id : frame->FormCaption());
}

} // namespace

// --- about window ---------------------------------------------------------------------------

TFormAbout::TFormAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FFormData(std::make_unique<TGenericDataSet>()) {
    setObjectName(QStringLiteral("AboutForm"));
    fdynform = new TdynamicFrame(this);
    fdynform->setObjectName(QStringLiteral("AboutFrame"));
    // Only CLOSE_OK accepts; the other two end exec() with Rejected.
    fdynform->SetCustomActions({MakeAboutAction(this, "CLOSE_FORM", [this] { reject(); }),
                                MakeAboutAction(this, "CLOSE_CANCEL", [this] { reject(); }),
                                MakeAboutAction(this, "CLOSE_OK", [this] { accept(); })});
    BuildForm();
}

TFormAbout::~TFormAbout() {
    // The frame goes before the data set it shows.
    delete fdynform;
}

void TFormAbout::BuildForm() {
    FBuiltLanguage = GetLanguage();
    fdynform->LoadForm2(QStringLiteral("ABOUT"));
    fdynform->BuildForm();
    // The window has a fixed size: a larger font must not add a scroll bar for the few pixels
    // a line may then be wider.
    for (QScrollArea* sheet : fdynform->findChildren<QScrollArea*>())
        sheet->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The frame's own border lies outside the client area.
    fdynform->move(-2, -4);
    // At (-2, -4) this size spans x from -2 to 402 and y from -4 to 262, so it overlaps the 400 x
    // 260 client area on all four sides. Change the offset and both sizes together.
    fdynform->resize(404, 266);
    setFixedSize(400, 260);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, fdynform->BackgroundColor());
    setPalette(pal);
    setWindowTitle(AboutFormCaption(QStringLiteral("ABOUT"), fdynform));
}

// Leaves the frame without a data set; ShowAbout binds one afterwards.
void TFormAbout::UpdateFormUIL() {
    fdynform->SetDataSet(nullptr);
    BuildForm();
}

int TFormAbout::ShowAbout() {
    if (FBuiltLanguage != GetLanguage()) UpdateFormUIL();
    FFormData = std::make_unique<TGenericDataSet>();
    if (IQVDataServices* services = GetDataServices())
        if (TGenericDataSet* system = services->GetDataSetByName(QStringLiteral("SYSTEMDATA")))
        {
            const QString version = system->GetField(QStringLiteral("PROGVERSION"));
            FFormData->SetField(QStringLiteral("PROGVERSION"), version);
            // The placeholder is replaced in the translated text: "Version %s" with version "2.1"
            // gives "Version 2.1". Without SYSTEMDATA neither field is set and the window still
            // opens.
            QString text = LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("ABOUT_VERSION"),
                                          QStringLiteral("Version %s"));
            FFormData->SetField(QStringLiteral("VERSIONTEXT"), text.replace(QLatin1String("%s"), version));
        }
    fdynform->SetDataSet(FFormData.get());
    return exec();
}

// The owner counts only when the window is made; later calls get the existing window whatever
// owner they pass.
TFormAbout* AboutForm(QWidget* owner) {
    if (!gAboutForm) gAboutForm = new TFormAbout(owner);
    return gAboutForm;
}

} // namespace qv
