/*
 * Reads the installed font families once and answers font requests from them. The constructor
 * fills the sorted list, the lookup by lower-case name and the sans family; FaceFamily resolves a
 * requested name through that lookup, and GetFontFace makes a QFont of the result and keeps it.
 * Names go through FontFamilyName on both sides, so a foundry suffix never prevents a match.
 */
#include "foundation/truetype_font_map.h"

#include "foundation/comma_text.h"
#include "foundation/font_mapping.h"

#include <QFontDatabase>

namespace qv {

QString FontFamilyName(const QString& name) {
    const QString trimmed = name.trimmed();
    if (!trimmed.endsWith(u']')) return trimmed;
    const qsizetype open = trimmed.lastIndexOf(QLatin1String(" ["));
    // Without " [" the index is -1 and the whole name stays; in "C059 [UKWN]" it is 4, which
    // leaves the four characters before it.
    return open > 0 ? trimmed.left(open).trimmed() : trimmed;
}

QStringList InstalledFontFamilies() {
    QStringList families;
    for (const QString& family : QFontDatabase::families()) families.append(FontFamilyName(family));
    families.sort(Qt::CaseInsensitive);
    families.removeDuplicates();
    return families;
}

TTruetypeFontMap::TTruetypeFontMap() {
    FFamilies = InstalledFontFamilies();
    for (const QString& family : FFamilies)
        FByLowerName.insert(family.toLower(), family);
    // The first candidate whose platform family is installed wins.
    for (const char* candidate : {"Arial", "DejaVu Sans"}) {
        const auto it = FByLowerName.constFind(PlatformFontFamily(QLatin1String(candidate)).toLower());
        if (it != FByLowerName.cend()) {
            FSans = *it;
            break;
        }
    }
    if (FSans.isEmpty())
        FSans = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

TTruetypeFontMap& TTruetypeFontMap::Instance() {
    static TTruetypeFontMap map;
    return map;
}

QString TTruetypeFontMap::EFontNames() const { return ListToCommaText(FFamilies); }

QString TTruetypeFontMap::FaceFamily(const QString& fontname) const {
    const QString name = FontFamilyName(fontname);
    auto it = FByLowerName.constFind(name.toLower());
    if (it != FByLowerName.cend())
        return *it;
    const QString standIn = PlatformFontFamily(name);
    it = FByLowerName.constFind(standIn.toLower());
    if (it != FByLowerName.cend())
        return *it;
    return FSans;
}

QFont TTruetypeFontMap::GetFontFace(const QString& fontname, int weight, bool italic, double size) {
    const bool bold = weight >= BoldWeight;
    const double pt = size >= 1.0 ? size : 1.0;
    // The key holds the name as requested and the raised size: "Arial", weight 700, upright, at
    // 0.5 pt gives "arial_1_0_1".
    const QString key = QStringLiteral("%1_%2_%3_%4").arg(fontname.toLower()).arg(bold ? 1 : 0).arg(italic ? 1 : 0).arg(pt);
    const auto found = FFaces.constFind(key);
    if (found != FFaces.cend())
        return *found;
    QFont face(FaceFamily(fontname));
    face.setStyleHint(QFont::SansSerif);
    face.setPointSizeF(pt);
    face.setBold(bold);
    face.setItalic(italic);
    FFaces.insert(key, face);
    return face;
}

} // namespace qv
