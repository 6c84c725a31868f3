// Reports: a guest list of 1,000 guests, 6 columns and 2 sort keys streamed into a recording
// sink; parsing a template of 200 elements.

#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "plan/guest.h"
#include "reports/layout/layout_engine.h"
#include "reports/layout/layout_output.h"
#include "reports/layout_sink.h"
#include "reports/report_document.h"
#include "reports/report_list.h"

#include "common/event_services_fake.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <memory>

using namespace qv;
using namespace qv::report;

namespace {

void FillGuests(TQV_Event& event, int count) {
    static const char* const firsts[] = {"Jürgen", "Anna", "Zoë", "Marek", "Élodie", "Tom", "Ines"};
    static const char* const cities[] = {"Bonn", "Köln", "Paris", "aachen", "Zürich", "Wien"};
    for (int i = 0; i < count; ++i) {
        auto g = std::make_unique<TQV_Guest>(&event, nullptr);
        g->FGuestData->SetField(QStringLiteral("FIRSTNAME"), QString::fromUtf8(firsts[i % 7]));
        g->FGuestData->SetField(QStringLiteral("SURNAME"), QStringLiteral("Family %1").arg((i * 7919) % 997));
        g->FGuestData->SetField(QStringLiteral("CITY"), QString::fromUtf8(cities[(i * 31) % 6]));
        g->FGuestData->SetField(QStringLiteral("EMAIL"), QStringLiteral("guest%1@example.org").arg(i));
        g->FGuestData->SetField(QStringLiteral("PHONE"), QStringLiteral("+49 228 %1").arg(100000 + i));
        event.GuestList()->AddGuest(std::move(g));
    }
}

void BM_GuestListStream(benchmark::State& state) {
    TQV_Event event;
    test::FakeEventServices services(&event);
    FillGuests(event, 1000);
    TQV_Report report(QUuid::createUuid(), QStringLiteral("bench.xml"), QStringLiteral("Bench"));
    auto doc = TQV_Document::FromText(&report, QStringLiteral(
        "<QV_REPORT><GUESTLIST sorted-by=\"CITY|SURNAME#D\">"
        "<COLUMNFIELD field-name=\"SURNAME\"/><COLUMNFIELD field-name=\"FIRSTNAME\"/>"
        "<COLUMNFIELD field-name=\"CITY\"/><COLUMNFIELD field-name=\"EMAIL\"/>"
        "<COLUMNFIELD field-name=\"PHONE\"/><COLUMNFIELD field-name=\"TABLEID\"/>"
        "</GUESTLIST></QV_REPORT>"), QStringLiteral("bench.xml"));
    for (auto _ : state) {
        TRecordingSink sink;
        doc->Execute(sink);
        benchmark::DoNotOptimize(sink.Lines().size());
    }
}
BENCHMARK(BM_GuestListStream)->Unit(benchmark::kMillisecond);

void BM_ParseTemplate(benchmark::State& state) {
    QString text = QStringLiteral("<QV_REPORT><PAGE_STYLE page-width=\"210mm\" page-height=\"297mm\"/>");
    for (int i = 0; i < 33; ++i)
        text += QStringLiteral(
            "<PARA font-size=\"10pt\" align=\"left\"><QV_FIELD field-name=\"EVENTDATA.EVT_TITLE\"/> text %1"
            "<if select=\"@I\" value=\"%1\"><B>bold</B></if></PARA>"
            "<for var=\"I\" start=\"1\" end=\"2\"><QV_EXPAND value=\"{page}\"/></for>").arg(i);
    text += QStringLiteral("</QV_REPORT>");
    TQV_Report report(QUuid::createUuid(), QStringLiteral("bench.xml"), QStringLiteral("Bench"));
    for (auto _ : state) {
        auto doc = TQV_Document::FromText(&report, text, QStringLiteral("bench.xml"));
        benchmark::DoNotOptimize(doc->DocRoot());
    }
}
BENCHMARK(BM_ParseTemplate)->Unit(benchmark::kMillisecond);

// A 1,000-guest seating list: the template run into the layout engine, to the page description
// only and on to a PDF file.
std::unique_ptr<TQV_Document> SeatingListDocument(TQV_Report& report) {
    return TQV_Document::FromText(&report, QStringLiteral(
        "<QV_REPORT><PAGE_STYLE page-width=\"210mm\" page-height=\"297mm\" body-margin-left=\"20mm\"/>"
        "<FOOTER>Page <pagefunc type=\"#\"/> of <pagefunc type=\"#t\"/></FOOTER>"
        "<GUESTLIST sorted-by=\"SURNAME|FIRSTNAME\">"
        "<COLUMNFIELD field-name=\"SURNAME\"/><COLUMNFIELD field-name=\"FIRSTNAME\"/>"
        "<COLUMNFIELD field-name=\"CITY\"/><COLUMNFIELD field-name=\"TABLEID\"/>"
        "<COLUMNFIELD field-name=\"SEATID\"/>"
        "</GUESTLIST></QV_REPORT>"), QStringLiteral("bench.xml"));
}

void BM_SeatingListLayout(benchmark::State& state) {
    TQV_Event event;
    test::FakeEventServices services(&event);
    FillGuests(event, 1000);
    TQV_Report report(QUuid::createUuid(), QStringLiteral("bench.xml"), QStringLiteral("Bench"));
    auto doc = SeatingListDocument(report);
    for (auto _ : state) {
        TLayoutEngine engine;
        doc->Execute(engine);
        benchmark::DoNotOptimize(engine.Execute().size());
    }
}
BENCHMARK(BM_SeatingListLayout)->Unit(benchmark::kMillisecond);

void BM_SeatingListPdf(benchmark::State& state) {
    TQV_Event event;
    test::FakeEventServices services(&event);
    FillGuests(event, 1000);
    TQV_Report report(QUuid::createUuid(), QStringLiteral("bench.xml"), QStringLiteral("Bench"));
    auto doc = SeatingListDocument(report);
    QTemporaryDir dir;
    for (auto _ : state) {
        TLayoutEngine engine;
        doc->Execute(engine);
        const QString error = OutputToPDF(engine.Execute(), dir.filePath(QStringLiteral("list.pdf")));
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
    }
}
BENCHMARK(BM_SeatingListPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
