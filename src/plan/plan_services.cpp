#include "plan/plan_services.h"

#include "eventdata/data_services.h"

namespace qv {

TViewmode PaintViewMode = vmGuestMode;
qint32 BlinkCounter = 0;

namespace {

// Answers while no shell is installed: nothing is shown, prompts are cancelled.
class TStandInPlanShell final : public IQVPlanShell {
public:
    void SetEModified(bool) override {}
    void NotifySeatListChange(qint32) override {
        IQVDataServices* services = GetDataServices();
        if (services && !services->IsLoading())
            services->NotifyListeners(TQVListenerList::SeatList, WM_SEATLISTCHANGE);
    }
    float GetSeatDistance() override { return 150.0f; }
    bool PromptValue(const QString&, QString&) override { return false; }
    bool PromptValues3(const QString&, QString&, QString&, QString&) override { return false; }
    void ShowInformationFmt(const QString&, const QStringList&, qint32) override {}
    const void* GuestListTree(int) override { return nullptr; }
    void UpdateGuestTree() override {}
    void UpdateSeatTree() override {}
};

TStandInPlanShell gStandIn;
IQVPlanShell* gShell = nullptr;

} // namespace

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
    if (!tree || !first || !second) return nullptr;
    if (tree == first) return second;
    if (tree == second) return first;
    return nullptr;
}

} // namespace qv
