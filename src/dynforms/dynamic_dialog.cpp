#include "dynforms/dynamic_dialog.h"

#include "dynforms/dynamic_frame.h"
#include "foundation/localization.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QApplication>

namespace qv {

namespace {

TDynamicDialogRunner& Runner() {
    static TDynamicDialogRunner runner;
    return runner;
}

QWidget* DefaultDialogParent() {
    QWidget* parent = QApplication::activeWindow();
    if (!parent && WindowShell()) parent = WindowShell()->DialogParent();
    return parent;
}

} // namespace

TDynamicFormDialog::TDynamicFormDialog(const QString& formid, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint) {
    setObjectName(formid);
    FCloseOk = new QAction(QStringLiteral("CLOSE_OK"), this);
    FCloseOk->setObjectName(QStringLiteral("CLOSE_OK"));
    FCloseCancel = new QAction(QStringLiteral("CLOSE_CANCEL"), this);
    FCloseCancel->setObjectName(QStringLiteral("CLOSE_CANCEL"));
    fdynform = new TdynamicFrame(this);
    fdynform->setAttribute(Qt::WA_StaticContents);
    fdynform->SetCustomActions({FCloseOk, FCloseCancel});
    connect(FCloseOk, &QAction::triggered, this, [this] {
        fdynform->ApplyDataExecute();
        done(1);
    });
    connect(FCloseCancel, &QAction::triggered, this, [this] { done(2); });
    fdynform->LoadForm2(formid);
    fdynform->BuildForm();
    fdynform->FitSize();
    fdynform->move(0, 0);
    setFixedSize(fdynform->size());
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), formid,
                                  fdynform->FormCaption().isEmpty() ? formid : fdynform->FormCaption()));
}

TDynamicFormDialog::~TDynamicFormDialog() = default;

int TDynamicFormDialog::Run(TGenericDataSet* data) {
    fdynform->SetDataSet(data);
    fdynform->Activate();
    const int result = exec();
    // Closing by the window's own button counts as Cancel.
    return result == 1 ? 1 : 2;
}

void SetDynamicDialogRunner(TDynamicDialogRunner runner) {
    Runner() = std::move(runner);
}

int RunDynamicDialog(const QString& formid, TGenericDataSet* data) {
    if (Runner()) return Runner()(formid, data);
    TDynamicFormDialog dialog(formid, DefaultDialogParent());
    return dialog.Run(data);
}

} // namespace qv
