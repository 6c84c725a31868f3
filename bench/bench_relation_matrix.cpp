// The relation matrix window, offscreen, on events of 500 guests (2,000 relations) and 5,000
// guests (20,000 relations): opening it (model and first full paint), a digit key on a cell
// until the repainted cell is on screen (the deferred rebuild included), and scrolling one
// page. The counters give the table's size and the program's resident memory.

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "guestviews/relation_matrix_form.h"
#include "plan/guest.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include <memory>

namespace {

qv::TQVMainForm* gForm = nullptr;
int gGuests = 0;

double ResidentMB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// n guests, each with relations towards the next four (preferences -5..5, every tenth one an
// escort of the next guest).
void EnsureGuests(int n) {
    if (gGuests == n) return;
    qv::TQV_Event* event = gForm->Hub()->EventData();
    gForm->Hub()->FLoading = true;
    while (event->GuestList()->Count() > 0) qv::TQV_Guest::Delete(event->GuestList()->GetGuest(0));
    std::vector<qv::TQV_Guest*> guests;
    for (int i = 0; i < n; ++i) {
        qv::TQV_Guest* guest = event->AddNewGuestInGroup(nullptr);
        guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Guest"));
        guest->FGuestData->SetField(QStringLiteral("SURNAME"), QStringLiteral("No %1").arg(i + 1));
        guest->UpdateGuestName();
        guests.push_back(guest);
    }
    for (int i = 0; i < n; ++i)
        for (int k = 1; k <= 4; ++k) {
            qv::TQV_Guest* other = guests[size_t((i + k * 7) % n)];
            if (k == 1 && i % 10 == 0) guests[size_t(i)]->AddEscortLink(other, 3);
            else guests[size_t(i)]->AddGuestLink(other, qint8((i + k) % 11 - 5 == 0 ? 2 : (i + k) % 11 - 5));
        }
    gForm->Hub()->FLoading = false;
    gGuests = n;
    gForm->Hub()->NotifyGuestListChange(true);
    QApplication::processEvents();
}

qv::TFormRelationMatrix* Matrix() {
    qv::TFormRelationMatrix* matrix = gForm->GuestWindows()->RelationMatrixForm();
    if (!gForm->ToolWindowOpen(matrix)) gForm->ShowToolWindow(matrix, true);
    return matrix;
}

void PaintAll(qv::TFormRelationMatrix* matrix) {
    matrix->Grid()->viewport()->repaint();
    matrix->Grid()->horizontalHeader()->viewport()->repaint();
    matrix->Grid()->verticalHeader()->viewport()->repaint();
}

void BM_RelationMatrixOpen(benchmark::State& state) {
    EnsureGuests(int(state.range(0)));
    qv::TFormRelationMatrix* matrix = Matrix();
    for (auto _ : state) {
        matrix->UpdateRelationMatrix();
        PaintAll(matrix);
    }
    state.counters["guests"] = matrix->Matrix()->GuestCount();
    state.counters["table_MB"] = double(gGuests) * gGuests / (1024.0 * 1024.0);
    state.counters["rss_MB"] = ResidentMB();
}
BENCHMARK(BM_RelationMatrixOpen)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// A digit key on a cell in the middle of the window, the cell's repaint and the rebuild the
// change schedules.
void BM_RelationMatrixKey(benchmark::State& state) {
    EnsureGuests(int(state.range(0)));
    qv::TFormRelationMatrix* matrix = Matrix();
    matrix->UpdateRelationMatrix();
    matrix->SetCurrentCell(5, 9);
    int digit = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_1 + (digit++ % 5), Qt::NoModifier);
        QApplication::sendEvent(matrix->Grid(), &press);
        QApplication::processEvents();
        matrix->Grid()->viewport()->repaint(matrix->Grid()->LastInvalidated());
    }
}
BENCHMARK(BM_RelationMatrixKey)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// One page down (and back up at the end of the range), painted.
void BM_RelationMatrixScroll(benchmark::State& state) {
    EnsureGuests(int(state.range(0)));
    qv::TFormRelationMatrix* matrix = Matrix();
    matrix->UpdateRelationMatrix();
    QScrollBar* bar = matrix->Grid()->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        PaintAll(matrix);
    }
}
BENCHMARK(BM_RelationMatrixScroll)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qv::bench::UseProgramDir();
    QTemporaryDir user;
    qputenv("QUORVEL_USER_DIR", QFile::encodeName(user.path()));
    QApplication app(argc, argv);
    auto form = std::make_unique<qv::TQVMainForm>();
    form->resize(1400, 900);
    form->show();
    gForm = form.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
