#pragma once

// The PDF tools the report tests read their output with (poppler-utils).

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <vector>

namespace qv::test {

inline bool HavePdfTools() {
    for (const char* tool : {"pdfinfo", "pdffonts", "pdftotext", "pdftoppm"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

// The tool's standard output; a tool that fails or hangs fails the test.
inline QString RunTool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << tool.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << tool.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Text read from a PDF as it was typed: presentation forms become their letters, the bidi
// marks the reader adds go.
inline QString AsTyped(const QString& text) {
    QString t = text.normalized(QString::NormalizationForm_KC);
    static const QRegularExpression marks(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    t.remove(marks);
    return t;
}

// A word's box on the page (points from the top left) and its text as typed. pdftotext gives
// right-to-left text glyph by glyph.
struct TWordBox {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    QString Text;
};

inline std::vector<TWordBox> WordBoxes(const QString& pdf, int page = 1) {
    const QString n = QString::number(page);
    const QString html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), n, QStringLiteral("-l"), n,
                                                               pdf, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<TWordBox> boxes;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        boxes.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble(), AsTyped(m.captured(5))});
    }
    return boxes;
}

// The boxes' lines (by their tops, whole points) each read from right to left without blanks:
// a right-to-left name that stands in its order on the page reads as typed.
inline std::map<int, QString> LinesRightToLeft(std::vector<TWordBox> boxes) {
    std::sort(boxes.begin(), boxes.end(), [](const TWordBox& a, const TWordBox& b) { return a.Right > b.Right; });
    std::map<int, QString> lines;
    for (const TWordBox& b : boxes)
        lines[static_cast<int>(b.Top)] += b.Text;
    return lines;
}

} // namespace qv::test
