// Reports: a guest list of 1,000 guests, 6 columns and 2 sort keys streamed into a recording
// sink; parsing a template of 200 elements; a seating list laid out and written as a PDF file,
// beside the same texts drawn straight onto a PDF writer, for a small event and for the large
// event of 5,000 guests with the 23 fields of a planner's guest list.

#include "bench_support.h"

#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "plan/guest.h"
#include "reports/layout/layout_engine.h"
#include "reports/layout/layout_output.h"
#include "reports/layout_sink.h"
#include "reports/report_document.h"
#include "reports/report_list.h"
#include "reports/tmf/tmf_painter_driver.h"

#include "common/event_services_fake.h"
#include "common/large_event.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace qv;
using namespace qv::report;

namespace {

// With QV_BENCH_KEEP_PDF set to a folder, a benchmark's last PDF is copied there under the
// benchmark's name, so that the files of two builds can be compared.
void KeepPdf(const char* benchmark, const QString& file) {
    const QString folder = qEnvironmentVariable("QV_BENCH_KEEP_PDF");
    if (folder.isEmpty())
        return;
    const QString target = QDir(folder).filePath(QString::fromLatin1(benchmark) + QStringLiteral(".pdf"));
    QFile::remove(target);
    QFile::copy(file, target);
}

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
        "<COLUMNFIELD field-name=\"SEATNUMBER\"/>"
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

// The seating list of the current event laid out and written to a PDF file, once per round, as
// a report is saved as a PDF file: the layout hands its records to the page renderer.
void MeasureSeatingListPdf(benchmark::State& state, const char* name) {
    TQV_Report report(QUuid::createUuid(), QStringLiteral("bench.xml"), QStringLiteral("Bench"));
    auto doc = SeatingListDocument(report);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.pdf"));
    int pages = 0;
    for (auto _ : state) {
        TLayoutEngine engine;
        doc->Execute(engine);
        const std::vector<TTmfRecordPtr> records = engine.ExecuteRecords();
        pages = static_cast<int>(std::count_if(records.begin(), records.end(),
                                               [](const TTmfRecordPtr& r) { return r->fcmdtype == TTMFOpType::tmfNP; }));
        const QString error = OutputToPDF(records, file);
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
    }
    state.counters["pages"] = pages;
    state.counters["KiB"] = static_cast<double>(QFileInfo(file).size()) / 1024.0;
    KeepPdf(name, file);
}

// range(0): the number of guests.
void BM_SeatingListPdf(benchmark::State& state) {
    TQV_Event event;
    test::FakeEventServices services(&event);
    FillGuests(event, static_cast<int>(state.range(0)));
    MeasureSeatingListPdf(state, __func__);
}
BENCHMARK(BM_SeatingListPdf)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The baseline of the seating list: the same texts (a bold heading row, the five fields of each
// guest, the page footer) drawn line by line with a painter on a PDF writer of the same page size,
// resolution and fonts, one text after the other, without a table's rules, padding and layout.
void SeatingListPdfBaseline(benchmark::State& state, TQV_Event& event) {
    const int count = event.GuestList()->Count();
    const QStringList fields{QStringLiteral("SURNAME"), QStringLiteral("FIRSTNAME"), QStringLiteral("CITY"),
                             QStringLiteral("TABLEID"), QStringLiteral("SEATNUMBER")};
    std::vector<QStringList> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        QStringList row;
        for (const QString& f : fields)
            row.append(event.GuestList()->GetGuest(i)->FGuestData->GetField(f));
        rows.push_back(row);
    }
    const double pageW = 595.276, pageH = 841.89, left = 56.693, margin = 56.693;
    const double column = (pageW - left - margin) / fields.size();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("baseline.pdf"));
    int pages = 0;
    for (auto _ : state) {
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the baseline file");
            break;
        }
        QPdfWriter writer(&out);
        writer.setResolution(1200);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(pageW, pageH), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
        QPainter painter(&writer);
        painter.scale(1200 / 72.0, 1200 / 72.0);
        // The fonts of the list (9 pt, the heading bold) and of the footer (10 pt), made as the
        // page renderer makes them: points of the writer's resolution.
        auto deviceFont = [](double size, bool bold) {
            QFont f = TTmfFontCache::Instance().GetFont(QStringLiteral("Arial"), size, false, bold ? 700 : 400);
            f.setPointSizeF(size * 72.0 / 1200);
            return f;
        };
        const QFont plain = deviceFont(9, false), bold = deviceFont(9, true), footer = deviceFont(10, false);
        // In the painter's points, as the page renderer's fonts are.
        const QFontMetricsF fm(plain, &writer), footerFm(footer, &writer);
        const double step = fm.height();
        const double footerTop = pageH - margin - footerFm.height();
        const int perPage = static_cast<int>((footerTop - margin - step) / step);
        const int total = std::max(1, (count + perPage - 1) / perPage);
        pages = total;
        for (int page = 0; page < total; ++page) {
            if (page > 0)
                writer.newPage();
            double y = margin + fm.ascent();
            painter.setFont(bold);
            for (int c = 0; c < fields.size(); ++c)
                painter.drawText(QPointF(left + c * column, y), fields[c]);
            painter.setFont(plain);
            for (int r = page * perPage; r < std::min(count, (page + 1) * perPage); ++r) {
                y += step;
                for (int c = 0; c < fields.size(); ++c)
                    painter.drawText(QPointF(left + c * column, y), rows[static_cast<size_t>(r)][c]);
            }
            painter.setFont(footer);
            painter.drawText(QPointF(left, footerTop + footerFm.ascent()), QStringLiteral("Page %1 of %2").arg(page + 1).arg(total));
        }
        painter.end();
        out.commit();
    }
    state.counters["pages"] = pages;
    state.counters["KiB"] = static_cast<double>(QFileInfo(file).size()) / 1024.0;
    KeepPdf(__func__, file);
}
void BM_SeatingListPdfBaseline(benchmark::State& state) {
    TQV_Event event;
    test::FakeEventServices services(&event);
    FillGuests(event, static_cast<int>(state.range(0)));
    SeatingListPdfBaseline(state, event);
}
BENCHMARK(BM_SeatingListPdfBaseline)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);


