// Place cards: 500 guests printed on the shipped place-card layout, through the layout engine
// into a PDF file, also for guests of the 23 fields of a planner's guest list beside the same
// cards drawn straight onto a PDF writer; reading a card file of 100 layouts, and card
// documents of 5,000 to 40,000 formats beside the bare XML reader.

#include "bench_support.h"

#include "cards/card_config.h"
#include "cards/card_store.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "foundation/paths.h"
#include "plan/guest.h"
#include "reports/layout/layout_engine.h"
#include "reports/layout/layout_output.h"
#include "reports/report_document.h"
#include "reports/report_list.h"

#include "common/event_services_fake.h"
#include "common/large_event.h"
#include "reports/tmf/tmf_painter_driver.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>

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

// The place cards of the current event (500 guests at 50 tables) laid out on their sheets and
// written to a PDF file, once per round.
void MeasurePlaceCardsPdf(benchmark::State& state, const char* name) {
    TQVCardStore cards;
    cards.ScanForCards(GetCardTemplatePath(QString()), QString(), nullptr, QString(), nullptr);
    TQV_Report report(QUuid::createUuid(), QStringLiteral("bench.xml"), QStringLiteral("Bench"));
    auto doc = TQV_Document::FromText(&report, QStringLiteral(
        "<QV_REPORT><PAGEFORMAT layout=\"Place card\"/><PLACECARDS layout=\"Place card\" drawframe=\"true\"/></QV_REPORT>"),
        QStringLiteral("bench.xml"));
    doc->SetCardFormats(&cards);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cards.pdf"));
    for (auto _ : state) {
        TLayoutEngine engine;
        doc->Execute(engine);
        // As a report is saved as a PDF file: the layout hands its records to the page renderer.
        const std::vector<TTmfRecordPtr> records = engine.ExecuteRecords();
        if (std::count_if(records.begin(), records.end(), [](const TTmfRecordPtr& r) { return r->fcmdtype == TTMFOpType::tmfNP; }) != 50)
            state.SkipWithError("not 50 sheets");
        const QString error = OutputToPDF(records, file);
        if (!error.isEmpty()) state.SkipWithError(error.toStdString().c_str());
    }
    state.counters["KiB"] = static_cast<double>(QFileInfo(file).size()) / 1024.0;
    KeepPdf(name, file);
}

void BM_PlaceCardsPdf(benchmark::State& state) {
    TQV_Event event;
    test::FakeEventServices services(&event);
    static const char* const firsts[] = {"Jürgen", "Anna", "Zoë", "Marek", "Élodie", "Tom", "Ines"};
    for (int i = 0; i < 500; ++i) {
        auto g = std::make_unique<TQV_Guest>(&event, nullptr);
        g->FGuestData->SetField(QStringLiteral("FIRSTNAME"), QString::fromUtf8(firsts[i % 7]));
        g->FGuestData->SetField(QStringLiteral("SURNAME"), QStringLiteral("Groß %1").arg(i));
        g->FGuestData->SetField(QStringLiteral("TABLEID"), QStringLiteral("T%1").arg(i / 10 + 1));
        event.GuestList()->AddGuest(std::move(g));
    }
    MeasurePlaceCardsPdf(state, __func__);
}
BENCHMARK(BM_PlaceCardsPdf)->Unit(benchmark::kMillisecond);

// 500 guests of 23 fields, in 50 groups, seated at 50 tables.
test::LargeEventShape CardGuests() {
    test::LargeEventShape shape;
    shape.Guests = 500;
    shape.Groups = 50;
    shape.Relations = 1000;
    shape.Rooms = 1;
    shape.TablesPerRoom = 50;
    shape.Seated = 500;
    shape.FullGuests = true;
    return shape;
}

void BM_PlaceCardsPdfFullGuests(benchmark::State& state) {
    test::LargeEventScope scope(CardGuests());
    MeasurePlaceCardsPdf(state, __func__);
}
BENCHMARK(BM_PlaceCardsPdfFullGuests)->Unit(benchmark::kMillisecond);

