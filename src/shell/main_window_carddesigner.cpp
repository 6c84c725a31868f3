// The main window's card designer request: dialogs open the designer on a layout through the
// shell. An end without a question keeps the designer's layout with changes in its copy, and
// the next start names it.

#include "cards/card_store.h"
#include "cards/ui/card_designer.h"
#include "foundation/date_time.h"
#include "foundation/prompts.h"
#include "shell/kept_copies.h"
#include "shell/main_window_parts.h"
#include "shell/session_end.h"
#include "shell/window_services.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>

namespace qv {

namespace {

// Shows the card designer in front once the main window stands and is active with no question
// or other modal window of the start over it (the tip of the day): shown before, the designer
// would end up behind them.
class TShowOnceActive : public QObject {
public:
    explicit TShowOnceActive(TQVMainForm* window) : QObject(window), FWindow(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FWindow && event->type() == QEvent::WindowActivate && !QApplication::activeModalWidget()) {
            FWindow->removeEventFilter(this);
            deleteLater();
            if (FWindow->isVisible()) FWindow->WindowServices()->ShowCardDesigner(QString());
        }
        return false;
    }

private:
    TQVMainForm* FWindow;
};

} // namespace

void TQVMainForm::ShowCardDesigner(const QString& layoutName) {
    TQV_CardLayout* layout = layoutName.isEmpty() ? nullptr : ProgramCards().Layouts().FindItemByName(layoutName);
    if (!layoutName.isEmpty() && !layout) return;
    TFormCardDesigner* designer = CardDesignerWindow(true);
    if (layout) designer->SetCardLayout(layout);
    // Opened from a modal dialog, the designer takes the input until it is closed again.
    if (!designer->isVisible())
        designer->setWindowModality(QApplication::activeModalWidget() ? Qt::ApplicationModal : Qt::NonModal);
    designer->show();
    designer->raise();
    designer->activateWindow();
    P->FWindowServices->ScheduleActionUpdate();
}

void TQVMainForm::KeepCardDesignUnasked(bool note) {
    TFormCardDesigner* designer = CardDesignerWindow(false);
    if (!designer) return;
    const QString copy = designer->KeepChangesUnasked();
    const TQV_CardLayout* layout = designer->SelCardLayout();
    if (copy.isEmpty() || !note || !layout) return;
    TQVKeptCopies().NoteCardLayout(layout->Name(), ShownCardName(layout->Name(), layout->EUserDef()), copy);
}

void TQVMainForm::NameKeptCardLayoutsAtStart() {
    TQVKeptCopies record;
    for (const TKeptCopy& kept : record.ToNameAtStart()) {
        if (kept.Kind() != TKeptCopy::TKind::CardLayout) continue;
        const bool open = AskYesNo(QStringLiteral("KEPT_CARDLAYOUT_AT_START"),
                                   {ShortDateAndTimeText(kept.Kept), kept.Title, QDir::toNativeSeparators(kept.Copy)}) == mrYes;
        // The program was told to end while the question was open: nobody answered, and the
        // next start names the copy again.
        if (TQVUnattendedPrompts::AnswerForNobody()) return;
        record.Answered(kept, true, open);
        if (open && CardDesignerWindow(true)->ShowKeptDesign(kept.Event, kept.Copy)) new TShowOnceActive(this);
    }
}

} // namespace qv
