/*
 * Runs a modal dialog that edits one report's ticket settings through a dynamic form. The form
 * window is built once and reused: each showing lends it the report's data set, runs the modal
 * loop and takes the data set away again. Buttons reach the code through named actions, which must
 * be registered before the form is built. The layout name chosen in the form drives both the
 * preview and the jump to the card designer.
 */
#include "cards/ui/ticket_config_dialog.h"

#include "cards/card_store.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "foundation/localization.h"
#include "reports/report_list.h"
#include "reports/ui/report_form.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPointer>

namespace qv {

TTicketConfigForm1::TTicketConfigForm1(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TicketConfigForm1"));
    setAcceptDrops(true);
    const auto makeAction = [this](const char* name, std::function<void()> handler) {
        return AddNamedAction(this, FActions, name, std::move(handler));
    };
    makeAction("CLOSE_OK", [this] {
        // A refused apply leaves the dialog open and the event unmarked; the event is flagged as
        // modified only after the data went through.
        if (!fdynform->ApplyDataExecute()) return;
        if (FReport && FReport->Event()) FReport->Event()->SetModified(true);
        done(QDialog::Accepted);
    });
    makeAction("CLOSE_CANCEL", [this] { done(QDialog::Rejected); });
    makeAction("EDIT_CARDLAYOUT", [this] { EditCardLayoutExecute(); });
    fdynform = new TdynamicFrame(this);
    fdynform->setObjectName(QStringLiteral("TicketConfigFrame"));
    fdynform->SetCustomActions(FActions);
    SetRenderArea(fdynform, QStringLiteral("CARD_LAYOUT_PREVIEW"), [this](QWidget* area, QPainter& canvas, const QRect& rect) {
        PaintCardLayoutPreview(area, canvas, rect);
    });
    BuildForm();
}

TTicketConfigForm1::~TTicketConfigForm1() = default;

QAction* TTicketConfigForm1::FindFormAction(const QString& name) const { return FindNamedAction(FActions, name); }

// Records the language the captions were built in, so a later showing can tell whether they are
// stale. The window size is fixed last because it copies the size the fitted form ends up with.
void TTicketConfigForm1::BuildForm() {
    FBuiltLanguage = GetLanguage();
    fdynform->LoadForm2(FCaptionID);
    fdynform->BuildForm();
    fdynform->FitSize();
    fdynform->move(0, 0);
    fdynform->NameControlsAfterFields();
    setFixedSize(fdynform->size());
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, FCaptionID));
}

// Detaches the data set first, so the form is not rebuilt while bound to data.
void TTicketConfigForm1::UpdateFormUIL() {
    fdynform->SetDataSet(nullptr);
    BuildForm();
}

int TTicketConfigForm1::ShowTicketConfig(TQV_Report* report) {
    if (!report) return QDialog::Rejected;
    if (FBuiltLanguage != GetLanguage()) UpdateFormUIL();
    if (!fdynform->Pages().empty()) fdynform->ShowPage(QString());
    FReport = report;
    fdynform->SetDataSet(report->FReportData.get());
    const QPoint popup = fdynform->PopupPos();
    // A null point, (0, 0), means no position is set and the dialog is not moved. Otherwise the
    // point is relative to the active window: (40, 30) over a window whose client origin is at
    // (200, 100) gives (240, 130).
    if (!popup.isNull()) {
        QWidget* active = QApplication::activeWindow();
        move(active && active != this ? active->mapToGlobal(popup) : popup);
    }
    const int result = exec();
    // The form outlives this call, so it must not keep pointers to a report that may be freed
    // before the next showing.
    fdynform->SetDataSet(nullptr);
    FReport = nullptr;
    return result == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
}

void TTicketConfigForm1::EditCardLayoutExecute() {
    const TGenericDataSet* data = fdynform->LocalFormData();
    const QString name = data ? data->GetField(QStringLiteral("RPT_CARDLAYOUT_SEL")) : QString();
    // An empty or unknown layout name does nothing.
    if (name.isEmpty() || !ProgramCards().Layouts().FindItemByName(name)) return;
    if (IQVWindowShell* shell = WindowShell()) shell->ShowCardDesigner(name);
}

void TTicketConfigForm1::PaintCardLayoutPreview(QWidget* area, QPainter& canvas, const QRect& rect) {
    const TGenericDataSet* data = fdynform->LocalFormData();
    const QString name = data ? data->GetField(QStringLiteral("RPT_CARDLAYOUT_SEL")) : QString();
    const TQV_CardLayout* layout = name.isEmpty() ? nullptr : ProgramCards().Layouts().FindItemByName(name);
    if (!layout) return;
    DrawCardPreview(area, canvas, rect, layout->CardWidth(), layout->CardHeight(), [layout](QPainter& painter) {
        if (const TQV_CardCanvas* card = layout->CardCanvas()) card->DrawGPObject(painter, 0, 0, false);
    });
}

int ShowTicketConfigDialog(TQV_Report* report) {
    // The QPointer turns null when the parent window deletes the dialog, so the next call builds a
    // new one instead of using a dangling pointer.
    static QPointer<TTicketConfigForm1> form;
    if (!form) form = new TTicketConfigForm1(WindowShell() ? WindowShell()->DialogParent() : nullptr);
    return form->ShowTicketConfig(report);
}

} // namespace qv