// The baseline of the place cards: the same sheets (2 x 5 cards of 85 x 54 mm on A4) with each
// card's frame and its three texts (the name bold in 16 pt serif, the group and the table in
// 9 pt sans, in their colours) centred on their boxes by a painter on a PDF writer of the same
// resolution, one line each, without a layout run or a page description.
void BM_PlaceCardsPdfFullGuestsBaseline(benchmark::State& state) {
    test::LargeEventScope scope(CardGuests());
    struct TCardTexts {
        QString Name, Group, Table;
    };
    std::vector<TCardTexts> texts;
    for (int i = 0; i < scope.Event.GuestList()->Count(); ++i) {
        const TQV_Guest* g = scope.Event.GuestList()->GetGuest(i);
        texts.push_back({g->GetFieldValue(QStringLiteral("FIRSTNAME")) + u' ' + g->GetFieldValue(QStringLiteral("SURNAME")),
                         g->GetFieldValue(QStringLiteral("GROUP_GROUPNAME")), g->GetFieldValue(QStringLiteral("TABLEID"))});
    }
    constexpr double mm = 72.0 / 25.4;
    const double pageW = 210 * mm, pageH = 297 * mm;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("baseline.pdf"));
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
        auto deviceFont = [](const char* family, double size, bool bold) {
            QFont f = TTmfFontCache::Instance().GetFont(QLatin1String(family), size, false, bold ? 700 : 400);
            f.setPointSizeF(size * 72.0 / 1200);
            return f;
        };
        const QFont name = deviceFont("DejaVu Serif", 16, true), small = deviceFont("DejaVu Sans", 9, false);
        const QFontMetricsF nameFm(name, &writer), smallFm(small, &writer);
        const QColor nameColour(0x1F, 0x2A, 0x44), smallColour(0x6B, 0x72, 0x80);
        const QPen frame(Qt::black, 0.5);
        for (size_t i = 0; i < texts.size(); ++i) {
            const int onSheet = static_cast<int>(i % 10);
            if (i > 0 && onSheet == 0)
                writer.newPage();
            const double left = (15 + (onSheet % 2) * 95) * mm, top = (13.5 + (onSheet / 2) * 54) * mm;
            painter.setPen(frame);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(left, top, 85 * mm, 54 * mm));
            // Each text centred on its box's width, its top at the box's top.
            const auto centred = [&](const QFontMetricsF& fm, double y, const QString& text) {
                const double w = fm.horizontalAdvance(text);
                painter.drawText(QPointF(left + 5 * mm + (75 * mm - w) / 2, top + y * mm + fm.ascent()), text);
            };
            painter.setFont(name);
            painter.setPen(nameColour);
            centred(nameFm, 29.5, texts[i].Name);
            painter.setFont(small);
            painter.setPen(smallColour);
            centred(smallFm, 43.5, texts[i].Group);
            centred(smallFm, 48, texts[i].Table);
        }
        painter.end();
        out.commit();
    }
    state.counters["KiB"] = static_cast<double>(QFileInfo(file).size()) / 1024.0;
    KeepPdf(__func__, file);
}
BENCHMARK(BM_PlaceCardsPdfFullGuestsBaseline)->Unit(benchmark::kMillisecond);

