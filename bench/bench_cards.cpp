// Place cards: 500 guests printed on the shipped place-card layout, through the layout engine
// into a PDF file; reading a card file of 100 layouts.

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

#include <QTemporaryDir>

using namespace qv;
using namespace qv::report;

namespace {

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
    TQVCardStore cards;
    cards.ScanForCards(GetCardTemplatePath(QString()), QString(), nullptr, QString(), nullptr);
    TQV_Report report(QUuid::createUuid(), QStringLiteral("bench.xml"), QStringLiteral("Bench"));
    auto doc = TQV_Document::FromText(&report, QStringLiteral(
        "<QV_REPORT><PAGEFORMAT layout=\"Place card\"/><PLACECARDS layout=\"Place card\" drawframe=\"true\"/></QV_REPORT>"),
        QStringLiteral("bench.xml"));
    doc->SetCardFormats(&cards);
    QTemporaryDir dir;
    for (auto _ : state) {
        TLayoutEngine engine;
        doc->Execute(engine);
        const QStringList tmf = engine.Execute();
        if (tmf.count(QStringLiteral("NP")) != 50) state.SkipWithError("not 50 sheets");
        const QString error = OutputToPDF(tmf, dir.filePath(QStringLiteral("cards.pdf")));
        if (!error.isEmpty()) state.SkipWithError(error.toStdString().c_str());
    }
}
BENCHMARK(BM_PlaceCardsPdf)->Unit(benchmark::kMillisecond);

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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    bench::UseProgramDir();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
