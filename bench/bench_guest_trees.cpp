// The guest list with 10,000 guests of 23 fields each in 600 groups: building the tree (with
// the default sort by name), sorting it and filtering it, offscreen, with the main window's
// event and filters. Sorts go from column to column as a planner clicks the headers (name,
// city, role, name...), so that what a sort keeps for the next one is measured as it serves a
// planner. For comparison, in the same run, a plain item model in a tree view of the same size,
// with the same texts: filling it and sorting it the same way.

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "common/large_event.h"

#include "eventdata/event.h"
#include "eventdata/filters.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/tree_model.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kGuests = 10000, kGroups = 600;

qv::TQVMainForm* gForm = nullptr;

void FillEvent(qv::TQVMainForm& form) {
    static const char* const kFirst[] = {"Anna", "Ben", "Clara", "David", "Elif", "Felix", "Greta", "Hugo",
                                         "Ines", "Jonas", "Karla", "Luca", "Mara", "Nils", "Olga", "Paul"};
    static const char* const kLast[] = {"Becker", "Schulz", "Hoffmann", "Wagner", "Müller", "Novak", "Rossi",
                                        "Dubois", "Jansen", "Svensson", "Kowalski", "García", "Keller", "Conti"};
    qv::TQV_Event* event = form.Hub()->EventData();
    form.Hub()->FLoading = true; // one rebuild at the end, not one per guest
    std::vector<qv::TQV_GuestGroup*> groups;
    for (int g = 0; g < kGroups; ++g) {
        qv::TQV_GuestGroup* group = event->GroupList()->AddGroup(qv::TQV_GuestGroup::CreateEmpty(event));
        group->SetGroupName(QStringLiteral("Party %1").arg(g + 1));
        groups.push_back(group);
    }
    for (int i = 0; i < kGuests; ++i) {
        // 9,000 guests in groups (15 each), 1,000 on their own.
        qv::TQV_Guest* guest = event->AddNewGuestInGroup(i < kGroups * 15 ? groups[size_t(i / 15)] : nullptr);
        guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), QString::fromLatin1(kFirst[i % 16]));
        guest->FGuestData->SetField(QStringLiteral("SURNAME"),
                                    QString::fromUtf8(kLast[(i / 16) % 14]) + QString::number(i % 97));
        // The 21 further fields of a planner's guest list; the role as the program stores it,
        // by id.
        qv::test::FillFullGuest(*guest->FGuestData, i);
        guest->FGuestData->SetField(QStringLiteral("EVENTROLE"), QString::number(i % 6 + 1));
        guest->UpdateGuestName();
        if (i % 4 == 0) guest->SetGuestState(qv::csConfirmed);
    }
    form.Hub()->FLoading = false;
}

void BM_GuestTreeBuild(benchmark::State& state) {
    qv::TGuestTreeviewFrame* tree = gForm->GuestWindows()->GuestTreeForm()->GuestTreeviewFrame();
    for (auto _ : state) {
        tree->Rebuild();
        benchmark::DoNotOptimize(tree->Model()->NodeCount());
    }
    state.counters["nodes"] = tree->Model()->NodeCount();
}
BENCHMARK(BM_GuestTreeBuild)->Unit(benchmark::kMillisecond);

// The guest tree's column by number: 0 the name (the first column), 1 the role, 2 the city.
int ColumnOf(int64_t which) {
    if (which == 0) return 0;
    const QString field = which == 1 ? QStringLiteral("EVENTROLE") : QStringLiteral("CITY");
    const auto& columns = gForm->GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->ColumnList();
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].first.compare(field, Qt::CaseInsensitive) == 0) return c;
    std::fprintf(stderr, "the guest tree has no column %s\n", qPrintable(field));
    std::exit(1);
}

// The sorted column by argument (as ColumnOf).
int SortColumn(const benchmark::State& state) { return ColumnOf(state.range(0)); }

// The column sorted before it, as a planner goes round the headers: the role before the name,
// the name before the city, the city before the role.
int PreviousColumn(const benchmark::State& state) {
    static const int64_t previous[] = {1, 2, 0};
    return ColumnOf(previous[state.range(0) % 3]);
}