void BM_ReadCardFile100Layouts(benchmark::State& state) {
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<card-config>\n<card-formats>\n"
                      "<card-format name=\"Sheet\"><CARD_WIDTH>85mm</CARD_WIDTH><CARD_HEIGHT>54mm</CARD_HEIGHT>"
                      "<CARD_COLCOUNT>2</CARD_COLCOUNT><CARD_ROWCOUNT>5</CARD_ROWCOUNT></card-format>\n"
                      "</card-formats>\n<card-layouts>\n";
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral(
                    "<card-layout name=\"Layout %1\" format=\"Sheet\">\n<card left=\"0mm\" top=\"0mm\" width=\"85mm\" height=\"54mm\">\n"
                    "<text-block left=\"5mm\" top=\"10mm\" width=\"75mm\" height=\"10mm\" font-family=\"DejaVu Serif\" font-size=\"18\" "
                    "font-weight=\"bold\" align=\"center\" font-color=\"#FF1F2A44\">[FIRSTNAME] [SURNAME]</text-block>\n"
                    "<text-block left=\"5mm\" top=\"30mm\" width=\"75mm\" height=\"6mm\" font-size=\"10\">Tisch [TABLEID]<br/>Gruß</text-block>\n"
                    "<card-objgroup left=\"60mm\" top=\"36mm\" width=\"20mm\" height=\"16mm\" angle=\"180\">\n"
                    "<image left=\"0mm\" top=\"0mm\" width=\"8mm\" height=\"8mm\" filename=\"rose.png\" />\n"
                    "<barcode left=\"9mm\" top=\"0mm\" width=\"10mm\" height=\"10mm\" symboltype=\"34\" />\n"
                    "</card-objgroup>\n</card>\n<help-line type=\"horizontal\" position=\"27mm\" />\n</card-layout>\n")
                    .arg(i)
                    .toUtf8();
    text += "</card-layouts>\n</card-config>\n";
    for (auto _ : state) {
        TQV_CardFormats formats;
        TQV_CardLayouts layouts;
        ParseCardConfig(text, formats, layouts, true, QStringLiteral("bench.qvc"));
        if (layouts.Count() != 100) state.SkipWithError("not 100 layouts");
    }
}
BENCHMARK(BM_ReadCardFile100Layouts)->Unit(benchmark::kMillisecond);

// A card document of `count` formats of a sheet of place cards (about 230 bytes each), each
// with its own name and GUID, and one layout on the first.
QByteArray ManyCardFormats(int count) {
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<card-config>\n<card-formats>\n";
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("<card-format name=\"Sheet %1\" guid=\"%2-0000-4000-8000-000000000000\">"
                               "<PAGE_WIDTH>210mm</PAGE_WIDTH><PAGE_HEIGHT>297mm</PAGE_HEIGHT>"
                               "<CARD_WIDTH>85mm</CARD_WIDTH><CARD_HEIGHT>54mm</CARD_HEIGHT>"
                               "<CARD_COLCOUNT>2</CARD_COLCOUNT><CARD_ROWCOUNT>5</CARD_ROWCOUNT></card-format>\n")
                    .arg(i)
                    .arg(i, 8, 16, QLatin1Char('0'))
                    .toUtf8();
    text += "</card-formats>\n<card-layouts>\n<card-layout name=\"Place card\" format=\"Sheet 0\">"
            "<card left=\"0mm\" top=\"0mm\" width=\"85mm\" height=\"54mm\"/></card-layout>\n"
            "</card-layouts>\n</card-config>\n";
    return text;
}

// Reading a card document of many formats, as a card file or the event database's card row
// is read; the time per format stays the same however many there are.
void BM_ReadCardFormats(benchmark::State& state) {
    const int count = int(state.range(0));
    const QByteArray text = ManyCardFormats(count);
    for (auto _ : state) {
        TQV_CardFormats formats;
        TQV_CardLayouts layouts;
        ParseCardConfig(text, formats, layouts, true, QStringLiteral("bench.qvc"));
        if (formats.Count() != count || layouts.Count() != 1) state.SkipWithError("formats missing");
    }
    state.counters["MB"] = double(text.size()) / (1024.0 * 1024.0);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ReadCardFormats)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The baseline of the card formats: the same document through the bare XML reader, which
// reads each element with its attributes and text and builds nothing.
void BM_ReadCardFormatsBaseline(benchmark::State& state) {
    const int count = int(state.range(0));
    const QByteArray text = ManyCardFormats(count);
    for (auto _ : state) {
        QXmlStreamReader reader(QString::fromUtf8(text));
        qsizetype seen = 0;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement)
                seen += reader.attributes().size() + reader.name().size();
            else if (reader.isCharacters())
                seen += reader.text().size();
        }
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ReadCardFormatsBaseline)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The large event's rooms need the plan objects.
    bench::TPlanBenchApp app(argc, argv);
    bench::TPlanBenchApp::Run(argc, argv);
    return 0;
}
