#pragma once

// The installed font families, as the program offers them in its settings, and the face the
// layout engine and the page drivers use for a font a report asks for (a name, a weight and an
// italic flag). Fonts are found through Qt's font database; the PDF writer embeds what is used,
// so no font file is ever written out.

#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>

namespace qv {

// The installed font families by the names a stored text gives them, sorted, each once. The
// font database tells a family that several foundries make as "C059 [UKWN]", "C059 [URW]";
// another computer knows the family by its name alone.
QStringList InstalledFontFamilies();
// A font name without the font database's foundry suffix: "C059 [UKWN]" gives "C059".
QString FontFamilyName(const QString& name);

class TTruetypeFontMap {
public:
    // The weight from which a face is bold.
    static constexpr int BoldWeight = 500;

    // The map of the fonts installed now.
    TTruetypeFontMap();
    // The program's one map, built on first use.
    static TTruetypeFontMap& Instance();

    // The installed families, sorted, without duplicates.
    const QStringList& EFontFamilies() const { return FFamilies; }
    // The same, as comma text.
    QString EFontNames() const;

    // The installed family that draws a requested font: the name itself when installed, else
    // its stand-in (a Windows family replaced by a metric-compatible one), else the sans family.
    QString FaceFamily(const QString& fontname) const;
    // The family that stands in for every font that is not installed.
    const QString& SansFamily() const { return FSans; }

    // The face of a request: FaceFamily's family, bold from BoldWeight, italic as asked, at the
    // given size in points (1 pt at least). Faces are kept after the first request.
    QFont GetFontFace(const QString& fontname, int weight, bool italic, double size);

private:
    QStringList FFamilies;
    QHash<QString, QString> FByLowerName;
    QString FSans;
    QHash<QString, QFont> FFaces;
};

} // namespace qv
