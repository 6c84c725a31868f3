// The ticket window with 5,000 guests in 600 groups, offscreen in the main window's ticketing
// mode: building the print tree, a search in it, and one print job of 500 tickets into a PDF
// file (numbering, the ticket document, the printer output and the records and log lines).

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "common/scripted_prompts.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/ticketing.h"
#include "guestviews/ticket_form.h"
#include "guestviews/ticket_tree_frame.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "reports/report_list.h"
#include "shell/main_window.h"
#include "shell/ticketing_mode.h"

#include <QAction>
#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>

#include <memory>

namespace {

// These figures depend on each other. FillEvent puts guests 0 to 4199 into groups[i / 7], so the
// last index is 4199 / 7 = 599 and fewer than 600 groups would read past the vector. The print job
// takes every (kGuests / kJob)th guest, here every tenth.
constexpr int kGuests = 5000, kGroups = 600, kJob = 500;

// Plain pointers to objects that main() owns. They are set before the benchmarks run, and all the
// benchmarks share this one window and event.
qv::TQVMainForm* gForm = nullptr;
qv::TQVTicketForm* gWindow = nullptr;
QTemporaryDir* gDir = nullptr;

void FillEvent(qv::TQVMainForm& form) {
    static const char* const kFirst[] = {"Anna", "Ben", "Clara", "David", "Elif", "Felix", "Greta", "Hugo"};
    static const char* const kLast[] = {"Becker", "Schulz", "Hoffmann", "Wagner", "Müller", "Novak", "Rossi"};
    qv::TQV_Event* event = form.Hub()->EventData();
    // The flag stays raised while the groups and guests are added and is lowered again after the
    // last one.
    form.Hub()->FLoading = true;
    std::vector<qv::TQV_GuestGroup*> groups;
    for (int g = 0; g < kGroups; ++g) {
        qv::TQV_GuestGroup* group = event->GroupList()->AddGroup(qv::TQV_GuestGroup::CreateEmpty(event));
        group->SetGroupName(QStringLiteral("Party %1").arg(g + 1));
        groups.push_back(group);
    }
    for (int i = 0; i < kGuests; ++i) {
        // 4,200 guests in groups of seven, 800 on their own.
        qv::TQV_Guest* guest = event->AddNewGuestInGroup(i < 4200 ? groups[size_t(i / 7)] : nullptr);
        guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), QString::fromLatin1(kFirst[i % 8]));
        // The surname moves on every eight guests and the first name with every guest; the
        // appended index keeps surnames distinct. Guest 8 is Anna Schulz8, guest 17 is Ben
        // Hoffmann17.
        guest->FGuestData->SetField(QStringLiteral("SURNAME"), QString::fromUtf8(kLast[(i / 8) % 7]) + QString::number(i));
        // The name fields were written directly into the data set, so the guest's name is brought
        // up to date afterwards.
        guest->UpdateGuestName();
    }
    form.Hub()->FLoading = false;
}

void BM_TicketTreeBuild(benchmark::State& state) {
    qv::TTicketSelFrame* tree = gWindow->PrintTree();
    // An empty search text, so that the rebuild is measured without a filter.
    tree->SetESelString(QString());
    for (auto _ : state) tree->Rebuild();
    state.counters["guests"] = kGuests;
}
BENCHMARK(BM_TicketTreeBuild)->Unit(benchmark::kMillisecond);

// A search as typed into the name field: the guests found, their escorts and their groups.
void BM_TicketTreeSearch(benchmark::State& state) {
    qv::TTicketSelFrame* tree = gWindow->PrintTree();
    const QString searches[] = {QStringLiteral("|Becker1*"), QStringLiteral("Party 12*|*"), QStringLiteral("|Greta*")};
    int i = 0;
    // The three searches take turns, so the reported time is an average over them and not the cost
    // of one.
    for (auto _ : state) tree->SetESelString(searches[i++ % 3]);
    // The tree is shared, so the search is taken back for whatever runs next.
    tree->SetESelString(QString());
}
BENCHMARK(BM_TicketTreeSearch)->Unit(benchmark::kMillisecond);

// One print job of 500 checked tickets into a PDF file.
void BM_TicketJobToPdf(benchmark::State& state) {
    qv::test::TScriptedPrompts prompts;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(gDir->filePath(QStringLiteral("tickets.pdf")));
    gWindow->SetPrinter(&printer);
    gWindow->ETicketReport()->FReportData->SetField(QStringLiteral("RPT_CARDLAYOUT_SEL"), QStringLiteral("Ticket"));
    gWindow->ETicketReport()->FReportData->SetField(QStringLiteral("TCK_BARCODE_DATA"), QStringLiteral("{{guestid}}"));
    qv::TTicketSelFrame* tree = gWindow->PrintTree();
    qv::TGuestList* guests = gForm->Hub()->EventData()->GuestList();
    int done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gForm->Hub()->EventData()->Ticketing()->Clear();
        // Picks guests 0, 10, 20 up to 4990, so the job is spread over grouped and single guests.
        for (int i = 0; i < kJob; ++i) guests->GetGuest(i * (kGuests / kJob))->SelectForPrinting(true);
        tree->UncheckAllPrinted();
        prompts.Answers = {qv::mrOk};
        state.ResumeTiming();
        done = gWindow->PRINT_TICKETSELExecute().Done;
    }
    // The printer is a local of this function and the window outlives it, so the window must let
    // go of it here.
    gWindow->SetPrinter(nullptr);
    state.counters["tickets"] = done;
}
BENCHMARK(BM_TicketJobToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qv::bench::UseProgramDir();
    QTemporaryDir user;
    QTemporaryDir dir;
    gDir = &dir;
    qputenv("QUORVEL_USER_DIR", QFile::encodeName(user.path()));
    QApplication app(argc, argv);
    // Declared after the application and the temporary folders, so the window is destroyed before
    // them.
    auto form = std::make_unique<qv::TQVMainForm>();
    form->resize(1400, 900);
    form->show();
    gForm = form.get();
    FillEvent(*form);
    form->WindowServices()->FindAction(QStringLiteral("TICKETING"))->trigger();
    gWindow = form->Ticketing()->TicketForm();
    // QApplication has already taken its own options out of argc and argv; the benchmark library
    // reads what is left.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
