#include "plan/plan_services.h"

#include "foundation/gp_image_map.h"
#include "foundation/paths.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "plan/guest.h"
#include "foundation/prompts.h"

#include <QCoreApplication>
#include <QThread>

namespace qv {

TViewmode PaintViewMode = vmGuestMode;
qint32 BlinkCounter = 0;

namespace {

// Answers while no shell is installed; prompts go to the prompt service.
class TStandInPlanShell final : public IQVPlanShell {
public:
    void SetEModified(bool) override {}
    void NotifySeatListChange(qint32) override {
        IQVDataServices* services = GetDataServices();
        if (services && !services->IsLoading())
            services->NotifyListeners(TQVListenerList::SeatList, WM_SEATLISTCHANGE);
    }
    float GetSeatDistance() override { return 150.0f; }
    const void* GuestListTree(int) override { return nullptr; }
    void UpdateGuestTree() override {}
    void UpdateSeatTree() override {}
};

TStandInPlanShell gStandIn;
IQVPlanShell* gShell = nullptr;

} // namespace

QImage IQVPlanShell::LoadImage(const QString& name, const QString& subfolder) {
    return name.isEmpty() ? QImage() : GetMappedImage(GetImagePath(name, subfolder));
}

bool IQVPlanShell::PromptValue(const QString& formkey, QString& value) {
    return qv::PromptValue(formkey, value);
}

bool IQVPlanShell::PromptValues3(const QString& formkey, QString& value1, QString& value2,
                                 QString& value3) {
    return qv::PromptValues3(formkey, value1, value2, nullptr, value3);
}

void IQVPlanShell::ShowInformationFmt(const QString& msgid, const QStringList& args,
                                      qint32 helpcontext) {
    Q_UNUSED(helpcontext);
    QVariantList values;
    for (const QString& a : args) values.append(a);
    qv::ShowInformationFmt(msgid, values);
}

bool IQVPlanShell::AskYesNo(const QString& msgid, const QStringList& args) {
    QVariantList values;
    for (const QString& a : args) values.append(a);
    return qv::AskYesNo(msgid, values) == mrYes;
}

void IQVPlanShell::UpdateGuestScores() {
    IQVDataServices* services = GetDataServices();
    const TQV_Event* event = services != nullptr ? services->CurrentEvent() : nullptr;
    if (event == nullptr || event->GuestList() == nullptr) return;
    // The count is read afresh on each pass, since Take can run event handlers between two guests.
    for (qint32 i = 0; i < event->GuestList()->Count(); ++i) {
        event->GuestList()->GetGuest(i)->CalculateScore();
        TScoreBreath::Take();
    }
}

namespace {
// One pointer per thread: a scope opened on one thread has no effect on an update running on
// another.
thread_local TScoreBreath* tScoreBreath = nullptr;
} // namespace

// Remembers the scope it covers and whether it was made on the application's thread. Without an
// application object that flag is false and Take leaves the event loop alone.
TScoreBreath::TScoreBreath(void (*breathe)(void*), void* context)
    : FOuter(tScoreBreath), FBreathe(breathe), FContext(context) {
    const QCoreApplication* app = QCoreApplication::instance();
    FOnWindowThread = app != nullptr && QThread::currentThread() == app->thread();
    FSlice.start();
    tScoreBreath = this;
}

// Puts the covered scope back in force, so scopes have to end in the reverse order of their
// creation, as local variables do.
TScoreBreath::~TScoreBreath() {
    tScoreBreath = FOuter;
}

void TScoreBreath::Take() {
    TScoreBreath* breath = tScoreBreath;
    if (breath == nullptr) return;
    if (breath->FBreathe) breath->FBreathe(breath->FContext);
    // With negligible time in the function and 4 ms per guest, the first guest leaves 4 ms on the
    // clock and the second 8, so events run then. The clock restarts after the events, so their
    // own time does not count towards the next slice.
    if (breath->FOnWindowThread && breath->FSlice.elapsed() >= kSliceMs) {
        QCoreApplication::processEvents();
        breath->FSlice.restart();
    }
}

void SetPlanShell(IQVPlanShell* shell) {
    gShell = shell;
}

IQVPlanShell& PlanShell() {
    return gShell ? *gShell : gStandIn;
}

const void* GetOtherGuestListTree(const void* tree) {
    IQVPlanShell& shell = PlanShell();
    const void* first = shell.GuestListTree(0);
    const void* second = shell.GuestListTree(1);
    // Both windows must exist: a tree that matches one still gives nullptr when the other is
    // missing.
    if (!tree || !first || !second) return nullptr;
    if (tree == first) return second;
    if (tree == second) return first;
    return nullptr;
}

} // namespace qv
