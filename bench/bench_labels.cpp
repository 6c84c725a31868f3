// Info labels on a room of 200 tables of 10 seats, every seat taken: half the tables show
// "[GUESTS.SURNAME]", the other half "[SEATS.{GUEST.FIRSTNAME " " GUEST.SURNAME}]". Measures
// re-evaluating every label after one guest changed, painting all labels (cached and right
// after a change), and, for comparison, evaluating every template without the shared compiled
// evaluators and the cache.

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "foundation/graphics_resources.h"
#include "plan/free_graphics_xml.h"
#include "plan/guest.h"
#include "plan/info_evaluator.h"
#include "plan/label_object.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "common/event_services_fake.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace qv;

namespace {

// Builds one room of tables, seated guests and info labels, and times evaluating and painting
// those labels. LabelRoom makes the room at the first call and the benchmarks share it, so
// surnames changed by one stay changed for the next. ChangeOneGuest alters a surname and then
// marks the event modified, which sets up the case of labels needing new text. main must
// initialise the plan units before the room is built and destroy the room before releasing them.
constexpr int kTables = 200;

// The event, its room and the labels, built once for all benchmarks.
struct TLabelRoom {
    TLabelRoom() {
        // 20 columns of 420 by 10 rows of 340 make a room of 8400 by 3400.
        auto room =
            std::make_unique<TQV_Object>(qvGroup, nullptr, TGPRect{0, 0, 20 * 420, 10 * 340});
        for (int t = 0; t < kTables; ++t) {
            std::unique_ptr<TQV_Table> table = TableFactory->CreateRectTable(
                2, 3, 2, 3, 2, 3, QStringLiteral("rctable2"), 0, 0, false);
            // Fills row by row: t = 25 lands in column 5 of row 1, at 2100, 340.
            table->MoveAbsolute((t % 20) * 420, (t / 20) * 340);
            table->SetELabel(QStringLiteral("T%1").arg(t + 1));
            for (qint32 s = 0; s < table->GetSeatCount(); ++s) {
                auto guest = std::make_unique<TQV_Guest>(&Event, nullptr);
                guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"),
                                            QStringLiteral("First%1").arg(s));
                guest->FGuestData->SetField(QStringLiteral("SURNAME"),
                                            QStringLiteral("Surname%1-%2").arg(t).arg(s));
                // The plain pointer is taken before the move, which leaves the local guest pointer
                // null. Guests only refers to the objects and does not own them.
                Guests.push_back(guest.get());
                Event.GuestList()->AddGuest(std::move(guest));
                table->GetSeat(s)->SetGuest(Guests.back());
            }
            auto* label = new TQV_LabelObject(
                table->EWidth(), 0, QString(), QStringLiteral("Tahoma"), table.get(), 9,
                TFontStyles(), 0xFF000000u, TAlignment::taLeftJustify);
            // Even tables list a single field, odd ones combine two fields per seat, so both
            // template forms have equal weight.
            label->SetEText(t % 2 == 0
                                ? QStringLiteral("[GUESTS.SURNAME]")
                                : QStringLiteral("[SEATS.{GUEST.FIRSTNAME \" \" GUEST.SURNAME}]"));
            label->UpdateObject();
            Labels.push_back(label);
            // release gives up the local ownership, and from here the table is reached through the
            // room.
            room->AddChild(table.release());
        }
        Room = std::move(room);
    }
    // The seats refer to guests held by the event, so the room goes first, whatever order the
    // members are declared in.
    ~TLabelRoom() { Room.reset(); }

    // One guest's surname changes; the event counts the change.
    void ChangeOneGuest() {
        // Counting first makes guest 1 the first to change. The remainder walks through all guests
        // and wraps to 0, and the growing number makes each surname new.
        ++Changes;
        Guests[size_t(Changes % Guests.size())]->FGuestData->SetField(
            QStringLiteral("SURNAME"), QStringLiteral("Changed%1").arg(Changes));
        // Follows the field write, so text evaluated after the mark already finds the new surname.
        Event.SetLastModified();
    }

    // Must stay ahead of Services, which is constructed with its address.
    TQV_Event Event;
    test::FakeEventServices Services{&Event};
    std::vector<TQV_Guest*> Guests;
    std::vector<TQV_LabelObject*> Labels;
    std::unique_ptr<TQV_Object> Room;
    qint64 Changes = 0;
};

// Held in a pointer so that main can destroy the room at a chosen moment rather than leave it to
// static destruction.
std::unique_ptr<TLabelRoom> gLabelRoom;

TLabelRoom& LabelRoom() {
    if (!gLabelRoom) gLabelRoom = std::make_unique<TLabelRoom>();
    return *gLabelRoom;
}

void BM_ReevaluateAllLabelsAfterOneGuestChange(benchmark::State& state) {
    TLabelRoom& r = LabelRoom();
    qint64 chars = 0;
    for (auto _ : state) {
        // Only one guest changes, yet every label is then asked for its text, including those of
        // tables the guest does not sit at.
        r.ChangeOneGuest();
        for (TQV_LabelObject* l : r.Labels)
            chars += l->GetInfoLabelText().size();
    }
    benchmark::DoNotOptimize(chars);
    state.counters["labels"] = double(r.Labels.size());
}
BENCHMARK(BM_ReevaluateAllLabelsAfterOneGuestChange)->Unit(benchmark::kMicrosecond);

// Calls the evaluator directly with each label's linked object and template, so no guest needs to
// change to force the work.
void BM_EvaluateAllLabelsWithoutCompiledEvaluators(benchmark::State& state) {
    TLabelRoom& r = LabelRoom();
    qint64 chars = 0;
    for (auto _ : state)
        for (TQV_LabelObject* l : r.Labels)
            chars += TInfoEvaluator::Evaluate(l->ELinkedObject(), l->EText()).size();
    benchmark::DoNotOptimize(chars);
}
BENCHMARK(BM_EvaluateAllLabelsWithoutCompiledEvaluators)->Unit(benchmark::kMicrosecond);

// range(0): 0 nothing changed since the last paint, 1 one guest changed before each paint.
void BM_PaintAllLabels(benchmark::State& state) {
    TLabelRoom& r = LabelRoom();
    const bool change = state.range(0) != 0;
    // The room's 8400 by 3400 scaled by 0.2 is exactly 1680 by 680, so the whole room fits on the
    // canvas.
    QImage canvas(1680, 680, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter g(&canvas);
    g.scale(0.2, 0.2);
    // An untimed first paint, so that the unchanged case does not include evaluating texts for the
    // first time.
    r.Room->DrawInfoLabels(g, 0, 0);
    for (auto _ : state) {
        // The change itself lies inside the timed loop and is part of that case's figure.
        if (change) r.ChangeOneGuest();
        r.Room->DrawInfoLabels(g, 0, 0);
    }
    state.SetLabel(change ? "one guest changed before each paint" : "cached texts");
}
BENCHMARK(BM_PaintAllLabels)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A directory given by the caller wins. Otherwise the parent of this source file's directory
    // is used.
    if (qEnvironmentVariableIsEmpty("QUORVEL_PROGRAM_DIR"))
        qputenv("QUORVEL_PROGRAM_DIR",
                QFile::encodeName(QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
                                  QStringLiteral("/..")));
    QGuiApplication app(argc, argv);
    InitGraphicsResources();
    InitPlanObjectUnit();
    RegisterFreeGraphicsElements();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Must come before the plan unit is released, as the room consists of plan objects.
    gLabelRoom.reset();
    FreePlanObjectUnit();
    return 0;
}
