// The quick entry with 5,000 guests and its ten shipped columns, offscreen, in the main window:
// filling the grid (with its repaint), one typed character in a text cell (the editor opening
// with its completion list, the completion, the write into the guest and the repaint), a
// header sort by text and by number, and one scrolled frame.

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "controls/string_grid.h"
#include "eventdata/event.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "guestviews/quick_entry.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include <memory>

namespace {

// Times the quick entry grid inside a real main window. Before any benchmark runs, main builds the
// form, fills the event, triggers the window's action and stores the result in gQuick, through
// which the benchmarks reach the grid. They share that one grid and event, so each fills the grid
// anew, but cities written by the typing benchmark stay in the guests for later ones. Calls to
// repaint() draw at once, which puts the painting inside the timed loops.
constexpr int kGuests = 5000, kGroups = 300;

// Both pointers are only borrowed: main owns the form and keeps it alive until the benchmarks are
// done.
qv::TQVMainForm* gForm = nullptr;
qv::TQuickEntryForm* gQuick = nullptr;

// All values come from the guest's index, so each run sees the same data. Guest i joins group i %
// 300, which gives the first 200 groups 17 guests and the other 100 groups 16.
void FillEvent(qv::TQVMainForm& form) {
    static const char* const kFirst[] = {"Anna", "Ben", "Clara", "David", "Elif", "Felix", "Greta", "Hugo",
                                         "Ines", "Jonas", "Karla", "Luca", "Mara", "Nils", "Olga", "Paul"};
    static const char* const kLast[] = {"Becker", "Schulz", "Hoffmann", "Wagner", "Müller", "Novak", "Rossi",
                                        "Dubois", "Jansen", "Svensson", "Kowalski", "García", "Keller", "Conti"};
    static const char* const kCities[] = {"Berlin", "Wien", "Graz", "Basel", "Bern", "Linz", "Köln", "Zürich"};
    qv::TQV_Event* event = form.Hub()->EventData();
    // Stays set for the whole fill. A return added before the reset below would leave the hub in
    // its loading state.
    form.Hub()->FLoading = true;
    std::vector<qv::TQV_GuestGroup*> groups;
    for (int g = 0; g < kGroups; ++g) {
        qv::TQV_GuestGroup* group = event->GroupList()->AddGroup(qv::TQV_GuestGroup::CreateEmpty(event));
        group->SetGroupName(QStringLiteral("Party %1").arg(g + 1));
        groups.push_back(group);
    }
    for (int i = 0; i < kGuests; ++i) {
        qv::TQV_Guest* guest = event->AddNewGuestInGroup(groups[size_t(i % kGroups)]);
        qv::TGenericDataSet* data = guest->FGuestData.get();
        // Latin-1 is enough as long as these names are plain ASCII. The surnames and cities hold
        // umlauts and accents and need fromUtf8.
        data->SetField(QStringLiteral("FIRSTNAME"), QString::fromLatin1(kFirst[i % 16]));
        // The surname moves on after every 16 guests, so each one meets all the first names. Guest
        // 100 gets entry 100 / 16 = 6 and the number 100 % 97 = 3, which makes "Rossi3".
        data->SetField(QStringLiteral("SURNAME"), QString::fromUtf8(kLast[(i / 16) % 14]) + QString::number(i % 97));
        data->SetField(QStringLiteral("GENDER"), i % 2 ? QStringLiteral("FEMALE") : QStringLiteral("MALE"));
        data->SetField(QStringLiteral("TITLE"), i % 2 ? QStringLiteral("Ms") : QStringLiteral("Mr"));
        // Ages run from 18 to 87, and every eleventh guest has none, so the sort by number also
        // meets empty cells.
        data->SetField(QStringLiteral("AGE"), i % 11 ? QString::number(18 + i % 70) : QString());
        data->SetField(QStringLiteral("CITY"), QString::fromUtf8(kCities[i % 8]));
        data->SetField(QStringLiteral("EMAIL"), QStringLiteral("guest%1@example.org").arg(i));
        data->SetField(QStringLiteral("EVENTROLE"), i % 5 ? QString() : QStringLiteral("20"));
        data->SetField(QStringLiteral("INVITED"), i % 3 ? QStringLiteral("1") : QString());
        guest->UpdateGuestName();
    }
    form.Hub()->FLoading = false;
}

// Compares the cells of header row 0 with the field id, leaving out column 0. Gives -1 when
// nothing matches; the callers use the result directly, so the fields they name must be among the
// grid's columns.
int ColumnOf(const QString& fid) {
    qv::TQVStringGrid* grid = gQuick->Grid();
    for (int c = 1; c < grid->ColCount(); ++c)
        if (grid->Cells(c, 0) == fid) return c;
    return -1;
}

// sendEvent delivers directly, so the press and the release have both been handled on return. The
// release goes to the same target even if the press moved the focus elsewhere.
void Key(QWidget* target, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void BM_QuickEntryFill(benchmark::State& state) {
    for (auto _ : state) {
        gQuick->FillGuestGrid(nullptr);
        gQuick->Grid()->viewport()->repaint();
    }
    state.counters["rows"] = gQuick->Grid()->RowCount();
    // Column 0 is taken off, as ColumnOf skips it too.
    state.counters["columns"] = gQuick->Grid()->ColCount() - 1;
}
BENCHMARK(BM_QuickEntryFill)->Unit(benchmark::kMillisecond);

// A character typed into a city cell: the editor opens (its completion list is made from the
// column), the character completes, Enter writes the city into the guest and moves down.
void BM_QuickEntryTypedCharacter(benchmark::State& state) {
    gQuick->FillGuestGrid(nullptr);
    qv::TQVStringGrid* grid = gQuick->Grid();
    const int city = ColumnOf(QStringLiteral("CITY"));
    int row = 1;
    for (auto _ : state) {
        grid->SetCurrentCell(city, row);
        grid->setFocus();
        Key(grid, Qt::Key_Z, QStringLiteral("z"));
        // By now the focus is in the editor that the letter opened, so Return must go there and
        // not to the grid.
        Key(QApplication::focusWidget(), Qt::Key_Return, QStringLiteral("\r"));
        // Objects passed to deleteLater are destroyed only when this event is delivered. The loop
        // does not go back to the event loop, so without this line they would pile up from round
        // to round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid->viewport()->repaint();
        // Runs through rows 1 to 4999 and starts again: 4998 % 4999 + 1 = 4999, then 4999 % 4999 +
        // 1 = 1. Header row 0 is never reached.
        row = row % (kGuests - 1) + 1;
    }
    // Row 1 is the first one typed into, so a single round is enough for this check. The counter
    // shows 1 when the cell holds the completed city.
    state.counters["completed"] = grid->Cells(city, 1).compare(QStringLiteral("Zürich"), Qt::CaseInsensitive) == 0;
}
BENCHMARK(BM_QuickEntryTypedCharacter)->Unit(benchmark::kMillisecond);

void BM_QuickEntrySortText(benchmark::State& state) {
    gQuick->FillGuestGrid(nullptr);
    qv::TQVStringGrid* grid = gQuick->Grid();
    const int surname = ColumnOf(QStringLiteral("SURNAME"));
    int order = 1;
    for (auto _ : state) {
        grid->SortColumn(surname, order, &qv::TQVStringGrid::CompareCellTexts);
        grid->viewport()->repaint();
        // Turning the direction makes each round reorder the rows instead of sorting a column
        // already in order.
        order = -order;
    }
}
BENCHMARK(BM_QuickEntrySortText)->Unit(benchmark::kMillisecond);

// The header click on the age column: up, down, and back to the list order (a refill).
void BM_QuickEntryHeaderClickNumber(benchmark::State& state) {
    gQuick->FillGuestGrid(nullptr);
    qv::TQVStringGrid* grid = gQuick->Grid();
    const int age = ColumnOf(QStringLiteral("AGE"));
    // One round is one click, so the reported time is a mean over both sorts and the refill.
    for (auto _ : state) {
        grid->HeaderClick(age);
        grid->viewport()->repaint();
    }
}
BENCHMARK(BM_QuickEntryHeaderClickNumber)->Unit(benchmark::kMillisecond);

void BM_QuickEntryScrollFrame(benchmark::State& state) {
    gQuick->FillGuestGrid(nullptr);
    qv::TQVStringGrid* grid = gQuick->Grid();
    QScrollBar* bar = grid->verticalScrollBar();
    for (auto _ : state) {
        // Goes back to the top once the next page would reach the maximum. With a maximum of 100
        // and a page of 30 the values are 0, 30, 60, 90, 0.
        bar->setValue(bar->value() + bar->pageStep() >= bar->maximum() ? 0 : bar->value() + bar->pageStep());
        grid->viewport()->repaint();
    }
}
BENCHMARK(BM_QuickEntryScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which reads the variable when it is built. A platform
    // already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qv::bench::UseProgramDir();
    // Declared before the application and the form, so the folder is removed only after both are
    // destroyed.
    QTemporaryDir user;
    qputenv("QUORVEL_USER_DIR", QFile::encodeName(user.path()));
    QApplication app(argc, argv);
    auto form = std::make_unique<qv::TQVMainForm>();
    form->resize(1400, 900);
    form->show();
    gForm = form.get();
    FillEvent(*form);
    form->WindowServices()->FindAction(QStringLiteral("GUEST_QUICKENTRY"))->trigger();
    gQuick = form->GuestWindows()->QuickEntryForm();
    if (!gQuick) return 2;
    // Handles the events still pending from opening the windows, so that they do not fall into the
    // first measurement.
    QApplication::processEvents();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
