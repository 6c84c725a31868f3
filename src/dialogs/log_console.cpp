/*
 * Keeps log lines in a read-only text box and registers the first form made as the process-wide
 * console. Showing or hiding the window, by whatever route, emits VisibilityChanged, which keeps
 * the toggle action's check mark in step.
 */
#include "dialogs/log_console.h"

#include "foundation/localization.h"
#include "foundation/logger.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QThread>
#include <QVBoxLayout>

namespace qv {

namespace {

TLogConsoleForm* gLogConsole = nullptr;

} // namespace

TLogConsoleForm::TLogConsoleForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("LogConsoleForm"));
    UpdateFormUIL();
    resize(527, 337);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    FMemo = new QPlainTextEdit(this);
    FMemo->setReadOnly(true);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FMemo);

    FAction = new QAction(
        LocalizeString(QStringLiteral("ACTION_CAPTIONS"), QStringLiteral("SHOW_LOG_CONSOLE"),
                       QStringLiteral("Log Console")),
        this);
    FAction->setObjectName(QStringLiteral("SHOW_LOG_CONSOLE"));
    FAction->setCheckable(true);
    // The triggered signal comes from the user's activation and not from setChecked, so the
    // connection below, which sets the check mark, does not loop back into setVisible.
    connect(FAction, &QAction::triggered, this, [this](bool checked) { setVisible(checked); });
    connect(this, &TLogConsoleForm::VisibilityChanged, FAction, &QAction::setChecked);

    // The first form stays registered; a further one works as a window but is not reached through
    // LogConsoleForm.
    if (!gLogConsole) gLogConsole = this;
}

void TLogConsoleForm::UpdateFormUIL() {
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), QStringLiteral("LOG_CONSOLE"), QStringLiteral("Log")));
}

TLogConsoleForm::~TLogConsoleForm() {
    // Destroying a form that is not the registered one must leave the pointer alone.
    if (gLogConsole == this) gLogConsole = nullptr;
}

void TLogConsoleForm::AddLine(const QString& line) {
    if (QThread::currentThread() != thread()) {
        // Widgets may be touched only in their own thread. The lambda holds its own copy of the
        // line, and with this form as context Qt drops the queued call if the form is destroyed
        // first.
        QMetaObject::invokeMethod(this, [this, line] { FMemo->appendPlainText(line); },
                                  Qt::QueuedConnection);
        return;
    }
    FMemo->appendPlainText(line);
}

QStringList TLogConsoleForm::Lines() const {
    QStringList lines = FMemo->toPlainText().split(u'\n');
    // Splitting an empty text gives one empty string, which would count as a line. A console
    // holding a single blank line therefore also reports no lines.
    if (lines.size() == 1 && lines.first().isEmpty()) lines.clear();
    return lines;
}

void TLogConsoleForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    emit VisibilityChanged(true);
}

void TLogConsoleForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit VisibilityChanged(false);
}

TLogConsoleForm* LogConsoleForm() {
    return gLogConsole;
}

void ShowLogConsole() {
    if (!gLogConsole) return;
    gLogConsole->show();
    gLogConsole->raise();
}

} // namespace qv