// The large event: 5,000 guests of 23 fields each, 4,000 of them seated at tables.
test::LargeEventShape FullGuestEvent() {
    test::LargeEventShape shape;
    shape.FullGuests = true;
    return shape;
}

void BM_SeatingListPdfFullGuests(benchmark::State& state) {
    test::LargeEventScope scope(FullGuestEvent());
    MeasureSeatingListPdf(state, __func__);
}
BENCHMARK(BM_SeatingListPdfFullGuests)->Unit(benchmark::kMillisecond);

// The two halves of the above as the report window takes them: the report run and laid out to
// its page description, and the description (kept as text by the window) written as a PDF file.
void BM_SeatingListLayoutFullGuests(benchmark::State& state) {
    test::LargeEventScope scope(FullGuestEvent());
    TQV_Report report(QUuid::createUuid(), QStringLiteral("bench.xml"), QStringLiteral("Bench"));
    auto doc = SeatingListDocument(report);
    for (auto _ : state) {
        TLayoutEngine engine;
        doc->Execute(engine);
        benchmark::DoNotOptimize(engine.Execute().size());
    }
}
BENCHMARK(BM_SeatingListLayoutFullGuests)->Unit(benchmark::kMillisecond);

void BM_SeatingListOutputFullGuests(benchmark::State& state) {
    test::LargeEventScope scope(FullGuestEvent());
    TQV_Report report(QUuid::createUuid(), QStringLiteral("bench.xml"), QStringLiteral("Bench"));
    auto doc = SeatingListDocument(report);
    TLayoutEngine engine;
    doc->Execute(engine);
    const QStringList description = engine.Execute();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.pdf"));
    for (auto _ : state) {
        const QString error = OutputToPDF(description, file);
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
    }
}
BENCHMARK(BM_SeatingListOutputFullGuests)->Unit(benchmark::kMillisecond);

void BM_SeatingListPdfFullGuestsBaseline(benchmark::State& state) {
    test::LargeEventScope scope(FullGuestEvent());
    SeatingListPdfBaseline(state, scope.Event);
}
BENCHMARK(BM_SeatingListPdfFullGuestsBaseline)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The large event's rooms need the plan objects.
    bench::TPlanBenchApp app(argc, argv);
    bench::TPlanBenchApp::Run(argc, argv);
    return 0;
}
