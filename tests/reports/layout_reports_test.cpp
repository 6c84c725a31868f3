// The shipped report laid out for a 60-guest event, in English and German, as PDF pages and
// review pictures.

#include "report_fixture.h"

#include "foundation/paths.h"
#include "reports/layout/layout_engine.h"
#include "reports/layout/layout_output.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

using namespace qv;
using namespace qv::test;

TEST(LayoutReports, ShippedReportOfSixtyGuestsInBothLanguages) {
    const bool tools = !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() &&
                       !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
    TReportFixture f;
    const char* surnames[] = {"Müller", "Groß", "Smith", "Brown", "Öztürk", "Jones"};
    const char* menus[] = {"Vegan", "Standard", "Fish"};
    TQV_Group* room = f.AddRoom(QStringLiteral("Hall"));
    std::vector<TReportTable*> tables;
    for (int t = 0; t < 6; ++t)
        tables.push_back(f.AddTable(room, QStringLiteral("T%1").arg(t + 1)));
    for (int i = 0; i < 60; ++i) {
        const QByteArray first = QStringLiteral("Guest%1").arg(i + 1).toUtf8();
        TQV_Guest* g = f.AddGuest({{"FIRSTNAME", first.constData()}, {"SURNAME", surnames[i % 6]}, {"MENUE", menus[i % 3]}});
        f.AddSeat(tables[i % 6], QString::number(i / 6 + 1), i % 5 == 4 ? nullptr : g);
    }
    const QString path = GetReportTemplatePath(QStringLiteral("process_report.xml"));
    const QString out = ArtifactDir() + QStringLiteral("/layout");
    QDir().mkpath(out);
    QTemporaryDir tmp;
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QLatin1String(lang));
        for (const char* type : {"RPT_TYPE_GUESTS", "RPT_TYPE_TABLES", "RPT_TYPE_FREESEATS", "RPT_TYPE_MEALS"}) {
            f.Report.FReportData->SetField(QStringLiteral("RPT_TYPE"), QLatin1String(type));
            TQV_Document doc(&f.Report, path);
            TLayoutEngine engine;
            doc.Execute(engine);
            const QStringList tmf = engine.Execute();
            ASSERT_GE(tmf.count(QStringLiteral("NP")), 1) << type;
            const QString name = QStringLiteral("report_%1_%2").arg(QLatin1String(lang), QString::fromLatin1(type).toLower());
            const QString pdf = tmp.filePath(name + QStringLiteral(".pdf"));
            ASSERT_EQ(OutputToPDF(tmf, pdf), QString()) << type;
            if (!tools)
                continue;
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            ASSERT_TRUE(text.waitForFinished(60000));
            const QString content = QString::fromUtf8(text.readAllStandardOutput());
            if (QByteArray(type) == "RPT_TYPE_GUESTS")
                EXPECT_TRUE(content.contains(QString::fromUtf8("Müller")) && content.contains(QStringLiteral("Guest60")))
                    << lang << type;
            if (QByteArray(type) == "RPT_TYPE_TABLES")
                EXPECT_TRUE(content.contains(QStringLiteral("T6"))) << lang << type;
            QProcess ppm;
            ppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                                   QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"),
                                                   pdf, out + u'/' + name});
            ASSERT_TRUE(ppm.waitForFinished(60000));
            EXPECT_EQ(ppm.exitCode(), 0);
        }
    }
    SetLanguage(QStringLiteral("EN"));
}