// Sorting the built tree by a column, as a click on its header does, after a sort by another
// column (not measured).
void BM_GuestTreeSort(benchmark::State& state) {
    qv::TGuestTreeviewFrame* tree = gForm->GuestWindows()->GuestTreeForm()->GuestTreeviewFrame();
    tree->Rebuild();
    const int column = SortColumn(state), previous = PreviousColumn(state);
    int order = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tree->Model()->sort(previous, Qt::AscendingOrder);
        state.ResumeTiming();
        tree->Model()->sort(column, (order++ & 1) ? Qt::DescendingOrder : Qt::AscendingOrder);
        benchmark::DoNotOptimize(tree->Model()->NodeCount());
    }
}
BENCHMARK(BM_GuestTreeSort)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The texts of the guest tree as built: one row of column texts per node, children after
// their group, for the plain model.
struct TPlainRow {
    QStringList Texts;
    std::vector<TPlainRow> Children;
};

std::vector<TPlainRow> TreeTexts(const qv::TQVTreeModel& model, const QModelIndex& parent) {
    std::vector<TPlainRow> rows;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        TPlainRow row;
        for (int c = 0; c < model.columnCount(parent); ++c)
            row.Texts << model.data(model.index(r, c, parent), Qt::DisplayRole).toString();
        row.Children = TreeTexts(model, model.index(r, 0, parent));
        rows.push_back(std::move(row));
    }
    return rows;
}

void FillPlain(QStandardItemModel& model, QStandardItem* parent, const std::vector<TPlainRow>& rows) {
    for (const TPlainRow& row : rows) {
        QList<QStandardItem*> items;
        for (const QString& text : row.Texts)
            items << new QStandardItem(text);
        FillPlain(model, items.front(), row.Children);
        if (parent)
            parent->appendRow(items);
        else
            model.appendRow(items);
    }
}

// A plain item model with the tree's texts, in a tree view of the guest tree's size.
struct TPlainTree {
    TPlainTree() {
        qv::TGuestTreeviewFrame* tree = gForm->GuestWindows()->GuestTreeForm()->GuestTreeviewFrame();
        tree->Rebuild();
        Rows = TreeTexts(*tree->Model(), QModelIndex());
        Columns = tree->Model()->columnCount(QModelIndex());
        View.resize(tree->Tree()->size());
        View.setModel(&Model);
        View.show();
    }
    void Fill() {
        Model.clear();
        Model.setColumnCount(Columns);
        FillPlain(Model, nullptr, Rows);
    }
    std::vector<TPlainRow> Rows;
    int Columns = 0;
    QStandardItemModel Model;
    QTreeView View;
};

void BM_PlainModelFill(benchmark::State& state) {
    TPlainTree plain;
    for (auto _ : state) {
        plain.Fill();
        benchmark::DoNotOptimize(plain.Model.rowCount());
    }
}
BENCHMARK(BM_PlainModelFill)->Unit(benchmark::kMillisecond);

void BM_PlainModelSort(benchmark::State& state) {
    TPlainTree plain;
    plain.Fill();
    const int column = SortColumn(state), previous = PreviousColumn(state);
    int order = 0;
    for (auto _ : state) {
        state.PauseTiming();
        plain.Model.sort(previous, Qt::AscendingOrder);
        state.ResumeTiming();
        plain.Model.sort(column, (order++ & 1) ? Qt::DescendingOrder : Qt::AscendingOrder);
        benchmark::DoNotOptimize(plain.Model.rowCount());
    }
}
BENCHMARK(BM_PlainModelSort)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_GuestTreeFilter(benchmark::State& state) {
    qv::TGuestTreeviewFrame* tree = gForm->GuestWindows()->GuestTreeForm()->GuestTreeviewFrame();
    qv::TQV_Filter* confirmed = gForm->Hub()->FilterSet()->GetFilter(QStringLiteral("PERSONFILTER_CONFIRMED"));
    for (auto _ : state) {
        tree->ApplyFilter(confirmed);
        tree->ApplyFilter(nullptr);
    }
}
BENCHMARK(BM_GuestTreeFilter)->Unit(benchmark::kMillisecond);

void BM_GuestTreeBuildAndFilter(benchmark::State& state) {
    qv::TGuestTreeviewFrame* tree = gForm->GuestWindows()->GuestTreeForm()->GuestTreeviewFrame();
    qv::TQV_Filter* confirmed = gForm->Hub()->FilterSet()->GetFilter(QStringLiteral("PERSONFILTER_CONFIRMED"));
    for (auto _ : state) {
        tree->Rebuild();
        tree->ApplyFilter(confirmed);
        state.PauseTiming();
        tree->ApplyFilter(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GuestTreeBuildAndFilter)->Unit(benchmark::kMillisecond);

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
    FillEvent(*form);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
